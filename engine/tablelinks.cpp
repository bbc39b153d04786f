// DSBASE: links from master records to detail records (nested tables and
// separate tables linked by fields), detail-updated log entries, and
// attaching a table as a nested table.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "engine/dstable.h"
#include "engine/fieldcompare.h"
#include "engine/fieldlayout.h"
#include "engine/masterdetail.h"
#include "engine/packetformat.h"

namespace engine {

// Links each master record to its detail records in two ways, and every query and edit here is
// built on the two. A link id below kFieldLinkBase is a one-based field number: that field holds a
// link number, and the nested table keeps the same number per slot (links, slotsOfLink_). A higher
// id indexes fieldLinks_, and there master and detail records match when LinkValueKey gives equal
// keys for their link fields. Cascaded edits and deletes change the detail through its own edit
// calls, then add one dsDetUpd entry to the master's log per entry the detail's log gained.
// MakeEmbedded builds a nested table and a new layout off to the side, and only then commits them
// to the master.
bool LinkableFields(const DSFLDDesc& m, const DSFLDDesc& d)
{
    if (m.iFldType != d.iFldType)
        return false;
    switch (m.iFldType) {
    case fldADT:
    case fldARRAY:
    case fldREF:
    case fldTABLE:
    case fldBLOB: return false;
    case fldZSTRING: return true;
    // Fixed-size types link only when both lengths are equal and positive; zero-terminated strings
    // link at any lengths, because CopyLinkValues cuts the value to fit.
    default: return m.iFldLen == d.iFldLen && m.iFldLen > 0;
    }
}

void CopyLinkValues(const std::vector<DSFLDDesc>& masterFields, const std::vector<std::uint32_t>& from,
                    const std::uint8_t* masterRec, const std::vector<DSFLDDesc>& detailFields,
                    const std::vector<std::uint32_t>& to, std::uint8_t* detailRec)
{
    // Field lists are index lists into each table's fields, paired by position; extra entries in
    // the longer list are ignored.
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
        const DSFLDDesc& mf = masterFields[from[i]];
        const DSFLDDesc& df = detailFields[to[i]];
        const std::uint8_t blank = masterRec[mf.iNullOffsInRec];
        std::uint8_t* dst = detailRec + df.iFldOffsInRec;
        // Clearing the whole field first means a shorter or blank value leaves zeros behind, not
        // bytes of the record's old value.
        std::memset(dst, 0, static_cast<std::size_t>(df.iFldLen));
        detailRec[df.iNullOffsInRec] = blank ? BLANK_NULL : BLANK_NONE;
        if (blank)
            continue;
        const std::uint8_t* src = masterRec + mf.iFldOffsInRec;
        // A string copy stops one byte short of the detail field, so the zero from the memset
        // always ends it: a five-character value copied into a field of length 4 gives three
        // characters.
        std::size_t n = static_cast<std::size_t>(std::min(mf.iFldLen, df.iFldLen));
        if (mf.iFldType == fldZSTRING)
            n = std::min(StringLength(src, mf.iFldLen), static_cast<std::size_t>(df.iFldLen - 1));
        std::memcpy(dst, src, n);
    }
}

// Builds a byte string that is equal for two records exactly when their link values are equal.
// Strings compare by their bytes up to their length, so the table's collation plays no part.
std::string LinkValueKey(const std::vector<DSFLDDesc>& fields, const std::vector<std::uint32_t>& which,
                         const std::uint8_t* rec)
{
    std::string k;
    for (std::uint32_t i : which) {
        const DSFLDDesc& f = fields[i];
        // A null value is the single byte 1, and every non-null value starts with byte 0, so null
        // never equals any value, not even an empty string.
        if (rec[f.iNullOffsInRec]) {
            k.push_back('\1');
            continue;
        }
        const std::uint8_t* v = rec + f.iFldOffsInRec;
        const std::size_t n =
            f.iFldType == fldZSTRING ? StringLength(v, f.iFldLen) : static_cast<std::size_t>(f.iFldLen);
        // the length first, so that values of several fields never run together
        k.push_back('\0');
        k.append(reinterpret_cast<const char*>(&n), sizeof n);
        k.append(reinterpret_cast<const char*>(v), n);
    }
    return k;
}

// Asking again for the same detail table with the same fields in the same order returns the link
// made before rather than a second one. New ids count up from kFieldLinkBase by position in
// fieldLinks_, which holds at most 0xFFFF links.
EngineResult DSBASE::AddFieldLink(DSBASE* detail, const std::vector<std::uint32_t>& masterFields,
                                  const std::vector<std::uint32_t>& detailFields, std::uint32_t* linkId)
{
    for (std::size_t i = 0; i < fieldLinks_.size(); ++i) {
        const FieldLink& l = fieldLinks_[i];
        if (l.table == detail && l.masterFields == masterFields && l.detailFields == detailFields) {
            *linkId = kFieldLinkBase + static_cast<std::uint32_t>(i);
            return DBERR_NONE;
        }
    }
    if (fieldLinks_.size() >= 0xFFFF)
        return DBERR_NA;
    try {
        FieldLink l;
        // a table linked to itself is not held by itself
        if (detail != this)
            l.detail = DSRef<DSBASE>(detail, true);
        // table is set even for a link to itself, because every lookup goes through it; only the
        // reference held in detail is left out then.
        l.table = detail;
        l.masterFields = masterFields;
        l.detailFields = detailFields;
        fieldLinks_.push_back(std::move(l));
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    *linkId = kFieldLinkBase + static_cast<std::uint32_t>(fieldLinks_.size() - 1);
    return DBERR_NONE;
}

// Nested ids are one-based field numbers, so id 3 names the nested table of field index 2, and id
// 0 names none.
DSBASE* DSBASE::DetailOfLink(std::uint32_t linkId) const
{
    if (linkId >= kFieldLinkBase) {
        const std::uint32_t i = linkId - kFieldLinkBase;
        return i < fieldLinks_.size() ? fieldLinks_[i].table : nullptr;
    }
    return linkId >= 1 ? Nested(linkId - 1) : nullptr;
}

EngineResult DSBASE::LogDetailUpdate(std::uint32_t masterSlot, std::uint32_t linkId)
{
    // Nothing is logged while logging is off, for a delta table, or for slot 0; these cases still
    // report success.
    if (!logChanges_ || d_.isDelta || masterSlot == 0)
        return DBERR_NONE;
    return AppendLog(masterSlot, linkId, dsDetUpd);
}

// changeLog_ holds triples of slot, link id and entry kind. The loop walks from the newest triple
// back and marks up to n matching detail-updated entries by setting their kind to 0. A masterSlot
// of 0 matches any slot; otherwise a match is either the logged slot or the slot Follow gives for
// it.
std::size_t DSBASE::ForgetDetailUpdates(std::uint32_t linkId, std::size_t n, std::uint32_t masterSlot)
{
    std::size_t done = 0;
    for (std::size_t i = changeLog_.size(); i >= 3 && done < n; i -= 3) {
        const std::size_t at = i - 3;
        if (changeLog_[at + 2] == dsDetUpd && changeLog_[at + 1] == linkId &&
            (masterSlot == 0 || changeLog_[at] == masterSlot || Follow(changeLog_[at]) == masterSlot)) {
            changeLog_[at + 2] = 0;
            ++done;
        }
    }
    // Marked triples at the end are dropped, while marked ones in the middle remain in the log
    // with kind 0. netCount_ is set to -1 because the log changed.
    while (!changeLog_.empty() && changeLog_.back() == 0)
        changeLog_.resize(changeLog_.size() - 3);
    netCount_ = -1;
    LogShrunk();
    return done;
}

// A given rec is used in place of the stored record of slot, so that details can be found by a
// master's old values. Only live detail slots are returned.
std::vector<std::uint32_t> DSBASE::DetailSlots(std::uint32_t slot, std::uint32_t linkId, const std::uint8_t* rec) const
{
    std::vector<std::uint32_t> out;
    if (!rec) {
        if (slot == 0 || slot > d_.SlotCount())
            return out;
        rec = d_.Rec(slot);
    }
    if (linkId < kFieldLinkBase) {
        const DSBASE* n = Nested(linkId - 1);
        if (!n)
            return out;
        const DSFLDDesc& f = d_.fields[linkId - 1];
        if (rec[f.iNullOffsInRec])
            return out;
        // The top bit is masked off and only the low 31 bits are the link number: 0x80000005 means
        // link 5.
        const std::uint32_t link = Rd32(rec + f.iFldOffsInRec) & 0x7FFFFFFFu;
        if (link == 0)
            return out;
        for (std::uint32_t s : n->SlotsOfLink(link))
            if (n->d_.Live(s))
                out.push_back(s);
        return out;
    }
    const std::uint32_t i = linkId - kFieldLinkBase;
    if (i >= fieldLinks_.size())
        return out;
    const FieldLink& l = fieldLinks_[i];
    const TableData& dd = l.table->d_;
    const std::string key = LinkValueKey(d_.fields, l.masterFields, rec);
    // A linear scan that builds the key of every detail record, so its cost grows with the
    // detail's slot count.
    for (std::uint32_t s = 1; s <= dd.SlotCount(); ++s)
        if (dd.Live(s) && LinkValueKey(dd.fields, l.detailFields, dd.Rec(s)) == key)
            out.push_back(s);
    return out;
}

// Unlike DetailSlots, this does not ask whether the detail slot is live. Once DetailOfLink has
// found a table, the field-link index is known to be valid.
bool DSBASE::DetailOf(std::uint32_t masterSlot, std::uint32_t linkId, std::uint32_t detailSlot) const
{
    const DSBASE* det = DetailOfLink(linkId);
    if (!det || masterSlot == 0 || masterSlot > d_.SlotCount() || detailSlot == 0 || detailSlot > det->d_.SlotCount())
        return false;
    const std::uint8_t* rec = d_.Rec(masterSlot);
    if (linkId < kFieldLinkBase) {
        const DSFLDDesc& f = d_.fields[linkId - 1];
        // A null link field gives link 0, which never matches.
        const std::uint32_t link = rec[f.iNullOffsInRec] ? 0 : Rd32(rec + f.iFldOffsInRec) & 0x7FFFFFFFu;
        return link != 0 && det->d_.Link(detailSlot) == link;
    }
    const FieldLink& l = fieldLinks_[linkId - kFieldLinkBase];
    return LinkValueKey(det->d_.fields, l.detailFields, det->d_.Rec(detailSlot)) ==
           LinkValueKey(d_.fields, l.masterFields, rec);
}

bool DSBASE::HasDetails(std::uint32_t slot) const
{
    if (slot == 0 || slot > d_.SlotCount())
        return false;
    for (std::uint32_t i = 0; i < nested_.size(); ++i) {
        if (!nested_[i])
            continue;
        const DSFLDDesc& f = d_.fields[i];
        const std::uint8_t* rec = d_.Rec(slot);
        // details not fetched may well exist
        if (!rec[f.iNullOffsInRec] && (Rd32(rec + f.iFldOffsInRec) & 0x80000000u))
            return true;
        // The link field has no top-bit flag, so fetched details are looked for.
        if (!DetailSlots(slot, i + 1).empty())
            return true;
    }
    // Field links are asked after every nested field, and the first detail found ends the search.
    for (std::uint32_t i = 0; i < fieldLinks_.size(); ++i)
        if (!DetailSlots(slot, kFieldLinkBase + i).empty())
            return true;
    return false;
}

// slotsOfLink_ is indexed by link number. It is resized before nextLink_ is raised, so a failed
// allocation leaves the counter as it was. With nextLink_ at 4 the vector grows to 6 and link 5 is
// given out. The upper limit keeps the top bit free for the flag HasDetails reads.
EngineResult DSBASE::NewLink(std::uint32_t* link)
{
    if (nextLink_ >= 0x7FFFFFFEu)
        return DBERR_NA;
    try {
        slotsOfLink_.resize(nextLink_ + 2);
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    *link = ++nextLink_;
    return DBERR_NONE;
}

bool DSBASE::DetailHasNetChanges(std::uint32_t masterSlot, std::uint32_t linkId,
                                 const std::vector<NetChange>& detailNet) const
{
    const DSBASE* det = DetailOfLink(linkId);
    if (!det || masterSlot == 0 || masterSlot > d_.SlotCount() || detailNet.empty())
        return false;
    const TableData& dd = det->d_;
    const std::uint8_t* rec = d_.Rec(masterSlot);
    // A change of kind 2 is judged by its first slot and every other kind by its last; slots out
    // of range are skipped.
    auto slotOf = [](const NetChange& n) { return n.kind == 2 ? n.first : n.last; };
    if (linkId < kFieldLinkBase) {
        const DSFLDDesc& f = d_.fields[linkId - 1];
        if (rec[f.iNullOffsInRec])
            return false;
        const std::uint32_t link = Rd32(rec + f.iFldOffsInRec) & 0x7FFFFFFFu;
        // Any detail slot with the master's link number counts, live or not.
        for (const auto& n : detailNet)
            if (slotOf(n) >= 1 && slotOf(n) <= dd.SlotCount() && dd.Link(slotOf(n)) == link)
                return true;
        return false;
    }
    const FieldLink& l = fieldLinks_[linkId - kFieldLinkBase];
    const std::string key = LinkValueKey(d_.fields, l.masterFields, rec);
    for (const auto& n : detailNet)
        if (slotOf(n) >= 1 && slotOf(n) <= dd.SlotCount() &&
            LinkValueKey(dd.fields, l.detailFields, dd.Rec(slotOf(n))) == key)
            return true;
    return false;
}

// Only nested fields attached with link fields, as MakeEmbedded makes them, have a non-empty
// masterFields.
const DSBASE::FieldLink* DSBASE::NestedLinkFields(std::uint32_t fieldIdx) const
{
    return fieldIdx < nestedLinks_.size() && !nestedLinks_[fieldIdx].masterFields.empty() ? &nestedLinks_[fieldIdx]
                                                                                          : nullptr;
}

// ---------------------------------------------------------------------------
// MakeEmbedded

namespace {

// Turns one-based field numbers into indexes and fails on a number out of range or a repeat: {2,
// 5} with five fields gives {1, 4}, while {2, 2} fails.
bool ValidFieldNos(const std::uint32_t* nos, std::uint32_t n, std::size_t fieldCount, std::vector<std::uint32_t>& out)
{
    out.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (nos[i] < 1 || nos[i] > fieldCount)
            return false;
        if (std::find(out.begin(), out.end(), nos[i] - 1) != out.end())
            return false;
        out.push_back(nos[i] - 1);
    }
    return true;
}

} // namespace

// The detail table's records are copied into a new nested table reached
// through a new nested-table field of this table; each detail record joins
// the master record whose link field values equal its own. The detail table
// itself is left as it was.
EngineResult DSBASE::MakeEmbedded(IDSBase* detailIntf, std::uint32_t linkFields, const std::uint32_t* masterFields,
                                  const std::uint32_t* detailFields, const char* masterName,
                                  const char* detailName) noexcept
{
    std::lock_guard lock(mu_);
    if (!detailIntf || linkFields == 0 || linkFields > MAXKEYFIELDS || !masterFields || !detailFields)
        return DBERR_INVALIDPARAM;
    void* p = nullptr;
    if (detailIntf->QueryInterface(IID_IDSBase, &p) != DBERR_NONE)
        return DBERR_INVALIDPARAM;
    // Only the object behind the interface is used; the reference QueryInterface added is given
    // back at once.
    detailIntf->Release();
    auto* det = static_cast<DSBASE*>(static_cast<IDSBase*>(p));
    if (det == this)
        return DBERR_INVALIDPARAM;
    std::lock_guard detailLock(det->mutex());
    if (!HasFields() || !det->HasFields())
        return DBERR_NA;
    // Attaching renumbers the detail's record slots and gives every master
    // record a new field: pending change logs would no longer fit.
    if (d_.isDelta || det->d_.isDelta || det->d_.nested || det->HasNestedTables() || !changeLog_.empty() ||
        !det->changeLog_.empty())
        return DBERR_NA;
    std::vector<std::uint32_t> mf, df;
    if (!ValidFieldNos(masterFields, linkFields, d_.fields.size(), mf) ||
        !ValidFieldNos(detailFields, linkFields, det->d_.fields.size(), df))
        return DBERR_INVALIDPARAM;
    for (std::uint32_t i = 0; i < linkFields; ++i)
        if (d_.fields[mf[i]].iFieldIDParent != 0 || det->d_.fields[df[i]].iFieldIDParent != 0 ||
            !LinkableFields(d_.fields[mf[i]], det->d_.fields[df[i]]))
            return DBERR_INVALIDPARAM;
    // The field name comes from masterName, else detailName, else the detail table's name, else
    // "DETAIL". It must be shorter than DSNAMELEN and unlike every top-level field name, ignoring
    // case.
    std::string fieldName = masterName && masterName[0] ? masterName : (detailName && detailName[0] ? detailName : "");
    if (fieldName.empty())
        fieldName = det->name_.empty() ? "DETAIL" : det->name_;
    if (fieldName.size() >= DSNAMELEN)
        return DBERR_INVALIDPARAM;
    for (const auto& f : d_.fields)
        if (f.iFieldIDParent == 0 && strcasecmp(f.szName, fieldName.c_str()) == 0)
            return DBERR_NAMENOTUNIQUE;
    try {
        // every master record must be found by its link values alone
        std::unordered_map<std::string, std::uint32_t> masterOf;
        // Null link values give a key too, so two live masters whose link fields are both null are
        // duplicates. Dead master slots are ignored.
        for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s)
            if (d_.Live(s) && !masterOf.emplace(LinkValueKey(d_.fields, mf, d_.Rec(s)), s).second)
                return DBERR_LINKFIELDSNOTUNIQUE;
        const TableData& dd = det->d_;
        // Indexed by detail slot; 0 means the slot is not copied. Every live detail must find a
        // master, or nothing is changed.
        std::vector<std::uint32_t> masterOfDetail(dd.SlotCount() + 1, 0);
        for (std::uint32_t s = 1; s <= dd.SlotCount(); ++s) {
            if (!dd.Live(s))
                continue;
            auto it = masterOf.find(LinkValueKey(dd.fields, df, dd.Rec(s)));
            if (it == masterOf.end())
                return DBERR_NOMASTERRECORD;
            masterOfDetail[s] = it->second;
        }

        // the nested table: the detail's fields, link fields marked as such
        DSRef<DSBASE> n(new DSBASE(), true);
        // Up to the commit below, only this new table and the relayout buffer are changed, so each
        // early return leaves master and detail as they were.
        n->master_ = this;
        n->d_.nested = true;
        n->d_.fields = dd.fields;
        for (std::uint32_t i : df)
            n->d_.fields[i].iFldAttr |= fldAttrLINK;
        n->d_.recSize = dd.recSize;
        n->d_.dataSize = dd.dataSize;
        n->d_.coll = dd.coll;
        n->name_ =
            detailName && detailName[0] ? std::string(detailName, strnlen(detailName, DSTABLENAMELEN - 1)) : det->name_;
        n->fieldParams_ = det->fieldParams_;
        n->fieldParams_.resize(n->d_.fields.size());
        n->tableParams_ = det->tableParams_;
        n->nested_.resize(n->d_.fields.size());
        n->lcid_ = det->lcid_;
        n->codePage_ = det->codePage_;
        n->autoIncValue_ = det->autoIncValue_;
        n->logChanges_ = logChanges_;
        n->hasDefaultOrderAttr_ = det->hasDefaultOrderAttr_;
        n->defaultOrderDesc_ = det->defaultOrderDesc_;
        n->defaultUnique_ = det->defaultUnique_;
        // Position 0 is skipped. Only ordinary, non-temporary indexes are carried over, as
        // descriptions in pendingIndexes_.
        for (std::size_t i = 1; i < det->indexes_.size(); ++i)
            if (!det->indexes_[i]->temporary() && det->indexes_[i]->kind() == IndexKind::Ordinary)
                n->pendingIndexes_.push_back(det->indexes_[i]->desc());

        // the master's new field, after the existing ones (their storage stays)
        std::vector<DSFLDDesc> fields = d_.fields;
        DSFLDDesc tf{};
        CopyName(tf.szName, DSNAMELEN, fieldName);
        tf.iFldType = fldTABLE;
        // iUnits1 carries the count of the detail's fields.
        tf.iUnits1 = static_cast<std::int32_t>(dd.fields.size());
        fields.push_back(tf);
        Relayout next;
        // PrepareRelayout builds the new rows in next; d_ itself stays untouched until
        // CommitRelayout.
        if (EngineResult r = PrepareRelayout(std::move(fields), next))
            return r;
        // every live master record gets a link to its (possibly empty) details
        const DSFLDDesc& nf = next.fields.back();
        std::vector<std::uint32_t> linkOf(d_.SlotCount() + 1, 0);
        for (std::uint32_t s = 1; s <= d_.SlotCount(); ++s) {
            if (!d_.Live(s))
                continue;
            // Slot numbers stay the same: row s of the new layout sits at (s - 1) times the new
            // record size.
            std::uint8_t* dst = next.rows.data() + static_cast<std::size_t>(s - 1) * next.recSize;
            // Only live masters get a link number. In a dead slot the new field stays as
            // PrepareRelayout left it.
            if (EngineResult r = n->NewLink(&linkOf[s]))
                return r;
            dst[nf.iNullOffsInRec] = 0;
            Wr32(dst + nf.iFldOffsInRec, linkOf[s]);
        }
        // the detail records, grouped by master in the detail's physical order
        for (std::uint32_t s = 1; s <= dd.SlotCount(); ++s) {
            // Detail slots that were not live are left out. Nested slots are numbered 1, 2 and so
            // on in the detail's order, so detail slot 3 becomes nested slot 2 when slot 1 was
            // dead.
            if (!masterOfDetail[s])
                continue;
            const std::uint32_t ns = n->d_.AddSlot();
            std::uint8_t* r = n->d_.Rec(ns);
            std::memcpy(r, dd.Rec(s), static_cast<std::size_t>(dd.recSize));
            // A blob field holds an entry number of the detail's BlobStore, so each value is
            // copied into the new table's store under a new number.
            for (const auto& f : n->d_.fields) {
                if (f.iFldType != fldBLOB || r[f.iNullOffsInRec])
                    continue;
                const std::uint32_t id = Rd32(r + f.iFldOffsInRec);
                // Delayed values have no entry in the store, so they keep their number as it is.
                if (id & dsDELAYEDBIT)
                    continue;
                const auto* b = dd.blobs.Get(id);
                // A number the detail's store does not hold becomes 0.
                Wr32(r + f.iFldOffsInRec, b ? n->d_.blobs.Add(*b) : 0);
            }
            const std::uint32_t link = linkOf[masterOfDetail[s]];
            // links already has this slot's entry, because AddSlot appends one to every slot of a
            // nested table.
            n->d_.links[ns - 1] = link;
            n->slotsOfLink_[link].push_back(ns);
        }
        if (EngineResult r = n->BuildIndexes())
            return r;

        // MD_FIELDLINKS: the nested field's number, the master and the detail fields
        std::vector<std::uint8_t> md(4 + 2 * (1 + 2 * std::size_t{linkFields}));
        // The value is a 32-bit count followed by that many 16-bit one-based field numbers: the
        // new field, then the master fields, then the detail fields. With two link fields the
        // count is 5 and the value 14 bytes.
        Wr32(md.data(), 1 + 2 * linkFields);
        Wr16(md.data() + 4, static_cast<std::uint32_t>(next.fields.size()));
        for (std::uint32_t i = 0; i < linkFields; ++i) {
            Wr16(md.data() + 6 + 2 * i, mf[i] + 1);
            Wr16(md.data() + 6 + 2 * (linkFields + i), df[i] + 1);
        }
        OptParam param;
        param.name = "MD_FIELDLINKS";
        param.type = 0x00810002u;
        param.value = std::move(md);

        // commit
        FieldLink nl;
        nl.table = n.get();
        nl.masterFields = mf;
        nl.detailFields = df;
        // After CommitRelayout, the last entries of nested_ and nestedLinks_ are taken as the new
        // field's own.
        CommitRelayout(next);
        nested_.back() = n;
        nestedLinks_.back() = std::move(nl);
        tableParams_.push_back(std::move(param));
        // Every index of the master is rebuilt, because the records now have the new layout.
        for (auto& ix : indexes_)
            ix->Rebuild(ix->desc());
    } catch (...) {
        return DBERR_NOMEMORY;
    }
    NotifyChange();
    return DBERR_NONE;
}

} // namespace engine

namespace engine {

namespace {

// The link fields of each link of a master table, by link id.
template <class Fn>
void ForEachLinkByFields(const std::vector<DSBASE::FieldLink>& fieldLinks,
                         const std::vector<DSBASE::FieldLink>& nestedLinks, Fn fn)
{
    // Field links come first, then nested links made with link fields. Plain nested fields match
    // by link number rather than by values, so they are skipped.
    for (std::uint32_t i = 0; i < fieldLinks.size(); ++i)
        fn(fieldLinks[i], DSBASE::kFieldLinkBase + i);
    for (std::uint32_t i = 0; i < nestedLinks.size(); ++i)
        if (!nestedLinks[i].masterFields.empty() && nestedLinks[i].table)
            fn(nestedLinks[i], i + 1);
}

} // namespace

EngineResult DSBASE::CheckLinkChange(std::uint32_t slot, const std::uint8_t* newRec) const
{
    if (CascadeUpdates())
        return DBERR_NONE;
    EngineResult result = DBERR_NONE;
    // Without cascading updates, a change to a master's link values is refused while any live
    // detail matches the stored values; unchanged values always pass.
    ForEachLinkByFields(fieldLinks_, nestedLinks_, [&](const FieldLink& l, std::uint32_t id) {
        if (result != DBERR_NONE)
            return;
        if (LinkValueKey(d_.fields, l.masterFields, d_.Rec(slot)) == LinkValueKey(d_.fields, l.masterFields, newRec))
            return;
        if (!DetailSlots(slot, id).empty())
            result = DBERR_NOCASCADEDUPDATES;
    });
    return result;
}

EngineResult DSBASE::UpdateDetailLinks(const std::uint8_t* oldRec, std::uint32_t newSlot)
{
    if (!CascadeUpdates())
        return DBERR_NONE;
    const std::uint8_t* newRec = d_.Rec(newSlot);
    EngineResult result = DBERR_NONE;
    ForEachLinkByFields(fieldLinks_, nestedLinks_, [&](const FieldLink& l, std::uint32_t id) {
        if (result != DBERR_NONE)
            return;
        if (LinkValueKey(d_.fields, l.masterFields, oldRec) == LinkValueKey(d_.fields, l.masterFields, newRec))
            return;
        DSBASE& det = *l.table;
        std::lock_guard detailLock(det.mutex());
        const std::size_t before = det.LogEntries();
        // Details are found by the old values, given a copy holding the new ones, and modified
        // through the detail's own edit path.
        for (std::uint32_t ds : DetailSlots(newSlot, id, oldRec)) {
            std::vector<std::uint8_t> rec(det.d_.Rec(ds), det.d_.Rec(ds) + det.d_.recSize);
            CopyLinkValues(d_.fields, l.masterFields, newRec, det.d_.fields, l.detailFields, rec.data());
            std::uint32_t ns = 0;
            // The first failure stops this link's remaining details. The lambda's check at its
            // start then skips every later link.
            if ((result = det.EditModify(ds, rec.data(), &ns)) != DBERR_NONE)
                break;
        }
        // One detail-updated entry goes in per entry the detail's log gained, even after a
        // failure, so the changes already made can still be taken back. Only a logging error
        // replaces the result.
        for (std::size_t k = before; k < det.LogEntries(); ++k)
            if (EngineResult e = LogDetailUpdate(newSlot, id))
                result = e;
    });
    return result;
}

EngineResult DSBASE::DeleteDetails(std::uint32_t slot)
{
    // The choice to cascade is the detail's own: a detail with details of its own is deleted only
    // when that detail table cascades deletes.
    auto deleteAll = [&](DSBASE& det, std::uint32_t id) {
        for (std::uint32_t ds : DetailSlots(slot, id)) {
            if (det.HasDetails(ds)) {
                if (!det.CascadeDeletes())
                    return DBERR_DETAILRECORDSEXIST;
                if (EngineResult e = det.DeleteDetails(ds))
                    return e;
            }
            if (EngineResult e = det.EditDelete(ds))
                return e;
        }
        return DBERR_NONE;
    };
    auto run = [&](DSBASE& det, std::uint32_t id) {
        std::lock_guard detailLock(det.mutex());
        const std::size_t before = det.LogEntries();
        EngineResult e = deleteAll(det, id);
        // one detail-updated entry per entry the detail's log gained, so that
        // undo takes the cascade back step by step
        for (std::size_t k = before; k < det.LogEntries() && e == DBERR_NONE; ++k)
            e = LogDetailUpdate(slot, id);
        return e;
    };
    // Nested tables are handled before field links, and the first error stops the rest.
    for (std::uint32_t i = 0; i < nested_.size(); ++i)
        if (nested_[i])
            if (EngineResult e = run(*nested_[i], i + 1))
                return e;
    for (std::uint32_t i = 0; i < fieldLinks_.size(); ++i)
        if (EngineResult e = run(*fieldLinks_[i].table, kFieldLinkBase + i))
            return e;
    return DBERR_NONE;
}

} // namespace engine
