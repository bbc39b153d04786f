// TCustomClientDataSet: the steps of opening that prepare the table for the
// fields: internally calculated fields computed by the engine, field
// properties carried by the packet, and the constraint and default
// expressions handed to the engine.
#include <cstdio>
#include <cstring>

#include "components/reader.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/db_error.h"
#include "data/field.h"
#include "data/fields.h"
#include "engine/packetformat.h"

namespace data {

namespace {

// An attribute value without its length prefix; fixed values lose their
// trailing terminators.
bool AttrBytes(std::uint32_t type, const void* value, std::uint32_t length, const uint8_t*& data, std::size_t& size)
{
    // A null value counts as malformed.
    const auto* p = static_cast<const uint8_t*>(value);
    if (!p)
        return false;
    // A varying value starts with a little-endian length of 1, 2 or 4 bytes; e.g. width 2 with
    // bytes 05 00 gives 5 data bytes and needs length of at least 7.
    if (engine::IsVarying(type)) {
        const std::uint32_t w = engine::SizeBits(type);
        if ((w != 1 && w != 2 && w != 4) || length < w)
            return false;
        std::uint32_t n = 0;
        for (std::uint32_t k = 0; k < w; ++k)
            n |= std::uint32_t{p[k]} << (8 * k);
        if (n > length - w)
            return false;
        data = p + w;
        size = n;
    } else {
        data = p;
        size = length;
    }
    // Trailing zero bytes are dropped from any ZSTRING value, varying ones included.
    while (size > 0 && data[size - 1] == 0 && engine::BaseType(type) == engine::dsfldZSTRING)
        --size;
    return true;
}

// Reads up to 8 bytes little-endian; a signed value shorter than 8 bytes is sign-extended, so FE
// FF gives -2.
std::int64_t AttrInteger(const uint8_t* data, std::size_t size, bool isSigned)
{
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < size && k < 8; ++k)
        v |= std::uint64_t{data[k]} << (8 * k);
    if (isSigned && size > 0 && size < 8 && (data[size - 1] & 0x80))
        v |= ~std::uint64_t{0} << (8 * size);
    return static_cast<std::int64_t>(v);
}

// The constraint entry the engine reads: message length, a reserved 32-bit
// value, a flag byte, the message, then the expression; framed as a byte
// string with a 2-byte length.
std::vector<uint8_t> ConstraintAttr(const std::u16string& message, const std::vector<uint8_t>& blob)
{
    std::string text = core::ToUtf8(message);
    // Bytes 0-3 hold the message length little-endian, 4-7 the reserved value and 8 the flag, all
    // left zero except the length.
    std::vector<uint8_t> entry(9, 0);
    const auto n = static_cast<std::uint32_t>(text.size());
    for (int k = 0; k < 4; ++k)
        entry[static_cast<std::size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
    entry.insert(entry.end(), text.begin(), text.end());
    entry.insert(entry.end(), blob.begin(), blob.end());
    // The 2-byte length prefix caps the entry at 0xFFFF bytes; e.g. a 2-byte message and a 10-byte
    // blob make 21, so the value starts 21, 0.
    if (entry.size() > 0xFFFF)
        throw EDatabaseError(u"Expression too large");
    std::vector<uint8_t> value;
    value.reserve(entry.size() + 2);
    value.push_back(static_cast<uint8_t>(entry.size()));
    value.push_back(static_cast<uint8_t>(entry.size() >> 8));
    value.insert(value.end(), entry.begin(), entry.end());
    return value;
}

// Base type bytes in the upper 16 bits, the varying flag and a 2-byte length width, matching the
// prefix ConstraintAttr writes.
constexpr std::uint32_t kVaryingBytes2 = (engine::dsfldBYTES << 16) | engine::dsVaryingFldType | 2;
constexpr const char* kRecordConstraint = "QORRECORD_CL";
constexpr const char* kFieldConstraint = "QORDOMAIN_CL";
constexpr const char* kDefaultExpression = "QORDEFAULT_CL";

} // namespace

engine::EngineResult TCustomClientDataSet::InternalCalcCallback(engine::DSClientData client, std::uint8_t* record)
{
    // client is the dataset pointer passed in RegisterFieldCalculation.
    auto* ds = reinterpret_cast<TCustomClientDataSet*>(client);
    // dsInternalCalc lets the calculated fields write into the engine's record instead of a window
    // buffer.
    const TDataSetState saved = ds->SetTempState(TDataSetState::dsInternalCalc);
    try {
        ds->CalculateFields(record);
    } catch (...) {
        // a failing handler leaves the values as they are; the record goes on
    }
    ds->RestoreState(saved);
    // The engine is always told the calculation succeeded, and the state is restored on both
    // paths.
    return engine::DBERR_NONE;
}

void TCustomClientDataSet::RegisterFieldCalculation(bool on)
{
    // Nested datasets skip this, as their table belongs to the parent.
    if (!FDSBase || FDataSetField)
        return;
    // Registers only when there are internal calculated fields and not at design time; turning off
    // only undoes a registration made here.
    if (on && HasInternalCalcFields() && !InState(components::TComponentState::csDesigning)) {
        Check(FDSBase->SetFieldCalculation(reinterpret_cast<engine::DSClientData>(this), &InternalCalcCallback));
        FCalcRegistered = true;
    } else if (!on && FCalcRegistered) {
        // The result of unregistering is not checked.
        FDSBase->SetFieldCalculation(0, nullptr);
        FCalcRegistered = false;
    }
}

void TCustomClientDataSet::CheckFieldProps()
{
    for (int i = 0; i < Fields().Count(); ++i) {
        TField* f = Fields().Fields(i);
        // Only fields with a field number in the table carry packet attributes.
        if (f->FieldNo() < 1)
            continue;
        const auto fieldNo = static_cast<std::uint32_t>(f->FieldNo());
        auto param = [&](const char* name, const uint8_t*& data, std::size_t& size, std::uint32_t& type) {
            // The name is copied into the fixed-size buffer the engine reads, truncated if longer.
            char buffer[engine::DSNAMELEN] = {};
            std::snprintf(buffer, sizeof buffer, "%s", name);
            std::uint32_t length = 0;
            const void* value = nullptr;
            // Any engine error counts as an absent attribute; a present but malformed one raises.
            if (FDSBase->GetOptParameter(0, fieldNo, buffer, &type, &length, &value) != engine::DBERR_NONE)
                return false;
            if (!AttrBytes(type, value, length, data, size))
                DatabaseErrorFmt(this, "Invalid value of the attribute '{}' of field '{}'", name,
                                 core::ToUtf8(f->FieldName()));
            return true;
        };
        const uint8_t* data = nullptr;
        std::size_t size = 0;
        std::uint32_t type = 0;
        if (param("ORIGIN", data, size, type))
            f->SetOrigin(core::FromUtf8(std::string(reinterpret_cast<const char*>(data), size)));
        // Only the low four bits become provider flags; the value is read signed only for an INT
        // base type.
        if (param("PROVFLAGS", data, size, type))
            f->SetProviderFlags(TProviderFlags::FromBits(
                static_cast<std::uint64_t>(AttrInteger(data, size, engine::BaseType(type) == engine::dsfldINT)) & 0xF));
        if (param("FIELDPROPS", data, size, type)) {
            // Streamed property values, as in a form description, applied one by one.
            core::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
            components::TReader reader(stream);
            while (!reader.EndOfList())
                reader.ReadProperty(f);
        }
    }
}

void TCustomClientDataSet::SetupConstraints()
{
    // Nested datasets hand nothing over: the parent's table carries the expressions.
    if (!FDSBase || FDataSetField)
        return;
    // What an earlier open handed over goes first: the table may have kept it.
    for (const char* name : {kRecordConstraint, kFieldConstraint, kDefaultExpression})
        while (FDSBase->DropOptParameter(0, name) == engine::DBERR_NONE) {}
    auto add = [&](const char* name, const std::u16string& message, const std::vector<uint8_t>& blob) {
        const std::vector<uint8_t> value = ConstraintAttr(message, blob);
        Check(
            FDSBase->AddOptParameter(0, name, kVaryingBytes2, static_cast<std::uint32_t>(value.size()), value.data()));
    };
    auto prepare = [&](const char* templ, const std::u16string& text, TParserOptions options,
                       const std::u16string& fieldName, const components::TComponent* where) {
        // A parse error is raised again with the template's wording, against the dataset for
        // record constraints or the field for field ones.
        try {
            return ParseExpression(text, options, fieldName);
        } catch (const EDatabaseError& e) {
            DatabaseError(core::Format(fmt::runtime(templ), core::ToUtf8(e.Message())), where);
        }
    };
    static constexpr const char* kRecordFailed = "Preparation of record constraint failed with error \"{}\"";
    static constexpr const char* kFieldFailed = "Preparation of field constraint failed with error \"{}\"";
    static constexpr const char* kDefaultFailed = "Preparation of default expression failed with error \"{}\"";
    // Record constraints go in first, imported before custom, each with its error message.
    for (int i = 0; i < Constraints()->Count(); ++i) {
        const TCheckConstraint* c = Constraints()->Items(i);
        for (const std::u16string* text : {&c->ImportedConstraint(), &c->CustomConstraint()})
            if (!text->empty())
                add(kRecordConstraint, c->ErrorMessage(),
                    prepare(kRecordFailed, *text, {TParserOption::poExtSyntax}, {}, this));
    }
    for (int i = 0; i < Fields().Count(); ++i) {
        TField* f = Fields().Fields(i);
        if (f->FieldNo() < 1)
            continue;
        // A default expression is handed over with an empty message, before the field's
        // constraints.
        if (!f->DefaultExpression().empty())
            add(kDefaultExpression, {},
                prepare(kDefaultFailed, f->DefaultExpression(),
                        {TParserOption::poExtSyntax, TParserOption::poDefaultExpr}, f->FieldName(), f));
        for (const std::u16string* text : {&f->ImportedConstraint(), &f->CustomConstraint()})
            if (!text->empty())
                add(kFieldConstraint, f->ConstraintErrorMessage(),
                    prepare(kFieldFailed, *text, {TParserOption::poExtSyntax, TParserOption::poFieldNameGiven},
                            f->FieldName(), f));
    }
}

} // namespace data
