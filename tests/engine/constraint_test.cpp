// Record and field constraints carried by a table's attributes: checked on
// insert and modify, their message handed out once, switched off by
// dspropCONSTRAINTS_DISABLED, field constraints through VerifyField, attributes
// changed after edits taking effect, and damaged constraint entries refused.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "engine/expr/expr_builder.h"
#include "engine/expr/expr_tree.h"

using namespace engine;
using namespace engine::expr;
using namespace enginetest;

namespace {

// The attribute type that every ConstraintAttr value carries. The "not a byte string" case below
// swaps in the codigo column's type instead, and that entry is refused.
constexpr std::uint32_t kVaryingBytes2 = 0x004B0002u; // bytes, 2-byte length prefix

// EXPECT is used here rather than ASSERT, because ASSERT cannot return a value. A failed encode is
// recorded, and the test goes on with whatever bytes were written.
Bytes BlobOf(const ExprNode& root)
{
    Bytes out;
    EXPECT_EQ(EncodeTree(root, out), DBERR_NONE);
    return out;
}

// A constraint entry: message length, a 32-bit value, flag byte, message, blob.
Bytes Entry(const std::string& message, const Bytes& blob, std::int64_t lengthField = -1, std::uint8_t flag = 0)
{
    // A lengthField of -1, the default, writes the true message size. Any other value is written
    // as given, which lets the damaged cases claim 0xFFFFFFF0 or 100000 bytes. Example: Entry("m",
    // blob) is 1 in four bytes, four zero bytes, flag 0 and the byte 'm', so 10 bytes before the
    // blob.
    Bytes e =
        LE(static_cast<std::uint64_t>(lengthField < 0 ? static_cast<std::int64_t>(message.size()) : lengthField), 4);
    // The middle 32-bit value is zero in every entry these tests build.
    const Bytes zero = LE(0, 4);
    e.insert(e.end(), zero.begin(), zero.end());
    // A nonzero flag is what FlaggedConstraintOnOneFieldMakesItRequired turns on.
    e.push_back(flag);
    e.insert(e.end(), message.begin(), message.end());
    e.insert(e.end(), blob.begin(), blob.end());
    return e;
}

Attr ConstraintAttr(const char* name, const Bytes& entry)
{
    // The entry is preceded by its size in two bytes, the length prefix that kVaryingBytes2 names.
    // ConstraintAttr on Entry("m", blob) therefore holds 2 + 10 + blob-size bytes.
    Bytes v = U16(static_cast<std::uint32_t>(entry.size()));
    v.insert(v.end(), entry.begin(), entry.end());
    return {name, kVaryingBytes2, v};
}

// The (codigo int32, nome string 50) table with the given table attributes.
DSRef<IDSBase> TableWith(std::vector<Attr> attrs)
{
    // codigo is field 1 and nome is field 2; those are the numbers MakeField uses in every
    // expression of this file.
    PacketBuilder b;
    b.cols = {{"codigo", 0x00010004u}, {"nome", 0x00490001u, 0, {Width(50)}}};
    b.tableAttrs = std::move(attrs);
    DSRef<IDSBase> t;
    // The damaged-entry cases rely on this load passing, with their entry refused only when an
    // edit runs it.
    EXPECT_EQ(Load(b.Packet(), t), DBERR_NONE);
    return t;
}

DSRef<IDSCursor> CursorOn(IDSBase* t)
{
    // A cursor is bound once; a second InitCursor on a bound cursor is refused, as
    // Cursor.FreshCursorOnEmptyTable checks.
    DSRef<IDSCursor> c;
    EXPECT_EQ(CreateDSCursor(c.put()), DBERR_NONE);
    EXPECT_EQ(c->InitCursor(t), DBERR_NONE);
    return c;
}

std::string ErrorText(IDSBase* t, EngineResult code)
{
    // The buffer is zero-filled and one byte longer than DBERR_MSG_MAX, so even a message of the
    // full length ends in a terminator.
    char buf[DBERR_MSG_MAX + 1] = {};
    EXPECT_EQ(t->GetErrorString(code, buf), DBERR_NONE);
    return buf;
}

// codigo > 0. A blank codigo makes the comparison unknown, and the tests show that unknown passes.
ExprNode CodigoPositive() { return MakeBinary(coGT, MakeField(1, "codigo"), MakeIntConst(0)); }
ExprNode NomeIsNotX() { return MakeBinary(coNE, MakeField(2, "nome"), MakeStringConst("x")); }

// ErrorText returns this text for DBERR_CONSTRAINTFAILED when no constraint message is pending, or
// when the failing constraint has none of its own.
const char* const kGeneric = "Record or field constraint failed.";

TEST(RecordConstraints, CheckedOnInsertAndModifyWithTheirMessageOnce)
{
    auto t = TableWith({ConstraintAttr("QORRECORD_CL", Entry("codigo must be positive", BlobOf(CodigoPositive())))});
    auto c = CursorOn(t.get());
    struct Case {
        const char* what;
        // An empty optional inserts codigo blank.
        std::optional<std::int32_t> codigo;
        EngineResult code;
    };
    const std::vector<Case> inserts = {
        {"passes", 5, DBERR_NONE},
        {"fails", -1, DBERR_CONSTRAINTFAILED},
        {"zero fails", 0, DBERR_CONSTRAINTFAILED},
        {"blank is unknown and passes", {}, DBERR_NONE},
    };
    for (const auto& k : inserts) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Insert(c.get(), k.codigo, "n"), k.code);
        // Each refused insert is followed by two reads, so the rule that a message is handed out
        // once is checked after every failure, not just the first.
        if (k.code == DBERR_CONSTRAINTFAILED) {
            EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "codigo must be positive");
            EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), kGeneric); // only once
        }
    }
    // the cursor stood on 5: the last insert took its place
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{-999, 5}));
    // Of the four inserts, 5 and blank were accepted while -1 and 0 were refused. Two records
    // remain, and the blank one lists as -999 ahead of 5.
    ASSERT_TRUE(GoTo(c.get(), 5));
    // Setting codigo to -3 breaks the same constraint on modify as on insert, and its message is
    // pending again.
    EXPECT_EQ(Modify(c.get(), "n", -3), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "codigo must be positive");
    // 8 passes and the record keeps its place, so the list becomes -999, 8.
    EXPECT_EQ(Modify(c.get(), "m", 8), DBERR_NONE);
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{-999, 8}));
    EXPECT_EQ(Prop(t.get(), dspropNOOFCHANGES), 2);

    // switched off, nothing is checked
    ASSERT_EQ(t->SetProp(dspropCONSTRAINTS_DISABLED, 1), DBERR_NONE);
    // With dspropCONSTRAINTS_DISABLED set, -7 is accepted although codigo > 0 fails for it.
    EXPECT_EQ(Insert(c.get(), -7, "n"), DBERR_NONE);
    ASSERT_EQ(t->SetProp(dspropCONSTRAINTS_DISABLED, 0), DBERR_NONE);
    // Clearing the switch brings the checks back from the very next edit.
    EXPECT_EQ(Insert(c.get(), -8, "n"), DBERR_CONSTRAINTFAILED);
}

TEST(RecordConstraints, IntegerArithmeticBeyondTheFieldsWidthIsNoFailure)
{
    // codigo * codigo > 0 and codigo / 2 <> 2: the square of a large codigo
    // passes 32 bits and 5 / 2 is 2.5
    const ExprNode square =
        MakeBinary(coGT, MakeBinary(coMUL, MakeField(1, "codigo"), MakeField(1, "codigo")), MakeIntConst(0));
    // 100000 * 100000 is 10000000000, above the int32 maximum of 2147483647, and still passes > 0.
    // 5 / 2 is 2.5, not 2, so half passes. 4 / 2 is 2, so half fails.
    const ExprNode half = MakeBinary(coNE, MakeBinary(coDIV, MakeField(1, "codigo"), MakeIntConst(2)), MakeIntConst(2));
    // Both attributes act as record constraints although their names end differently, and both are
    // checked on each insert.
    auto t = TableWith({ConstraintAttr("QORRECORD_X", Entry("square", BlobOf(square))),
                        ConstraintAttr("QORRECORD_CL", Entry("half", BlobOf(half)))});
    auto c = CursorOn(t.get());
    EXPECT_EQ(Insert(c.get(), 100000, "a"), DBERR_NONE);
    EXPECT_EQ(Insert(c.get(), 5, "b"), DBERR_NONE);
    // codigo 4 passes square (16 > 0) but fails half, so half's message is the one handed out.
    EXPECT_EQ(Insert(c.get(), 4, "c"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "half");
}

TEST(RecordConstraints, CheckedWithLoggingOffAndAfterTheReadOnlyCheck)
{
    auto t = TableWith({ConstraintAttr("QORRECORD_CL", Entry("m", BlobOf(CodigoPositive())))});
    // Change logging is off before any edit, so every check below runs on an unlogged table.
    ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 0), DBERR_NONE);
    auto c = CursorOn(t.get());
    ASSERT_EQ(Insert(c.get(), 4, "a"), DBERR_NONE);
    EXPECT_EQ(Insert(c.get(), -4, "b"), DBERR_CONSTRAINTFAILED);
    ASSERT_TRUE(GoTo(c.get(), 4));
    EXPECT_EQ(Modify(c.get(), "c", -4), DBERR_CONSTRAINTFAILED);
    // The refused modify left the record as inserted: codigo 4, nome "a".
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(VisibleS(c.get()), (std::vector<std::string>{"a"}));
    // with logging off the read-only switch is not consulted: the constraint is
    ASSERT_EQ(t->SetProp(dspropREADONLY, 1), DBERR_NONE);
    EXPECT_EQ(Insert(c.get(), -4, "b"), DBERR_CONSTRAINTFAILED);
    // a read-only table that logs refuses the edit before any constraint runs
    ASSERT_EQ(t->SetProp(dspropLOGCHANGES, 1), DBERR_NONE);
    EXPECT_EQ(Insert(c.get(), -4, "b"), DBERR_READONLYDB);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "m"); // still the earlier failure's
}

TEST(RecordConstraints, EveryConstraintIsCheckedInOrder)
{
    auto t = TableWith({ConstraintAttr("QORRECORD_X", Entry("first", BlobOf(CodigoPositive()))),
                        ConstraintAttr("QORRECORD_CL", Entry("", BlobOf(NomeIsNotX())))});
    auto c = CursorOn(t.get());
    // -1 with "x" fails both constraints, and the message handed out is the first attribute's.
    EXPECT_EQ(Insert(c.get(), -1, "x"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "first");
    // a failure without a message of its own gives the common text, never an older message
    EXPECT_EQ(Insert(c.get(), -1, "y"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(Insert(c.get(), 1, "x"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), kGeneric);
    // 1 with "y" passes both, so the earlier failures leave nothing behind that refuses the next
    // edit.
    EXPECT_EQ(Insert(c.get(), 1, "y"), DBERR_NONE);
}

TEST(RecordConstraints, LongMessagesAreCutAndDamagedEntriesRefuseEdits)
{
    // 300 bytes, handed out cut to 127.
    const std::string longMessage(300, 'm');
    std::string eAcute200(200, '\xE9'); // "é" in the table's code page (1252)
    // 63 two-byte UTF-8 sequences, 126 bytes. The 200 code-page bytes become 400 in UTF-8, and a
    // cut at 127 would split a character, so the text ends at 126.
    std::string eAcute63;
    for (int i = 0; i < 63; ++i)
        eAcute63 += "\xC3\xA9";
    struct Message {
        const char* what;
        std::string stored;
        bool utf8;
        std::string handedOut;
    };
    const std::vector<Message> messages = {
        {"cut to 127 bytes", longMessage, false, std::string(127, 'm')},
        {"code page text as UTF-8", "caf\xE9", true, "caf\xC3\xA9"},
        {"UTF-8 cut to 126 bytes between characters", eAcute200, true, eAcute63},
        {"ends at its terminator", std::string("ab\0cd", 5), false, "ab"},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.what);
        // Each message gets a fresh table, so no message is left pending from the case before.
        auto t = TableWith({ConstraintAttr("QORRECORD_CL", Entry(m.stored, BlobOf(CodigoPositive())))});
        // dspropUTF8ERRORMSG decides whether the stored code-page text is handed out converted to
        // UTF-8.
        ASSERT_EQ(t->SetProp(dspropUTF8ERRORMSG, m.utf8 ? 1 : 0), DBERR_NONE);
        auto c = CursorOn(t.get());
        EXPECT_EQ(Insert(c.get(), -1, "n"), DBERR_CONSTRAINTFAILED);
        EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), m.handedOut);
    }

    const Bytes blob = BlobOf(CodigoPositive());
    // Dropping the last three bytes leaves the header and message intact, so only the expression
    // is short.
    Bytes truncatedBlob = blob;
    truncatedBlob.resize(blob.size() - 3);
    struct Damaged {
        const char* what;
        Attr attr;
        EngineResult code;
    };
    // 0xFFFFFFF0 is -16 when read as a signed 32-bit length. Bytes{1, 0, 0} is three bytes, below
    // the nine-byte header Entry writes. The cut expression reaches the expression decoder and
    // gives DBERR_INVALIDPARAM. Field 7 of a two-field table gives DBERR_OBJNOTFOUND.
    const std::vector<Damaged> cases = {
        {"negative message length", ConstraintAttr("QORRECORD_CL", Entry("m", blob, 0xFFFFFFF0)),
         DBERR_DATAPACKETMISMATCH},
        {"message length past the entry", ConstraintAttr("QORRECORD_CL", Entry("m", blob, 100000)),
         DBERR_DATAPACKETMISMATCH},
        {"no expression", ConstraintAttr("QORRECORD_CL", Entry("m", {})), DBERR_DATAPACKETMISMATCH},
        {"shorter than its header", ConstraintAttr("QORRECORD_CL", Bytes{1, 0, 0}), DBERR_DATAPACKETMISMATCH},
        {"cut expression", ConstraintAttr("QORRECORD_CL", Entry("m", truncatedBlob)), DBERR_INVALIDPARAM},
        {"not a byte string", Attr{"QORRECORD_CL", 0x00010004u, LE(5, 4)}, DBERR_DATAPACKETMISMATCH},
        {"unknown field",
         ConstraintAttr("QORRECORD_CL", Entry("m", BlobOf(MakeBinary(coGT, MakeField(7, "zz"), MakeIntConst(0))))),
         DBERR_OBJNOTFOUND},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto d = TableWith({k.attr});
        auto dc = CursorOn(d.get());
        // codigo 5 with nome "n" would pass a readable codigo > 0, so each error comes from the
        // damaged entry itself, and no record is added.
        EXPECT_EQ(Insert(dc.get(), 5, "n"), k.code);
        EXPECT_TRUE(VisibleK(dc.get()).empty());
    }
}

TEST(RecordConstraints, FlaggedConstraintOnOneFieldMakesItRequired)
{
    const ExprNode both = MakeBinary(coAND, CodigoPositive(), NomeIsNotX());
    struct Case {
        const char* what;
        Attr attr;
        bool codigoRequired;
    };
    // In these cases, only the flagged QORDOMAIN_CL entry over one field marks that field
    // required. Neither the unflagged entry nor the flagged QORRECORD_CL entry over two fields
    // marks anything.
    const std::vector<Case> cases = {
        {"flagged, one field", ConstraintAttr("QORDOMAIN_CL", Entry("m", BlobOf(CodigoPositive()), -1, 1)), true},
        {"not flagged", ConstraintAttr("QORDOMAIN_CL", Entry("m", BlobOf(CodigoPositive()), -1, 0)), false},
        {"flagged, two fields", ConstraintAttr("QORRECORD_CL", Entry("m", BlobOf(both), -1, 1)), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto t = TableWith({k.attr});
        // Two descriptors are read, and f[0] is codigo.
        std::vector<DSFLDDesc> f(2);
        ASSERT_EQ(t->GetFieldDescs(f.data()), DBERR_NONE);
        EXPECT_EQ((f[0].iFldAttr & fldAttrREQUIRED) != 0, k.codigoRequired);
        EXPECT_EQ(f[1].iFldAttr & fldAttrREQUIRED, 0);
        auto c = CursorOn(t.get());
        // A blank codigo is refused with DBERR_REQDERR where the field is required. Otherwise the
        // constraint sees an unknown value and passes.
        EXPECT_EQ(Insert(c.get(), {}, "n"), k.codigoRequired ? DBERR_REQDERR : DBERR_NONE);
    }
}

TEST(FieldConstraints, VerifyFieldChecksTheFieldsConstraints)
{
    auto t = TableWith({ConstraintAttr("QORDOMAIN_CL", Entry("nome may not be x", BlobOf(NomeIsNotX())))});
    auto c = CursorOn(t.get());
    struct Case {
        const char* what;
        std::uint32_t field;
        const char* value; // nullptr: blank
        EngineResult code;
    };
    // Field 1 has no constraint, so its value passes. Field 9 lies outside the two fields and
    // gives DBERR_INVALIDPARAM.
    const std::vector<Case> cases = {
        {"allowed text", 2, "ok", DBERR_NONE},
        {"refused text", 2, "x", DBERR_CONSTRAINTFAILED},
        {"blank is unknown and passes", 2, nullptr, DBERR_NONE},
        {"field without constraints", 1, "\x05\0\0\0", DBERR_NONE},
        {"no such field", 9, "x", DBERR_INVALIDPARAM},
    };
    for (int pass = 0; pass < 2; ++pass) { // off any record, then on one
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (pass ? " on a record" : ""));
            // VerifyField checks the given value against the field's constraints without needing a
            // current record, so both passes give the same results.
            EXPECT_EQ(c->VerifyField(k.field, k.value), k.code);
            if (k.code == DBERR_CONSTRAINTFAILED) {
                EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "nome may not be x");
            }
        }
        // field constraints are the field's own: a record insert does not run them
        ASSERT_EQ(Insert(c.get(), 1, "x"), DBERR_NONE);
    }
    // The disable switch covers VerifyField too, so "x" passes while it is set.
    ASSERT_EQ(t->SetProp(dspropCONSTRAINTS_DISABLED, 1), DBERR_NONE);
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_NONE);
}

TEST(RecordConstraints, AttributesAddedOrDroppedAfterEditsHoldFromTheNextOne)
{
    auto t = TableWith({});
    auto c = CursorOn(t.get());
    // AddOptParameter receives the Attr's name, type, value size and bytes unchanged.
    auto add = [&](const Attr& a) {
        return t->AddOptParameter(0, a.name.c_str(), a.type, static_cast<std::uint32_t>(a.value.size()),
                                  a.value.data());
    };
    // every step edits first, so that the constraints were read before the change
    ASSERT_EQ(Insert(c.get(), -1, "x"), DBERR_NONE);
    // With no constraints yet, VerifyField passes "x".
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_NONE);
    ASSERT_EQ(add(ConstraintAttr("QORRECORD_CL", Entry("positive", BlobOf(CodigoPositive())))), DBERR_NONE);
    // The record constraint added after the first insert already refuses -2.
    EXPECT_EQ(Insert(c.get(), -2, "a"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "positive");
    // A record constraint is not a field constraint, so VerifyField on nome still passes.
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_NONE);
    ASSERT_EQ(add(ConstraintAttr("QORDOMAIN_CL", Entry("not x", BlobOf(NomeIsNotX())))), DBERR_NONE);
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(t.get(), DBERR_CONSTRAINTFAILED), "not x");
    // 3 passes the record constraint. nome "b" does not matter, since inserts do not run field
    // constraints.
    EXPECT_EQ(Insert(c.get(), 3, "b"), DBERR_NONE);
    ASSERT_EQ(t->DropOptParameter(0, "QORRECORD_CL"), DBERR_NONE);
    // With QORRECORD_CL dropped, -4 is accepted, while the field constraint stays until its own
    // attribute is dropped.
    EXPECT_EQ(Insert(c.get(), -4, "c"), DBERR_NONE);
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_CONSTRAINTFAILED);
    ASSERT_EQ(t->DropOptParameter(0, "QORDOMAIN_CL"), DBERR_NONE);
    // Both attributes are gone, so VerifyField passes again.
    EXPECT_EQ(c->VerifyField(2, "x"), DBERR_NONE);
    // each insert took the place of the record the cursor stood on
    EXPECT_EQ(VisibleK(c.get()), (std::vector<std::int32_t>{-4, 3, -1}));
}

} // namespace

TEST(Defaults, InitRecordAppliesTheDefaultExpressions)
{
    // codigo := 7, nome := 'novo' (two attributes, as a dataset writes them)
    const Bytes codigo = BlobOf(MakeBinary(coASSIGN, MakeIntConst(7), MakeField(1, "codigo")));
    const Bytes nome = BlobOf(MakeBinary(coASSIGN, MakeStringConst("novo"), MakeField(2, "nome")));
    auto t = TableWith(
        {ConstraintAttr("QORDEFAULT_X", Entry("", codigo)), ConstraintAttr("QORDEFAULT_CL", Entry("", nome))});
    auto c = CursorOn(t.get());
    auto buf = RecBuf(c.get());
    // InitRecord fills the buffer from both default attributes.
    ASSERT_EQ(c->InitRecord(buf.data()), DBERR_NONE);
    std::int32_t k = 0;
    // blank starts at 1, so the EXPECT_FALSE below shows that GetField cleared it.
    DSBool blank = 1;
    ASSERT_EQ(c->GetField(buf.data(), 1, &k, &blank), DBERR_NONE);
    EXPECT_FALSE(blank);
    EXPECT_EQ(k, 7);
    char s[64] = {};
    ASSERT_EQ(c->GetField(buf.data(), 2, s, &blank), DBERR_NONE);
    EXPECT_FALSE(blank);
    EXPECT_STREQ(s, "novo");
    // The defaulted buffer inserts as it stands and reads back as "novo".
    ASSERT_EQ(c->InsertRecord(buf.data()), DBERR_NONE);
    EXPECT_EQ(CurrentS(c.get()), "novo");
    // a table without defaults leaves every field blank
    auto plain = TableWith({});
    auto pc = CursorOn(plain.get());
    auto pb = RecBuf(pc.get());
    // With no default attributes, InitRecord leaves codigo blank.
    ASSERT_EQ(pc->InitRecord(pb.data()), DBERR_NONE);
    ASSERT_EQ(pc->GetField(pb.data(), 1, &k, &blank), DBERR_NONE);
    EXPECT_TRUE(blank);
}

TEST(Defaults, AValueTheFieldCannotHoldIsRefused)
{
    // These are the boundaries of the int32 codigo. 3e9 is above 2147483647 and -2147483649 is one
    // below -2147483648, so both are refused, while -2147483648 itself fits. 65536 * 65536 is
    // 4294967296, refused; 46340 * 46340 is 2147395600, which fits.
    struct Case {
        ExprNode value;
        EngineResult code;
    } cases[] = {
        {MakeFloatConst(3e9), DBERR_OUTOFRANGE},
        {MakeFloatConst(-2147483649.0), DBERR_OUTOFRANGE},
        {MakeFloatConst(-2147483648.0), DBERR_NONE},
        {MakeBinary(coMUL, MakeIntConst(65536), MakeIntConst(65536)), DBERR_OUTOFRANGE},
        {MakeBinary(coMUL, MakeIntConst(46340), MakeIntConst(46340)), DBERR_NONE},
    };
    for (const auto& k : cases) {
        // DumpTree names the case in any failure message.
        SCOPED_TRACE(DumpTree(k.value));
        const Bytes codigo = BlobOf(MakeBinary(coASSIGN, k.value, MakeField(1, "codigo")));
        auto t = TableWith({ConstraintAttr("QORDEFAULT_X", Entry("", codigo))});
        auto c = CursorOn(t.get());
        auto buf = RecBuf(c.get());
        // An out-of-range default fails InitRecord itself, before any insert.
        EXPECT_EQ(c->InitRecord(buf.data()), k.code);
    }
}

TEST(Defaults, SqlTimeStampFieldsTakeDateAndTimeStampDefaults)
{
    struct Case {
        const char* what;
        ExprNode value;
        std::uint16_t year, month, day; // 0: today's, not checked
    };
    const std::vector<Case> cases = {
        {"a date", MakeConst(fldDATE, LE(738265, 4)), 2022, 4, 20},
        {"the current SQL time stamp", MakeFunc("getsqldate", {}), 0, 0, 0},
        {"the current time stamp", MakeFunc("getdate", {}), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacketBuilder b;
        // quando is field 2, the target of the assignment below.
        b.cols = {{"codigo", 0x00010004u}, {"quando", 0x00110010u}};
        const Bytes blob = BlobOf(MakeBinary(coASSIGN, c.value, MakeField(2, "quando")));
        b.tableAttrs = {ConstraintAttr("QORDEFAULT_X", Entry("", blob))};
        DSRef<IDSBase> t;
        ASSERT_EQ(Load(b.Packet(), t), DBERR_NONE);
        auto cur = CursorOn(t.get());
        auto buf = RecBuf(cur.get());
        ASSERT_EQ(cur->InitRecord(buf.data()), DBERR_NONE);
        // GetField fills eight 16-bit parts: year, month and day first, then five more.
        std::uint16_t stamp[8] = {};
        DSBool blank = 1;
        ASSERT_EQ(cur->GetField(buf.data(), 2, stamp, &blank), DBERR_NONE);
        EXPECT_FALSE(blank);
        if (c.year) {
            EXPECT_EQ(stamp[0], c.year);
            EXPECT_EQ(stamp[1], c.month);
            EXPECT_EQ(stamp[2], c.day);
            // A date default leaves the five time parts zero.
            EXPECT_EQ(stamp[3] + stamp[4] + stamp[5] + stamp[6] + stamp[7], 0);
        } else {
            // Values from the clock are only checked for a plausible year and an hour of at most
            // 23.
            EXPECT_GE(stamp[0], 2020);
            EXPECT_LE(stamp[3], 23);
        }
        ASSERT_EQ(cur->InsertRecord(buf.data()), DBERR_NONE);
    }
}

TEST(RecordConstraints, AMasterModificationTheConstraintRefusesLeavesItsDetails)
{
    // master codigo must stay below 100; its details follow it when updates
    // cascade, so a refused change must not have moved them
    auto master = TableWith({ConstraintAttr(
        "QORRECORD_X", Entry("too big", BlobOf(MakeBinary(coLT, MakeField(1, "codigo"), MakeIntConst(100)))))});
    // The detail table holds codigo 1 and 2.
    auto detail = MakeTable({{1, "a"}, {2, "b"}});
    const DSIDXDesc byK = IndexOn("byK", {1});
    ASSERT_EQ(detail->CreateIndex(&byK), DBERR_NONE);
    auto m = CursorOn(master.get());
    ASSERT_EQ(Insert(m.get(), 1, "one"), DBERR_NONE);
    auto d = CursorOn(detail.get());
    ASSERT_EQ(d->UseIndexOrder("byK"), DBERR_NONE);
    const std::uint32_t mf = 1, df = 1;
    // Master field 1 is linked to detail field 1 through the byK order the detail cursor uses.
    ASSERT_EQ(m->LinkCursors(1, &mf, &df, d.get()), DBERR_NONE);
    // mdCASCADEMOD makes a master modify carry its new codigo to the linked detail records.
    ASSERT_EQ(master->SetProp(dspropMD_SEMANTICS, mdCASCADEMOD), DBERR_NONE);
    ASSERT_TRUE(GoTo(m.get(), 1));
    // 500 is not below 100, so the modify is refused.
    EXPECT_EQ(Modify(m.get(), "one", 500), DBERR_CONSTRAINTFAILED);
    EXPECT_EQ(ErrorText(master.get(), DBERR_CONSTRAINTFAILED), "too big");
    auto all = CursorOn(detail.get());
    // A fresh cursor on detail still sees 1 and 2, and detail logged no change.
    EXPECT_EQ(VisibleK(all.get()), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Prop(detail.get(), dspropNOOFCHANGES), 0);
    // a change the constraint allows takes them along
    ASSERT_EQ(Modify(m.get(), "one", 50), DBERR_NONE);
    // 50 passes. Detail 1 follows it to 50, while detail 2, not linked to the master's record,
    // stays.
    EXPECT_EQ(VisibleK(all.get()), (std::vector<std::int32_t>{50, 2}));
}
