// Record and field constraints and default values: reading them from the
// table's attributes, checking records against them, applying defaults, and
// the table and cursor operations that use them.
#include "engine/constraints.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/ustring.h"
#include "engine/dscursor.h"
#include "engine/dstable.h"
#include "engine/packetformat.h"
#include "engine/storedaccess.h"
#include "engine/xmlvalues.h"

namespace engine {

namespace {

// The kinds of table attribute that hold a constraint or a default; attributes of kind None are
// skipped by every loop below.
enum class ConstraintAttr { None, Record, Field, Default };

// Compares case-insensitively against six names. Every accepted name has at least 11 characters
// and starts with Q, so the first test rejects most other names cheaply.
ConstraintAttr KindOf(const std::string& name)
{
    if (name.size() < 11 || (name[0] != 'Q' && name[0] != 'q'))
        return ConstraintAttr::None;
    for (const char* n : {"QORRECORD_X", "QORRECORD_CL"})
        if (strcasecmp(name.c_str(), n) == 0)
            return ConstraintAttr::Record;
    for (const char* n : {"QORDOMAIN_X", "QORDOMAIN_CL"})
        if (strcasecmp(name.c_str(), n) == 0)
            return ConstraintAttr::Field;
    for (const char* n : {"QORDEFAULT_X", "QORDEFAULT_CL"})
        if (strcasecmp(name.c_str(), n) == 0)
            return ConstraintAttr::Default;
    return ConstraintAttr::None;
}

// The entry bytes of an attribute value: a varying byte string (its length
// prefix checked against the value), or a fixed one.
bool EntryBytes(const OptParam& a, const std::uint8_t*& p, std::size_t& n)
{
    // dsIncInDelta is masked off so that this flag alone does not change how the value is read.
    // Array types and base types other than bytes and zero-terminated strings are rejected.
    const std::uint32_t t = a.type & ~dsIncInDelta;
    if ((t & dsArrayFldType) || (BaseType(t) != dsfldBYTES && BaseType(t) != dsfldZSTRING))
        return false;
    const std::size_t size = a.value.size();
    // For a fixed type, SizeBits must equal the value's byte count exactly.
    if (!IsVarying(t)) {
        if (SizeBits(t) != size)
            return false;
        p = a.value.data();
        n = size;
        return true;
    }
    const std::uint32_t w = SizeBits(t);
    if ((w != 1 && w != 2 && w != 4) || size < w)
        return false;
    const std::uint8_t* v = a.value.data();
    // w is the width of the length prefix, in bytes. Example: w = 2 and bytes 05 00 followed by 5
    // bytes give size 7 and len 5, which equals 7 - 2.
    const std::uint64_t len = w == 1 ? v[0] : w == 2 ? std::uint32_t{v[0]} | std::uint32_t{v[1]} << 8 : Rd32(v);
    if (len != size - w)
        return false;
    p = v + w;
    n = static_cast<std::size_t>(len);
    return true;
}

} // namespace

// Entry layout: a 4-byte message length, four bytes that are not read, a required flag at byte 8,
// the message, then the compiled program up to the end. Example: size 30 and len 5 put the message
// at bytes 9 to 13 and give a 16-byte program.
EngineResult ParseConstraintEntry(const std::uint8_t* p, std::size_t size, ConstraintEntry& out)
{
    constexpr std::size_t kHead = 4 + 4 + 1;
    if (!p || size < kHead)
        return DBERR_DATAPACKETMISMATCH;
    const std::uint32_t raw = Rd32(p);
    // the length is signed in the entry: a negative one, or one running past
    // the entry, is damage and is never used to read
    if (raw & 0x80000000u)
        return DBERR_DATAPACKETMISMATCH;
    const std::size_t len = raw;
    // size - kHead cannot wrap, because size >= kHead was checked above.
    if (len > size - kHead)
        return DBERR_DATAPACKETMISMATCH;
    out.requiredFlag = p[8] != 0;
    const char* msg = reinterpret_cast<const char*>(p + kHead);
    // the message ends at its terminator when it carries one; it is cut to
    // kConstraintMessageMax bytes when handed out
    out.message.assign(msg, strnlen(msg, len));
    out.blob.assign(p + kHead + len, p + size);
    // An entry with no program bytes has nothing to compile.
    if (out.blob.empty())
        return DBERR_DATAPACKETMISMATCH;
    return DBERR_NONE;
}

// Returns false before the first Read. The final check, at == key_.size(), rejects a stored key
// that holds more attributes than params now has.
bool ConstraintSet::Current(const std::vector<OptParam>& params, const TableData& data) const
{
    // the key Refresh would build, compared as it is walked (no copy)
    if (!read_)
        return false;
    std::size_t at = 0;
    // Comparing n against key_.size() - at keeps reads inside key_; at never exceeds the size, so
    // the subtraction cannot wrap.
    auto same = [&](const void* p, std::size_t n) {
        if (n > key_.size() - at || (n && std::memcmp(key_.data() + at, p, n) != 0))
            return false;
        at += n;
        return true;
    };
    const std::int32_t layout[2] = {static_cast<std::int32_t>(data.fields.size()), data.recSize};
    if (!same(layout, sizeof layout))
        return false;
    for (const OptParam& a : params) {
        const ConstraintAttr kind = KindOf(a.name);
        if (kind == ConstraintAttr::None)
            continue;
        // Type and size are part of the key, so equal bytes under another type or another split
        // still count as a change.
        const std::uint32_t head[3] = {static_cast<std::uint32_t>(kind), a.type,
                                       static_cast<std::uint32_t>(a.value.size())};
        if (!same(head, sizeof head) || !same(a.value.data(), a.value.size()))
            return false;
    }
    return at == key_.size();
}

// When the list's stamp and both layout numbers match the last call, returns the stored result
// without walking the attributes. Otherwise it calls Read, which may still find the key unchanged
// and keep the entries it has.
EngineResult ConstraintSet::Refresh(const OptParamList& list, const TableData& data)
{
    // what the entries are read from is the list and these two numbers
    if (read_ && stampSeen_ == list.stamp() && fieldsSeen_ == data.fields.size() && recSizeSeen_ == data.recSize)
        return built_;
    const EngineResult r = Read(list.items(), data);
    stampSeen_ = list.stamp();
    fieldsSeen_ = data.fields.size();
    recSizeSeen_ = data.recSize;
    return r;
}

// On the first bad entry it returns the error. entries_ keeps the entries parsed before it, and
// built_ records the error, so later calls with the same key return that error without parsing
// again.
EngineResult ConstraintSet::Read(const std::vector<OptParam>& params, const TableData& data)
{
    if (Current(params, data))
        return built_;
    // what the set depends on: the constraint attributes and the field layout
    std::vector<std::uint8_t> key;
    const std::int32_t layout[2] = {static_cast<std::int32_t>(data.fields.size()), data.recSize};
    key.insert(key.end(), reinterpret_cast<const std::uint8_t*>(layout),
               reinterpret_cast<const std::uint8_t*>(layout) + sizeof layout);
    for (const OptParam& a : params) {
        const ConstraintAttr kind = KindOf(a.name);
        if (kind == ConstraintAttr::None)
            continue;
        const std::uint32_t head[3] = {static_cast<std::uint32_t>(kind), a.type,
                                       static_cast<std::uint32_t>(a.value.size())};
        key.insert(key.end(), reinterpret_cast<const std::uint8_t*>(head),
                   reinterpret_cast<const std::uint8_t*>(head) + sizeof head);
        key.insert(key.end(), a.value.begin(), a.value.end());
    }
    if (read_ && key == key_)
        return built_;
    // The key is stored before parsing, so a set that fails is not parsed again for the same
    // input.
    key_ = std::move(key);
    read_ = true;
    entries_.clear();
    built_ = DBERR_NONE;
    StoredRecordAccess fields(data);
    for (const OptParam& a : params) {
        const ConstraintAttr kind = KindOf(a.name);
        if (kind == ConstraintAttr::None)
            continue;
        ConstraintEntry e;
        e.fieldLevel = kind == ConstraintAttr::Field;
        const std::uint8_t* p = nullptr;
        std::size_t n = 0;
        if (!EntryBytes(a, p, n))
            return built_ = DBERR_DATAPACKETMISMATCH;
        if (EngineResult r = ParseConstraintEntry(p, n, e))
            return built_ = r;
        std::unique_ptr<expr::ExprProgram> prog;
        if (EngineResult r = expr::ExprProgram::Compile(e.blob.data(), e.blob.size(), fields, prog))
            return built_ = r;
        e.isDefault = kind == ConstraintAttr::Default;
        // A default must assign a field; a record or field constraint must give Bool or Null.
        if (e.isDefault ? prog->AssignedField() == 0
                        : prog->ResultType() != expr::VType::Bool && prog->ResultType() != expr::VType::Null)
            return built_ = DBERR_TYPEMISMATCH;
        e.program = std::shared_ptr<expr::ExprProgram>(prog.release());
        entries_.push_back(std::move(e));
    }
    return built_;
}

// fieldNo 0 runs the record-level constraints; any other value runs only the field-level ones that
// read that field. The first failure stops the loop and hands out its message. A result other than
// False, with no error, passes.
EngineResult ConstraintSet::Check(std::uint32_t fieldNo, const std::uint8_t* rec, StoredRecordAccess& access,
                                  std::string& message)
{
    access.SetRecord(rec);
    for (ConstraintEntry& e : entries_) {
        if (e.isDefault || e.fieldLevel != (fieldNo != 0))
            continue;
        if (fieldNo != 0) {
            bool reads = false;
            for (int f : e.program->FieldsRead())
                reads = reads || f == static_cast<int>(fieldNo);
            if (!reads)
                continue;
        }
        expr::Truth t = expr::Truth::False;
        // a value the constraint cannot evaluate (an overflow, say) fails it
        const EngineResult r = e.program->Test(access, t);
        if (r != DBERR_NONE || t == expr::Truth::False) {
            message = e.message;
            return DBERR_CONSTRAINTFAILED;
        }
    }
    return DBERR_NONE;
}

bool ConstraintSet::HasFieldConstraint(std::uint32_t fieldNo) const
{
    for (const ConstraintEntry& e : entries_)
        if (e.fieldLevel && !e.isDefault)
            for (int f : e.program->FieldsRead())
                if (f == static_cast<int>(fieldNo))
                    return true;
    return false;
}

// Lists the field read by each required, non-default entry that reads exactly one field; a field
// may appear more than once.
std::vector<int> ConstraintSet::RequiredFields() const
{
    std::vector<int> out;
    for (const ConstraintEntry& e : entries_)
        if (e.requiredFlag && !e.isDefault && e.program->FieldsRead().size() == 1)
            out.push_back(e.program->FieldsRead()[0]);
    return out;
}

namespace {

// memcpy writes in host byte order and needs no alignment at p.
template <class T>
void Put(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// False when an integer value does not fit the integer field `f`.
bool IntFits(const DSFLDDesc& f, const expr::Value& v)
{
    const auto len = static_cast<std::size_t>(f.iFldLen);
    if (v.type != expr::VType::Int || len == 0 || len > 8)
        return true;
    switch (f.iFldType) {
    case fldINT8:
    case fldINT16:
    case fldINT32:
    case fldINT64: {
        if (len == 8)
            return true;
        const std::int64_t hi = (std::int64_t{1} << (8 * len - 1)) - 1;
        return v.i >= -hi - 1 && v.i <= hi;
    }
    case fldUINT8:
    case fldUINT16:
    case fldUINT32:
    case fldUINT64: return v.i >= 0 && (len == 8 || v.i < (std::int64_t{1} << (8 * len)));
    default: return true;
    }
}

// Stores an expression value into a field of a record buffer; false when the
// field's type takes no such value (or the value does not fit).
bool StoreValue(const DSFLDDesc& f, const expr::Value& v, std::uint8_t* rec)
{
    std::uint8_t* p = rec + f.iFldOffsInRec;
    const auto len = static_cast<std::size_t>(f.iFldLen);
    switch (f.iFldType) {
    case fldBOOL:
    case fldBOOL8:
    case fldBOOL32: {
        // Bool or Int is accepted; a nonzero value sets the first byte to 1 and the rest of the
        // field to zero.
        if (v.type != expr::VType::Bool && v.type != expr::VType::Int)
            return false;
        std::memset(p, 0, len);
        p[0] = v.i != 0 ? 1 : 0;
        return true;
    }
    case fldINT8:
    case fldINT16:
    case fldINT32:
    case fldINT64:
    case fldUINT8:
    case fldUINT16:
    case fldUINT32:
    case fldUINT64: {
        if (v.type != expr::VType::Int || len == 0 || len > 8)
            return false;
        // Written little-endian byte by byte, truncated to len bytes; ApplyDefaults runs IntFits
        // first.
        for (std::size_t k = 0; k < len; ++k)
            p[k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v.i) >> (8 * k));
        return true;
    }
    case fldFLOAT:
        if (v.type == expr::VType::Float)
            Put(p, v.f);
        else if (v.type == expr::VType::Int)
            Put(p, static_cast<double>(v.i));
        else
            return false;
        return true;
    case fldSINGLE:
        if (v.type == expr::VType::Float)
            Put(p, static_cast<float>(v.f));
        else if (v.type == expr::VType::Int)
            Put(p, static_cast<float>(v.i));
        else
            return false;
        return true;
    case fldDATE:
    case fldTIME:
        if (v.type != (f.iFldType == fldDATE ? expr::VType::Date : expr::VType::Time))
            return false;
        Put(p, static_cast<std::int32_t>(v.i));
        return true;
    case fldTIMESTAMP:
        if (v.type == expr::VType::Stamp)
            Put(p, v.f);
        else if (v.type == expr::VType::Date)
            Put(p, static_cast<double>(v.i) * 86400000.0);
        else
            return false;
        return true;
    case fldDATETIME:
    case fldDATETIMEOFFSET: {
        // an SQL time stamp (with a zero zone offset) of a date or time stamp
        double ms = 0;
        if (v.type == expr::VType::Stamp)
            ms = v.f;
        else if (v.type == expr::VType::Date)
            ms = static_cast<double>(v.i) * 86400000.0;
        else
            return false;
        if (!(ms >= 86400000.0 && ms < 3652060.0 * 86400000.0) || len < 16)
            return false; // years 1 to 9999
        const auto total = static_cast<std::int64_t>(ms);
        // Example: ms = 1.5 days in milliseconds gives day 1 and inDay 43,200,000, hence hour 12,
        // minute 0, second 0. The six 16-bit parts fill bytes 0 to 11, and the milliseconds go at
        // byte 12.
        const std::int64_t day = total / 86400000, inDay = total % 86400000;
        std::int64_t y = 0;
        unsigned m = 0, d = 0;
        xmlv::CivilFromDays(day, &y, &m, &d);
        const std::uint16_t parts[6] = {static_cast<std::uint16_t>(y),
                                        static_cast<std::uint16_t>(m),
                                        static_cast<std::uint16_t>(d),
                                        static_cast<std::uint16_t>(inDay / 3600000),
                                        static_cast<std::uint16_t>(inDay / 60000 % 60),
                                        static_cast<std::uint16_t>(inDay / 1000 % 60)};
        std::memset(p, 0, len);
        for (int k = 0; k < 6; ++k)
            Put(p + 2 * k, parts[k]);
        Put(p + 12, static_cast<std::uint32_t>(inDay % 1000));
        return true;
    }
    case fldZSTRING: {
        if (v.type != expr::VType::Str || len == 0)
            return false;
        // At most len - 1 bytes are copied, so at least one zero terminator remains. Example: len
        // 5 and "hello" store "hell" and a zero.
        const std::size_t n = std::min(v.s.size(), len - 1);
        std::memset(p, 0, len);
        std::memcpy(p, v.s.data(), n);
        return true;
    }
    case fldUNICODE: {
        if (v.type != expr::VType::WStr || len < 2)
            return false;
        // The byte count is capped at the even number not above len - 2. Example: len 9 gives (9 -
        // 2) & ~1 = 6, so at most 3 units follow the 2-byte little-endian count.
        const std::size_t n = std::min(v.w.size() * 2, (len - 2) & ~std::size_t{1});
        std::memset(p, 0, len);
        p[0] = static_cast<std::uint8_t>(n);
        p[1] = static_cast<std::uint8_t>(n >> 8);
        for (std::size_t k = 0; k < n / 2; ++k) {
            p[2 + 2 * k] = static_cast<std::uint8_t>(v.w[k]);
            p[3 + 2 * k] = static_cast<std::uint8_t>(v.w[k] >> 8);
        }
        return true;
    }
    default: return false; // BCD, blobs: no default from an expression
    }
}

} // namespace

// Runs the defaults in list order on rec. A later default reads values that earlier ones stored.
// Defaults that name no field of the table are skipped. The first error returns at once, leaving
// the fields already stored in place.
EngineResult ConstraintSet::ApplyDefaults(std::uint8_t* rec, const TableData& data, StoredRecordAccess& access)
{
    access.SetRecord(rec);
    for (ConstraintEntry& e : entries_) {
        if (!e.isDefault)
            continue;
        const int fieldNo = e.program->AssignedField();
        if (fieldNo < 1 || static_cast<std::size_t>(fieldNo) > data.fields.size())
            continue;
        expr::Value v;
        if (EngineResult r = e.program->Evaluate(access, v))
            return r;
        if (v.type == expr::VType::Null)
            continue; // a blank default leaves the field blank
        const DSFLDDesc& f = data.fields[static_cast<std::size_t>(fieldNo - 1)];
        if (!IntFits(f, v))
            return DBERR_OUTOFRANGE;
        if (!StoreValue(f, v, rec))
            return DBERR_TYPEMISMATCH;
        // Marks the field as holding a value.
        rec[f.iNullOffsInRec] = BLANK_NONE;
    }
    return DBERR_NONE;
}

// ---------------------------------------------------------------------------
// DSBASE

// A list found without constraint attributes stays so until it changes: the
// set read from it is then empty (and sound) whatever the layout, and the
// calls below need not look at it.
bool DSBASE::ConstraintFree() const { return constraintFreeStamp_ == tableParams_.stamp(); }

// Creates the set on first use. When a refresh succeeds and finds no entries, the stamp is
// recorded, so ConstraintFree short-circuits until the list changes.
EngineResult DSBASE::RefreshConstraints()
{
    if (!constraints_)
        constraints_ = std::make_shared<ConstraintSet>();
    const EngineResult r = constraints_->Refresh(tableParams_, d_);
    if (r == DBERR_NONE && constraints_->Empty())
        constraintFreeStamp_ = tableParams_.stamp();
    return r;
}

// Runs under mu_; any exception, such as a failed allocation, is reported as DBERR_NOMEMORY.
EngineResult DSBASE::ApplyDefaults(std::uint8_t* rec)
{
    std::lock_guard lock(mu_);
    if (ConstraintFree())
        return DBERR_NONE;
    try {
        if (EngineResult r = RefreshConstraints())
            return r;
        if (constraints_->Empty())
            return DBERR_NONE;
        StoredRecordAccess access(d_);
        return constraints_->ApplyDefaults(rec, d_, access);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
}

// Builds a fresh set, ignoring its result, and sets fldAttrREQUIRED on each listed field that lies
// within the table. The set replaces constraints_, so later calls can reuse it through Refresh.
void DSBASE::MarkConstraintRequiredFields()
{
    try {
        auto set = std::make_shared<ConstraintSet>();
        // a damaged entry is reported when records are edited; the entries
        // before it still mark their fields
        set->Refresh(tableParams_, d_);
        for (int f : set->RequiredFields())
            if (f >= 1 && static_cast<std::size_t>(f) <= d_.fields.size())
                d_.fields[static_cast<std::size_t>(f - 1)].iFldAttr |= fldAttrREQUIRED;
        constraints_ = std::move(set);
    } catch (...) {
        constraints_.reset(); // read again when records are edited
    }
}

// constraintsDisabled_ skips every check. Only a constraint failure replaces the stored message,
// which TakeConstraintMessage later hands out.
EngineResult DSBASE::CheckConstraints(std::uint32_t fieldNo, const std::uint8_t* rec)
{
    std::lock_guard lock(mu_);
    if (constraintsDisabled_ || ConstraintFree())
        return DBERR_NONE;
    try {
        if (EngineResult r = RefreshConstraints())
            return r;
        if (constraints_->Empty())
            return DBERR_NONE;
        StoredRecordAccess access(d_);
        std::string message;
        const EngineResult r = constraints_->Check(fieldNo, rec, access, message);
        // a failure without a message of its own must not hand out an older one
        if (r == DBERR_CONSTRAINTFAILED)
            constraintMessage_ = std::move(message);
        return r;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
}

// *any is cleared first, so every early return reports no constraints.
EngineResult DSBASE::FieldHasConstraints(std::uint32_t fieldNo, bool* any)
{
    std::lock_guard lock(mu_);
    *any = false;
    if (constraintsDisabled_ || ConstraintFree())
        return DBERR_NONE;
    try {
        if (EngineResult r = RefreshConstraints())
            return r;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    *any = constraints_->HasFieldConstraint(fieldNo);
    return DBERR_NONE;
}

// Hands the message out once. It writes at most kConstraintMessageMax bytes and a zero, so buffer
// needs room for kConstraintMessageMax + 1 bytes.
bool DSBASE::TakeConstraintMessage(char* buffer)
{
    std::lock_guard lock(mu_);
    if (constraintMessage_.empty())
        return false;
    std::string text = std::move(constraintMessage_);
    // A moved-from string is left in an unspecified state; clearing it makes the next call return
    // false.
    constraintMessage_.clear();
    std::size_t cap = kConstraintMessageMax;
    if (utf8ErrorMsg_ && d_.coll && d_.coll->codePage() != 65001) {
        // the message is in the table's code page; UTF-8 is asked for
        try {
            text = core::ToUtf8(d_.coll->ToUtf16(text.data(), text.size()));
        } catch (...) {
            text.clear();
        }
        cap = kConstraintMessageMax - 1;
    }
    // Example: with cap 10 and byte 10 being a continuation byte (10xxxxxx), n steps back to the
    // sequence's lead byte. The cut then falls before the whole character.
    std::size_t n = std::min(text.size(), cap);
    // never cut a UTF-8 sequence in two when the text is UTF-8
    if (n < text.size() && (utf8ErrorMsg_ || (d_.coll && d_.coll->codePage() == 65001)))
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return true;
}

// ---------------------------------------------------------------------------
// DSCursor

EngineResult DSCursor::VerifyField(std::uint32_t fieldNo, const void* value) noexcept
{
    if (!Bound())
        return DBERR_INVALIDPARAM;
    std::lock_guard lock_(table_->mutex());
    // The layout is synced before Field, so fieldNo is checked against the current fields.
    SyncLayout();
    if (!Field(fieldNo))
        return DBERR_INVALIDPARAM;
    // without constraints on the field there is nothing to put the value into
    bool any = false;
    if (EngineResult r = table_->FieldHasConstraints(fieldNo, &any))
        return r;
    if (!any)
        return DBERR_NONE;
    std::vector<std::uint8_t> rec;
    try {
        rec.assign(static_cast<std::size_t>(table_->data().recSize), 0);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    // the value goes into a copy of the current record, or of an empty one
    Sync();
    // DBERR_NONE means the cursor stands on a record whose bytes can be copied.
    if (state_ == DBERR_NONE) {
        std::memcpy(rec.data(), CurrentRec(), rec.size());
    } else {
        // Every field is marked null, so the verified value is the only one present.
        for (const DSFLDDesc& f : fields_)
            rec[static_cast<std::size_t>(f.iNullOffsInRec)] = BLANK_NULL;
    }
    // PutField writes into the copy; the table's record is not changed.
    if (EngineResult r = PutField(rec.data(), fieldNo, value))
        return r;
    // With fieldNo nonzero, Check runs the field-level constraints that read this field against
    // the copy.
    return table_->CheckConstraints(fieldNo, rec.data());
}

} // namespace engine
