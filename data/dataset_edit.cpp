// Editing (Edit, Insert, Append, Post, Cancel, Delete and the rest) and bookmarks.
#include <algorithm>
#include <cstring>

#include "data/data_source.h"
#include "data/dataset.h"

namespace data {

// Raises DataSetReadOnly when GetCanModify is false. The base GetCanModify returns true, so only a
// descendant makes a dataset read-only; Edit, Insert, Append and AddRecord call this before any
// before-event fires.
void TDataSet::CheckCanModify()
{
    if (!GetCanModify())
        DatabaseError(msg::DataSetReadOnly, this);
}

// Runs `operation` until it returns. On an EDatabaseError the handler picks the outcome: daFail
// rethrows, daAbort aborts silently, and any other action runs the operation again, with the
// cursor repositioned first.
void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent)
{
    for (;;) {
        try {
            UpdateCursorPos();
            (this->*operation)();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = TDataAction::daFail;
            // The action starts as daFail, so a handler that leaves it alone lets the error
            // through.
            errorEvent(this, e, action);
            if (action == TDataAction::daFail)
                throw;
            if (action == TDataAction::daAbort)
                core::Abort();
        }
    }
}

void TDataSet::Edit()
{
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    // An empty window turns Edit into Insert, so the insert events fire instead of the edit ones.
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    CheckOperation(&TDataSet::InternalEdit, OnEditError);
    // Calculated fields are refreshed before the state changes, so controls already see them at
    // deRecordChange.
    GetCalcFieldsImpl(ActiveBuffer());
    SetState(TDataSetState::dsEdit);
    DataEvent(TDataEvent::deRecordChange, 0);
    DoAfterEdit();
}

// Shared prologue of Insert, Append and AddRecord. A pending edit is resolved first, then the
// before-insert and before-scroll events run; either may raise to stop before the window changes.
void TDataSet::BeginInsertAppend()
{
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend()
{
    // The state is dsInsert before OnNewRecord so the handler can assign defaults.
    SetState(TDataSetState::dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // The new record is abandoned: streams the handler opened on it write nowhere.
        DetachBlobStreams();
        UpdateCursorPos();
        FreeFieldBuffers();
        SetState(TDataSetState::dsBrowse);
        Resync({});
        throw;
    }
    // Modified is cleared after the handler, so defaults it set do not count as changes;
    // CheckBrowseMode then cancels rather than posts an untouched new record.
    FModified = false;
    DataEvent(TDataEvent::deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

// The descendant blanks the record, calculated fields are cleared, and the buffer is flagged as
// inserted, so it has no bookmark of its own.
void TDataSet::InitRecord(TRecordBuffer buffer)
{
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
}

void TDataSet::Insert()
{
    BeginInsertAppend();
    // Insert moves the scratch row into place; with no scratch row the dataset counts as closed.
    if (!HasScratchBuffer())
        DatabaseError(msg::DataSetClosed, this);
    // The bookmark is read before MoveBuffer, because afterwards the active buffer is the new
    // record.
    const TBookmark bookmark = GetBookmark();
    const bool hadRecords = FRecordCount > 0;
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    // The new record carries the bookmark of the record it is inserted before. An empty window, or
    // a bookmark shorter than BookmarkSize, flags it bfBOF instead.
    if (hadRecords && !bookmark.empty() && static_cast<int>(bookmark.size()) >= FBookmarkSize)
        SetBookmarkData(buffer, bookmark.data());
    else
        SetBookmarkFlag(buffer, TBookmarkFlag::bfBOF);
    // The count grows only while below BufferCount, so a full window keeps its count.
    if (FRecordCount < FBufferCount)
        ++FRecordCount;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append()
{
    BeginInsertAppend();
    ClearBuffers();
    // Append empties the window and starts it with the new record in row 0, flagged bfEOF. It then
    // asks GetPriorRecords for the records before it.
    TRecordBuffer buffer = FBuffers[0];
    InitRecord(buffer);
    SetBookmarkFlag(buffer, TBookmarkFlag::bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Post()
{
    // Pending blob writes are stored first, so UpdateRecord and InternalPost see them.
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        FlushBlobStreams();
    UpdateRecord();
    // Any other state that UpdateRecord accepts ends here without storing.
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    DataEvent(TDataEvent::deCheckBrowseMode, 0);
    DoBeforePost();
    // If the post fails, the lines below are skipped and the dataset stays in edit or insert mode.
    CheckOperation(&TDataSet::InternalPost, OnPostError);
    // The record is stored: streams still open no longer write to it.
    DetachBlobStreams();
    FreeFieldBuffers();
    SetState(TDataSetState::dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        return;
    DataEvent(TDataEvent::deCheckBrowseMode, 0);
    const bool wasInsert = FState == TDataSetState::dsInsert;
    // While the component is being destroyed, events and the resync are skipped; the state is
    // still reset to browse.
    const bool destroying = IsDestroying();
    if (!destroying) {
        DoBeforeCancel();
        if (wasInsert)
            DoBeforeScroll();
    }
    DetachBlobStreams();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(TDataSetState::dsBrowse);
    if (!destroying) {
        Resync({});
        DoAfterCancel();
        if (wasInsert)
            DoAfterScroll();
    }
}

void TDataSet::Delete()
{
    CheckActive();
    // In dsInsert or dsSetKey, Delete cancels the pending record instead.
    if (FState == TDataSetState::dsInsert || FState == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0)
        DatabaseError(msg::DataSetEmpty, this);
    DataEvent(TDataEvent::deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
    // The record is gone (an edit of it is dropped): streams still open on it
    // must not store into the record whose buffer takes its place.
    DetachBlobStreams();
    FreeFieldBuffers();
    SetState(TDataSetState::dsBrowse);
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode, 0);
    switch (FState) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        UpdateRecord();
        // An edit or insert is posted only if something was modified; otherwise it is cancelled.
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case TDataSetState::dsSetKey: Post(); break;
    default: break;
    }
}

void TDataSet::UpdateRecord()
{
    if (!dsEditModes.Contains(FState))
        DatabaseError(msg::NotEditing, this);
    DataEvent(TDataEvent::deUpdateRecord, 0);
}

void TDataSet::ClearFields()
{
    if (!dsEditModes.Contains(FState))
        DatabaseError(msg::NotEditing, this);
    DataEvent(TDataEvent::deCheckBrowseMode, 0);
    FreeFieldBuffers();
    InternalInitRecord(ActiveBuffer());
    // A search-key buffer gets no calculated fields.
    if (FState != TDataSetState::dsSetKey)
        GetCalcFieldsImpl(ActiveBuffer());
    DataEvent(TDataEvent::deRecordChange, 0);
}

void TDataSet::AddRecord(const std::vector<core::Variant>& values, bool append)
{
    BeginInsertAppend();
    if (!append)
        UpdateCursorPos();
    // Controls are disabled for the whole add and re-enabled on both the success and the failure
    // path.
    DisableControls();
    bool moved = false, stored = false;
    try {
        MoveBuffer(FRecordCount, FActiveRecord);
        moved = true;
        try {
            InitRecord(ActiveBuffer());
            // FState is set directly, not through SetState, for the short life of this insert.
            FState = TDataSetState::dsInsert;
            DoOnNewRecord();
            DoAfterInsert();
            // A value beyond the last field is an error (the field list
            // raises for its index), not something to drop.
            for (size_t i = 0; i < values.size(); ++i)
                Fields().Fields(static_cast<int>(i))->SetAsVariant(values[i]);
            DoBeforePost();
            InternalAddRecord(ActiveBuffer(), append);
        } catch (...) {
            FreeFieldBuffers();
            FState = TDataSetState::dsBrowse;
            FModified = false;
            throw;
        }
        FreeFieldBuffers();
        FState = TDataSetState::dsBrowse;
        FModified = false;
        stored = true;
        Resync({});
        DoAfterPost();
    } catch (...) {
        // Once the record is stored, Resync has rebuilt the window, so the buffer is moved back
        // only if storing failed.
        if (moved && !stored)
            MoveBuffer(FActiveRecord, FRecordCount);
        EnableControls();
        throw;
    }
    EnableControls();
}

void TDataSet::InternalPost()
{
    // The first required, writable data field that is null gets focus and raises. Calculated and
    // lookup fields are skipped.
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields().Fields(i);
        if (f->Required() && !f->ReadOnly() && f->FieldKind() == TFieldKind::fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(nullptr, "Field '{}' must have a value", core::ToUtf8(f->DisplayName()));
        }
    }
}

// ----------------------------------------------------------------- bookmarks

bool TDataSet::BookmarkAvailable() const
{
    // A bookmark exists only for a fetched record: the dataset is bidirectional, in browse, edit
    // or insert, the active row is within the fetched rows, and its flag is bfCurrent.
    return !FIsUniDirectional &&
           (FState == TDataSetState::dsBrowse || FState == TDataSetState::dsEdit ||
            FState == TDataSetState::dsInsert) &&
           FActiveRecord < FRecordCount && ActiveBuffer() &&
           GetBookmarkFlag(ActiveBuffer()) == TBookmarkFlag::bfCurrent;
}

TBookmark TDataSet::GetBookmark() const
{
    // Empty also when the descendant never set a bookmark size.
    if (!BookmarkAvailable() || FBookmarkSize <= 0)
        return {};
    TBookmark b(static_cast<size_t>(FBookmarkSize));
    GetBookmarkData(ActiveBuffer(), b.data());
    return b;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    // An empty bookmark is ignored.
    if (bookmark.empty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    Resync({TResyncModeItem::rmExact, TResyncModeItem::rmCenter});
    DoAfterScroll();
}

std::string TDataSet::GetBookmarkStr() const
{
    const TBookmark b = GetBookmark();
    // The raw bookmark bytes as a string, which SetBookmarkStr turns back into a bookmark.
    return std::string(b.begin(), b.end());
}

void TDataSet::SetBookmarkStr(const std::string& value) { GotoBookmark(TBookmark(value.begin(), value.end())); }

// No-ops; a descendant that keeps bookmarks overrides both.
void TDataSet::GetBookmarkData(TRecordBuffer, uint8_t*) const {}
void TDataSet::SetBookmarkData(TRecordBuffer, const uint8_t*) {}

} // namespace data
