// DSBASE: structure, properties, indexes and optional parameters.
#include "engine/dstable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>
#include <strings.h>

#include "engine/fieldcompare.h"
#include "engine/fieldlayout.h"
#include "engine/packetformat.h"
#include "engine/packetreader.h"

namespace engine {

// Copies at most cap - 1 bytes of src and zero-fills the rest of the cap bytes, so dst always ends
// in a terminator; expects cap of at least 1. With cap 4 and "ABCDEF", dst holds "ABC" and one
// zero byte.
void CopyName(char* dst, std::size_t cap, const std::string& src)
{
    const std::size_t n = std::min(cap - 1, src.size());
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, cap - n);
}

// One counter for the whole process, atomic so tables on different threads never draw the same
// stamp; the pre-increment makes the first stamp 1, so 0 is never handed out.
std::uint64_t OptParamList::NextStamp()
{
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// Starts with locale 0 and the default code page, the same collation ClearAll restores.
DSBASE::DSBASE() { d_.coll = Collation::Get(0, kDefaultCodePage); }
DSBASE::~DSBASE() = default;

// Allocated with nothrow so running out of memory becomes DBERR_NOMEMORY instead of an exception
// escaping a noexcept function; *out is written only on success.
EngineResult CreateDSBase(IDSBase** out) noexcept
{
    if (!out)
        return DBERR_INVALIDPARAM;
    auto* t = new (std::nothrow) DSBASE();
    if (!t)
        return DBERR_NOMEMORY;
    t->AddRef();
    *out = t;
    return DBERR_NONE;
}

// Returns the table to the empty state a new DSBASE has; Create calls it after each failure so the
// table holds no fields again and Create can be retried. The collation is fetched again because
// assigning TableData{} resets it too, and netCount_ goes back to -1, the value Reset also stores.
void DSBASE::ClearAll()
{
    d_ = TableData{};
    d_.coll = Collation::Get(0, kDefaultCodePage);
    name_.clear();
    fieldParams_.clear();
    tableParams_.clear();
    indexes_.clear();
    defaultOrderRedefined_ = false;
    defaultUnique_ = 0;
    hasDefaultOrderAttr_ = false;
    changeLog_.clear();
    netCount_ = -1;
    ForgetSavePoints();
    forward_.clear();
    pendingIndexes_.clear();
    autoIncValue_ = 1;
    nested_.clear();
    fieldLinks_.clear();
    nestedLinks_.clear();
    nextLink_ = 0;
    slotsOfLink_.clear();
    lcid_ = 0;
    readOnly_ = false;
    partial_ = false;
}

// Once BuildIndexes has run, slot 0 of indexes_ is the default order; before that the list is
// empty and this gives null.
std::shared_ptr<DSIndex> DSBASE::DefaultOrder() const { return indexes_.empty() ? nullptr : indexes_[0]; }

// Only named, lasting orders count: temporaries and filtered indexes are skipped. Names are
// compared with the table's collation, so the match follows the current locale and code page; a
// null name finds nothing.
std::shared_ptr<DSIndex> DSBASE::FindIndex(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& ix : indexes_) {
        if (ix->temporary() || ix->kind() == IndexKind::Filtered)
            continue;
        const char* n = ix->desc().szName;
        if (d_.coll->Compare(n, std::strlen(n), name, std::strlen(name), true) == 0)
            return ix;
    }
    return nullptr;
}

// Walks from the end so an erase never shifts an entry still to be visited, and stops before slot
// 0 so the default order is never dropped: with four entries it checks 3, 2 and 1. A temporary
// goes once its users count is zero or below.
void DSBASE::DropUnusedTemporaries()
{
    for (std::size_t i = indexes_.size(); i-- > 1;)
        if (indexes_[i]->temporary() && indexes_[i]->users <= 0)
            indexes_.erase(indexes_.begin() + static_cast<std::ptrdiff_t>(i));
}

// Only lasting ordinary indexes with at least one key field can match, so a keyless default order
// is never reused for a requested description.
std::shared_ptr<DSIndex> DSBASE::FindIndexByDesc(const DSIDXDesc& d) const
{
    for (const auto& ix : indexes_)
        if (!ix->temporary() && ix->kind() == IndexKind::Ordinary && ix->keyFields() > 0 &&
            SameIndexDesc(ix->desc(), d))
            return ix;
    return nullptr;
}

// Builds a temporary index over the rows listed in from. With maintained set it joins indexes_, so
// the table's rebuilds (after AddField or a locale or code page change) reach it and
// DropUnusedTemporaries can drop it; otherwise the returned pointer is its only holder. On failure
// it returns null with the reason in *result, allocation failures becoming DBERR_NOMEMORY.
std::shared_ptr<DSIndex> DSBASE::NewTemporaryIndex(const DSIDXDesc& d, const std::vector<std::uint32_t>& from,
                                                   EngineResult* result, bool maintained, IndexKind kind)
{
    try {
        auto ix = std::make_shared<DSIndex>(&d_, d, kind, true, NextIndexId());
        *result = ix->RebuildFrom(d, from);
        if (*result)
            return nullptr;
        if (maintained)
            indexes_.push_back(ix);
        return ix;
    } catch (...) {
        *result = DBERR_NOMEMORY;
        return nullptr;
    }
}

// Field positions (from 0) that a written packet carries: a field with bCalculated 2, which is how
// AddField marks the fields it adds, is left out unless it has the link attribute.
std::vector<std::uint32_t> DSBASE::PacketFields() const
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < d_.fields.size(); ++i)
        if (!(d_.fields[i].bCalculated == 2 && !(d_.fields[i].iFldAttr & fldAttrLINK)))
            out.push_back(i);
    return out;
}

// A link never recorded gets a shared empty list; it is static so the returned reference stays
// valid after the call.
const std::vector<std::uint32_t>& DSBASE::SlotsOfLink(std::uint32_t link) const
{
    static const std::vector<std::uint32_t> kEmpty;
    return link < slotsOfLink_.size() ? slotsOfLink_[link] : kEmpty;
}

// Counts live slots from 1 to SlotCount, so deleted records are not counted; it walks every slot
// on each call.
std::int32_t DSBASE::RecordsInDs() const
{
    std::int32_t n = 0;
    for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s)
        if (d_.Live(s))
            ++n;
    return n;
}

// An estimate from capacities, so reserved but unused space counts too; seq and links are taken as
// 4 bytes per element, rows and attrs as one byte per element, and each blob adds its capacity
// plus the size of its holder object.
std::size_t DSBASE::MemoryBytes() const
{
    std::size_t n = d_.rows.capacity() + d_.attrs.capacity() + d_.seq.capacity() * 4 + d_.links.capacity() * 4;
    for (const auto& ix : indexes_)
        n += ix->memoryBytes();
    for (const auto& b : d_.blobs.entries)
        n += b.capacity() + sizeof b;
    return n;
}

// ComputeLayout sets the offsets and record size; the last fields.size() bytes are one state byte
// per field, which PrepareRelayout copies at dataSize + k. With 3 fields and a recSize of 40,
// dataSize is 37 and the state bytes sit at 37 to 39. nested_ only ever grows here, while
// fieldParams_ follows the field count exactly.
EngineResult DSBASE::FinishLayout()
{
    std::int32_t recSize = 0;
    if (EngineResult r = ComputeLayout(d_.fields, LayoutOptions{}, &recSize))
        return r;
    d_.recSize = recSize;
    d_.dataSize = recSize - static_cast<std::int32_t>(d_.fields.size());
    fieldParams_.resize(d_.fields.size());
    if (nested_.size() < d_.fields.size())
        nested_.resize(d_.fields.size());
    return DBERR_NONE;
}

// Nested tables build their orders first, and a failure there returns before this table's list is
// touched. The default order always goes into slot 0, which DefaultOrder, CreateIndex and
// RemoveIndex rely on; the orders queued in pendingIndexes_ follow, and the queue is emptied only
// when all of them built.
EngineResult DSBASE::BuildIndexes()
{
    for (auto& n : nested_)
        if (n && n->HasFields())
            if (EngineResult r = n->BuildIndexes())
                return r;
    // The default order first: keyless (slot order) unless the packet gave keys.
    indexes_.clear();
    // A keyless order named DEFAULT_ORDER; when hasDefaultOrderAttr_ is set, defaultOrderDesc_
    // replaces the whole description, name included, and only then can the order be unique.
    DSIDXDesc def{};
    std::strcpy(def.szName, "DEFAULT_ORDER");
    if (hasDefaultOrderAttr_)
        def = defaultOrderDesc_;
    def.bUnique = defaultUnique_ != 0 && hasDefaultOrderAttr_;
    auto ix = std::make_shared<DSIndex>(&d_, def, IndexKind::Ordinary, false, NextIndexId());
    if (EngineResult r = ix->Rebuild(def))
        return r;
    indexes_.push_back(ix);
    for (const auto& d : pendingIndexes_) {
        auto other = std::make_shared<DSIndex>(&d_, d, IndexKind::Ordinary, false, NextIndexId());
        if (EngineResult r = other->Rebuild(d))
            return r;
        indexes_.push_back(other);
    }
    pendingIndexes_.clear();
    return DBERR_NONE;
}

// Calling it on a table that already has fields succeeds and changes nothing. It accepts 1 to
// 65535 fields, cuts the name to DSTABLENAMELEN - 1 characters, and on any failure after the
// fields are copied calls ClearAll so the table is left with no fields.
EngineResult DSBASE::Create(std::uint32_t iFields, const DSFLDDesc* fields, const char* name) noexcept
{
    std::lock_guard lock(mu_);
    if (HasFields())
        return DBERR_NONE;
    if (iFields == 0 || !fields || iFields > 0xFFFF)
        return DBERR_INVALIDPARAM;
    try {
        d_.fields.assign(fields, fields + iFields);
        if (EngineResult r = FinishLayout()) {
            ClearAll();
            return r;
        }
        name_ = name ? std::string(name, strnlen(name, DSTABLENAMELEN - 1)) : std::string();
        // Each table-typed field gets an empty nested table that points back through master_;
        // nested_ can be indexed by field because FinishLayout sized it to the field count. addRef
        // true makes the DSRef take its own reference to the new object.
        for (std::size_t i = 0; i < d_.fields.size(); ++i) {
            if (d_.fields[i].iFldType == fldTABLE) {
                DSRef<DSBASE> n(new DSBASE(), true);
                n->master_ = this;
                n->d_.nested = true;
                nested_[i] = n;
            }
        }
        if (EngineResult r = BuildIndexes()) {
            ClearAll();
            return r;
        }
    } catch (...) {
        ClearAll();
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// Builds the new rows beside the old ones without touching the table, so a failure leaves it as it
// was. The old fields must be a prefix of the new list: data bytes are copied up to the smaller
// data size, state bytes of kept fields carry over, and each new field starts as BLANK_NULL. Going
// from 2 fields to 3, state bytes 0 and 1 are copied and byte 2 is set to BLANK_NULL.
EngineResult DSBASE::PrepareRelayout(std::vector<DSFLDDesc> fields, Relayout& out) const
{
    if (EngineResult r = ComputeLayout(fields, LayoutOptions{}, &out.recSize))
        return r;
    out.dataSize = out.recSize - static_cast<std::int32_t>(fields.size());
    const std::size_t keep = std::min(fields.size(), d_.fields.size());
    out.rows.assign(static_cast<std::size_t>(out.recSize) * d_.SlotCount(), 0);
    for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s) {
        const std::uint8_t* src = d_.Rec(s);
        std::uint8_t* dst = out.rows.data() + static_cast<std::size_t>(s - 1) * out.recSize;
        std::memcpy(dst, src, static_cast<std::size_t>(std::min(out.dataSize, d_.dataSize)));
        for (std::size_t k = 0; k < fields.size(); ++k)
            dst[out.dataSize + static_cast<std::int32_t>(k)] =
                k < keep ? src[d_.dataSize + static_cast<std::int32_t>(k)] : BLANK_NULL;
    }
    out.fields = std::move(fields);
    return DBERR_NONE;
}

// Swaps rather than copies, so r ends up holding the old fields and rows and frees them when it
// goes; layoutStamp_ rises so anything that recorded the old stamp can tell the layout changed.
void DSBASE::CommitRelayout(Relayout& r)
{
    d_.fields.swap(r.fields);
    d_.rows.swap(r.rows);
    d_.recSize = r.recSize;
    d_.dataSize = r.dataSize;
    fieldParams_.resize(d_.fields.size());
    nested_.resize(d_.fields.size());
    nestedLinks_.resize(d_.fields.size());
    ++layoutStamp_;
}

// Works on a copy of the field list, so the table changes only at CommitRelayout. A null field
// removes every trailing field that AddField added (bCalculated 2), succeeding without change when
// there are none and refusing when that would leave no fields.
EngineResult DSBASE::AddField(const DSFLDDesc* field) noexcept
{
    std::lock_guard lock(mu_);
    if (!HasFields())
        return DBERR_NA;
    try {
        std::vector<DSFLDDesc> f = d_.fields;
        if (!field) {
            while (!f.empty() && f.back().bCalculated == 2)
                f.pop_back();
            if (f.size() == d_.fields.size())
                return DBERR_NONE;
            if (f.empty())
                return DBERR_NA;
        } else {
            DSFLDDesc nf = *field;
            nf.szName[DSNAMELEN - 1] = 0;
            // Names are compared case-insensitively among top-level fields only. A same-named
            // calculated field of the same type makes the call succeed without change, so a
            // repeated add is harmless; any other clash is DBERR_NAMENOTUNIQUE.
            for (const auto& e : d_.fields) {
                if (e.iFieldIDParent == 0 && strcasecmp(e.szName, nf.szName) == 0) {
                    if (e.bCalculated && e.iFldType == nf.iFldType)
                        return DBERR_NONE;
                    return DBERR_NAMENOTUNIQUE;
                }
            }
            // Types that own child fields cannot be added; an added field is always a top-level
            // field marked bCalculated 2.
            if (nf.iFldType == fldADT || nf.iFldType == fldARRAY || nf.iFldType == fldTABLE)
                return DBERR_INVALIDFLDTYPE;
            nf.bCalculated = 2;
            nf.iFieldIDParent = 0;
            f.push_back(nf);
        }
        Relayout next;
        if (EngineResult r = PrepareRelayout(std::move(f), next))
            return r;
        CommitRelayout(next);
        // Every index is rebuilt over the new row buffer; one whose description no longer checks
        // against the new fields is rebuilt keyless (iFields 0).
        for (auto& ix : indexes_) {
            DSIDXDesc desc = ix->desc();
            if (DSIndex::Check(d_, desc) != DBERR_NONE)
                desc.iFields = 0;
            ix->Rebuild(desc);
        }
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// fieldNo 0 reads the table's list, n reads field n's list. index 0 looks the name up
// case-insensitively, and when the name occurs more than once the last entry wins because the loop
// runs to the end; index n takes the n-th entry, counting from 1.
EngineResult DSBASE::GetOptParameter(std::uint32_t index, std::uint32_t fieldNo, char* name, std::uint32_t* type,
                                     std::uint32_t* length, const void** value) noexcept
{
    std::lock_guard lock(mu_);
    const std::vector<OptParam>* list = &tableParams_.items();
    if (fieldNo != 0) {
        if (fieldNo > fieldParams_.size())
            return DBERR_INVALIDPARAM;
        list = &fieldParams_[fieldNo - 1];
    }
    const OptParam* p = nullptr;
    if (index == 0) {
        if (!name)
            return DBERR_INVALIDPARAM;
        for (const auto& o : *list)
            if (strcasecmp(o.name.c_str(), name) == 0)
                p = &o;
    } else if (index <= list->size()) {
        p = &(*list)[index - 1];
    }
    if (!p)
        return DBERR_OBJNOTFOUND;
    // name is output only for a lookup by position, since for a lookup by name it is the caller's
    // key; it must hold DSNAMELEN bytes. *value points into the stored entry and stays valid only
    // until that list changes.
    if (name && index != 0)
        CopyName(name, DSNAMELEN, p->name);
    if (type)
        *type = p->type;
    if (length)
        *length = static_cast<std::uint32_t>(p->value.size());
    if (value)
        *value = p->value.data();
    return DBERR_NONE;
}

// Parameters with these names get dsIncInDelta added to their type when AddOptParameter keeps
// them.
bool CarriedIntoDeltas(const std::string& name)
{
    for (const char* n : {"DATASET_CONTEXT", "TABLENAME", "TYPENAME", "UPDATEMODE"})
        if (strcasecmp(name.c_str(), n) == 0)
            return true;
    return false;
}

namespace {

// Case-insensitive membership test.
bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (strcasecmp(name, n) == 0)
            return true;
    return false;
}

// The value of a fixed integer or boolean attribute.
bool FixedIntValue(std::uint32_t type, const std::uint8_t* v, std::size_t length, std::int64_t* out)
{
    const std::uint32_t t = type & ~dsIncInDelta;
    const std::uint32_t base = BaseType(t), size = SizeBits(t);
    if ((t & (dsArrayFldType | dsVaryingFldType)) || (base != dsfldINT && base != dsfldUINT && base != dsfldBOOL) ||
        size == 0 || size > 8 || length != size)
        return false;
    std::uint64_t x = 0;
    for (std::uint32_t i = 0; i < size; ++i)
        x |= std::uint64_t{v[i]} << (8 * i);
    if (base == dsfldINT && size < 8 && (x >> (8 * size - 1)) & 1)
        x |= ~std::uint64_t{0} << (8 * size);
    *out = static_cast<std::int64_t>(x);
    return true;
}

} // namespace

// A kept attribute the table also interprets follows the property it set,
// so that a packet written later reads back with the property as it is now.
void DSBASE::SyncKeptAttr(const char* name, std::int64_t value)
{
    for (auto& p : tableParams_.edit()) {
        std::int64_t old = 0;
        if (strcasecmp(p.name.c_str(), name) != 0 || !FixedIntValue(p.type, p.value.data(), p.value.size(), &old))
            continue;
        for (std::size_t i = 0; i < p.value.size(); ++i)
            p.value[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
}

// The master-detail bits as a packet's "MD_SEMANTICS" holds them.
std::int64_t DSBASE::PacketMdSemantics(std::int64_t kept) const
{
    // The kept value with the cascade flags the table reports now ORed in, so no bit already in
    // the kept value is cleared.
    return kept | (CascadeDeletes() ? dsCASCADEDELETES : 0) | (CascadeUpdates() ? dsCASCADEUPDATES : 0);
}

// Validates first: a name of 1 to 255 characters, a value whenever length is nonzero, a field
// number of 0 (the table) or an existing field, and a size from AttrValueSize equal to length.
EngineResult DSBASE::AddOptParameter(std::uint32_t fieldNo, const char* name, std::uint32_t type, std::uint32_t length,
                                     const void* value) noexcept
{
    std::lock_guard lock(mu_);
    if (!name || !name[0] || std::strlen(name) > 255 || (!value && length))
        return DBERR_INVALIDPARAM;
    if (fieldNo > fieldParams_.size())
        return DBERR_INVALIDPARAM;
    std::size_t size = 0;
    if (AttrValueSize(type, static_cast<const std::uint8_t*>(value), length, &size) != DBERR_NONE || size != length)
        return DBERR_INVALIDPARAM;
    const auto* v = static_cast<const std::uint8_t*>(value);
    // Names a packet's reader interprets mean the same here. Those that shape
    // the fields, the orders or the log were fixed when the table was made.
    if (fieldNo != 0 && IsOneOf(name, {"SUBTYPE", "WIDTH", "DECIMALS", "ELEMENTS", "CALCULATED"}))
        return DBERR_NA;
    if (fieldNo == 0 && IsOneOf(name, {"DEFAULT_ORDER", "UNIQUE_KEY", "PRIMARY_KEY", "CHANGE_LOG", "DATASET_DELTA",
                                       "DELTA", "MD_FIELDLINKS"}))
        return DBERR_NA;
    std::int64_t iv = 0;
    const bool isInt = FixedIntValue(type, v, length, &iv);
    bool replaceKept = false;
    // A table-level fixed integer under a name the table interprets also sets the property, and
    // kept entries of that name are removed before the new one goes in, so a single copy remains;
    // other names are appended, duplicates included.
    if (fieldNo == 0 && isInt) {
        replaceKept = true;
        if (IsOneOf(name, {"READONLY"})) {
            readOnly_ = iv != 0;
        } else if (IsOneOf(name, {"DISABLE_DELETES"})) {
            disableDeletes_ = iv != 0;
        } else if (IsOneOf(name, {"DISABLE_INSERTS"})) {
            disableInserts_ = iv != 0;
        } else if (IsOneOf(name, {"DISABLE_EDITS"})) {
            disableEdits_ = iv != 0;
        } else if (IsOneOf(name, {"MD_SEMANTICS"})) {
            mdSemantics_ = static_cast<std::int32_t>(iv);
        } else if (IsOneOf(name, {"UPDATEMODE"})) {
            remoteUpdateMode_ = static_cast<std::int32_t>(iv);
        } else if (IsOneOf(name, {"LCID"})) {
            // An unknown locale falls back to 0; the collation is fetched again and every index
            // rebuilt, because key order depends on it.
            lcid_ = Collation::KnownLocale(static_cast<std::int32_t>(iv)) ? static_cast<std::int32_t>(iv) : 0;
            d_.coll = Collation::Get(lcid_, codePage_);
            for (auto& ix : indexes_)
                ix->Rebuild(ix->desc());
        } else if (IsOneOf(name, {"AUTOINCVALUE"})) {
            // the table writes its own next value
            if (!AutoIncField())
                return DBERR_NA;
            autoIncValue_ = static_cast<std::int32_t>(iv);
            return DBERR_NONE;
        } else {
            replaceKept = false;
        }
    }
    try {
        OptParam p;
        p.name = name;
        p.type = type | (CarriedIntoDeltas(p.name) ? dsIncInDelta : 0u);
        p.value.assign(v, v + length);
        auto& list = fieldNo ? fieldParams_[fieldNo - 1] : tableParams_.edit();
        if (replaceKept)
            for (auto it = list.begin(); it != list.end();)
                it = strcasecmp(it->name.c_str(), name) == 0 ? list.erase(it) : it + 1;
        list.push_back(std::move(p));
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// Removes only the first entry with that name, case-insensitively, so duplicates need one call
// each; a property the name set when it was added keeps its value.
EngineResult DSBASE::DropOptParameter(std::uint32_t fieldNo, const char* name) noexcept
{
    std::lock_guard lock(mu_);
    if (!name)
        return DBERR_INVALIDPARAM;
    if (fieldNo > fieldParams_.size())
        return DBERR_INVALIDPARAM;
    auto& list = fieldNo ? fieldParams_[fieldNo - 1] : tableParams_.edit();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (strcasecmp(it->name.c_str(), name) == 0) {
            list.erase(it);
            return DBERR_NONE;
        }
    }
    return DBERR_OBJNOTFOUND;
}

// Zeroes the whole structure first so any member not set below reads as 0. The index count leaves
// out temporaries, filtered indexes and a keyless default order, the same filter GetIndexDescs
// applies, so iIndexes is the number of entries GetIndexDescs writes; iOptParams counts
// table-level parameters only.
EngineResult DSBASE::GetProps(DSProps* p) noexcept
{
    std::lock_guard lock(mu_);
    if (!p)
        return DBERR_INVALIDPARAM;
    std::memset(p, 0, sizeof *p);
    CopyName(p->szName, DSTABLENAMELEN, name_);
    p->iFields = static_cast<std::int32_t>(d_.fields.size());
    p->iRecBufSize = d_.recSize;
    p->iBookMarkSize = DSBOOKMARKSIZE;
    p->bReadOnly = readOnly_;
    std::int32_t n = 0;
    for (const auto& ix : indexes_)
        if (!ix->temporary() && ix->kind() == IndexKind::Ordinary && (ix != indexes_[0] || ix->keyFields() > 0))
            ++n;
    p->iIndexes = n;
    p->iOptParams = static_cast<std::int32_t>(tableParams_.size());
    p->bDelta = d_.isDelta;
    p->iLCID = lcid_;
    return DBERR_NONE;
}

// The caller's array must hold iFields entries; each copy's iOptParameters is filled in from the
// field's current parameter list rather than the stored description.
EngineResult DSBASE::GetFieldDescs(DSFLDDesc* fields) noexcept
{
    std::lock_guard lock(mu_);
    if (!fields)
        return DBERR_INVALIDPARAM;
    for (std::size_t i = 0; i < d_.fields.size(); ++i) {
        fields[i] = d_.fields[i];
        fields[i].iOptParameters = FieldParamCount(i);
    }
    return DBERR_NONE;
}

// out must hold the iIndexes entries GetProps reports; the order follows indexes_, so a keyed
// default order comes first.
EngineResult DSBASE::GetIndexDescs(DSIDXDesc* out) noexcept
{
    std::lock_guard lock(mu_);
    if (!out)
        return DBERR_INVALIDPARAM;
    std::size_t k = 0;
    for (const auto& ix : indexes_)
        if (!ix->temporary() && ix->kind() == IndexKind::Ordinary && (ix != indexes_[0] || ix->keyFields() > 0))
            out[k++] = ix->desc();
    return DBERR_NONE;
}

// With recBuf set, only that caller-owned buffer changes. With recBuf null, record recNo (from 1)
// of the table is written, every index keyed on that field is rebuilt and listeners are told.
EngineResult DSBASE::PutBlank(std::uint8_t* recBuf, std::uint32_t recNo, std::uint32_t fieldNo,
                              std::uint32_t blankState) noexcept
{
    std::lock_guard lock(mu_);
    if (fieldNo == 0 || fieldNo > d_.fields.size() || blankState > BLANK_NOTCHANGED)
        return DBERR_INVALIDPARAM;
    std::uint8_t* rec = recBuf;
    if (!rec) {
        if (recNo == 0 || recNo > d_.SlotCount())
            return DBERR_OUTOFRANGE;
        rec = d_.Rec(recNo);
    }
    const auto& f = d_.fields[fieldNo - 1];
    rec[f.iNullOffsInRec] = static_cast<std::uint8_t>(blankState);
    // Setting a parent field to BLANK_NULL nulls its iUnits2 children too, which follow it in the
    // field list: with fieldNo 3 and iUnits2 2, fields 4 and 5 become null. The loop stops at the
    // last field.
    if (HasChildren(f.iFldType) && blankState == BLANK_NULL) {
        for (std::int32_t k = 0; k < f.iUnits2 && fieldNo + static_cast<std::uint32_t>(k) < d_.fields.size(); ++k)
            rec[d_.fields[fieldNo + static_cast<std::uint32_t>(k)].iNullOffsInRec] = BLANK_NULL;
    }
    if (!recBuf) {
        // a stored key value changed: orders on that field are rebuilt
        for (auto& ix : indexes_) {
            bool uses = false;
            for (int i = 0; i < ix->desc().iFields; ++i)
                uses = uses || ix->desc().iKeyFields[i] == static_cast<std::int32_t>(fieldNo);
            if (uses)
                ix->Rebuild(ix->desc());
        }
        // filtered orders, aggregates and cursors see the changed record
        NotifyChange();
    }
    return DBERR_NONE;
}

// An empty name means the default order. A new name adds an ordinary index. The default order may
// be redefined once, and only while it has no keys; if that rebuild fails the old description is
// rebuilt. Another existing name succeeds without change when the description matches and
// otherwise fails with DBERR_NAMENOTUNIQUE.
EngineResult DSBASE::CreateIndex(const DSIDXDesc* index) noexcept
{
    std::lock_guard lock(mu_);
    if (!index)
        return DBERR_INVALIDPARAM;
    if (!HasFields())
        return DBERR_NA;
    DSIDXDesc d = *index;
    d.szName[DSNAMELEN - 1] = 0;
    if (d.szName[0] == 0)
        std::strcpy(d.szName, "DEFAULT_ORDER");
    if (EngineResult r = DSIndex::Check(d_, d))
        return r;
    try {
        auto existing = FindIndex(d.szName);
        if (!existing) {
            auto ix = std::make_shared<DSIndex>(&d_, d, IndexKind::Ordinary, false, NextIndexId());
            if (EngineResult r = ix->Rebuild(d))
                return r;
            indexes_.push_back(ix);
            return DBERR_NONE;
        }
        if (existing == indexes_[0]) {
            if (existing->keyFields() > 0 || defaultOrderRedefined_)
                return DBERR_ACTIVEINDEX;
            DSIDXDesc old = existing->desc();
            if (EngineResult r = existing->Rebuild(d)) {
                existing->Rebuild(old);
                return r;
            }
            defaultOrderRedefined_ = true;
            return DBERR_NONE;
        }
        if (!SameIndexDesc(existing->desc(), d))
            return DBERR_NAMENOTUNIQUE;
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    return DBERR_NONE;
}

// A null or empty name stands for the default order, so it is refused as an active index just as
// the default order's own name is.
EngineResult DSBASE::RemoveIndex(const char* name) noexcept
{
    std::lock_guard lock(mu_);
    if (!name || !name[0])
        return DBERR_ACTIVEINDEX;
    auto ix = FindIndex(name);
    if (!ix)
        return DBERR_NOSUCHINDEX;
    // the table's list holds every index; any cursor ordered by it (a clone
    // or a find cursor too) is a second holder
    if (ix == indexes_[0] || ix->users > 0)
        return DBERR_ACTIVEINDEX;
    indexes_.erase(std::find(indexes_.begin(), indexes_.end(), ix));
    return DBERR_NONE;
}

EngineResult DSBASE::GetErrorString(EngineResult code, char* buffer) noexcept
{
    // a failed constraint's own message is handed out once
    if (buffer && code == DBERR_CONSTRAINTFAILED && TakeConstraintMessage(buffer))
        return DBERR_NONE;
    return FillErrorString(code, buffer, utf8ErrorMsg_);
}

// Takes no lock and reads no table state.
std::int32_t DSBASE::FldCmp(std::uint32_t fldType, const void* v1, const void* v2, std::uint32_t len1,
                            std::uint32_t len2) noexcept
{
    return ChangeCompare(fldType, v1, v2, len1, len2);
}

// Most properties write an int32 through value. dspropFIELD_FULLNAME reads a field number (from 1)
// from that int32 and writes the name over it, so the buffer must hold DSNAMELEN bytes;
// dspropFIELDID_FORPARENT reads a field number and writes its parent's number in its place.
EngineResult DSBASE::GetProp(DSProp prop, void* value) noexcept
{
    std::lock_guard lock(mu_);
    if (!value)
        return DBERR_INVALIDPARAM;
    auto* out = static_cast<std::int32_t*>(value);
    switch (prop) {
    case dspropLOGCHANGES: *out = logChanges_; break;
    case dspropREADONLY: *out = readOnly_; break;
    case dspropNOOFCHANGES: *out = d_.isDelta ? RecordsInDs() : NetChangeCount(); break;
    case dspropCONSTRAINTS_DISABLED: *out = constraintsDisabled_; break;
    case dspropDSISPARTIAL: *out = partial_; break;
    case dspropRECORDSINDS: *out = RecordsInDs(); break;
    case dspropAUTOINC_DISABLED: *out = autoIncDisabled_ || !AutoIncField(); break;
    case dspropISDELTA: *out = d_.isDelta; break;
    case dspropDONTINCLMETADATA: *out = dontInclMetadata_; break;
    case dspropINCLBLOBSINDELTA: *out = inclBlobsInDelta_; break;
    case dspropGETSAVEPOINT: return GetSavePoint(out);
    case dspropCOMPRESSARRAYS: *out = compressArrays_; break;
    case dspropMD_SEMANTICS: *out = mdSemantics_; break;
    case dspropFIELD_FULLNAME: {
        const std::int32_t fno = *out;
        if (fno < 1 || fno > static_cast<std::int32_t>(d_.fields.size()))
            return DBERR_INVALIDPARAM;
        std::string full = d_.fields[static_cast<std::size_t>(fno - 1)].szName;
        // Walks the parent chain up to a top-level field (parent 0), prefixing each parent's name
        // and a dot but skipping array parents: a field City under Addr under array List comes out
        // as Addr.City.
        for (std::uint32_t p = d_.fields[static_cast<std::size_t>(fno - 1)].iFieldIDParent; p != 0;
             p = d_.fields[p - 1].iFieldIDParent) {
            if (d_.fields[p - 1].iFldType == fldARRAY)
                continue;
            full = std::string(d_.fields[p - 1].szName) + "." + full;
        }
        // the caller's buffer holds a field name: a longer full name is
        // refused rather than cut
        if (full.size() >= DSNAMELEN)
            return DBERR_INVALIDPARAM;
        CopyName(static_cast<char*>(value), DSNAMELEN, full);
        break;
    }
    case dspropFIELDID_FORNAME: return DBERR_INVALIDPARAM;
    case dspropFIELDID_FORPARENT: {
        const std::int32_t fno = *out;
        if (fno < 1 || fno > static_cast<std::int32_t>(d_.fields.size()))
            return DBERR_INVALIDPARAM;
        *out = d_.fields[static_cast<std::size_t>(fno - 1)].iFieldIDParent;
        break;
    }
    case dspropCHANGEINDEX_VIEW: *out = changeIndexView_; break;
    // Reports the id of the first lasting ordinary index that is unique, or DBERR_NOSUCHINDEX when
    // there is none.
    case dspropGETUNIQUEINDEX: {
        for (const auto& ix : indexes_)
            if (!ix->temporary() && ix->kind() == IndexKind::Ordinary && ix->unique()) {
                *out = static_cast<std::int32_t>(ix->id());
                return DBERR_NONE;
            }
        return DBERR_NOSUCHINDEX;
    }
    case dspropREMOTE_UPDATEMODE: *out = remoteUpdateMode_; break;
    case dspropXML_STREAMMODE: *out = xmlStreamMode_; break;
    case dspropDISABLEDELETES: *out = disableDeletes_; break;
    case dspropDISABLEINSERTS: *out = disableInserts_; break;
    case dspropDISABLEEDITS: *out = disableEdits_; break;
    case dspropDISABLESTRINGTRIM: *out = disableStringTrim_; break;
    case dspropDATAHASCHANGED:
        // a table whose own records did not change still has changed data
        // when its nested tables have
        *out = dataHasChanged_;
        // Nested tables are asked only while the value is still 0, so the loop stops mattering at
        // the first one that reports a change; each nested table asks its own nested tables in
        // turn.
        for (const auto& n : nested_)
            if (*out == 0 && n)
                n->GetProp(prop, out);
        break;
    case dspropUTF8METADATA: *out = utf8Metadata_; break;
    case dspropUTF8ERRORMSG: *out = utf8ErrorMsg_; break;
    case dspropANSICODEPAGE: *out = codePage_; break;
    case dspropUPDATESPENDING: *out = d_.isDelta ? RecordsInDs() > 0 : NetChangeCount() > 0; break;
    default: return DBERR_INVALIDPARAM;
    }
    return DBERR_NONE;
}

// value is read both as a flag (b, any nonzero) and as its low 32 bits (v). Properties passed down
// with forNested reach nested tables with the same value, each taking its own lock and passing it
// further.
EngineResult DSBASE::SetProp(DSProp prop, std::uintptr_t value) noexcept
{
    std::lock_guard lock(mu_);
    const bool b = value != 0;
    const auto v = static_cast<std::int32_t>(value);
    auto forNested = [&](auto fn) {
        for (auto& n : nested_)
            if (n)
                fn(*n);
    };
    switch (prop) {
    case dspropLOGCHANGES:
        logChanges_ = b;
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropREADONLY:
        readOnly_ = b;
        SyncKeptAttr("READONLY", b);
        break;
    case dspropCONSTRAINTS_DISABLED: constraintsDisabled_ = b; break;
    case dspropDSISPARTIAL:
        // every packet is read whole: none is ever pending
        return DBERR_NA;
    case dspropAUTOINC_DISABLED: {
        if (!AutoIncField())
            return DBERR_NA;
        autoIncDisabled_ = b;
        break;
    }
    case dspropDONTINCLMETADATA: dontInclMetadata_ = b; break;
    case dspropINCLBLOBSINDELTA: inclBlobsInDelta_ = b; break;
    case dspropCOMPRESSARRAYS: compressArrays_ = b; break;
    // Bits are only ever added here; none can be cleared through this call. Every kept
    // MD_SEMANTICS integer is then set from the first one's value with the cascade bits the table
    // now reports ORed in.
    case dspropMD_SEMANTICS: {
        mdSemantics_ |= v;
        for (const auto& p : tableParams_) {
            std::int64_t kept = 0;
            if (strcasecmp(p.name.c_str(), "MD_SEMANTICS") == 0 &&
                FixedIntValue(p.type, p.value.data(), p.value.size(), &kept)) {
                SyncKeptAttr("MD_SEMANTICS", PacketMdSemantics(kept));
                break;
            }
        }
        break;
    }
    case dspropCHANGEINDEX_VIEW: changeIndexView_ = v; break;
    case dspropREMOTE_UPDATEMODE:
        remoteUpdateMode_ = v;
        SyncKeptAttr("UPDATEMODE", v);
        break;
    case dspropXML_STREAMMODE:
        xmlStreamMode_ = v;
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropDISABLEDELETES:
        disableDeletes_ = b;
        SyncKeptAttr("DISABLE_DELETES", b);
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropDISABLEINSERTS:
        disableInserts_ = b;
        SyncKeptAttr("DISABLE_INSERTS", b);
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropDISABLEEDITS:
        disableEdits_ = b;
        SyncKeptAttr("DISABLE_EDITS", b);
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropDISABLESTRINGTRIM:
        disableStringTrim_ = b;
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropDATAHASCHANGED:
        dataHasChanged_ = v;
        forNested([&](DSBASE& n) { n.SetProp(prop, value); });
        break;
    case dspropUTF8METADATA: utf8Metadata_ = b; break;
    case dspropUTF8ERRORMSG: utf8ErrorMsg_ = b; break;
    // Key order depends on the collation, so it is fetched again and every index is rebuilt.
    case dspropANSICODEPAGE:
        codePage_ = v;
        d_.coll = Collation::Get(lcid_, codePage_);
        for (auto& ix : indexes_)
            ix->Rebuild(ix->desc());
        break;
    default: return DBERR_INVALIDPARAM; // read-only or unknown identifiers
    }
    return DBERR_NONE;
}

// One entry per cursor: a callback replaces that cursor's entry, a null callback removes it, and a
// null callback for an unknown cursor does nothing.
void DSBASE::SetNotify(const void* cursor, DSClientData client, pfCHANGECallBack cb)
{
    std::lock_guard lock(mu_);
    for (auto it = notify_.begin(); it != notify_.end(); ++it) {
        if (it->cursor == cursor) {
            if (cb)
                *it = Notify{cursor, client, cb};
            else
                notify_.erase(it);
            return;
        }
    }
    if (cb)
        notify_.push_back(Notify{cursor, client, cb});
}

// changeStamp_ rises on every call, even with no listeners. Callbacks run over a copy of the list
// because one may call SetNotify and change notify_; an entry that an earlier callback removed or
// gave a different callback is skipped. Callbacks run with mu_ held.
void DSBASE::NotifyChange()
{
    std::lock_guard lock(mu_);
    ++changeStamp_;
    if (notify_.empty())
        return;
    const std::vector<Notify> list = notify_;
    for (const auto& n : list) {
        // skip cursors unregistered by an earlier callback
        bool still = false;
        for (const auto& m : notify_)
            still = still || (m.cursor == n.cursor && m.cb == n.cb);
        if (still)
            n.cb(n.client);
    }
}

// Only stores the client value and function; nothing here calls them.
EngineResult DSBASE::SetFieldCalculation(DSClientData client, pfDSCalcField calc) noexcept
{
    std::lock_guard lock(mu_);
    calcClient_ = client;
    calc_ = calc;
    return DBERR_NONE;
}

// Answers DBERR_NOTSUPPORTED and reads none of its arguments.
EngineResult DSBASE::Reconcile(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t, DSClientData,
                               pfDSReconcile) noexcept
{
    return DBERR_NOTSUPPORTED;
}
EngineResult DSBASE::Reserved1(void*) noexcept { return DBERR_NONE; }
EngineResult DSBASE::Reserved2(void*) noexcept { return DBERR_NONE; }
EngineResult DSBASE::Reserved3(void*) noexcept { return DBERR_NONE; }
EngineResult DSBASE::Refresh(const std::uint8_t*, std::size_t, DSClientData, pfDSReconcile) noexcept
{
    return DBERR_NOTSUPPORTED;
}

// Empties records, change log, blobs and link maps, and clears each index while keeping its
// definition; fields, parameters and properties stay, unlike ClearAll. Nested tables are reset
// too.
EngineResult DSBASE::Reset() noexcept
{
    std::lock_guard lock(mu_);
    d_.rows.clear();
    d_.attrs.clear();
    d_.seq.clear();
    d_.links.clear();
    d_.blobs = BlobStore{};
    changeLog_.clear();
    netCount_ = -1;
    ForgetSavePoints();
    forward_.clear();
    slotsOfLink_.clear();
    nextLink_ = 0;
    for (auto& ix : indexes_)
        ix->Clear();
    for (auto& n : nested_)
        if (n)
            n->Reset();
    return DBERR_NONE;
}

// The nested table gets an extra reference for the caller, who must Release it or adopt it with
// DSRef(p). A field that is not table-typed or has no nested table gives DBERR_INVALIDPARAM and
// leaves *nested null.
EngineResult DSBASE::GetEmbeddedDS(std::uint32_t fieldNo, IDSBase** nested) noexcept
{
    std::lock_guard lock(mu_);
    if (!nested)
        return DBERR_INVALIDPARAM;
    *nested = nullptr;
    if (fieldNo == 0 || fieldNo > d_.fields.size() || d_.fields[fieldNo - 1].iFldType != fldTABLE ||
        !nested_[fieldNo - 1])
        return DBERR_INVALIDPARAM;
    DSBASE* n = nested_[fieldNo - 1].get();
    n->AddRef();
    *nested = n;
    return DBERR_NONE;
}

EngineResult DSBASE::RefreshRecords(const std::uint8_t*, std::size_t, std::uint32_t, DSClientData,
                                    pfDSReconcile) noexcept
{
    return DBERR_NOTSUPPORTED;
}
// Blob values a cursor put into a record buffer and no stored record uses:
// one by its number (the caller abandons the buffer that names it), or with
// 0 those whose cursor has gone. A value another cursor is still editing
// stays, and so do the values of stored records; a number the store never
// gave out is refused.
EngineResult DSBASE::ReleaseBlobs(std::uint32_t blobId) noexcept
{
    std::lock_guard lock(mu_);
    BlobStore& store = d_.blobs;
    if (blobId == 0) {
        store.ReleaseOrphans();
        return DBERR_NONE;
    }
    // A known number whose value is not pending succeeds without changing anything.
    if ((blobId & dsDELAYEDBIT) || blobId > store.entries.size())
        return DBERR_INVALIDBLOBHANDLE;
    if (store.Pending(blobId))
        store.Release(blobId);
    return DBERR_NONE;
}
// *clone is cleared so a caller never reads a stale pointer after the failure.
EngineResult DSBASE::Clone(std::uint32_t, DSBool, DSBool, IDSBase** clone) noexcept
{
    if (clone)
        *clone = nullptr;
    return DBERR_NOTSUPPORTED;
}
EngineResult DSBASE::Reconcile_MD(IDSBase*, const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                                  DSClientData, pfDSReconcile_MD) noexcept
{
    return DBERR_NOTSUPPORTED;
}

// changeLog_ is a flat list of triples (slot, replaced slot, kind). Each triple of kind 8 maps the
// slot to the one it replaced; a later triple for the same slot overwrites an earlier one, and a
// trailing incomplete triple is ignored.
std::unordered_map<std::uint32_t, std::uint32_t> DSBASE::OriginalVersions() const
{
    std::unordered_map<std::uint32_t, std::uint32_t> m;
    for (std::size_t at = 0; at + 2 < changeLog_.size(); at += 3)
        if (changeLog_[at + 2] == 8)
            m[changeLog_[at]] = changeLog_[at + 1];
    return m;
}

std::uint32_t DSBASE::OldestVersion(std::uint32_t slot) const
{
    // each modification entry names the version it replaced; older entries
    // come first, so one pass from the end walks the whole chain
    std::uint32_t cur = slot;
    // Starts at the last whole triple. With the log (5, 2, 8), (9, 5, 8) and slot 9, the later
    // triple moves cur to 5 and the earlier one to 2, so the result is 2. A slot with no entry
    // gives 0, which no slot uses since slots start at 1.
    for (std::size_t at = changeLog_.size() / 3 * 3; at >= 3; at -= 3)
        if (changeLog_[at - 1] == 8 && changeLog_[at - 3] == cur)
            cur = changeLog_[at - 2];
    return cur == slot ? 0 : cur;
}

} // namespace engine
