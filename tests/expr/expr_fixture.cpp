/*
 * Helpers shared by the expression tests: turning calendar dates into the engine's day numbers,
 * compiling a tree the way the engine receives it (as an encoded blob), and checking the node
 * order of an encoded logic chain.
 */
#include "expr_fixture.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "engine/expr/expr_codes.h"

namespace exprtest {

std::int32_t DayNo(int y, int m, int d)
{
    // core::DateDelta shifts EncodeDate's count to the day numbering that the date fields of test
    // records store.
    return static_cast<std::int32_t>(core::EncodeDate(y, m, d)) + core::DateDelta;
}

EngineResult CompileTree(const ExprNode& tree, Table& t, std::unique_ptr<ExprProgram>& out)
{
    std::vector<std::uint8_t> blob;
    if (EngineResult r = EncodeTree(tree, blob))
        return r;
    return ExprProgram::Compile(blob.data(), blob.size(), t.access, out);
}

void ExpectChainInPreOrder(const std::vector<std::uint8_t>& blob)
{
    // node offsets follow the blob header; a node's operands its own header
    auto operand = [&](std::size_t node, int k) {
        // Operand k is a 16-bit little-endian offset. It is stored after the blob header and the
        // node's own header, and the node offset, like the value read, is relative to the node
        // area.
        const std::size_t at = CANEXPRSIZE + node + CANHDRSIZE + 2 * static_cast<std::size_t>(k);
        return static_cast<std::size_t>(blob[at] | blob[at + 1] << 8);
    };
    const std::size_t inner = operand(0, 0), third = operand(0, 1);
    const std::size_t first = operand(inner, 0), second = operand(inner, 1);
    EXPECT_LT(0u, inner);
    EXPECT_LT(inner, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

} // namespace exprtest
