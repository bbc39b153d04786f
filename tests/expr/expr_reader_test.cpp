// Blob round trips through the builder and the reader, and the reader's
// answers to damaged blobs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/expr/expr_builder.h"
#include "engine/expr/expr_reader.h"
#include "expr_fixture.h"

namespace exprtest {
namespace {

// Field ids 1 and 2 match codigo and nome in TestFields.
ExprNode Codigo() { return MakeField(1, "codigo"); }
ExprNode Nome() { return MakeField(2, "nome"); }

// Encodes then decodes. A failing step is flagged by its EXPECT, but the decoded tree is still
// returned for the comparison.
ExprNode RoundTrip(const ExprNode& tree)
{
    std::vector<std::uint8_t> blob;
    EXPECT_EQ(EncodeTree(tree, blob), DBERR_NONE);
    ExprNode back;
    EXPECT_EQ(DecodeBlob(blob.data(), blob.size(), back), DBERR_NONE);
    return back;
}

TEST(ExprReader, RoundTripKeepsTheTree)
{
    // These trees cover logic, compare nodes with flag and partial length, LIKE, IN, nested unary
    // nodes, functions with zero to three arguments, Unicode and null constants, and an
    // assignment.
    const ExprNode trees[] = {
        MakeBinary(coAND, MakeBinary(coGT, Codigo(), MakeIntConst(10)), MakeBinary(coLT, Codigo(), MakeIntConst(20))),
        MakeCompare(coEQ, true, 3, Nome(), MakeStringConst("Sil")),
        MakeBinary(coLIKE, Nome(), MakeStringConst("A%")),
        MakeIn(Codigo(), {MakeIntConst(1), MakeIntConst(2), MakeIntConst(3)}),
        MakeUnary(coNOT, MakeUnary(coISBLANK, Nome())),
        MakeFunc("UPPER", {Nome()}),
        MakeFunc("GETDATE", {}),
        MakeFunc("SUBSTRING", {Nome(), MakeIntConst(2), MakeIntConst(3)}),
        MakeBinary(coEQ, MakeField(6, "wnome"), MakeUnicodeConst(u"\u00c4rger")),
        MakeBinary(coEQ, Codigo(), MakeNullConst(fldINT32)),
        MakeBinary(coASSIGN, MakeBinary(coADD, Codigo(), MakeFloatConst(1.5)), MakeField(3, "preco")),
    };
    for (const auto& t : trees)
        EXPECT_EQ(RoundTrip(t), t) << DumpTree(t);
}

TEST(ExprReader, DumpShowsTheDecodedTree)
{
    struct Case {
        ExprNode tree;
        const char* dump;
    } cases[] = {
        {MakeBinary(coAND, MakeBinary(coGT, Codigo(), MakeIntConst(10)), MakeBinary(coLT, Codigo(), MakeIntConst(20))),
         R"((AND (GT (field 1 "codigo") (const fldINT32 10)) (LT (field 1 "codigo") (const fldINT32 20))))"},
        {MakeCompare(coEQ, false, 3, Nome(), MakeStringConst("Sil")),
         R"((EQ ci=0 partial=3 (field 2 "nome") (const fldZSTRING "Sil")))"},
        {MakeIn(Codigo(), {MakeIntConst(1), MakeIntConst(2)}),
         R"((IN (field 1 "codigo") (const fldINT32 1) (const fldINT32 2)))"},
        {MakeFunc("UPPER", {Nome()}), R"((func "UPPER" (field 2 "nome")))"},
        {MakeBinary(coNE, MakeField(5, "ativo"), MakeBoolConst(false)),
         R"((NE (field 5 "ativo") (const fldBOOL false)))"},
    };
    // Dumping the decoded tree rather than the original checks that operator names, flags and
    // constant types survive the blob.
    for (const auto& c : cases)
        EXPECT_EQ(DumpTree(RoundTrip(c.tree)), c.dump);
}

// An IN whose right side is one packed list node, not separate element nodes, must come back
// unchanged and still packed.
TEST(ExprReader, PackedListOfInDecodes)
{
    ExprNode list;
    list.nodeClass = nodeLIST;
    list.op = coLIST2;
    list.valueType = fldINT32;
    list.elementSize = 4;
    list.elementCount = 2;
    // Two int32 elements, 1 and 7, little-endian, four bytes each as elementSize states.
    list.value = {1, 0, 0, 0, 7, 0, 0, 0};
    ExprNode in;
    in.nodeClass = nodeBINARY;
    in.op = coIN;
    in.operands = {Codigo(), list};
    EXPECT_EQ(RoundTrip(in), in);
}

// codigo = 1: header, root at 0 (12 bytes), field at 12 (12), const at 24
// (14); literals "codigo\0" at 0 and the integer at 7. Total 59 bytes.
std::vector<std::uint8_t> SmallBlob()
{
    std::vector<std::uint8_t> b;
    EXPECT_EQ(EncodeTree(MakeBinary(coEQ, Codigo(), MakeIntConst(1)), b), DBERR_NONE);
    // The damage offsets in the test below rely on this exact 59-byte layout.
    EXPECT_EQ(b.size(), 59u);
    return b;
}

// Writes a little-endian 16-bit word, the form the header words and node operands take.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ExprReader, DamagedBlobsGiveResultCodes)
{
    // The header is 10 bytes, so node-area offsets 0, 12 and 24 sit at 10, 22 and 34. In each node
    // byte 0 is the class, byte 4 the operator, and operands start at byte 8. So the root's
    // operands are at kRoot + 8 and kRoot + 10, and the constant's size and literal offset are at
    // kConst + 10 and kConst + 12.
    constexpr std::size_t kRoot = 10, kField = 22, kConst = 34; // absolute node positions
    // Header words: 0 version, 2 total size, 4 node count, 6 start of the node area, 8 start of
    // the literals (48 here, leaving 11 literal bytes). A node count above the real three is
    // accepted, one below is not.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        EngineResult expected;
    } cases[] = {
        {"intact", [](auto&) {}, DBERR_NONE},
        {"truncated header", [](auto& b) { b.resize(9); }, DBERR_INVALIDPARAM},
        {"empty", [](auto& b) { b.clear(); }, DBERR_INVALIDPARAM},
        {"wrong version", [](auto& b) { Put16(b, 0, 3); }, DBERR_INVALIDPARAM},
        {"total size beyond the buffer", [](auto& b) { Put16(b, 2, 60); }, DBERR_INVALIDPARAM},
        {"total size inside the header", [](auto& b) { Put16(b, 2, 4); }, DBERR_INVALIDPARAM},
        {"node area inside the header", [](auto& b) { Put16(b, 6, 8); }, DBERR_INVALIDPARAM},
        {"literal area before the nodes", [](auto& b) { Put16(b, 8, 9); }, DBERR_INVALIDPARAM},
        {"literal area beyond the end", [](auto& b) { Put16(b, 8, 70); }, DBERR_INVALIDPARAM},
        {"node area too small for the root", [](auto& b) { Put16(b, 8, 14); }, DBERR_INVALIDPARAM},
        {"operand refers to the root", [](auto& b) { Put16(b, kRoot + 8, 0); }, DBERR_INVALIDPARAM},
        {"shared operand", [](auto& b) { Put16(b, kRoot + 10, 12); }, DBERR_INVALIDPARAM},
        {"operand beyond the node area", [](auto& b) { Put16(b, kRoot + 10, 40); }, DBERR_INVALIDPARAM},
        {"operand inside another node", [](auto& b) { Put16(b, kRoot + 10, 14); }, DBERR_INVALIDPARAM},
        {"field name beyond the literals", [](auto& b) { Put16(b, kField + 10, 100); }, DBERR_INVALIDPARAM},
        {"constant larger than the literals", [](auto& b) { Put16(b, kConst + 10, 200); }, DBERR_INVALIDPARAM},
        {"constant offset past the end", [](auto& b) { Put16(b, kConst + 12, 9); }, DBERR_INVALIDPARAM},
        {"unknown node class", [](auto& b) { b[kRoot] = 99; }, DBERR_INVALIDPARAM},
        {"unknown operator", [](auto& b) { b[kRoot + 4] = 99; }, DBERR_INVALIDPARAM},
        {"operator of another class", [](auto& b) { b[kRoot + 4] = coFIELD2; }, DBERR_INVALIDPARAM},
        {"list element outside a list",
         [](auto& b) {
             // The root is relabelled as a list element, a class the reader accepts only inside an
             // IN list.
             b[kRoot] = nodeLISTELEM;
             b[kRoot + 4] = coLISTELEM2;
         },
         DBERR_INVALIDPARAM},
        {"node count too small", [](auto& b) { Put16(b, 4, 2); }, DBERR_INVALIDPARAM},
        {"uncounted nodes", [](auto& b) { Put16(b, 4, 0xFFFF); }, DBERR_NONE},
        {"tuple node", [](auto& b) { b[kRoot] = nodeTUPLE; }, DBERR_NOTSUPPORTED},
        {"continue node", [](auto& b) { b[kField] = nodeCONTINUE; }, DBERR_NOTSUPPORTED},
        {"UDF node", [](auto& b) { b[kConst] = nodeUDF; }, DBERR_NOTSUPPORTED},
        {"field name without terminator",
         [](auto& b) {
             // With the tail cut off, "codigo" loses its terminator. The total size is rewritten
             // to match, so the header stays consistent and the literals are what is wrong.
             b.resize(b.size() - 5); // drop "\0" and the integer
             Put16(b, 2, static_cast<std::uint16_t>(b.size()));
         },
         DBERR_INVALIDPARAM},
    };
    for (const auto& c : cases) {
        // Each case damages a fresh copy, so changes never accumulate.
        auto blob = SmallBlob();
        c.damage(blob);
        ExprNode out;
        EXPECT_EQ(DecodeBlob(blob.data(), blob.size(), out), c.expected) << c.what;
    }
    ExprNode out;
    // A null buffer of length zero is refused like an empty one.
    EXPECT_EQ(DecodeBlob(nullptr, 0, out), DBERR_INVALIDPARAM);
}

// A chain of NOT nodes `depth` deep above an IS NULL test.
std::vector<std::uint8_t> DeepBlob(int depth)
{
    // AddNode takes class, operator and operand count and returns the node's offset. SetOperand
    // stores that offset in the parent, building the chain top-down.
    BlobBuilder b;
    std::uint16_t prev = b.AddNode(nodeUNARY, coNOT, 1);
    for (int i = 1; i < depth; ++i) {
        const std::uint16_t n = b.AddNode(nodeUNARY, coNOT, 1);
        b.SetOperand(prev, 0, n);
        prev = n;
    }
    const std::uint16_t blank = b.AddNode(nodeUNARY, coISBLANK, 1);
    b.SetOperand(prev, 0, blank);
    const std::uint16_t f = b.AddNode(nodeFIELD, coFIELD2, 2);
    b.SetOperand(blank, 0, f);
    // The field's operand 1 is the offset of its name literal, five bytes with the terminator.
    b.SetOperand(f, 1, b.AddLiteral("nome", 5));
    std::vector<std::uint8_t> out;
    EXPECT_EQ(b.Finish(out), DBERR_NONE);
    return out;
}

TEST(ExprReader, NestingDepthIsLimited)
{
    ExprNode out;
    // MAXEXPRDEPTH - 2 NOTs plus the IS BLANK and the field put MAXEXPRDEPTH nodes on the path,
    // which is accepted; 50 more NOTs are refused.
    auto ok = DeepBlob(MAXEXPRDEPTH - 2);
    EXPECT_EQ(DecodeBlob(ok.data(), ok.size(), out), DBERR_NONE);
    auto deep = DeepBlob(MAXEXPRDEPTH + 50);
    EXPECT_EQ(DecodeBlob(deep.data(), deep.size(), out), DBERR_INVALIDPARAM);
}

TEST(ExprReader, ChainsAreEncodedInPreOrder)
{
    // top link, inner link, first term, second term, third term
    ExprNode chain = MakeBinary(coOR, MakeUnary(coISBLANK, Codigo()), MakeUnary(coNOTBLANK, Nome()));
    // A third operand on the OR makes a three-term chain, which the encoder writes as (t1 OR t2)
    // OR t3.
    chain.operands.push_back(MakeUnary(coISBLANK, Nome()));
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(EncodeTree(chain, blob), DBERR_NONE);
    ExpectChainInPreOrder(blob);
}

TEST(ExprReader, LongLogicChainsAreOneLevel)
{
    for (TCANOperator op : {coOR, coAND}) {
        // a OR b OR c ... with 1500 terms, far more than the nesting limit
        ExprNode chain = MakeBinary(op, MakeUnary(coISBLANK, Codigo()), MakeUnary(coNOTBLANK, Nome()));
        // Terms 2 to 1499 alternate IS BLANK and NOT BLANK over codigo and nome, giving 1500
        // operands on one node.
        for (int i = 2; i < 1500; ++i)
            chain.operands.push_back(MakeUnary(i % 2 ? coNOTBLANK : coISBLANK, i % 3 ? Codigo() : Nome()));
        std::vector<std::uint8_t> blob;
        ASSERT_EQ(EncodeTree(chain, blob), DBERR_NONE);
        ExprNode back;
        ASSERT_EQ(DecodeBlob(blob.data(), blob.size(), back), DBERR_NONE);
        // The decoded tree must equal the flat original, one node with 1500 operands, despite the
        // nesting limit.
        EXPECT_EQ(back, chain);
        // the same chain with its innermost link pointing back at an outer one
        BlobBuilder b;
        // A hand-built chain of 300 links: each link's operand 1 is an IS BLANK term and operand 0
        // is the next link.
        const std::uint16_t top = b.AddNode(nodeBINARY, op, 2);
        std::uint16_t link = top, second = 0;
        for (int i = 0; i < 300; ++i) {
            const std::uint16_t blank = b.AddNode(nodeUNARY, coISBLANK, 1);
            const std::uint16_t f = b.AddNode(nodeFIELD, coFIELD2, 2);
            b.SetOperand(f, 1, b.AddLiteral("nome", 5));
            b.SetOperand(blank, 0, f);
            b.SetOperand(link, 1, blank);
            const std::uint16_t next = b.AddNode(nodeBINARY, op, 2);
            b.SetOperand(link, 0, next);
            link = next;
            // Remembers the first inner link so the last one can point back at it.
            second = second ? second : next;
        }
        // Closing the loop; the decoder must refuse the cycle rather than follow it.
        b.SetOperand(link, 0, second);
        ASSERT_EQ(b.Finish(blob), DBERR_NONE);
        EXPECT_EQ(DecodeBlob(blob.data(), blob.size(), back), DBERR_INVALIDPARAM);
    }
}

TEST(ExprReader, CyclicListChainIsRefused)
{
    // codigo IN (1, ...) whose element chain points back at its own element.
    BlobBuilder b;
    // In a blob, the IN's right operand is the first list element. Each element holds its value in
    // operand 0 and the next element in operand 1.
    const std::uint16_t in = b.AddNode(nodeBINARY, coIN, 2);
    const std::uint16_t f = b.AddNode(nodeFIELD, coFIELD2, 2);
    b.SetOperand(f, 1, b.AddLiteral("codigo", 7));
    b.SetOperand(in, 0, f);
    const std::uint16_t e = b.AddNode(nodeLISTELEM, coLISTELEM2, 2);
    b.SetOperand(in, 1, e);
    const std::uint16_t c = b.AddNode(nodeCONST, coCONST2, 3);
    const std::int32_t one = 1;
    // A constant's operands are its type, its byte size and the offset of its literal.
    b.SetOperand(c, 0, fldINT32);
    b.SetOperand(c, 1, 4);
    b.SetOperand(c, 2, b.AddLiteral(&one, 4));
    b.SetOperand(e, 0, c);
    b.SetOperand(e, 1, e); // next element: itself
    std::vector<std::uint8_t> blob;
    ASSERT_EQ(b.Finish(blob), DBERR_NONE);
    ExprNode out;
    EXPECT_EQ(DecodeBlob(blob.data(), blob.size(), out), DBERR_INVALIDPARAM);
}

TEST(ExprReader, BuilderRefusesBlobsBeyondSixteenBits)
{
    std::vector<ExprNode> elements;
    // 5000 elements push the blob past what 16-bit offsets can address, so encoding is refused;
    // 1000 elements fit.
    for (int i = 0; i < 5000; ++i)
        elements.push_back(MakeIntConst(i));
    std::vector<std::uint8_t> blob;
    EXPECT_EQ(EncodeTree(MakeIn(Codigo(), elements), blob), DBERR_OUTOFRANGE);
    elements.resize(1000);
    EXPECT_EQ(EncodeTree(MakeIn(Codigo(), elements), blob), DBERR_NONE);
    ExprNode out;
    EXPECT_EQ(DecodeBlob(blob.data(), blob.size(), out), DBERR_NONE);
    // The field plus 1000 elements: the decoded IN holds each element as its own operand.
    EXPECT_EQ(out.operands.size(), 1001u);
}

} // namespace
} // namespace exprtest
