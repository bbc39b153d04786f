/*
 * Defines the test component classes with their property tables and records in one shared log what
 * the reader does with them. Each TStandIn adds itself to Created when constructed and its name to
 * Loaded when Loaded runs, and also notes any Loaded call made outside csLoading. TForm1
 * additionally notes whether its references were already resolved before its own Loaded.
 * TNonVisual and TPacketHolder add defined properties that pack Left and Top into DesignInfo and
 * stream a binary packet. TClientDataSet holds Active back until Loaded. Nothing here clears the
 * log, so tests clear it themselves.
 */
#include "standins.h"

#include <cstring>

#include "components/reader.h"
#include "components/writer.h"

namespace standins {

Log& TheLog()
{
    // A function-local static, created on the first call and shared by every test in the process.
    static Log log;
    return log;
}

// clang-format off
DEFINE_CLASS(TTestFont)
    .Property(u"Charset", &TTestFont::Charset, &TTestFont::Charset).Idents(CharsetIdents)
    .Property(u"Color", &TTestFont::Color, &TTestFont::Color).Idents(ColorIdents)
    .Property(u"Height", &TTestFont::Height, &TTestFont::Height)
    .Property(u"Name", &TTestFont::Name, &TTestFont::Name)
    .Property(u"Style", &TTestFont::Style, &TTestFont::Style)
END_CLASS
// clang-format on

TStandIn::TStandIn(TComponent* owner) : TComponent(owner) { TheLog().Created.push_back(this); }

void TStandIn::Loaded()
{
    TheLog().Loaded.push_back(Name());
    // Loaded should run while csLoading is still set. Any call made outside that state is recorded
    // for tests to check.
    if (!InState(TComponentState::csLoading))
        TheLog().LoadedWhileNotLoading.push_back(Name());
    TComponent::Loaded();
}

// Non-containers report no children. Otherwise the owner's components are scanned, meaning root's
// when given and this component's own when not, and those whose parent is this one are passed to
// proc in ownership order. Owned components therefore reach the writer under their parent.
void TStandIn::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    if (!IsContainer())
        return;
    TComponent* owner = root ? root : this;
    for (int i = 0; owner && i < owner->ComponentCount(); ++i) {
        TComponent* c = owner->Components(i);
        if (c->GetParentComponent() == this)
            proc(c);
    }
}

DEFINE_CLASS(TStandIn)
END_CLASS

void TNonVisual::DefineProperties(TFiler& filer)
{
    // half returns the low 16 bits for Left or the high 16 bits for Top as a signed 16-bit value.
    // For example, DesignInfo 192 << 16 | 616 gives Top 192 and Left 616.
    auto half = [this](bool top) {
        const auto bits = static_cast<uint32_t>(DesignInfo());
        return static_cast<int16_t>(top ? bits >> 16 : bits & 0xFFFF);
    };
    auto setHalf = [this](bool top, int32_t v) {
        auto bits = static_cast<uint32_t>(DesignInfo());
        // Only the low 16 bits of v are kept, so values outside the 16-bit range wrap. The other
        // half of DesignInfo is left unchanged.
        const auto h = static_cast<uint32_t>(static_cast<uint16_t>(v));
        bits = top ? (bits & 0xFFFFu) | h << 16 : (bits & 0xFFFF0000u) | h;
        SetDesignInfo(static_cast<int32_t>(bits));
    };
    // Each half is written only when it is non-zero, so a zero Left or Top is left out of the
    // description.
    filer.DefineProperty(
        u"Left", [setHalf](TReader& r) { setHalf(false, r.ReadInteger()); },
        [half](TWriter& w) { w.WriteInteger(half(false)); }, half(false) != 0);
    filer.DefineProperty(
        u"Top", [setHalf](TReader& r) { setHalf(true, r.ReadInteger()); },
        [half](TWriter& w) { w.WriteInteger(half(true)); }, half(true) != 0);
}

DEFINE_CLASS(TNonVisual)
END_CLASS

// clang-format off
DEFINE_CLASS(TDataSource)
    .Property(u"DataSet", &TDataSource::DataSet, &TDataSource::DataSet)
END_CLASS
// clang-format on

void TPacketHolder::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        u"Data",
        [this](core::TStream& s) {
            // Data is resized to the stream's whole Size before the read. The lambda therefore
            // expects a stream that holds only this property's bytes.
            Data.resize(static_cast<size_t>(s.Size()));
            s.ReadBuffer(Data.data(), Data.size());
        },
        [this](core::TStream& s) { s.WriteBuffer(Data.data(), Data.size()); }, !Data.empty());
}

DEFINE_CLASS(TPacketHolder)
END_CLASS

// clang-format off
DEFINE_CLASS(TParamItem)
    .Factory([](TObject* c) -> TObject* { return new TParamItem(static_cast<TCollection*>(c)); })
    .Property(u"Name", &TParamItem::Name, &TParamItem::Name)
END_CLASS
// clang-format on

TClientDataSet::TClientDataSet(TComponent* owner)
    : TNonVisual(owner), FAggregates(std::make_unique<TOwnedCollection>(this, TParamItem::StaticClass())),
      FParams(std::make_unique<TOwnedCollection>(this, TParamItem::StaticClass()))
{}

void TClientDataSet::SetActive(bool v)
{
    // While loading, the value goes only to StreamedActive. FActive never changes during reading,
    // and Loaded applies the value afterwards.
    if (InState(TComponentState::csLoading))
        StreamedActive = v; // opened in Loaded
    else
        FActive = v;
}

void TClientDataSet::Loaded()
{
    // The base Loaded runs first, logging this component, before StreamedActive is applied to
    // FActive.
    TNonVisual::Loaded();
    FActive = StreamedActive; // the data set opens once everything is read
}

// clang-format off
DEFINE_CLASS(TClientDataSet)
    .Property(u"PersistDataPacket", &TClientDataSet::PersistDataPacket, nullptr)
    .Property(u"Active", &TClientDataSet::Active, &TClientDataSet::SetActive).Default(0)
    .Property(u"Aggregates", &TClientDataSet::Aggregates, nullptr)
    .Property(u"Params", &TClientDataSet::Params, nullptr)
END_CLASS

DEFINE_CLASS(TField)
    .Property(u"FieldName", &TField::FieldName, &TField::FieldName)
END_CLASS
// clang-format on

DEFINE_CLASS(TIntegerField)
END_CLASS

// clang-format off
DEFINE_CLASS(TStringField)
    .Property(u"Size", &TStringField::Size, &TStringField::Size).Default(20)
END_CLASS

DEFINE_CLASS(TDBGrid)
    .Property(u"Left", &TDBGrid::Left, &TDBGrid::Left)
    .Property(u"Top", &TDBGrid::Top, &TDBGrid::Top)
    .Property(u"Width", &TDBGrid::Width, &TDBGrid::Width)
    .Property(u"Height", &TDBGrid::Height, &TDBGrid::Height)
    .Property(u"DataSource", &TDBGrid::DataSource, &TDBGrid::DataSource)
    .Property(u"TabOrder", &TDBGrid::TabOrder, &TDBGrid::TabOrder).Default(-1)
    .Property(u"TitleFont", &TDBGrid::TitleFont, nullptr)
END_CLASS

DEFINE_CLASS(TDatePicker)
    .Property(u"Left", &TDatePicker::Left, &TDatePicker::Left)
    .Property(u"Top", &TDatePicker::Top, &TDatePicker::Top)
    .Property(u"Date", &TDatePicker::Date, &TDatePicker::Date)
    .Property(u"DateFormat", &TDatePicker::DateFormat, &TDatePicker::DateFormat)
    .Property(u"Font", &TDatePicker::Font, nullptr)
    .Property(u"TabOrder", &TDatePicker::TabOrder, &TDatePicker::TabOrder).Default(-1)
END_CLASS
// clang-format on

void TForm1::Loaded()
{
    // Computed before TStandIn::Loaded logs the form, so the flag reflects the references as they
    // stand when the root's Loaded begins.
    TheLog().ReferencesSetBeforeLoaded = DBGrid1 && DataSource1 && DBGrid1->DataSource == DataSource1 &&
                                         DataSource1->DataSet == ClientDataSet1 && ClientDataSet1;
    TStandIn::Loaded();
}

void TForm1::DefineProperties(TFiler& filer)
{
    // The last argument is true, so TextHeight is always written, even when it is zero.
    filer.DefineProperty(
        u"TextHeight", [this](TReader& r) { TextHeight = r.ReadInteger(); },
        [this](TWriter& w) { w.WriteInteger(TextHeight); }, true);
}

// clang-format off
DEFINE_CLASS(TForm1)
    .Property(u"Left", &TForm1::Left, &TForm1::Left)
    .Property(u"Top", &TForm1::Top, &TForm1::Top)
    .Property(u"Caption", &TForm1::Caption, &TForm1::Caption)
    .Property(u"ClientHeight", &TForm1::ClientHeight, &TForm1::ClientHeight)
    .Property(u"ClientWidth", &TForm1::ClientWidth, &TForm1::ClientWidth)
    .Property(u"Color", &TForm1::Color, &TForm1::Color).Idents(ColorIdents)
    .Property(u"Font", &TForm1::Font, nullptr)
    .Property(u"OldCreateOrder", &TForm1::OldCreateOrder, &TForm1::OldCreateOrder)
    .Property(u"PixelsPerInch", &TForm1::PixelsPerInch, &TForm1::PixelsPerInch)
    .Property(u"ReadOnlyValue", &TForm1::ReadOnlyValue, nullptr).Stored(false)
    .Property(u"OnClick", &TForm1::OnClick, &TForm1::OnClick)
    .Method(u"FormClick", &TForm1::FormClick)
    .Field(u"DBGrid1", &TForm1::DBGrid1)
    .Field(u"DatePicker1", &TForm1::DatePicker1)
    .Field(u"DataSource1", &TForm1::DataSource1)
    .Field(u"ClientDataSet1", &TForm1::ClientDataSet1)
    .Field(u"ClientDataSet1codigo", &TForm1::ClientDataSet1codigo)
    .Field(u"ClientDataSet1nome", &TForm1::ClientDataSet1nome)
END_CLASS
// clang-format on

} // namespace standins
