/*
 * Keeps rows in a vector and serves them through the dataset layer's record-buffer interface, with
 * switches that make open, fetch and post fail on demand. Layout turns the column list into
 * per-column offsets and stored sizes once, at construction. Each record buffer is a 9-byte header
 * (row id, index hint, bookmark flag) followed by the row bytes. GetRecord copies a row into a
 * buffer, GetFieldData and SetFieldData work on one column slot of the buffer that suits the
 * current state, and InternalPost copies the buffer back into FRows or inserts it. Bookmarks are
 * row ids, found again by IndexOfId, so they survive inserts and deletes.
 */
#pragma once
// TMemDataSet: a small dataset over a std::vector of records, for tests and
// benchmarks of the dataset layer. Each record is one block of bytes: per
// column a null flag followed by the column's stored value. Blob, variant
// and interface columns store a 4-byte number into a side store of values.
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/field_interface.h"

namespace memds {

using namespace data;

// An ftADT column is followed by its Size children (columns of their own);
// an ftArray column by its Size elements, all of the first element's kind.
struct Column {
    std::u16string Name;
    TFieldType Type;
    // StoredSize uses Size for ftString and ftFixedChar (Size + 1 bytes); AddDefs passes it to the
    // field definition only for ftString, ftADT (child count) and ftArray (element count).
    int Size = 0;
    bool Required = false;
};

// Id comes from FNextId and never changes, so it identifies the row in bookmarks and record
// buffers after other rows are inserted or erased; Data holds FRecordSize bytes laid out by
// Layout.
struct Row {
    int32_t Id;
    std::vector<uint8_t> Data;
};

// Bytes a value takes after its null flag. Strings get one extra byte, so a zeroed slot always
// ends in a zero. Unlisted types, the blob, variant and interface columns among them, take 4, the
// width of the side-store number. Example: ftString with Size 30 takes 31, and 32 with the flag.
inline int StoredSize(TFieldType t, int size)
{
    switch (t) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar: return size + 1;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean: return 2;
    case TFieldType::ftShortint:
    case TFieldType::ftByte: return 1;
    case TFieldType::ftFloat:
    case TFieldType::ftLargeint: return 8;
    default: return 4;
    }
}

class TMemDataSet : public TDataSet {
public:
    // Layout runs here and nowhere else, so the column set and record size stay fixed for the
    // object's life.
    explicit TMemDataSet(components::TComponent* owner, std::vector<Column> columns = {})
        : TDataSet(owner), FColumns(std::move(columns))
    {
        Layout();
    }
    // Close runs from this destructor while the overrides below still dispatch; from the base
    // destructor, InternalClose would no longer reach this class.
    ~TMemDataSet() override
    {
        Destroying();
        Close();
    }

    // --- test data ---
    // Appends a row with an integer in column 0 and a text in column 1 (if present).
    void AddIntRow(int32_t value, const std::string& text = {})
    {
        // The row starts all zero, so every column is null until a Put call sets its flag.
        Row r{FNextId++, std::vector<uint8_t>(static_cast<size_t>(FRecordSize), 0)};
        if (!FColumns.empty())
            PutInt(r, 0, value);
        // The text is stored only when column 1 is a string; otherwise it is dropped.
        if (FColumns.size() > 1 && FColumns[1].Type == TFieldType::ftString)
            PutText(r, 1, text);
        FRows.push_back(std::move(r));
    }
    void FillInts(int count)
    {
        FRows.reserve(FRows.size() + static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i)
            AddIntRow(i);
    }
    const std::vector<Row>& Rows() const { return FRows; }
    // Removes rows behind the dataset's back (as another cursor would).
    void EraseRows(size_t from, size_t count)
    {
        FRows.erase(FRows.begin() + static_cast<long>(from), FRows.begin() + static_cast<long>(from + count));
        // Only the position is clamped to the new end; a buffer still holding an erased id is
        // found missing later by InternalSetToRecord.
        FPos = std::min(FPos, static_cast<int>(FRows.size()));
    }
    int32_t RowInt(size_t row, int col = 0) const
    {
        int32_t v;
        // Reads four bytes after the null flag whatever the column's stored size, and ignores the
        // flag.
        std::memcpy(&v, FRows[row].Data.data() + FOffsets[static_cast<size_t>(col)] + 1, 4);
        return v;
    }
    bool RowIsNull(size_t row, int col) const { return FRows[row].Data[FOffsets[static_cast<size_t>(col)]] == 0; }
    std::string RowText(size_t row, int col) const
    {
        const auto* p = reinterpret_cast<const char*>(FRows[row].Data.data() + FOffsets[static_cast<size_t>(col)] + 1);
        // Stops at the first zero or after Size characters, since PutText may fill all Size bytes.
        return std::string(p, ::strnlen(p, static_cast<size_t>(FColumns[static_cast<size_t>(col)].Size)));
    }

    // Failure injection.
    bool FailInternalOpen = false;
    // Fetches counts only successful fetches, so with FailFetchAfter 2 the first two GetRecord
    // calls succeed and the third fails.
    int FailFetchAfter = -1; // raise on the fetch after this many successful ones (-1: never)
    bool FailPost = false;
    int Fetches = 0;

    // --- record access ---
    TRecordBuffer AllocRecordBuffer() override { return new uint8_t[static_cast<size_t>(BufSize())](); }
    void FreeRecordBuffer(TRecordBuffer& buffer) override
    {
        delete[] buffer;
        buffer = nullptr;
    }
    int GetRecordSize() const override { return FRecordSize; }

    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override
    {
        // With doCheck the failure is raised through DatabaseError; without it the caller gets
        // grError.
        if (FailFetchAfter >= 0 && Fetches >= FailFetchAfter) {
            if (doCheck)
                data::DatabaseError(u"Fetch failed");
            return TGetResult::grError;
        }
        const int n = static_cast<int>(FRows.size());
        // A cursor whose record vanished stands between its neighbours.
        const bool lost = FLost;
        // gmCurrent keeps the flag, so repeated current fetches keep reporting grError.
        if (mode != TGetMode::gmCurrent)
            FLost = false;
        switch (mode) {
        case TGetMode::gmNext:
            if (FPos < n && !lost)
                ++FPos;
            // FPos stops at n, the EOF position; -1 below is the BOF position.
            if (FPos >= n) {
                FPos = n;
                return TGetResult::grEOF;
            }
            break;
        case TGetMode::gmPrior:
            if (FPos >= 0)
                --FPos;
            if (FPos < 0) {
                FPos = -1;
                return TGetResult::grBOF;
            }
            break;
        case TGetMode::gmCurrent:
            if (lost)
                return TGetResult::grError;
            if (FPos < 0)
                return TGetResult::grBOF;
            if (FPos >= n)
                return TGetResult::grEOF;
            break;
        }
        ++Fetches;
        const Row& r = FRows[static_cast<size_t>(FPos)];
        std::memcpy(buffer, &r.Id, 4);
        // The index is saved as a hint, so IndexOfId usually finds the id without a scan.
        std::memcpy(buffer + 4, &FPos, 4);
        buffer[8] = static_cast<uint8_t>(TBookmarkFlag::bfCurrent);
        std::memcpy(buffer + kHeader, r.Data.data(), static_cast<size_t>(FRecordSize));
        GetCalcFields(buffer);
        return TGetResult::grOK;
    }

    void InternalFirst() override
    {
        // Before the first row, so the next gmNext yields index 0.
        FPos = -1;
        FLost = false;
    }
    void InternalLast() override
    {
        // Past the last row, so the next gmPrior yields the last one.
        FPos = static_cast<int>(FRows.size());
        FLost = false;
    }
    void InternalSetToRecord(TRecordBuffer buffer) override
    {
        int32_t id, hint;
        std::memcpy(&id, buffer, 4);
        std::memcpy(&hint, buffer + 4, 4);
        const int i = IndexOfId(id, hint);
        FLost = i < 0;
        if (i >= 0) {
            FPos = i;
        } else {
            // The scan assumes rows ordered by id and stops at the first row whose id is not below
            // the lost one, or at the end.
            FPos = 0;
            while (FPos < static_cast<int>(FRows.size()) && FRows[static_cast<size_t>(FPos)].Id < id)
                ++FPos;
        }
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override { return static_cast<TBookmarkFlag>(buffer[8]); }
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override { buffer[8] = static_cast<uint8_t>(flag); }
    void GetBookmarkData(TRecordBuffer buffer, uint8_t* bookmark) const override { std::memcpy(bookmark, buffer, 4); }
    void SetBookmarkData(TRecordBuffer buffer, const uint8_t* bookmark) override
    {
        std::memcpy(buffer, bookmark, 4);
        // A hint of -1 makes the next lookup scan by id.
        const int32_t noHint = -1;
        std::memcpy(buffer + 4, &noHint, 4);
    }
    void InternalGotoBookmark(const TBookmark& b) override
    {
        int32_t id = -1;
        // A bookmark shorter than 4 bytes keeps id -1; ids are handed out from 1 upward, so it
        // matches no row.
        if (b.size() >= 4)
            std::memcpy(&id, b.data(), 4);
        const int i = IndexOfId(id, -1);
        FLost = false;
        // An unknown bookmark leaves the cursor at EOF rather than raising.
        FPos = i >= 0 ? i : static_cast<int>(FRows.size());
    }
    void InternalInitRecord(TRecordBuffer buffer) override
    {
        std::memset(buffer, 0, static_cast<size_t>(BufSize()));
        // -1 for id and hint, so a fresh record matches no stored row.
        const int32_t none = -1;
        std::memcpy(buffer, &none, 4);
        std::memcpy(buffer + 4, &none, 4);
    }
    void InternalPost() override
    {
        TDataSet::InternalPost();
        // The injected failure fires before the buffer is copied, so FRows stays unchanged.
        if (FailPost)
            data::DatabaseError(u"Post failed");
        TRecordBuffer buffer = ActiveBuffer();
        // In edit the row under FPos is overwritten in place and keeps its id.
        if (State() == TDataSetState::dsEdit) {
            FRows[static_cast<size_t>(FPos)].Data.assign(buffer + kHeader, buffer + kHeader + FRecordSize);
            return;
        }
        // A record flagged bfEOF goes to the end; any other goes before the current row, as
        // InsertRow does.
        const bool append = GetBookmarkFlag(buffer) == TBookmarkFlag::bfEOF;
        InsertRow(buffer, append);
    }
    void InternalAddRecord(TRecordBuffer buffer, bool append) override { InsertRow(buffer, append); }
    void InternalDelete() override
    {
        // After the erase FPos names the following row, or n when the last row went.
        if (FPos >= 0 && FPos < static_cast<int>(FRows.size()))
            FRows.erase(FRows.begin() + FPos);
    }
    void InternalClose() override
    {
        BindFields(false);
        DestroyFields();
        FOpen = false;
    }
    void InternalHandleException() override {}
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        // No increment here: AddDefs moves col past the column and all its children.
        for (size_t col = 0; col < FColumns.size();)
            AddDefs(FieldDefs(), col);
    }
    void InternalOpen() override
    {
        // Checked before InternalInitFieldDefs, so a failing open builds no fields.
        if (FailInternalOpen)
            data::DatabaseError(u"Cannot open");
        InternalInitFieldDefs();
        if (DefaultFields())
            CreateFields();
        BindFields(true);
        // Bookmarks are the 4-byte row id.
        SetBookmarkSize(4);
        FPos = -1;
        FOpen = true;
    }
    bool IsCursorOpen() const override { return FOpen; }

    bool GetFieldData(TField* field, void* buffer, bool) override
    {
        TRecordBuffer rec = RecordBufferForState();
        // FieldNo counts the column list from 1, children included, so it maps straight to an
        // FColumns index.
        const int col = field->FieldNo() - 1;
        if (!rec || col < 0 || col >= static_cast<int>(FColumns.size()))
            return false;
        const uint8_t* p = rec + kHeader + FOffsets[static_cast<size_t>(col)];
        // A null value returns false and leaves buffer untouched; a null buffer only asks whether
        // a value is present.
        if (!p[0])
            return false;
        const TFieldType type = FColumns[static_cast<size_t>(col)].Type;
        if (buffer && type == TFieldType::ftVariant)
            *static_cast<core::Variant*>(buffer) = FVariants[StoredId(p) - 1];
        else if (buffer && type == TFieldType::ftInterface)
            *static_cast<TInterfaceValue*>(buffer) = FInterfaces[StoredId(p) - 1];
        else if (buffer)
            std::memcpy(buffer, p + 1, static_cast<size_t>(FSizes[static_cast<size_t>(col)]));
        return true;
    }
    void SetFieldData(TField* field, const void* buffer, bool) override
    {
        // Calculated fields may be written while they are being computed; otherwise the dataset
        // must be in an edit mode.
        if (!dsEditModes.Contains(State()) && State() != TDataSetState::dsCalcFields)
            data::DatabaseError(data::msg::NotEditing, this);
        TRecordBuffer rec = RecordBufferForState();
        const int col = field->FieldNo() - 1;
        if (!rec || col < 0 || col >= static_cast<int>(FColumns.size()))
            return;
        // Validate runs before the slot is touched, so a rejected value leaves the record as it
        // was.
        field->Validate(buffer);
        uint8_t* p = rec + kHeader + FOffsets[static_cast<size_t>(col)];
        p[0] = buffer ? 1 : 0;
        const size_t size = static_cast<size_t>(FSizes[static_cast<size_t>(col)]);
        const TFieldType type = FColumns[static_cast<size_t>(col)].Type;
        if (buffer && type == TFieldType::ftVariant) {
            // Every write appends a new entry and old ones stay; the stored number is the new
            // size, so the first variant gets 1.
            FVariants.push_back(*static_cast<const core::Variant*>(buffer));
            PutId(p, FVariants.size());
        } else if (buffer && type == TFieldType::ftInterface) {
            FInterfaces.push_back(*static_cast<const TInterfaceValue*>(buffer));
            PutId(p, FInterfaces.size());
        } else if (buffer) {
            std::memcpy(p + 1, buffer, size);
        } else {
            std::memset(p + 1, 0, size);
        }
        DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(field));
    }

    std::unique_ptr<TDataSetBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override
    {
        const int col = field ? field->FieldNo() - 1 : -1;
        // A field of another dataset or a number outside the columns gets no stream.
        if (col < 0 || col >= static_cast<int>(FColumns.size()) || field->DataSet() != this)
            return nullptr;
        // Values live in the side store; a write adds a new one and points the
        // record buffer (still the one being edited) at it.
        auto stream = std::make_unique<TDataSetBlobStream>(field, mode);
        TMemDataSet* self = this;
        // The buffer is captured now; the writer later refuses it if it is no longer the active
        // buffer.
        const TRecordBuffer rec = RecordBufferForState();
        const size_t offset = kHeader + FOffsets[static_cast<size_t>(col)];
        stream->Open(
            [self, rec, offset](core::Bytes& value) {
                if (!rec || !rec[offset])
                    return false;
                value = self->FBlobs[StoredId(rec + offset) - 1];
                return true;
            },
            [self, rec, offset](const core::Bytes* value) {
                if (!rec || rec != self->ActiveBuffer())
                    data::DatabaseError(data::msg::NotEditing, self);
                rec[offset] = value ? 1 : 0;
                if (value) {
                    self->FBlobs.push_back(*value);
                    PutId(rec + offset, self->FBlobs.size());
                } else {
                    // Clearing zeros the stored number as well as the flag.
                    std::memset(rec + offset + 1, 0, 4);
                }
            });
        return stream;
    }
    // Blob values written so far (the side store only grows).
    size_t BlobCount() const { return FBlobs.size(); }
    const core::Bytes& RowBlob(size_t row, int col) const
    {
        static const core::Bytes none;
        const uint8_t* p = FRows[row].Data.data() + FOffsets[static_cast<size_t>(col)];
        return p[0] ? FBlobs[StoredId(p) - 1] : none;
    }

    int GetRecordCount() const override { return static_cast<int>(FRows.size()); }
    int GetRecNo() const override
    {
        TRecordBuffer b = ActiveBuffer();
        // Records not yet posted by an insert or append carry another flag and have no number.
        if (!b || IsEmpty() || GetBookmarkFlag(b) != TBookmarkFlag::bfCurrent)
            return -1;
        int32_t id, hint;
        std::memcpy(&id, b, 4);
        std::memcpy(&hint, b + 4, 4);
        // A row id no longer present makes IndexOfId return -1, so the result is 0.
        return IndexOfId(id, hint) + 1;
    }
    bool BookmarkValid(const TBookmark& b) override
    {
        int32_t id = -1;
        if (b.size() >= 4)
            std::memcpy(&id, b.data(), 4);
        return FOpen && IndexOfId(id, -1) >= 0;
    }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override
    {
        if (a.empty() || b.empty())
            return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
        int32_t ia, ib;
        std::memcpy(&ia, a.data(), 4);
        std::memcpy(&ib, b.data(), 4);
        const int pa = IndexOfId(ia, -1), pb = IndexOfId(ib, -1);
        // Compares current positions, so a bookmark whose row is gone (position -1) sorts before
        // all live ones.
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    }

private:
    // Row id at byte 0, index hint at byte 4, bookmark flag at byte 8.
    static constexpr int kHeader = 9; // id, index hint, bookmark flag

    // The definition of column `col` (with its children), advancing `col` past them.
    void AddDefs(TFieldDefs& defs, size_t& col)
    {
        const Column& c = FColumns[col++];
        const bool sized =
            c.Type == TFieldType::ftString || c.Type == TFieldType::ftADT || c.Type == TFieldType::ftArray;
        TFieldDef* def = defs.Add(c.Name, c.Type, sized ? c.Size : 0, c.Required);
        if (c.Type == TFieldType::ftADT) {
            // Each of the Size children is a full definition and may consume children of its own.
            for (int k = 0; k < c.Size && col < FColumns.size(); ++k)
                AddDefs(*def->ChildDefs(), col);
        } else if (c.Type == TFieldType::ftArray && c.Size > 0 && col < FColumns.size()) {
            // Only the first element column gets a definition; the other element columns are
            // skipped. Example: fones with Size 3 defines fones[0], then col moves past fones[1]
            // and fones[2].
            AddDefs(*def->ChildDefs(), col);
            col += static_cast<size_t>(c.Size - 1);
        }
    }

    // The side-store number sits in the 4 bytes after the null flag and is 1-based, so callers
    // subtract 1.
    static size_t StoredId(const uint8_t* p)
    {
        uint32_t id;
        std::memcpy(&id, p + 1, 4);
        return id;
    }
    static void PutId(uint8_t* p, size_t id)
    {
        const auto v = static_cast<uint32_t>(id);
        std::memcpy(p + 1, &v, 4);
    }

    int BufSize() const { return kHeader + FRecordSize; }
    // Each column takes a flag byte plus StoredSize. Example for PersonColumns: codigo at 0,
    // endereco at 5, rua at 10 (1 + 31), numero at 42, fones at 47 and its elements at 52, 57 and
    // 62, giving FRecordSize 67 and a 76-byte buffer.
    void Layout()
    {
        FRecordSize = 0;
        for (const Column& c : FColumns) {
            FOffsets.push_back(FRecordSize);
            FSizes.push_back(StoredSize(c.Type, c.Size));
            FRecordSize += 1 + FSizes.back();
        }
    }
    void PutInt(Row& r, int col, int32_t v)
    {
        uint8_t* p = r.Data.data() + FOffsets[static_cast<size_t>(col)];
        p[0] = 1;
        // Copies at most the stored size, so a 1- or 2-byte column takes only the first bytes of
        // the value.
        std::memcpy(p + 1, &v, static_cast<size_t>(std::min(4, FSizes[static_cast<size_t>(col)])));
    }
    void PutText(Row& r, int col, const std::string& text)
    {
        uint8_t* p = r.Data.data() + FOffsets[static_cast<size_t>(col)];
        p[0] = 1;
        // At most Size characters; the byte after them stays zero from the row's initial fill.
        const size_t n = std::min(text.size(), static_cast<size_t>(FColumns[static_cast<size_t>(col)].Size));
        std::memcpy(p + 1, text.data(), n);
    }
    int IndexOfId(int32_t id, int32_t hint) const
    {
        // The hint is a former index and is used only while it still holds the same id.
        if (hint >= 0 && hint < static_cast<int>(FRows.size()) && FRows[static_cast<size_t>(hint)].Id == id)
            return hint;
        for (size_t i = 0; i < FRows.size(); ++i)
            if (FRows[i].Id == id)
                return static_cast<int>(i);
        return -1;
    }
    void InsertRow(TRecordBuffer buffer, bool append)
    {
        Row r{FNextId++, std::vector<uint8_t>(buffer + kHeader, buffer + kHeader + FRecordSize)};
        // FPos is clamped so a BOF (-1) or EOF position still gives a valid index; the cursor then
        // sits on the new row.
        int at = append ? static_cast<int>(FRows.size()) : std::clamp(FPos, 0, static_cast<int>(FRows.size()));
        FRows.insert(FRows.begin() + at, std::move(r));
        FPos = at;
    }
    TRecordBuffer RecordBufferForState() const
    {
        // Chooses the buffer that field reads and writes use in the current state; null means
        // there is nothing to read or write.
        switch (State()) {
        case TDataSetState::dsCalcFields:
        case TDataSetState::dsInternalCalc: return CalcBuffer();
        case TDataSetState::dsBrowse:
        case TDataSetState::dsBlockRead:
        case TDataSetState::dsOldValue:
        case TDataSetState::dsCurValue: return IsEmpty() ? nullptr : ActiveBuffer();
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
        case TDataSetState::dsNewValue: return ActiveBuffer();
        default: return nullptr;
        }
    }

    std::vector<Column> FColumns;
    // Per column: offset of its null flag in the row bytes, and its stored size without the flag.
    std::vector<int> FOffsets, FSizes;
    int FRecordSize = 0;
    std::vector<Row> FRows;
    // Side stores addressed by the 1-based numbers in record slots; they only grow and Close
    // leaves them.
    std::vector<core::Bytes> FBlobs;
    std::vector<core::Variant> FVariants;
    std::vector<TInterfaceValue> FInterfaces;
    int32_t FNextId = 1;
    // -1 is BOF, FRows.size() is EOF, anything between indexes a row.
    int FPos = -1;
    bool FLost = false;
    bool FOpen = false;
};

} // namespace memds
