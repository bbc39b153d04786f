// Tables of plain columns read and write their rows through a plan made once
// per table; every other table goes value by value. Both ways must give the
// same records and the same packets, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/dsintf.h"
#include "engine/dstable.h"
#include "packet_builder.h"

using namespace engine;
using namespace enginetest;

namespace {

struct Layout {
    const char* name;
    PacketBuilder packet;
};

std::string Text(std::size_t n, char first = 'a')
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(first + i % 26);
    return s;
}

std::vector<Layout> Layouts()
{
    std::vector<Layout> v;
    {
        // the program's table: texts of every length around a word, empty
        // and null ones, a zero byte inside a text, a short last value
        PacketBuilder b;
        b.cols = {{"codigo", 0x00010004u}, {"nome", 0x00490001u, 0, {Width(50)}}};
        std::int64_t k = 0;
        for (std::size_t n : {50u, 49u, 17u, 16u, 15u, 9u, 8u, 7u, 1u})
            b.rows.push_back(Row{0, {Int(++k, 4), Var(Text(n))}});
        b.rows.push_back(Row{0, {Int(++k, 4), Var("")}});
        b.rows.push_back(Row{0, {Int(++k, 4), Var(std::string(1, '\0'))}});
        b.rows.push_back(Row{0, {Int(++k, 4), Var(std::string("ab\0cdefghijk", 12))}});
        b.rows.push_back(Row{0, {Int(++k, 4), Var(std::string("abcdefgh\0ijk", 12))}});
        b.rows.push_back(Row{0, {Int(++k, 4), Var(Text(60))}}); // longer than the field
        b.rows.push_back(Row{0, {Null(), Null()}});
        b.rows.push_back(Row{0, {Unchanged(), Unchanged()}});
        b.rows.push_back(Row{0, {Int(-1, 4), Var("xyz")}});
        v.push_back({"program table", b});
    }
    {
        // every type the plans take, nulls in different bitmap positions
        PacketBuilder b;
        b.cols = {{"i8", 0x00010001u},
                  {"i16", 0x00010002u},
                  {"i32", 0x00010004u},
                  {"i64", 0x00010008u},
                  {"u8", 0x00020001u},
                  {"u16", 0x00020002u},
                  {"u32", 0x00020004u},
                  {"b", 0x00030002u},
                  {"f8", 0x00040008u},
                  {"date", 0x00060004u},
                  {"time", 0x00070004u},
                  {"ts", 0x00080008u},
                  {"bytes", 0x000B0004u},
                  {"fixed", 0x00090004u},
                  {"s8", 0x00490001u, 0, {Width(8)}},
                  {"s300", 0x00490002u, 0, {Width(300)}},
                  {"u", 0x004A0001u, 0, {Width(40)}},
                  {"vb", 0x004B0001u, 0, {Width(8)}}};
        const std::vector<Val> full = {Int(-5, 1),
                                       Int(-300, 2),
                                       Int(70000, 4),
                                       Int(-(std::int64_t{1} << 40), 8),
                                       Int(200, 1),
                                       Int(60000, 2),
                                       Int(0xFFFFFFFF, 4),
                                       Int(1, 2),
                                       Fixed(LE(0x3FF8000000000000ull, 8)),
                                       Int(738630, 4),
                                       Int(86399999, 4),
                                       Fixed(LE(0x42A0000000000000ull, 8)),
                                       Fixed({0xDE, 0xAD, 0, 0xEF}),
                                       Fixed({'x', 0, 'y', 0}),
                                       Var("12345678"),
                                       Var(Text(300)),
                                       VarBytes({0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00}),
                                       VarBytes({0, 1, 2, 0xFF})};
        b.rows.push_back(Row{0, full});
        for (std::size_t gap = 0; gap < full.size(); gap += 3) {
            Row r{0, full};
            r.vals[gap] = Null();
            if (gap + 1 < full.size())
                r.vals[gap + 1] = Unchanged();
            b.rows.push_back(r);
        }
        Row empty{0, full};
        empty.vals[14] = Var("");
        empty.vals[15] = Var("");
        empty.vals[16] = VarBytes({});
        empty.vals[17] = VarBytes({});
        b.rows.push_back(empty);
        v.push_back({"every plain type", b});
    }
    {
        // fields whose width is around the size of the pieces texts are
        // taken in, with texts of every length up to it
        PacketBuilder b;
        const std::vector<std::uint32_t> widths = {6, 7, 8, 14, 15, 16, 31, 32, 47, 62, 63, 64, 80};
        for (std::uint32_t w : widths) {
            b.cols.push_back({"s", 0x00490001u, 0, {Width(w)}});
            b.cols.back().name += std::to_string(w);
        }
        for (std::size_t n = 0; n <= 80; ++n) {
            Row r;
            for (std::uint32_t w : widths)
                r.vals.push_back(Var(Text(std::min<std::size_t>(n, w), static_cast<char>('a' + n % 7))));
            b.rows.push_back(r);
        }
        v.push_back({"text widths", b});
    }
    {
        // row states as a packet carries them
        PacketBuilder b;
        b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(5)}}};
        b.rows = {Row{4, {Int(1, 4), Var("new")}}, Row{2, {Int(2, 4), Var("b")}}, Row{8, {Int(3, 4), Var("c")}},
                  Row{64, {Int(5, 4), Null()}}, Row{0, {Int(4, 4), Var("dd")}}};
        v.push_back({"row states", b});
    }
    {
        // a decimal column: written through the plan, read value by value
        PacketBuilder b;
        Bytes image = {16, 0x82, 0x12, 0x34};
        image.resize(18, 0);
        b.cols = {{"k", 0x00010004u}, {"d", 0x0005000Au, 0, {Decimals(2), Width(16)}}};
        b.rows = {Row{0, {Int(1, 4), Fixed(image)}}, Row{0, {Int(2, 4), Null()}}};
        v.push_back({"decimal", b});
    }
    return v;
}

DSRef<IDSBase> LoadAs(const Bytes& p, bool planned)
{
    DSRef<IDSBase> t;
    EXPECT_EQ(CreateDSBase(t.put()), DBERR_NONE);
    static_cast<DSBASE*>(t.get())->SetPlannedRows(planned);
    EXPECT_EQ(t->AppendData(p.data(), p.size(), 1), DBERR_NONE);
    return t;
}

Bytes StreamAs(IDSBase* t, bool planned)
{
    static_cast<DSBASE*>(t)->SetPlannedRows(planned);
    DSPacket out;
    EXPECT_EQ(t->StreamDS(&out), DBERR_NONE);
    return out;
}

// Every record of a table as a cursor shows it, whole.
std::vector<Bytes> Records(IDSBase* t)
{
    DSProps props{};
    EXPECT_EQ(t->GetProps(&props), DBERR_NONE);
    auto c = OpenCursor(t);
    std::vector<Bytes> out;
    while (c->MoveRelative(1) == DBERR_NONE) {
        Bytes rec(static_cast<std::size_t>(props.iRecBufSize), 0xA5);
        EXPECT_EQ(c->GetCurrentRecord(rec.data()), DBERR_NONE);
        out.push_back(rec);
    }
    return out;
}

} // namespace

TEST(PacketPlan, PlannedAndValueByValueRowsAreTheSame)
{
    for (const auto& l : Layouts()) {
        SCOPED_TRACE(l.name);
        Bytes p;
        ASSERT_EQ(l.packet.Build(p), DBERR_NONE);
        DSRef<IDSBase> planned = LoadAs(p, true);
        DSRef<IDSBase> generic = LoadAs(p, false);
        const std::vector<Bytes> records = Records(generic.get());
        EXPECT_EQ(Records(planned.get()), records);
        // every way of writing gives the same packet, with and without the
        // row states (a table that logs no changes writes them as 0)
        for (bool log : {true, false}) {
            SCOPED_TRACE(log ? "row states" : "no row states");
            ASSERT_EQ(planned->SetProp(dspropLOGCHANGES, log), DBERR_NONE);
            ASSERT_EQ(generic->SetProp(dspropLOGCHANGES, log), DBERR_NONE);
            const Bytes expected = StreamAs(generic.get(), false);
            EXPECT_EQ(StreamAs(generic.get(), true), expected);
            EXPECT_EQ(StreamAs(planned.get(), true), expected);
            EXPECT_EQ(StreamAs(planned.get(), false), expected);
        }
    }
}

// Damaged rows read through the plan give the same result as value by value.
TEST(PacketPlan, DamagedRowsGiveTheSameResultEitherWay)
{
    PacketBuilder b;
    b.cols = {{"codigo", 0x00010004u}, {"nome", 0x00490001u, 0, {Width(50)}}};
    b.rows = {Row{0, {Int(1, 4), Var(Text(20))}}, Row{0, {Int(2, 4), Var("abc")}}};
    Bytes p;
    ASSERT_EQ(b.Build(p), DBERR_NONE);
    const std::size_t rows = p[22] | (p[23] << 8);
    std::vector<std::pair<const char*, Bytes>> cases;
    for (std::size_t cut = rows; cut < p.size(); ++cut)
        cases.push_back({"truncated", Bytes(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(cut))});
    Bytes longer = p;
    longer[rows + 6] = 50; // the first text's length past the packet's end
    cases.push_back({"text length past the end", longer});
    Bytes count = p;
    count[14] = 3;
    cases.push_back({"row count past the rows", count});
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(bad.size()));
        EngineResult results[2];
        for (bool planned : {true, false}) {
            DSRef<IDSBase> t;
            ASSERT_EQ(CreateDSBase(t.put()), DBERR_NONE);
            static_cast<DSBASE*>(t.get())->SetPlannedRows(planned);
            results[planned] = t->AppendData(bad.data(), bad.size(), 1);
            DSProps props{};
            t->GetProps(&props);
            EXPECT_EQ(+props.iFields, 0); // nothing of the damaged packet stays
        }
        EXPECT_EQ(results[1], DBERR_DATAPACKETMISMATCH);
        EXPECT_EQ(results[0], results[1]);
    }
}

// A packet handed to a sink in pieces is the packet StreamDS writes; a sink
// that stops the writing gets no more pieces.
TEST(PacketPlan, PiecesMakeTheWholePacket)
{
    PacketBuilder plain;
    plain.cols = {{"codigo", 0x00010004u}, {"nome", 0x00490001u, 0, {Width(50)}}};
    for (std::int64_t k = 0; k < 20000; ++k) // several pieces
        plain.rows.push_back(Row{0, {Int(k, 4), Var(Text(static_cast<std::size_t>(k % 51)))}});
    PacketBuilder withBlob;
    withBlob.cols = {{"k", 0x00010004u}, {"b", 0x004B0004u, 0, {SubType("Binary")}}};
    withBlob.rows = {Row{0, {Int(1, 4), VarBytes({1, 2, 3})}}, Row{0, {Int(2, 4), Null()}}};
    for (const auto* b : {&plain, &withBlob}) {
        Bytes p;
        ASSERT_EQ(b->Build(p), DBERR_NONE);
        DSRef<IDSBase> t = LoadAs(p, true);
        for (std::uintptr_t mode : {xmlOFF, xmlON}) {
            ASSERT_EQ(t->SetProp(dspropXML_STREAMMODE, mode), DBERR_NONE);
            DSPacket whole;
            ASSERT_EQ(t->StreamDS(&whole), DBERR_NONE);
            Bytes joined;
            int pieces = 0;
            EXPECT_EQ(StreamDSTo(t.get(),
                                 [&](const std::uint8_t* bytes, std::size_t size) {
                                     joined.insert(joined.end(), bytes, bytes + size);
                                     ++pieces;
                                     return true;
                                 }),
                      DBERR_NONE);
            EXPECT_EQ(joined, whole);
            int taken = 0;
            EXPECT_EQ(StreamDSTo(t.get(),
                                 [&](const std::uint8_t*, std::size_t) {
                                     ++taken;
                                     return taken < pieces;
                                 }),
                      DBERR_CANCELLED);
            EXPECT_EQ(taken, pieces);
        }
    }
}

TEST(PacketPlan, APacketOfShortTextsInWideFieldsKeepsLittleSpareRoom)
{
    // room for every row at its longest (a kilobyte each) is taken while the
    // rows are written; the packet handed out keeps about what it holds
    PacketBuilder b;
    b.cols = {{"k", 0x00010004u}, {"s", 0x00490001u, 0, {Width(1000)}}};
    for (std::int64_t k = 0; k < 2000; ++k)
        b.rows.push_back(Row{0, {Int(k, 4), Var("x")}});
    Bytes p;
    ASSERT_EQ(b.Build(p), DBERR_NONE);
    DSRef<IDSBase> t = LoadAs(p, true);
    DSPacket out;
    ASSERT_EQ(t->StreamDS(&out), DBERR_NONE);
    EXPECT_LT(out.capacity(), 2 * out.size() + (std::size_t{256} << 10));
}
