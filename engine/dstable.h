// DSBASE: one in-memory table (IDSBase).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dsindex.h"
#include "engine/refcounted.h"
#include "engine/tabledata.h"
#include "engine/tablelock.h"

namespace engine {

struct OptParam {
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> value; // encoded as in a packet
};

// A table's attribute list. Every change takes a new stamp, unique among all
// lists, so that what is read from the attributes (the constraint set) tells
// by one comparison whether it is still current. Changes go through the
// members below; edit() hands out the list for changes in place.
class OptParamList {
public:
    OptParamList() : stamp_(NextStamp()) {}
    OptParamList(const OptParamList& o) : v_(o.v_), stamp_(NextStamp()) {}
    OptParamList& operator=(const OptParamList& o)
    {
        stamp_ = NextStamp();
        v_ = o.v_;
        return *this;
    }
    OptParamList& operator=(std::vector<OptParam> v)
    {
        stamp_ = NextStamp();
        v_ = std::move(v);
        return *this;
    }
    operator const std::vector<OptParam>&() const { return v_; }
    const std::vector<OptParam>& items() const { return v_; }
    std::vector<OptParam>::const_iterator begin() const { return v_.begin(); }
    std::vector<OptParam>::const_iterator end() const { return v_.end(); }
    std::size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    void push_back(OptParam p)
    {
        stamp_ = NextStamp();
        v_.push_back(std::move(p));
    }
    void clear()
    {
        stamp_ = NextStamp();
        v_.clear();
    }
    std::vector<OptParam>& edit()
    {
        stamp_ = NextStamp();
        return v_;
    }
    std::uint64_t stamp() const { return stamp_; }

private:
    static std::uint64_t NextStamp();
    std::vector<OptParam> v_;
    std::uint64_t stamp_;
};

class DSEXTRACT;
class DSCursor;
class ConstraintSet;

class DSBASE final : public RefCounted<IDSBase> {
public:
    DSBASE();
    ~DSBASE() override;

    EngineResult Create(std::uint32_t iFields, const DSFLDDesc* fields, const char* name) noexcept override;
    EngineResult AddField(const DSFLDDesc* field) noexcept override;
    EngineResult AppendData(const std::uint8_t* packet, std::size_t size, DSBool last) noexcept override;
    EngineResult GetOptParameter(std::uint32_t index, std::uint32_t fieldNo, char* name, std::uint32_t* type,
                                 std::uint32_t* length, const void** value) noexcept override;
    EngineResult AddOptParameter(std::uint32_t fieldNo, const char* name, std::uint32_t type, std::uint32_t length,
                                 const void* value) noexcept override;
    EngineResult GetProps(DSProps* props) noexcept override;
    EngineResult GetFieldDescs(DSFLDDesc* fields) noexcept override;
    EngineResult GetIndexDescs(DSIDXDesc* indexes) noexcept override;
    EngineResult GetDelta(IDSBase** delta) noexcept override;
    EngineResult StreamDS(DSPacket* packet) noexcept override;
    // StreamDS's packet handed to a sink in pieces (see engine::StreamDSTo).
    EngineResult StreamDSTo(const PacketSink& sink) noexcept;
    EngineResult AcceptChanges() noexcept override;
    EngineResult PutBlank(std::uint8_t* recBuf, std::uint32_t recNo, std::uint32_t fieldNo,
                          std::uint32_t blankState) noexcept override;
    EngineResult CreateIndex(const DSIDXDesc* index) noexcept override;
    EngineResult RemoveIndex(const char* name) noexcept override;
    EngineResult GetErrorString(EngineResult code, char* buffer) noexcept override;
    std::int32_t FldCmp(std::uint32_t fldType, const void* value1, const void* value2, std::uint32_t len1,
                        std::uint32_t len2) noexcept override;
    EngineResult GetProp(DSProp prop, void* value) noexcept override;
    EngineResult SetProp(DSProp prop, std::uintptr_t value) noexcept override;
    EngineResult SetFieldCalculation(DSClientData client, pfDSCalcField calc) noexcept override;
    EngineResult Reconcile(const std::uint8_t* delta, std::size_t deltaSize, const std::uint8_t* errors,
                           std::size_t errorsSize, DSClientData client, pfDSReconcile callback) noexcept override;
    EngineResult Reserved1(void* p) noexcept override;
    EngineResult Reserved2(void* p) noexcept override;
    EngineResult Reserved3(void* p) noexcept override;
    EngineResult Refresh(const std::uint8_t* packet, std::size_t size, DSClientData client,
                         pfDSReconcile callback) noexcept override;
    EngineResult Reset() noexcept override;
    EngineResult RollBack(std::uint32_t savePoint) noexcept override;
    EngineResult GetEmbeddedDS(std::uint32_t fieldNo, IDSBase** nested) noexcept override;
    EngineResult MakeEmbedded(IDSBase* detail, std::uint32_t linkFields, const std::uint32_t* masterFields,
                              const std::uint32_t* detailFields, const char* masterName,
                              const char* detailName) noexcept override;
    EngineResult RefreshRecords(const std::uint8_t* packet, std::size_t size, std::uint32_t recNo, DSClientData client,
                                pfDSReconcile callback) noexcept override;
    EngineResult ReleaseBlobs(std::uint32_t blobId) noexcept override;
    EngineResult Clone(std::uint32_t kind, DSBool recurse, DSBool cloneLog, IDSBase** clone) noexcept override;
    EngineResult Reconcile_MD(IDSBase* delta, const std::uint8_t* deltaPacket, std::size_t deltaSize,
                              const std::uint8_t* errors, std::size_t errorsSize, DSClientData client,
                              pfDSReconcile_MD callback) noexcept override;
    EngineResult DropOptParameter(std::uint32_t fieldNo, const char* name) noexcept override;

    // --- engine-internal access (cursors, packet code) ---
    TableLock& mutex() { return mu_; }
    TableData& data() { return d_; }
    const TableData& data() const { return d_; }
    bool HasFields() const { return !d_.fields.empty(); }
    std::shared_ptr<DSIndex> DefaultOrder() const;
    std::shared_ptr<DSIndex> FindIndex(const char* name) const; // listed, non-temporary
    std::shared_ptr<DSIndex> FindIndexByDesc(const DSIDXDesc& d) const;
    // A temporary order built from the given slots. A maintained one joins the
    // table's list, so edits keep it in order, until no cursor uses it any more
    // (DropUnusedTemporaries); an unmaintained one is rebuilt by its cursor.
    std::shared_ptr<DSIndex> NewTemporaryIndex(const DSIDXDesc& d, const std::vector<std::uint32_t>& from,
                                               EngineResult* result, bool maintained = true,
                                               IndexKind kind = IndexKind::Ordinary);
    // Slots of the change-log order "CHANGEINDEX" under the view flags
    // (dspropCHANGEINDEX_VIEW), in log order.
    std::vector<std::uint32_t> ChangeViewSlots() const;
    std::int32_t changeIndexView() const { return changeIndexView_; }
    void DropUnusedTemporaries();
    DSBASE* Nested(std::uint32_t fieldIdx) const
    {
        return fieldIdx < nested_.size() ? nested_[fieldIdx].get() : nullptr;
    }
    // The fields a packet carries, by index: all but internal calculated
    // fields that are not link fields.
    std::vector<std::uint32_t> PacketFields() const;
    // Slots of a nested table that belong to a master link number.
    const std::vector<std::uint32_t>& SlotsOfLink(std::uint32_t link) const;
    std::int32_t RecordsInDs() const;
    // Number of optional parameters attached to a field (0-based).
    std::int32_t FieldParamCount(std::size_t fieldIdx) const
    {
        return static_cast<std::int32_t>(fieldIdx < fieldParams_.size() ? fieldParams_[fieldIdx].size() : 0);
    }
    bool readOnlyProp() const { return readOnly_; }
    bool disableStringTrim() const { return disableStringTrim_; }
    // Change notification of registered cursors (registration order). The
    // callbacks run over a copy of the list, so a callback may register or
    // unregister cursors.
    void SetNotify(const void* cursor, DSClientData client, pfCHANGECallBack cb);
    void NotifyChange();
    // Counts record changes (every NotifyChange), so that derived views such as
    // filtered orders notice edits that leave an order's positions as they were.
    std::uint64_t changeStamp() const { return changeStamp_; }
    // Counts changes of the field layout (AddField, MakeEmbedded).
    std::uint32_t layoutStamp() const { return layoutStamp_; }
    std::size_t MemoryBytes() const;
    // Whether a table of plain columns (no blobs or nested tables) reads and
    // writes its rows through a plan made once per table (the default), or
    // value by value as other tables do. Both give the same records and the
    // same packets; tests compare them.
    void SetPlannedRows(bool on) { plannedRows_ = on; }

    // --- editing and the change log (changelog.cpp) ---
    // Stores a composed record in a new slot (auto-increment value, calculated
    // fields, indexes, log entry, notification).
    // A nested table's record joins the master link number given.
    EngineResult EditInsert(const std::uint8_t* rec, std::uint32_t* slot, std::uint32_t link = 0);
    // Replaces a live record by a composed new version.
    EngineResult EditModify(std::uint32_t slot, const std::uint8_t* rec, std::uint32_t* newSlot);
    EngineResult EditDelete(std::uint32_t slot);
    // The table's own refusal of a delete (10763), checked before any
    // cascade so that a refused delete leaves the details alone.
    EngineResult DeleteAllowed() const;
    // Undoes the last log entry; affected is the slot the change concerned
    // afterwards (the restored record, or the discarded one).
    EngineResult UndoLast(std::uint32_t* affected);
    // Undoes all logged changes of the record in a slot.
    EngineResult RevertSlot(std::uint32_t slot, std::uint32_t* restored, bool* wasInsert);
    // The live slot holding the current version of the record once held by a
    // slot; 0 when the record is gone.
    std::uint32_t Follow(std::uint32_t slot) const;
    bool HasNestedTables() const;
    // Each modified record's original version (slot → slot), from the change log.
    std::unordered_map<std::uint32_t, std::uint32_t> OriginalVersions() const;
    // The oldest logged version of a record's slot; 0 when it has none.
    std::uint32_t OldestVersion(std::uint32_t slot) const;
    // The auto-increment field: the first with sub-type Autoinc and storage
    // size 4; nullptr when the table has none.
    const DSFLDDesc* AutoIncField() const;
    // The last log entry undo would take back (entries of kind 0 skipped);
    // false when the log is empty.
    bool LastLogEntry(std::uint32_t* slot, std::uint32_t* prev, std::uint32_t* kind) const;
    bool logChanges() const { return logChanges_; }
    std::size_t LogEntries() const { return changeLog_.size() / 3; }
    std::int32_t NetChangeCount() const;
    struct NetChange {
        std::uint32_t kind, first, last; // log kind; first and last version's slot
    };
    std::vector<NetChange> NetChanges() const;

    // --- master-detail links (tablelinks.cpp) ---
    // Detail-updated log entries name the detail table by a link id: the
    // field number of a nested-table field, or kFieldLinkBase plus the number
    // of a link by fields to a separate table.
    static constexpr std::uint32_t kFieldLinkBase = 0x10000u;
    struct FieldLink {
        DSRef<DSBASE> detail;                                  // holds a separate detail table
        DSBASE* table = nullptr;                               // the detail table
        std::vector<std::uint32_t> masterFields, detailFields; // 0-based
    };
    // The link fields of a nested table attached with MakeEmbedded (or read
    // from "MD_FIELDLINKS"); nullptr when it has none.
    const FieldLink* NestedLinkFields(std::uint32_t fieldIdx) const;
    // Records a link by fields to a separate detail table (the same link
    // again keeps its id).
    EngineResult AddFieldLink(DSBASE* detail, const std::vector<std::uint32_t>& masterFields,
                              const std::vector<std::uint32_t>& detailFields, std::uint32_t* linkId);
    DSBASE* DetailOfLink(std::uint32_t linkId) const;
    DSBASE* MasterTable() const { return master_; }
    // Appends (slot, link id, 64) when changes are logged.
    EngineResult LogDetailUpdate(std::uint32_t masterSlot, std::uint32_t linkId);
    // Cancels the newest n detail-updated entries of a link (kind 0 entries
    // are skipped by undo and by the net changes); with a master slot, only
    // entries of that master record.
    std::size_t ForgetDetailUpdates(std::uint32_t linkId, std::size_t n, std::uint32_t masterSlot = 0);
    // Whether a master record has live detail records in a nested table or a
    // table linked by fields.
    bool HasDetails(std::uint32_t slot) const;
    // Whether a detail table's record slot belongs to a master record under
    // a link id (by link number or by link values).
    bool DetailOf(std::uint32_t masterSlot, std::uint32_t linkId, std::uint32_t detailSlot) const;
    // Live detail slots of a master record under one link id (of the
    // record's values in rec when given, else of the stored ones).
    std::vector<std::uint32_t> DetailSlots(std::uint32_t slot, std::uint32_t linkId,
                                           const std::uint8_t* rec = nullptr) const;
    // Nested tables: the next link number for a master record.
    EngineResult NewLink(std::uint32_t* link);
    // Gives back the link number NewLink gave out last (an insert that failed).
    void ForgetLink(std::uint32_t link)
    {
        if (link != 0 && link == nextLink_)
            --nextLink_;
    }
    bool CascadeDeletes() const { return (mdSemantics_ & (mdCASCADEDEL | dsCASCADEDELETES)) != 0; }
    bool CascadeUpdates() const { return (mdSemantics_ & (mdCASCADEMOD | dsCASCADEUPDATES)) != 0; }
    // A new version of a master record that changes link values while the
    // record has details: 16398 unless updates cascade.
    EngineResult CheckLinkChange(std::uint32_t slot, const std::uint8_t* newRec) const;
    // Cascaded changes of a master record's details, each logged in the
    // detail table and as a detail-updated entry for the master record.
    EngineResult DeleteDetails(std::uint32_t slot);
    // After a master record's modification (oldRec: its values before, now
    // in newSlot): the details follow its new link values.
    EngineResult UpdateDetailLinks(const std::uint8_t* oldRec, std::uint32_t newSlot);
    // Whether a detail table still has net changes for a master record.
    bool DetailHasNetChanges(std::uint32_t masterSlot, std::uint32_t linkId,
                             const std::vector<NetChange>& detailNet) const;

    // --- record and field constraints (constraints.cpp) ---
    // Checks a record in the table's layout against the record constraints
    // (fieldNo 0) or the field constraints of a field, unless constraints are
    // disabled; a failure keeps the constraint's message for GetErrorString.
    EngineResult CheckConstraints(std::uint32_t fieldNo, const std::uint8_t* rec);
    // Sets the fields of a new record buffer that have default-value expressions.
    EngineResult ApplyDefaults(std::uint8_t* rec);
    // Copies the message of the last failed constraint into a GetErrorString
    // buffer and forgets it; false when there is none.
    bool TakeConstraintMessage(char* buffer);
    // Whether field constraints read a field (false while disabled).
    EngineResult FieldHasConstraints(std::uint32_t fieldNo, bool* any);
    // Gives fldAttrREQUIRED to each field that a constraint flagged so reads
    // alone (after the table's attributes are read).
    void MarkConstraintRequiredFields();

protected:
    const DSGuid& OwnIid() const noexcept override { return IID_IDSBase; }

private:
    // Whether the attribute list is the one last found without constraint
    // attributes; reading the constraint set (and noting such a list).
    bool ConstraintFree() const;
    EngineResult RefreshConstraints();
    // StreamDS into out; with a sink, handed to it as well (streamds.cpp).
    EngineResult WritePacket(DSPacket& out, const PacketSink* sink) noexcept;
    friend class TableLoader;
    friend class TableStreamer;
    EngineResult BuildFromMetadata(const DSEXTRACT& x, int level, bool nested);
    void SyncKeptAttr(const char* name, std::int64_t value);
    std::int64_t PacketMdSemantics(std::int64_t kept) const;
    EngineResult ApplyTableAttrs(const std::vector<struct PacketAttr>& attrs, std::vector<DSIDXDesc>& extra);
    EngineResult FinishLayout();
    // A new field list for the stored records (fields keep their storage, so
    // only fields may be added or dropped at the end): the records copied into
    // it, with the fields past the old ones null, then taken over.
    struct Relayout {
        std::vector<DSFLDDesc> fields;
        RowStore rows;
        std::int32_t recSize = 0, dataSize = 0;
    };
    EngineResult PrepareRelayout(std::vector<DSFLDDesc> fields, Relayout& out) const;
    void CommitRelayout(Relayout& r);
    EngineResult BuildIndexes();
    void ReadNestedLinkFields();
    void ClearAll();
    std::uint32_t NextIndexId() { return ++indexCounter_; }
    // change log helpers
    EngineResult AppendLog(std::uint32_t slot, std::uint32_t prev, std::uint32_t kind);
    void DropLastSlotOrMark(std::uint32_t slot);
    // Removes log entries (by entry number) from anywhere in the log; save
    // points after them shrink with it.
    void DropEntries(const std::set<std::size_t>& entries);
    // Puts a version back into the orders after clearing attribute bits,
    // calculated again; a failure leaves the slot as it was.
    EngineResult RestoreVersion(std::uint32_t slot, std::uint8_t clear);
    // What reverting a master record takes back in its detail tables
    // (revertdetails.cpp): the detail deletions a cascade logged right
    // before the record's deletion, or, for a reverted insertion, the whole
    // logged life of detail records that are gone again.
    struct DetailUndo {
        std::vector<std::pair<DSBASE*, std::uint32_t>> undelete;
        std::map<DSBASE*, std::set<std::size_t>> entries; // log entries to drop
        std::map<DSBASE*, std::vector<std::uint32_t>> freed;
        std::set<DSBASE*> touched;
    };
    // Plans the cascade of the deletion logged at an entry; at most budget
    // entries of this table's log are taken. Returns how many it takes.
    std::size_t PlanCascadeUndo(std::uint32_t slot, std::size_t deleteEntry, std::size_t budget, DetailUndo& plan);
    // In a detail table: its newest deletions of a master record's details
    // (with their own cascades), at most budget log entries.
    std::size_t PlanDetailUndeletes(const DSBASE& master, std::uint32_t masterSlot, std::uint32_t linkId,
                                    std::size_t budget, DetailUndo& plan);
    // The detail records of a record's versions, in every detail table, whose
    // insertion and deletion are both logged.
    void PlanGoneDetails(const std::vector<std::uint32_t>& masterSlots, DetailUndo& plan);
    void PlanGoneRecords(const DSBASE& master, const std::vector<std::uint32_t>& masterSlots, std::uint32_t linkId,
                         DetailUndo& plan);
    // Carries out a plan's un-deletions (all or none).
    static EngineResult ApplyUndeletes(const DetailUndo& plan, std::size_t* done);
    static void TakeBackUndeletes(const DetailUndo& plan, std::size_t done);
    // Drops the plan's entries and frees its slots (allocates nothing);
    // tables other than skip are notified.
    static void ApplyDrops(DetailUndo& plan, const DSBASE* skip);
    void LogShrunk();
    void ForgetSavePoints();
    EngineResult InsertIntoIndexes(std::uint32_t slot);
    void RemoveFromIndexes(std::uint32_t slot);
    bool RecordsEqual(std::uint32_t a, std::uint32_t b) const;
    // The blob values a stored record uses are no longer pending.
    void CommitBlobs(const std::uint8_t* rec);
    void ReleaseUnusedBlobs();
    EngineResult GetSavePoint(std::int32_t* out);
    EngineResult LoadedLogCheck();

    TableLock mu_;
    TableData d_;
    std::string name_;
    std::vector<std::vector<OptParam>> fieldParams_;
    OptParamList tableParams_;
    std::vector<std::shared_ptr<DSIndex>> indexes_;
    std::uint32_t indexCounter_ = 0;
    bool defaultOrderRedefined_ = false;
    int defaultUnique_ = 0; // 0 none, 1 unique, 2 primary
    bool hasDefaultOrderAttr_ = false;
    DSIDXDesc defaultOrderDesc_{};
    std::vector<DSIDXDesc> pendingIndexes_;
    std::vector<std::uint32_t> changeLog_; // three values per entry
    // Save points: recorded log lengths, valid ones ascending (a save point
    // never records more than the current log length).
    struct SavePoint {
        std::size_t entries = 0;
        std::uint32_t users = 0;
        bool valid = false;
    };
    std::vector<SavePoint> savePoints_;      // id n at n - 1
    std::vector<std::uint32_t> validPoints_; // ids of valid save points, ascending length
    std::uint32_t saveGeneration_ = 1;
    std::unordered_map<std::uint32_t, std::uint32_t> forward_; // slot -> newer version's slot
    mutable std::int32_t netCount_ = -1;                       // cached net change count, -1 = stale
    std::int32_t autoIncValue_ = 1;
    std::vector<DSRef<DSBASE>> nested_;  // per field, set for fldTABLE fields
    std::vector<FieldLink> fieldLinks_;  // id kFieldLinkBase + n at n
    std::vector<FieldLink> nestedLinks_; // per field: link fields of a nested table
    std::uint32_t nextLink_ = 0;
    std::vector<std::vector<std::uint32_t>> slotsOfLink_;
    DSBASE* master_ = nullptr; // not owning
    // properties
    bool logChanges_ = true, readOnly_ = false, constraintsDisabled_ = false, partial_ = false;
    bool plannedRows_ = true;
    bool autoIncDisabled_ = false, dontInclMetadata_ = false, inclBlobsInDelta_ = false;
    bool compressArrays_ = false, disableDeletes_ = false, disableInserts_ = false, disableEdits_ = false;
    bool disableStringTrim_ = false, utf8Metadata_ = false, utf8ErrorMsg_ = false;
    std::int32_t mdSemantics_ = 0, changeIndexView_ = 0, remoteUpdateMode_ = 0, xmlStreamMode_ = 0;
    std::int32_t dataHasChanged_ = 0, codePage_ = kDefaultCodePage, lcid_ = 0;
    struct Notify {
        const void* cursor;
        DSClientData client;
        pfCHANGECallBack cb;
    };
    std::vector<Notify> notify_;
    std::uint64_t changeStamp_ = 0;
    std::uint32_t layoutStamp_ = 0;
    DSClientData calcClient_ = 0;
    pfDSCalcField calc_ = nullptr;
    std::shared_ptr<ConstraintSet> constraints_;
    std::uint64_t constraintFreeStamp_ = 0; // tableParams_ last found without constraint attributes
    std::string constraintMessage_;         // of the last failed constraint, handed out once
};

// Copies a C string into a fixed field with terminator.
void CopyName(char* dst, std::size_t cap, const std::string& src);

// Attribute names the table keeps flagged for delta packets ("DATASET_CONTEXT",
// "TABLENAME", "TYPENAME", "UPDATEMODE").
bool CarriedIntoDeltas(const std::string& name);

} // namespace engine
