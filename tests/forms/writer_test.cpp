// Writing components: defaults left out, collections, variants, stream errors.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "components/form_format.h"
#include "core/stream.h"
#include "components/reader.h"
#include "components/writer.h"
#include "form_test_util.h"
#include "standins.h"

using namespace components;
using namespace formtest;
using namespace standins;

namespace {

// A stream that takes no bytes.
class TFullStream : public core::TMemoryStream {
public:
    // Accepts nothing for any request; the writer must turn this into a "Stream write error"
    // rather than loop or drop the data.
    size_t Write(const void*, size_t) override { return 0; }
};

// A root with 32-bit unsigned properties, as colours and counts are kept.
class TUnsignedHolder : public TComponent {
    DECLARE_CLASS(TUnsignedHolder, TComponent)
public:
    using TComponent::TComponent;
    uint32_t Mask = 0;
    // Rows starts at its declared Default(7).
    uint32_t Rows = 7;
};

// clang-format off
DEFINE_CLASS(TUnsignedHolder)
    .Property(u"Mask", &TUnsignedHolder::Mask, &TUnsignedHolder::Mask)
    .Property(u"Rows", &TUnsignedHolder::Rows, &TUnsignedHolder::Rows).Default(7)
END_CLASS
// clang-format on

Bytes Write(TComponent* root)
{
    // Writes root through WriteComponentToStream into a memory stream and returns the bytes, which
    // the tests compare or read back.
    core::TMemoryStream out;
    WriteComponentToStream(out, root);
    return out.Bytes();
}

TEST(FormWriter, DefaultsAreLeftOutAndCollectionsWritten)
{
    TForm1 form(nullptr);
    form.SetName(u"F");
    auto* cds = new TClientDataSet(&form);
    // Giving the data set the form as its parent puts it among the form's written children.
    cds->SetParentComponent(&form);
    cds->Params()->Add();
    cds->Params()->Add();
    const Bytes bytes = Write(&form);
    // An unnamed data set with default values: only its collections.
    const Bytes tail = B("0E 'TClientDataSet' 00 0A 'Aggregates' 0E 00 06 'Params' 0E 01 00 01 00 00 00 00 00");
    ASSERT_GT(bytes.size(), tail.size());
    // The data set is the last record. It has no name and no non-default properties, only its
    // collections. Aggregates is empty (0E 00), and Params holds two empty items, each 01 00. The
    // trailing zeros close the remaining lists.
    EXPECT_EQ(Hex(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end())), Hex(tail));
}

// Round-trips values that each need a wider or special encoding. The caption needs UTF-8, -32769
// does not fit in int16, the set has two members, the 300-character font name needs the long
// string tag, 0.1 is stored as an extended value, and 128 does not fit in int8.
TEST(FormWriter, WrittenValuesReadBackEqual)
{
    TForm1 form(nullptr);
    form.SetName(u"F");
    form.Caption = u"café 中文";
    form.ClientHeight = -32769;
    form.Color = 0x123456;
    form.Font()->Style = {TFontStyle::fsBold, TFontStyle::fsStrikeOut};
    form.Font()->Name = std::u16string(300, u'x');
    auto* picker = new TDatePicker(&form);
    picker->SetName(u"P");
    picker->SetParentComponent(&form);
    picker->Date = 0.1;
    picker->TabOrder = 128;
    const Bytes bytes = Write(&form);

    TForm1 back(nullptr);
    core::TBytesView s(bytes.data(), bytes.size());
    ReadComponentFromStream(s, &back);
    EXPECT_EQ(back.Caption, form.Caption);
    EXPECT_EQ(back.ClientHeight, -32769);
    EXPECT_EQ(back.Color, 0x123456);
    EXPECT_EQ(back.Font()->Style, form.Font()->Style);
    EXPECT_EQ(back.Font()->Name, form.Font()->Name);
    auto* p = static_cast<TDatePicker*>(back.FindComponent(u"P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Date, 0.1);
    EXPECT_EQ(p->TabOrder, 128);
    // Writing the read-back form must give identical bytes, so nothing is lost, added or
    // reordered.
    EXPECT_EQ(Hex(Write(&back)), Hex(bytes));
}

// Values from 0x80000000 up fall outside int32, yet both fields must read back to the same
// unsigned values and rewrite to the same bytes. Setting Rows away from 7 makes it appear in the
// stream.
TEST(FormWriter, UnsignedValuesFromTwoToThe31stUpReadBackEqual)
{
    const uint32_t cases[] = {0x7FFFFFFFu, 0x80000000u, 0xFF000018u, 0xFFFFFFFFu};
    for (uint32_t v : cases) {
        TUnsignedHolder holder(nullptr);
        holder.SetName(u"H");
        holder.Mask = v;
        holder.Rows = v;
        const Bytes bytes = Write(&holder);
        TUnsignedHolder back(nullptr);
        core::TBytesView s(bytes.data(), bytes.size());
        ReadComponentFromStream(s, &back);
        EXPECT_EQ(back.Mask, v) << v;
        EXPECT_EQ(back.Rows, v) << v;
        EXPECT_EQ(Hex(Write(&back)), Hex(bytes)) << v;
    }
}

TEST(FormWriter, RefusingStreamGivesStreamWriteError)
{
    TForm1 form(nullptr);
    form.SetName(u"F");
    TFullStream full;
    // ErrorOf returns the message of the exception thrown by the call.
    EXPECT_EQ(ErrorOf([&] { WriteComponentToStream(full, &form); }), "Stream write error");
}

// Each variant kind maps to its value tag. An empty variant is nil (0D) and Null is 00. The int32
// value 300 takes the narrowest width that fits, int16 (03). The int64 value 2^40 needs tag 13,
// and a double is written as an extended value (05).
TEST(FormWriter, VariantsAndArrays)
{
    const struct {
        core::Variant Value;
        const char* Bytes;
    } cases[] = {
        {core::Variant(), "0D"},
        {core::Null(), "00"},
        {core::Variant(true), "09"},
        {core::Variant(int32_t{300}), "03 2C 01"},
        {core::Variant(int64_t{1} << 40), "13 00 00 00 00 00 01 00 00"},
        {core::Variant(1.0), "05 00 00 00 00 00 00 00 80 FF 3F"},
        {core::Variant(std::u16string(u"ab")), "06 02 'ab'"},
    };
    for (const auto& c : cases) {
        core::TMemoryStream m;
        {
            TWriter w(m);
            w.WriteVariant(c.Value);
            // The flush comes before the writer goes out of scope, so that m holds every byte
            // before m.Bytes() is read.
            w.FlushBuffer();
        }
        EXPECT_EQ(Hex(m.Bytes()), Hex(B(c.Bytes)));
        core::TBytesView s(m.Bytes().data(), m.Bytes().size());
        TReader r(s);
        EXPECT_EQ(r.ReadVariant(), c.Value) << c.Bytes;
    }
    core::TMemoryStream m;
    TWriter w(m);
    // A variant array has no encoding here and is reported as a write error.
    EXPECT_EQ(ErrorOf([&] { w.WriteVariant(core::VarArrayOf({1, 2})); }), "Stream write error");
}

TEST(FormWriter, ReferenceNamesAreRelativeToTheRoot)
{
    TForm1 form(nullptr);
    form.SetName(u"F");
    TForm1 other(nullptr);
    other.SetName(u"G");
    auto* inner = new TClientDataSet(&other);
    inner->SetName(u"Set");
    auto* mine = new TClientDataSet(&form);
    mine->SetName(u"Mine");
    core::TMemoryStream m;
    TWriter w(m);
    // WriteDescendent sets &form as the root against which the names below are formed.
    w.WriteDescendent(&form, nullptr);
    // A component of the root is named by its bare name, the root itself by "Owner", a component
    // of another root by "RootName.Name", and another root by "RootName.Owner".
    EXPECT_EQ(w.GetComponentValue(mine), u"Mine");
    EXPECT_EQ(w.GetComponentValue(&form), u"Owner");
    EXPECT_EQ(w.GetComponentValue(inner), u"G.Set");
    EXPECT_EQ(w.GetComponentValue(&other), u"G.Owner");
}

} // namespace

TEST(FormWriter, ARewindPastWhatWasFlushedLeavesNoStaleBytesInAFile)
{
    // A dropped record (an unchanged inherited component) is rewound over;
    // when its bytes already reached a file, the file is cut there too.
    char dir[] = "/tmp/form-writer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/f.dfm";
    {
        core::TFileStream file(path, core::TFileMode::fmCreate);
        // The 16-byte buffer forces most of the 100 dropped bytes out to the file before the
        // rewind.
        TBinaryWriter w(file, 16);
        w.Write("keep", 4);
        const std::vector<uint8_t> dropped(100, 0xAA);
        w.Write(dropped.data(), dropped.size());
        // Rewinding back to offset 4, just after "keep", must also cut the file there; otherwise
        // the flushed AA bytes would remain after the "!".
        w.Rewind(4);
        w.Write("!", 1);
        w.FlushBuffer();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "keep!");
    std::remove(path.c_str());
    rmdir(dir);
}
