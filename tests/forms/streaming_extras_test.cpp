// Character properties, collections written against an ancestor, and further
// description streams read after a component's own description.
#include "../../tools/formtool/form_json.h"
#include "components/form_format_tree.h"
#include "components/props.h"
#include "components/reader.h"
#include "components/writer.h"
#include "form_test_util.h"
#include "platform/resources.h"
#include "standins.h"

using namespace components;
using namespace formtest;
using namespace standins;

namespace {

// A root with an 8-bit and a 16-bit character property.
class TCharHolder : public TComponent {
    DECLARE_CLASS(TCharHolder, TComponent)
public:
    using TComponent::TComponent;
    // The default '.' matches Default('.') in the class table, so an unchanged Separator is not
    // written. Mark has no default and is always written.
    char Separator = '.';
    char16_t Mark = u'*';
};

// clang-format off
DEFINE_CLASS(TCharHolder)
    .Property(u"Separator", &TCharHolder::Separator, &TCharHolder::Separator).Default('.')
    .Property(u"Mark", &TCharHolder::Mark, &TCharHolder::Mark)
END_CLASS
// clang-format on

Bytes Write(TComponent* root)
{
    core::TMemoryStream out;
    WriteComponentToStream(out, root);
    return out.Bytes();
}

Bytes FromJson(const std::string& json) { return RawTreeToBytes(formjson::TreeFromJson(formjson::json::parse(json))); }

void ReadInto(TComponent* root, const Bytes& bytes)
{
    core::TBytesView s(bytes.data(), bytes.size());
    ReadComponentFromStream(s, root);
}

TEST(CharacterProperties, AreStoredAsOneCharacterStringsAndReadBack)
{
    // Separator and Mark are declared with the same Property call, and the kind tkChar or tkWChar
    // is chosen from the member's type alone.
    EXPECT_EQ(TCharHolder::StaticClass().FindProp(u"Separator")->Kind, TTypeKind::tkChar);
    EXPECT_EQ(TCharHolder::StaticClass().FindProp(u"Mark")->Kind, TTypeKind::tkWChar);
    const std::pair<char, char16_t> cases[] = {{';', u'€'}, {'.', u'A'}, {'\xE9', u'\x4E2D'}};
    // Each case writes a holder, reads it into a fresh one, checks both characters and writes
    // again to get identical bytes. The cases include characters outside ASCII for both the 8-bit
    // and the 16-bit member.
    for (const auto& [separator, mark] : cases) {
        TCharHolder holder(nullptr);
        holder.SetName(u"H");
        holder.Separator = separator;
        holder.Mark = mark;
        const Bytes bytes = Write(&holder);
        TCharHolder back(nullptr);
        ReadInto(&back, bytes);
        EXPECT_EQ(back.Separator, separator);
        EXPECT_EQ(back.Mark, mark);
        EXPECT_EQ(Hex(Write(&back)), Hex(bytes));
    }
    // The default is left out; the stored value is a one-character string.
    TCharHolder plain(nullptr);
    plain.SetName(u"H");
    // Only Mark appears, stored as a one-character string, because Separator equals its default.
    EXPECT_EQ(Hex(Write(&plain)), Hex(B("54 50 46 30 0B 'TCharHolder' 01 'H' 04 'Mark' 06 01 '*' 00 00")));
    // Through the property access by name.
    SetPropValue(&plain, u"Mark", core::Variant(std::u16string(u"Z")));
    EXPECT_EQ(plain.Mark, u'Z');
    EXPECT_EQ(GetPropValue(&plain, u"Separator"), core::Variant(std::u16string(u".")));
    // Setting a two-character string through SetPropValue is refused with the same text as reading
    // one from a description.
    EXPECT_EQ(ErrorOf([&] { SetPropValue(&plain, u"Mark", core::Variant(std::u16string(u"ZZ"))); }),
              "Invalid property value");
}

// A two-character string, a wide string for the 8-bit property and an integer each fail with the
// wrapped value error.
TEST(CharacterProperties, AStringOfMoreThanOneCharacterIsRefused)
{
    struct Case {
        const char* Json;
        const char* Error;
    };
    const Case cases[] = {
        {R"([{"class":"TCharHolder","name":"H","props":[["Mark","vaString","AB"]]}])",
         "Error reading H.Mark: Invalid property value"},
        {R"([{"class":"TCharHolder","name":"H","props":[["Separator","vaWString","中"]]}])",
         "Error reading H.Separator: Invalid property value"},
        {R"([{"class":"TCharHolder","name":"H","props":[["Mark","vaInt8",65]]}])",
         "Error reading H.Mark: Invalid property value"},
    };
    for (const Case& c : cases) {
        TCharHolder holder(nullptr);
        EXPECT_EQ(ErrorOf([&] { ReadInto(&holder, FromJson(c.Json)); }), c.Error) << c.Json;
    }
}

// A collection is written against the ancestor's only when its items differ. Equal items give no
// Params entry, while a changed name or an added item does.
TEST(CollectionsAgainstAnAncestor, AreWrittenOnlyWhenTheyDiffer)
{
    auto fill = [](TClientDataSet& d, const char16_t* second) {
        d.SetName(u"D");
        static_cast<TParamItem*>(d.Params()->Add())->Name = u"first";
        static_cast<TParamItem*>(d.Params()->Add())->Name = second;
    };
    TClientDataSet ancestor(nullptr), same(nullptr), changed(nullptr);
    fill(ancestor, u"second");
    fill(same, u"second");
    fill(changed, u"other");
    auto written = [&](TClientDataSet& d) {
        core::TMemoryStream out;
        WriteDescendentToStream(out, &d, &ancestor);
        const Bytes& b = out.Bytes();
        const Bytes params = B("06 'Params' 0E");
        // Searching the output for the Params property entry shows whether the collection was
        // written anywhere in it.
        return std::search(b.begin(), b.end(), params.begin(), params.end()) != b.end();
    };
    EXPECT_FALSE(written(same));
    EXPECT_TRUE(written(changed));
    static_cast<TParamItem*>(same.Params()->Add())->Name = u"third";
    EXPECT_TRUE(written(same));
}

// Reads further descriptions given by its event or by its own override.
class TDeltaRoot : public TStandIn {
    DECLARE_CLASS(TDeltaRoot, TStandIn)
public:
    using TStandIn::TStandIn;
    std::u16string Caption;
    std::vector<Bytes> OwnDeltas;
    int OwnAsked = 0;

protected:
    // Each stored description is handed to proc as its own stream, in order. The call count lets
    // tests see whether the override was asked at all.
    void GetDeltaStreams(const TGetStreamProc& proc) override
    {
        ++OwnAsked;
        for (const Bytes& b : OwnDeltas) {
            core::TBytesView s(b.data(), b.size());
            proc(s);
        }
    }
};

// clang-format off
DEFINE_CLASS(TDeltaRoot)
    .Property(u"Caption", &TDeltaRoot::Caption, &TDeltaRoot::Caption)
END_CLASS
// clang-format on

Bytes DeltaDescription(const char* caption)
{
    return FromJson(std::string(R"([{"class":"TDeltaRoot","name":"Root","props":[["Caption","vaString",")") + caption +
                    R"("]]}])");
}

TEST(DeltaStreams, AreReadIntoTheInstanceAfterItsOwnDescription)
{
    // Static so the registered bytes last for the rest of the run. The resource is registered
    // under the class name TDeltaRoot.
    static const Bytes stored = DeltaDescription("stored");
    platform::RegisterResource(platform::RT_RCDATA, u"TDeltaRoot", stored);
    struct Case {
        const char* Name;
        const char* EventDelta; // nullptr: no event
        bool Handled;
        const char* OwnDelta;
        const char* Caption;
        int OwnAsked;
    };
    // The table fixes the order of reading. The stored description comes first, then the event's
    // stream, then the override's, each one overwriting Caption. An event that sets handled stops
    // the override from being asked.
    const Case cases[] = {
        {"none", nullptr, false, nullptr, "stored", 1},
        {"own", nullptr, false, "own", "own", 1},
        {"event, then own", "event", false, "own", "own", 1},
        {"event handled", "event", true, "own", "event", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeltaRoot root(nullptr);
        if (c.OwnDelta)
            root.OwnDeltas.push_back(DeltaDescription(c.OwnDelta));
        Bytes eventDelta;
        if (c.EventDelta) {
            eventDelta = DeltaDescription(c.EventDelta);
            root.OnGetDeltaStreams = TGetDeltaStreamsEvent::Bind(
                &root, [&eventDelta, &c](TObject*, const TGetStreamProc& proc, bool& handled) {
                    core::TBytesView s(eventDelta.data(), eventDelta.size());
                    proc(s);
                    handled = c.Handled;
                });
        }
        // Returns true because a description is registered for TDeltaRoot. Name stays Root in
        // every case, since each stream names the root Root.
        EXPECT_TRUE(InitInheritedComponent(&root, TStandIn::StaticClass()));
        EXPECT_EQ(root.Caption, core::FromUtf8(c.Caption));
        EXPECT_EQ(root.OwnAsked, c.OwnAsked);
        EXPECT_EQ(root.Name(), u"Root");
    }
    // Nothing stored: no further streams are asked for.
    TStandIn nothing(nullptr);
    // Nothing is registered for this instance. The event is bound so that any request for further
    // streams fails the test, and InitInheritedComponent must return false without making one.
    nothing.OnGetDeltaStreams = TGetDeltaStreamsEvent::Bind(
        &nothing, [](TObject*, const TGetStreamProc&, bool&) { ADD_FAILURE() << "asked without a description"; });
    EXPECT_FALSE(InitInheritedComponent(&nothing, TComponent::StaticClass()));
}

} // namespace
