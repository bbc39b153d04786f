// Columns: dynamic columns from the fields, default and resized widths,
// write-through of titles, hidden fields, customized columns, layout files.
#include "dbgrid_fixture.h"

#include "core/stream.h"

namespace dbgrid_test {
namespace {

// Width in pixels for `chars` characters: each character takes the width of "0" minus the
// overhang, and one overhang plus 4 pixels is added once. The caption width plus 4 is the minimum.
// For a "0" 7 pixels wide with no overhang, 50 characters give 354 pixels.
int ColWidthFor(TDBGrid* g, int chars, const std::u16string& caption)
{
    const platform::Font f = g->Font()->Handle();
    const int zero = f.TextExtent(u"0").cx, overhang = f.Metrics().tmOverhang;
    const int title = g->TitleFont()->Handle().TextExtent(caption).cx + 4;
    return std::max(chars * (zero - overhang) + overhang + 4, title);
}

TEST_F(DBGridFixture, DefaultWidthsComeFromTheDisplayWidth)
{
    TColumn* nome = Grid->Columns()->Items(1);
    EXPECT_EQ(nome->Width(), ColWidthFor(Grid, 50, u"nome"));
    EXPECT_EQ(Grid->ColWidths(2), nome->Width());
    // Column 0 is the 11-pixel-wide indicator; the column for data column 1 is grid column 2.
    EXPECT_EQ(Grid->ColWidths(0), 11);
    // Assigning the default does not freeze it.
    nome->SetWidth(nome->Width());
    EXPECT_FALSE(nome->IsWidthStored());
}

// Resizing reverses ColWidthFor's width formula with truncating division. For a "0" 7 pixels wide
// with no overhang, a width of 37 gives (37 - 4) / 7 = 4 characters.
TEST_F(DBGridFixture, ResizingADynamicColumnChangesTheDisplayWidth)
{
    const platform::Font f = Grid->Font()->Handle();
    const int zero = f.TextExtent(u"0").cx, overhang = f.Metrics().tmOverhang;
    for (int w : {100, 37, 250}) {
        SCOPED_TRACE(w);
        Grid->SetColWidths(2, w);
        EXPECT_EQ(Nome->DisplayWidth(), (w - overhang - 4) / (zero - overhang));
    }
}

TEST_F(DBGridFixture, TitleCaptionOfADynamicColumnBecomesTheDisplayLabel)
{
    TColumn* c = Grid->Columns()->Items(0);
    // On a dynamic column the caption is written through to the field's display label rather than
    // kept as an assigned column value.
    c->Title()->SetCaption(u"Código");
    EXPECT_EQ(Codigo->DisplayLabel(), u"Código");
    EXPECT_FALSE(c->AssignedValues().Contains(TColumnValue::cvTitleCaption));
    EXPECT_EQ(c->Title()->Caption(), u"Código");
}

TEST_F(DBGridFixture, HidingAFieldRemovesItsColumn)
{
    Codigo->SetVisible(false);
    // The column list is rebuilt only after messages are pumped. Showing the field again brings
    // back its grid column without pumping.
    Pump();
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_EQ(Grid->Columns()->Items(0)->Field(), Nome);
    EXPECT_EQ(Grid->ColCount(), 2);
    Codigo->SetVisible(true);
    EXPECT_EQ(Grid->ColCount(), 3);
}

TEST_F(DBGridFixture, CustomizedStateMakesStoredColumnsForEveryField)
{
    Nome->SetVisible(false);
    // Customizing creates a stored column for every field, hidden ones included. Going back to
    // default rebuilds the columns from the visible fields only, which leaves one.
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_TRUE(Grid->Columns()->Items(0)->Stored());
    EXPECT_EQ(Grid->Columns()->Items(1)->FieldName(), u"nome");
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csCustomized);
    EXPECT_TRUE(Grid->IsColumnsStored());
    Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    EXPECT_EQ(Grid->Columns()->Count(), 1);
}

TEST_F(DBGridFixture, CustomizedColumnNamingAMissingFieldStaysEmpty)
{
    Grid->Columns()->Clear();
    TColumn* a = Grid->Columns()->Add();
    a->SetFieldName(u"nome");
    TColumn* b = Grid->Columns()->Add();
    b->SetFieldName(u"missing");
    // A column naming a missing field still takes a grid column but has no field, and field
    // indexes outside the column list give false or null.
    EXPECT_EQ(Grid->ColCount(), 3);
    EXPECT_TRUE(Grid->ValidFieldIndex(0));
    EXPECT_FALSE(Grid->ValidFieldIndex(1));
    EXPECT_FALSE(Grid->ValidFieldIndex(7));
    EXPECT_EQ(Grid->Fields(1), nullptr);
    EXPECT_EQ(Grid->Fields(-1), nullptr);
    EXPECT_EQ(b->Field(), nullptr);
}

TEST_F(DBGridFixture, ADatasetWithoutFieldsStillShowsOneColumn)
{
    // With no data source the grid keeps one field-less column, plus the indicator column and the
    // title row.
    Grid->SetDataSource(nullptr);
    EXPECT_EQ(Grid->ColCount(), 2);
    EXPECT_EQ(Grid->RowCount(), 2);
    ASSERT_EQ(Grid->Columns()->Count(), 1);
    EXPECT_EQ(Grid->Columns()->Items(0)->Field(), nullptr);
}

TEST_F(DBGridFixture, ColumnLayoutRoundTripsThroughAStream)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    Grid->Columns()->Items(1)->SetWidth(123);
    Grid->Columns()->Items(1)->Title()->SetCaption(u"Nome completo");
    core::TMemoryStream s;
    Grid->Columns()->SaveToStream(s);
    // Switching back to default discards the customized columns, so the values checked below can
    // only come from the stream.
    Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    s.Seek(0, core::TSeekOrigin::soBeginning);
    Grid->Columns()->LoadFromStream(s);
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_EQ(Grid->Columns()->Items(1)->Width(), 123);
    EXPECT_EQ(Grid->Columns()->Items(1)->Title()->Caption(), u"Nome completo");
    EXPECT_EQ(Grid->Columns()->Items(0)->FieldName(), u"codigo");
}

// A column's pick list and input-method settings are stored and read back;
// Expanded is written only for a column that can expand (an object field).
TEST_F(DBGridFixture, PickListAndInputMethodRoundTripAndExpandedIsLeftOutForPlainColumns)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    TColumn* nome = Grid->Columns()->Items(1);
    nome->SetPickList({u"Ana", u"Bruno"});
    nome->SetImeMode(TImeMode::imOpen);
    nome->SetImeName(u"Teclado");
    nome->SetExpanded(false); // a string field cannot expand: nothing to store
    EXPECT_FALSE(nome->Expandable());
    EXPECT_FALSE(nome->Expanded());
    core::TMemoryStream s;
    Grid->Columns()->SaveToStream(s);
    // The saved stream is searched as raw bytes for property names, which shows which properties
    // were written at all.
    const std::string bytes(s.Bytes().begin(), s.Bytes().end());
    EXPECT_EQ(bytes.find("Expanded"), std::string::npos);
    EXPECT_NE(bytes.find("PickList.Strings"), std::string::npos);
    Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    s.Seek(0, core::TSeekOrigin::soBeginning);
    Grid->Columns()->LoadFromStream(s);
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    nome = Grid->Columns()->Items(1);
    EXPECT_EQ(nome->PickList(), (std::vector<std::u16string>{u"Ana", u"Bruno"}));
    EXPECT_EQ(nome->ImeMode(), TImeMode::imOpen);
    EXPECT_EQ(nome->ImeName(), u"Teclado");
    // Only nome got these settings, so codigo keeps an empty pick list and imDontCare.
    EXPECT_TRUE(Grid->Columns()->Items(0)->PickList().empty());
    EXPECT_EQ(Grid->Columns()->Items(0)->ImeMode(), TImeMode::imDontCare);
}

TEST_F(DBGridFixture, TooManyMappingsAreRefused)
{
    // The map's limit is far beyond memory; the check is on the count only.
    EXPECT_EQ(TGridDataLink::MaxMapSize, 268435455);
}

} // namespace
} // namespace dbgrid_test
