// Blob layout: nodes and literals are collected apart and joined behind the
// header when the blob is finished.
#include "engine/expr/expr_builder.h"

#include <cstring>
#include <limits>

namespace engine::expr {

namespace {
// Finish writes the total blob size into a 16-bit header field, so header, nodes and literals
// together must stay at or below 65535 bytes.
constexpr std::size_t kMaxBlob = std::numeric_limits<std::uint16_t>::max();

// Writes low byte first, so the blob layout is the same whatever the host byte order.
void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

// The overflow flag is sticky. Once a request fails, every later AddNode or AddLiteral also fails,
// SetOperand does nothing, and Finish reports DBERR_OUTOFRANGE. The check counts the header too,
// so any blob that passes fits its own size field.
bool BlobBuilder::Fits(std::size_t nodeBytes, std::size_t literalBytes)
{
    if (FOverflow)
        return false;
    if (CANEXPRSIZE + FNodes.size() + nodeBytes + FLiterals.size() + literalBytes > kMaxBlob) {
        FOverflow = true;
        return false;
    }
    return true;
}

std::uint16_t BlobBuilder::AddNode(NODEClass cls, TCANOperator op, int operandCount)
{
    // Each operand takes a 16-bit slot after the node header, and a negative count is treated as
    // 0. For example, a compare node with 4 operands takes CANHDRSIZE + 8 bytes.
    const std::size_t size = CANHDRSIZE + 2u * static_cast<std::size_t>(operandCount < 0 ? 0 : operandCount);
    // On overflow the result is 0, which is also the offset of the first node. Callers learn of
    // the failure from the sticky flag, not from this value.
    if (!Fits(size, 0))
        return 0;
    // The offset counts from the start of the node area, not the blob. It fits in 16 bits because
    // Fits keeps the total at or below 65535.
    const auto at = static_cast<std::uint16_t>(FNodes.size());
    FNodes.resize(FNodes.size() + size, 0);
    // The header holds class then operator, 4 bytes each. The operand slots stay zero until
    // SetOperand fills them.
    Put32(&FNodes[at], cls);
    Put32(&FNodes[at + 4u], op);
    ++FNodeCount;
    return at;
}

void BlobBuilder::SetOperand(std::uint16_t node, int index, std::uint16_t value)
{
    if (FOverflow || index < 0)
        return;
    const std::size_t at = std::size_t{node} + CANHDRSIZE + 2u * static_cast<std::size_t>(index);
    // A slot beyond the written nodes is ignored without any report.
    if (at + 2 > FNodes.size())
        return;
    Put16(&FNodes[at], value);
}

std::uint16_t BlobBuilder::AddLiteral(const void* data, std::size_t size)
{
    if (!Fits(0, size))
        return 0;
    // Literal offsets count from the start of the literal area. Finish writes where that area
    // begins.
    const auto at = static_cast<std::uint16_t>(FLiterals.size());
    const auto* p = static_cast<const std::uint8_t*>(data);
    // A zero-length literal appends nothing but still returns the current end offset.
    if (size)
        FLiterals.insert(FLiterals.end(), p, p + size);
    return at;
}

EngineResult BlobBuilder::Finish(std::vector<std::uint8_t>& out, bool countNodes) const
{
    if (FOverflow)
        return DBERR_OUTOFRANGE;
    if (FNodes.empty())
        return DBERR_INVALIDPARAM;
    const std::size_t total = CANEXPRSIZE + FNodes.size() + FLiterals.size();
    // The header holds version, total size, node count, offset of the nodes and offset of the
    // literals. For example, 40 node bytes and 6 literal bytes give a total of CANEXPRSIZE + 46,
    // with literals starting at CANEXPRSIZE + 40.
    out.assign(CANEXPRSIZE, 0);
    out.reserve(total);
    Put16(&out[0], CANEXPRVERSION);
    Put16(&out[2], static_cast<std::uint16_t>(total));
    Put16(&out[4], countNodes ? static_cast<std::uint16_t>(FNodeCount) : CANEXPRNODECOUNT_UNCOUNTED);
    Put16(&out[6], CANEXPRSIZE);
    Put16(&out[8], static_cast<std::uint16_t>(CANEXPRSIZE + FNodes.size()));
    out.insert(out.end(), FNodes.begin(), FNodes.end());
    out.insert(out.end(), FLiterals.begin(), FLiterals.end());
    return DBERR_NONE;
}

namespace {

class TreeWriter {
public:
    explicit TreeWriter(BlobBuilder& b) : B(b) {}

    // Returns false for a tree the format cannot hold.
    bool Write(const ExprNode& n, int depth, std::uint16_t& at)
    {
        // The depth check limits how far the recursion through Operand can go.
        if (depth > MAXEXPRDEPTH)
            return false;
        switch (n.nodeClass) {
        case nodeFIELD: {
            at = B.AddNode(nodeFIELD, n.op, 2);
            B.SetOperand(at, 0, n.fieldNo);
            // The name is stored with its terminating zero, so it takes size + 1 bytes.
            B.SetOperand(at, 1, B.AddLiteral(n.name.c_str(), n.name.size() + 1));
            // A field node with children is written first and then rejected. EncodeTree discards
            // the builder on any false result.
            return n.operands.empty();
        }
        case nodeCONST: {
            // The value length goes into a 16-bit operand, so a longer value cannot be described.
            if (n.value.size() > 0xFFFF)
                return false;
            at = B.AddNode(nodeCONST, n.op, 3);
            B.SetOperand(at, 0, static_cast<std::uint16_t>(n.valueType));
            B.SetOperand(at, 1, static_cast<std::uint16_t>(n.value.size()));
            // An empty value adds no literal and points at offset 0.
            B.SetOperand(at, 2, n.value.empty() ? 0 : B.AddLiteral(n.value.data(), n.value.size()));
            return n.operands.empty();
        }
        case nodeLIST: {
            at = B.AddNode(nodeLIST, n.op, 5);
            B.SetOperand(at, 0, static_cast<std::uint16_t>(n.valueType));
            B.SetOperand(at, 1, static_cast<std::uint16_t>(n.value.size()));
            B.SetOperand(at, 2, n.elementSize);
            B.SetOperand(at, 3, n.elementCount);
            B.SetOperand(at, 4, B.AddLiteral(n.value.data(), n.value.size()));
            return n.operands.empty();
        }
        case nodeUNARY: {
            if (n.operands.size() != 1)
                return false;
            at = B.AddNode(nodeUNARY, n.op, 1);
            return Operand(at, 0, n.operands[0], depth);
        }
        case nodeCOMPARE: {
            if (n.operands.size() != 2)
                return false;
            at = B.AddNode(nodeCOMPARE, n.op, 4);
            B.SetOperand(at, 0, n.caseInsensitive ? 1 : 0);
            B.SetOperand(at, 1, n.partialLength);
            return Operand(at, 2, n.operands[0], depth) && Operand(at, 3, n.operands[1], depth);
        }
        case nodeBINARY: {
            if (n.operands.size() < 2)
                return false;
            // AND and OR with two or more terms are written as one left-nested chain, not as a
            // single wide node.
            if (n.op == coAND || n.op == coOR)
                return LogicChain(n, depth, at);
            at = B.AddNode(nodeBINARY, n.op, 2);
            if (!Operand(at, 0, n.operands[0], depth))
                return false;
            // Every binary operator except IN takes exactly two operands.
            if (n.op != coIN)
                return n.operands.size() == 2 && Operand(at, 1, n.operands[1], depth);
            // An IN whose right side is one LIST node links to it directly. Any other right side
            // becomes a LISTELEM chain.
            if (n.operands.size() == 2 && n.operands[1].nodeClass == nodeLIST)
                return Operand(at, 1, n.operands[1], depth);
            return Chain(at, 1, n.operands, 1, depth);
        }
        case nodeFUNC: {
            at = B.AddNode(nodeFUNC, n.op, 2);
            B.SetOperand(at, 0, B.AddLiteral(n.name.c_str(), n.name.size() + 1));
            // A call without arguments leaves operand 1 at zero.
            if (n.operands.empty())
                return true;
            return Chain(at, 1, n.operands, 0, depth);
        }
        default:
            // Classes without operands of their own (tuple, continue, UDF, null):
            // written as a bare header so readers can be tested on them.
            at = B.AddNode(n.nodeClass, n.op, 0);
            return n.operands.empty();
        }
    }

private:
    bool Operand(std::uint16_t parent, int index, const ExprNode& child, int depth)
    {
        std::uint16_t at = 0;
        if (!Write(child, depth + 1, at))
            return false;
        B.SetOperand(parent, index, at);
        return true;
    }

    // The terms of an AND or OR chain as binary links nested to the left,
    // written in a loop (the whole chain counts as one level) and in the
    // order a recursive walk writes them: every link from the top down, the
    // first term, then the others.
    bool LogicChain(const ExprNode& n, int depth, std::uint16_t& top)
    {
        // For terms a, b and c, the links are L0 and L1. L0 operand 0 points to L1, L1 gets a and
        // b, and L0 operand 1 gets c, giving ((a op b) op c).
        const std::vector<const ExprNode*> terms = ChainTerms(n);
        std::vector<std::uint16_t> links(terms.size() - 1);
        for (std::size_t k = 0; k < links.size(); ++k) {
            links[k] = B.AddNode(nodeBINARY, n.op, 2);
            if (k > 0)
                B.SetOperand(links[k - 1], 0, links[k]);
        }
        top = links.front();
        if (!Operand(links.back(), 0, *terms[0], depth))
            return false;
        for (std::size_t t = 1; t < terms.size(); ++t)
            if (!Operand(links[links.size() - t], 1, *terms[t], depth))
                return false;
        return true;
    }

    // A coLISTELEM2 chain of items[first..] hung on operand `index` of `parent`.
    bool Chain(std::uint16_t parent, int index, const std::vector<ExprNode>& items, std::size_t first, int depth)
    {
        // The first element hangs on parent[index]. Each later element hangs on operand 1 of the
        // element before it.
        std::uint16_t prev = parent;
        int prevIndex = index;
        for (std::size_t i = first; i < items.size(); ++i) {
            const std::uint16_t elem = B.AddNode(nodeLISTELEM, coLISTELEM2, 2);
            B.SetOperand(prev, prevIndex, elem);
            if (!Operand(elem, 0, items[i], depth))
                return false;
            prev = elem;
            prevIndex = 1;
        }
        return true;
    }

    BlobBuilder& B;
};

} // namespace

EngineResult EncodeTree(const ExprNode& root, std::vector<std::uint8_t>& out)
{
    BlobBuilder b;
    std::uint16_t at = 0;
    if (!TreeWriter(b).Write(root, 0, at))
        return b.Overflowed() ? DBERR_OUTOFRANGE : DBERR_INVALIDPARAM;
    // Finish still returns DBERR_INVALIDPARAM if no node was added and DBERR_OUTOFRANGE after an
    // overflow.
    return b.Finish(out);
}

} // namespace engine::expr
