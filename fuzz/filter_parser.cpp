// libFuzzer target: arbitrary text as a filter. The parser must either raise
// EDatabaseError or produce a blob that the engine's reader accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ustring.h"
#include "data/db_error.h"
#include "data/filter/filter_parser.h"
#include "engine/expr/expr_reader.h"

using namespace data;

namespace {

// Fixed field catalogue handed to the parser as its only source of names. It is built once and
// then only read.
class Fields : public IFilterFieldSource {
public:
    Fields()
    {
        // Eleven fields, one per field type the parser may meet in a filter.
        const std::pair<const char16_t*, TFieldType> defs[] = {
            {u"codigo", TFieldType::ftInteger},   {u"nome", TFieldType::ftString},
            {u"preco", TFieldType::ftFloat},      {u"nasc", TFieldType::ftDate},
            {u"ativo", TFieldType::ftBoolean},    {u"wnome", TFieldType::ftWideString},
            {u"memo", TFieldType::ftMemo},        {u"valor", TFieldType::ftBCD},
            {u"quando", TFieldType::ftTimeStamp}, {u"hora", TFieldType::ftTime},
            {u"pequeno", TFieldType::ftSmallint}};
        for (const auto& [name, type] : defs) {
            TFilterFieldInfo f;
            // FieldNo is taken before push_back, so the numbers run from 1 to 11 in table order.
            f.FieldNo = static_cast<int>(FFields.size()) + 1;
            f.FieldName = name;
            f.DataType = type;
            // BCD fields get size 2 and every other type 20.
            f.Size = type == TFieldType::ftBCD ? 2 : 20;
            FFields.push_back(f);
        }
    }
    // Linear search with a case-insensitive compare, so "PRECO" finds "preco". On a miss, out is
    // left as it was and false is returned.
    bool FindField(std::u16string_view name, TFilterFieldInfo& out) const override
    {
        for (const auto& f : FFields)
            if (core::SameText(f.FieldName, name)) {
                out = f;
                return true;
            }
        return false;
    }
    std::vector<TFilterFieldInfo> AllFields() const override { return FFields; }

private:
    std::vector<TFilterFieldInfo> FFields;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first call and shared by all later inputs.
    static const Fields fields;
    // With an empty input there is no options byte to read at data[0].
    if (size == 0)
        return 0;
    // First byte: options; the rest: the text as UTF-8.
    const std::uint8_t flags = data[0];
    // The option bits: 1, 2 and 4 choose parser options, 8 and 16 choose filter options, 32 is the
    // constructor's boolean and 64 swaps '.' for ','. The bit 128 is ignored. For example, 0x05
    // turns on poExtSyntax and poDefaultExpr.
    TParserOptions po;
    if (flags & 1)
        po.Include(TParserOption::poExtSyntax);
    if (flags & 2)
        po.Include(TParserOption::poAggregate);
    if (flags & 4)
        po.Include(TParserOption::poDefaultExpr);
    TFilterOptions fo;
    if (flags & 8)
        fo.Include(TFilterOption::foCaseInsensitive);
    if (flags & 16)
        fo.Include(TFilterOption::foNoPartialCompare);
    // A one-byte input gives an empty text, which still goes through the parser.
    const std::u16string text = core::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        TExprParser parser(fields, (flags & 32) != 0, nullptr, u"preco", po, fo, u"", (flags & 64) ? u',' : u'.');
        parser.SetExprParams(text, fo, po, u"preco");
        engine::expr::ExprNode tree;
        // Any result other than DBERR_NONE from the engine's decoder aborts, so the fuzzer records
        // it. An EDatabaseError from the parser is an accepted outcome, and any other exception
        // escapes.
        if (engine::expr::DecodeBlob(parser.FilterData().data(), parser.FilterData().size(), tree) !=
            engine::DBERR_NONE)
            std::abort(); // the parser wrote a blob its own engine refuses
    } catch (const EDatabaseError&) {}
    return 0;
}
