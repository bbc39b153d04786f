// Validating blob decoder. The blob is never trusted: every read goes through
// bounds checks against the area it must lie in.
#include "engine/expr/expr_reader.h"

#include <new>
#include <vector>

namespace engine::expr {

namespace {

// Thrown by Fail from any depth of the recursive walk and caught only in DecodeBlob, which turns
// it back into the result code, so no level has to pass a result upward.
struct BadBlob {
    EngineResult code;
};

[[noreturn]] void Fail(EngineResult code = DBERR_INVALIDPARAM) { throw BadBlob{code}; }

// Holds the blob and the bounds of its node and literal areas for one decode; Visited keeps one
// flag per byte of the node area, and NodeCount counts claimed nodes against the limit in the
// header.
class Reader {
public:
    Reader(const std::uint8_t* blob, std::size_t size) : P(blob), Size(size) {}

    void Decode(ExprNode& root)
    {
        if (P == nullptr || Size < CANEXPRSIZE)
            Fail();
        if (U16(0) != CANEXPRVERSION)
            Fail();
        const std::size_t total = U16(2);
        if (total < CANEXPRSIZE || total > Size)
            Fail();
        NodeCountLimit = U16(4);
        NodeStart = U16(6);
        LitStart = U16(8);
        LitEnd = total;
        // The areas must follow one another: the header, then nodes from NodeStart, then literals
        // from LitStart up to the declared total; offsets in nodes are relative to the start of
        // their area.
        if (NodeStart < CANEXPRSIZE || LitStart < NodeStart || LitStart > LitEnd)
            Fail();
        if (LitStart - NodeStart < CANHDRSIZE)
            Fail();
        Visited.assign(LitStart - NodeStart, false);
        // A list node only has meaning as the right side of IN, so it is refused as the root.
        root = Node(0, 0);
        if (root.nodeClass == nodeLIST)
            Fail();
    }

private:
    // Little-endian reads with no bounds check of their own: each caller first checks that the
    // bytes lie within the header or the node area.
    std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(P[at] | (P[at + 1] << 8)); }
    std::uint32_t U32(std::size_t at) const
    {
        return static_cast<std::uint32_t>(P[at]) | (static_cast<std::uint32_t>(P[at + 1]) << 8) |
               (static_cast<std::uint32_t>(P[at + 2]) << 16) | (static_cast<std::uint32_t>(P[at + 3]) << 24);
    }

    // Claims node `off` (offset within the node area) with `operands` 16-bit
    // operands; returns its absolute position. Each byte of the node area may
    // belong to one node only.
    std::size_t Claim(std::size_t off, int operands)
    {
        // A two-operand node at offset off spans off + CANHDRSIZE + 4 bytes of the node area; the
        // whole span, not just the header, must fit and be unclaimed.
        const std::size_t end = off + CANHDRSIZE + 2u * static_cast<std::size_t>(operands);
        if (end > LitStart - NodeStart)
            Fail();
        for (std::size_t i = off; i < end; ++i) {
            if (Visited[i])
                Fail(); // cycle, shared subtree or overlapping nodes
            Visited[i] = true;
        }
        // This stops a blob from decoding more nodes than its header declares; the uncounted
        // marker turns the check off.
        if (NodeCountLimit != CANEXPRNODECOUNT_UNCOUNTED && ++NodeCount > NodeCountLimit)
            Fail();
        return NodeStart + off;
    }

    std::uint16_t Operand(std::size_t abs, int i) const
    {
        return U16(abs + CANHDRSIZE + 2u * static_cast<std::size_t>(i));
    }

    // Reads a zero-terminated string at a literal-area offset; the terminator must lie before
    // LitEnd, so a string never runs past the declared total.
    std::string LiteralString(std::size_t off) const
    {
        std::size_t at = LitStart + off;
        if (at >= LitEnd)
            Fail();
        std::string out;
        while (at < LitEnd && P[at] != 0)
            out.push_back(static_cast<char>(P[at++]));
        if (at >= LitEnd)
            Fail(); // no terminator inside the literal area
        return out;
    }

    std::vector<std::uint8_t> LiteralBytes(std::size_t off, std::size_t size) const
    {
        // A zero size gives an empty value even at an offset outside the literal area; the tree
        // dump shows an empty constant as null.
        if (size == 0)
            return {};
        const std::size_t at = LitStart + off;
        // Written as size > LitEnd - at so that a large size cannot overflow the sum at + size.
        if (at > LitEnd || size > LitEnd - at)
            Fail();
        return std::vector<std::uint8_t>(P + at, P + at + size);
    }

    ExprNode Node(std::size_t off, int depth)
    {
        if (depth > MAXEXPRDEPTH)
            Fail();
        if (off + CANHDRSIZE > LitStart - NodeStart)
            Fail();
        const std::size_t hdr = NodeStart + off;
        const std::uint32_t cls = U32(hdr);
        const std::uint32_t op = U32(hdr + 4);
        if (cls > nodeLAST || op > coLAST)
            Fail();
        ExprNode n;
        n.nodeClass = static_cast<NODEClass>(cls);
        n.op = static_cast<TCANOperator>(op);
        switch (cls) {
        case nodeUNARY: {
            if (op != coISBLANK && op != coNOTBLANK && op != coNOT && op != coMINUS && op != coUPPER && op != coLOWER)
                Fail();
            const std::size_t a = Claim(off, 1);
            n.operands.push_back(Child(Operand(a, 0), depth));
            break;
        }
        case nodeBINARY: {
            if (!(IsRelation(op) || IsArithmetic(op) || op == coAND || op == coOR || op == coLIKE || op == coIN ||
                  op == coASSIGN))
                Fail();
            // AND and OR are flattened by Chain instead of being decoded one link per recursion
            // level, so their operands are not read here.
            if (op == coAND || op == coOR) {
                Chain(off, depth, n);
                break;
            }
            const std::size_t a = Claim(off, 2);
            n.operands.push_back(Child(Operand(a, 0), depth));
            if (op == coIN)
                InList(Operand(a, 1), depth, n);
            else
                n.operands.push_back(Child(Operand(a, 1), depth));
            break;
        }
        case nodeCOMPARE: {
            if (!IsRelation(op) && op != coLIKE)
                Fail();
            const std::size_t a = Claim(off, 4);
            n.caseInsensitive = Operand(a, 0) != 0;
            n.partialLength = Operand(a, 1);
            n.operands.push_back(Child(Operand(a, 2), depth));
            n.operands.push_back(Child(Operand(a, 3), depth));
            break;
        }
        case nodeFIELD: {
            if (op != coFIELD2)
                Fail();
            const std::size_t a = Claim(off, 2);
            n.fieldNo = Operand(a, 0);
            n.name = LiteralString(Operand(a, 1));
            break;
        }
        case nodeCONST: {
            if (op != coCONST2)
                Fail();
            // Const operands in order: value type, byte size, literal offset, which is why
            // LiteralBytes takes operand 2 before operand 1.
            const std::size_t a = Claim(off, 3);
            n.valueType = Operand(a, 0);
            n.value = LiteralBytes(Operand(a, 2), Operand(a, 1));
            break;
        }
        case nodeLIST: {
            if (op != coLIST2)
                Fail();
            const std::size_t a = Claim(off, 5);
            n.valueType = Operand(a, 0);
            const std::size_t total = Operand(a, 1);
            n.elementSize = Operand(a, 2);
            n.elementCount = Operand(a, 3);
            // The declared total must equal size times count, computed in size_t so the product of
            // two 16-bit values cannot wrap; 3 elements of 4 bytes need a total of 12.
            if (std::size_t{n.elementSize} * n.elementCount != total)
                Fail();
            if (n.elementCount > 0 && n.elementSize == 0)
                Fail();
            n.value = LiteralBytes(Operand(a, 4), total);
            break;
        }
        case nodeFUNC: {
            if (op != coFUNC2)
                Fail();
            const std::size_t a = Claim(off, 2);
            n.name = LiteralString(Operand(a, 0));
            if (Operand(a, 1) != 0)
                Elements(Operand(a, 1), depth, n);
            break;
        }
        // List elements are claimed only by Elements while it follows a chain; a direct reference
        // to one from any other operand slot is refused.
        case nodeLISTELEM: Fail();         // only reachable through a list chain
        default: Fail(DBERR_NOTSUPPORTED); // null, tuple, continue and UDF nodes
        }
        return n;
    }

    ExprNode Child(std::uint16_t off, int depth)
    {
        // Offset 0 is the root, and any reference to it would loop back, so it is refused
        // outright.
        if (off == 0)
            Fail(); // 0 is the root: a reference to it is a cycle
        return Node(off, depth + 1);
    }

    // a OR b OR c ... nests to the left one level per term: the links are
    // read in a loop and their terms become the operands of one node, so that
    // a long chain is one level deep. Each link is claimed, which ends cycles.
    void Chain(std::size_t off, int depth, ExprNode& chain)
    {
        // Example: (a OR b) OR c. The first pass claims the outer link and keeps c; its left link
        // is also OR, so the second pass claims it and keeps b; that link's left, a, is not OR and
        // becomes the first operand. Replaying the kept rights backwards then gives the operands
        // a, b, c.
        std::vector<std::uint16_t> rights;
        for (;;) {
            const std::size_t a = Claim(off, 2);
            rights.push_back(Operand(a, 1));
            const std::uint16_t left = Operand(a, 0);
            if (left == 0 || std::size_t{left} + CANHDRSIZE > LitStart - NodeStart)
                Fail();
            const std::size_t hdr = NodeStart + left;
            // Only a binary node with the same operator continues the chain; an OR inside an AND
            // chain is decoded as an ordinary child.
            if (U32(hdr) != nodeBINARY || U32(hdr + 4) != chain.op) {
                chain.operands.push_back(Child(left, depth));
                break;
            }
            off = left;
        }
        for (auto r = rights.rbegin(); r != rights.rend(); ++r)
            chain.operands.push_back(Child(*r, depth));
    }

    // Right operand of coIN: a nodeLIST node, or the head of an element chain.
    void InList(std::uint16_t off, int depth, ExprNode& in)
    {
        if (off == 0 || std::size_t{off} + CANHDRSIZE > LitStart - NodeStart)
            Fail();
        const std::uint32_t cls = U32(NodeStart + off);
        if (cls == nodeLIST)
            in.operands.push_back(Child(off, depth));
        else
            Elements(off, depth, in);
    }

    // Follows a linked element chain: each element has a value operand and a next link, and 0 ends
    // it. Claiming each element ends loops, and each value becomes one more operand of parent.
    void Elements(std::uint16_t off, int depth, ExprNode& parent)
    {
        while (off != 0) {
            if (std::size_t{off} + CANHDRSIZE > LitStart - NodeStart)
                Fail();
            const std::size_t hdr = NodeStart + off;
            if (U32(hdr) != nodeLISTELEM || U32(hdr + 4) != coLISTELEM2)
                Fail();
            const std::size_t a = Claim(off, 2);
            parent.operands.push_back(Child(Operand(a, 0), depth));
            off = Operand(a, 1);
        }
    }

    const std::uint8_t* P;
    std::size_t Size;
    std::size_t NodeStart = 0, LitStart = 0, LitEnd = 0;
    std::uint32_t NodeCountLimit = 0, NodeCount = 0;
    std::vector<bool> Visited;
};

} // namespace

// Decodes into a local tree and moves it out only on success, so root is left untouched on any
// failure; std::bad_alloc from growing the tree, the strings or Visited becomes DBERR_NOMEMORY.
EngineResult DecodeBlob(const std::uint8_t* blob, std::size_t size, ExprNode& root)
{
    try {
        ExprNode tmp;
        Reader(blob, size).Decode(tmp);
        root = std::move(tmp);
        return DBERR_NONE;
    } catch (const BadBlob& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return DBERR_NOMEMORY;
    }
}

} // namespace engine::expr
