/*
 * Implements the lifecycle that every concrete dataset shares: opening and closing through virtual
 * cursor operations, the dataset state, and the delivery of data events to attached data sources
 * and their links. SetActive opens through DoBeforeOpen, OpenCursor and OpenCursorComplete, which
 * enters browse mode and fires AfterOpen; it closes by cancelling edits, going inactive and
 * calling CloseCursor. DataEvent is the single entry for notifications: it updates FModified and
 * the field-list flags, then forwards to NotifySources unless controls are disabled or block
 * reading is on. DisableControls and EnableControls nest through FDisableCount, and EnableControls
 * replays the one pending event kept in FEnableEvent.
 */
#include "data/dataset.h"

#include <algorithm>

#include "data/data_source.h"

namespace data {

using components::TComponentState;

namespace {
// Field kinds kept in FFields; aggregate fields live in the separate FAggFields list.
constexpr TFieldKinds kDataFieldKinds{TFieldKind::fkData, TFieldKind::fkCalculated, TFieldKind::fkLookup,
                                      TFieldKind::fkInternalCalc};
} // namespace

TDataSet::TDataSet(components::TComponent* owner)
    : TComponent(owner), FFields(std::make_unique<TFields>(this, kDataFieldKinds)),
      FAggFields(std::make_unique<TFields>(this, TFieldKinds{TFieldKind::fkAggregate})),
      FFieldDefs(std::make_unique<TFieldDefs>(this)), FConstraints(std::make_unique<TCheckConstraints>(this))
{
    // Starts with the record window in the same cleared state that CloseCursor leaves behind.
    ClearBuffers();
}

TDataSet::~TDataSet()
{
    // Entered first so that the csDestroying checks in RemoveDataSource apply to the teardown
    // below.
    TComponent::Destroying();
    DetachBlobStreams();
    // A descendant closes in its own destructor; what is left here only
    // detaches the observers without calling the record operations.
    if (FState != TDataSetState::dsInactive) {
        // Assigned directly rather than through SetState, so no DataEvent is raised; each source
        // just re-reads the state.
        FState = TDataSetState::dsInactive;
        for (TDataSource* s : FDataSources)
            s->UpdateState();
    }
    // Removing the last entry shrinks the list each time, so the loop ends once every source is
    // detached.
    while (!FDataSources.empty())
        RemoveDataSource(FDataSources.back());
    FFields->Clear();
    FAggFields->Clear();
}

// ------------------------------------------------------------------ opening

void TDataSet::SetActive(bool value)
{
    // While properties stream in, the value is only recorded; Loaded applies it once all
    // properties have been read.
    if (InState(TComponentState::csReading)) {
        FStreamedActive = value;
        return;
    }
    if (value == Active())
        return;
    if (value) {
        DoBeforeOpen();
        try {
            // With the state already dsOpening, OpenCursor does nothing and the open is left for
            // OpenCursorComplete. On failure, OpenCursorComplete still runs so the dataset ends up
            // inactive with its cursor closed before the exception propagates.
            OpenCursor(false);
        } catch (...) {
            if (FState != TDataSetState::dsOpening)
                OpenCursorComplete();
            throw;
        }
        if (FState != TDataSetState::dsOpening)
            OpenCursorComplete();
    } else {
        if (!IsDestroying())
            DoBeforeClose();
        // Pending edits are cancelled while still in an edit state, because SetState clears
        // FModified and CloseCursor frees the buffers.
        if (dsEditModes.Contains(FState))
            Cancel();
        // Links see the inactive state before the cursor and its buffers go away.
        SetState(TDataSetState::dsInactive);
        CloseCursor();
        if (!IsDestroying())
            DoAfterClose();
    }
}

void TDataSet::OpenCursor(bool infoQuery)
{
    // An info query only fetches field definitions (used by InitFieldDefs); a normal open is
    // skipped during dsOpening.
    if (infoQuery)
        InternalInitFieldDefs();
    else if (FState != TDataSetState::dsOpening)
        DoInternalOpen();
}

void TDataSet::DoInternalOpen()
{
    // Cleared again by CloseCursor.
    FAutomaticFieldsScope = true;
    InternalOpen();
    // Set before the first fetch; the reset on failure makes OpenCursorComplete close the cursor
    // instead of entering browse mode.
    FInternalOpenComplete = true;
    try {
        UpdateBufferCount();
    } catch (...) {
        // A failed first fetch must not leave the dataset open.
        FInternalOpenComplete = false;
        throw;
    }
    // A freshly opened cursor is placed at its beginning.
    FBOF = true;
}

void TDataSet::OpenCursorComplete()
{
    // Chooses the outcome from FInternalOpenComplete and runs on both the success and the
    // exception path, so a failed open always ends inactive with the cursor closed.
    auto finish = [this] {
        if (FInternalOpenComplete) {
            SetState(TDataSetState::dsBrowse);
            DoAfterOpen();
        } else {
            SetState(TDataSetState::dsInactive);
            CloseCursor();
        }
    };
    try {
        // A deferred open, signalled by dsOpening, is carried out here.
        if (FState == TDataSetState::dsOpening)
            DoInternalOpen();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataSet::CloseCursor()
{
    // Block reading ends with the cursor; the state itself is set by the caller.
    if (FBlockReadSize != 0) {
        FBlockReadSize = 0;
    }
    FInternalOpenComplete = false;
    DetachBlobStreams();
    // Field and record buffers are released before InternalClose, while the descendant's cursor
    // still exists.
    FreeFieldBuffers();
    ClearBuffers();
    SetBufListSize(0);
    InternalClose();
    FBufferCount = 0;
    FAutomaticFieldsScope = false;
}

void TDataSet::Loaded()
{
    // Clearing csReading first matters: otherwise SetActive would only store the value in
    // FStreamedActive again.
    TComponent::Loaded();
    if (FStreamedActive) {
        // The value was only remembered while the properties were read.
        if (InState(TComponentState::csReading))
            TComponent::SetState(TComponentState::csReading, false);
        try {
            SetActive(true);
        } catch (...) {
            // At design time a failed open goes to InternalHandleException, so loading continues;
            // at run time the exception propagates.
            if (InState(TComponentState::csDesigning))
                InternalHandleException();
            else
                throw;
        }
    }
}

void TDataSet::CheckActive() const
{
    // A dataset still opening counts as closed.
    if (FState == TDataSetState::dsInactive || FState == TDataSetState::dsOpening)
        DatabaseError(msg::DataSetClosed, this);
}

void TDataSet::CheckInactive()
{
    if (!Active())
        return;
    // While updating or designing, an open dataset is closed instead of raising DataSetOpen.
    if (InState(TComponentState::csUpdating) || InState(TComponentState::csDesigning)) {
        Close();
        return;
    }
    DatabaseError(msg::DataSetOpen, this);
}

void TDataSet::InitFieldDefs()
{
    if (IsCursorOpen()) {
        InternalInitFieldDefs();
        return;
    }
    try {
        OpenCursor(true);
    } catch (...) {
        CloseCursor();
        throw;
    }
    CloseCursor();
}

// ------------------------------------------------------------------- states

void TDataSet::SetState(TDataSetState value)
{
    // Setting the current state again raises no event and keeps FModified.
    if (value == FState)
        return;
    FState = value;
    // Every real state change drops the modified flag.
    FModified = false;
    DataEvent(TDataEvent::deUpdateState, 0);
}

// Temporary states leave Modified alone: reading an old or current value
// while editing must not make CheckBrowseMode drop the pending changes.
TDataSetState TDataSet::SetTempState(TDataSetState value)
{
    // Returns the old state for RestoreState. It raises FDisableCount like DisableControls, but
    // saves no FDisableState and leaves FEnableEvent alone.
    const TDataSetState old = FState;
    FState = value;
    ++FDisableCount;
    return old;
}

void TDataSet::RestoreState(TDataSetState value)
{
    // The count never drops below zero, and no EnableControls replay happens here.
    FState = value;
    if (FDisableCount > 0)
        --FDisableCount;
}

void TDataSet::SetBlockReadSize(int value)
{
    // A positive size enters block reading; zero or less returns to browse only when block reading
    // is on. Example: SetBlockReadSize(10) in dsEdit finishes the edit, then sets dsBlockRead;
    // SetBlockReadSize(0) then sets dsBrowse.
    if (value > 0) {
        CheckActive();
        // Block reading starts from browse mode: a pending edit is finished
        // first (posted if modified), not dropped with the state.
        if (FState != TDataSetState::dsBlockRead)
            CheckBrowseMode();
        SetState(TDataSetState::dsBlockRead);
    } else if (FState == TDataSetState::dsBlockRead) {
        SetState(TDataSetState::dsBrowse);
    }
    // Stored after the state change, so CheckBrowseMode runs with the old size.
    FBlockReadSize = value;
}

void TDataSet::SetFiltered(bool value)
{
    // Only turning filtering on is rejected; turning it off is allowed on a unidirectional
    // dataset.
    if (value && FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    FFiltered = value;
}

void TDataSet::SetFilterText(const std::u16string& value)
{
    // Any value is rejected here, including an empty filter.
    if (FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    FFilterText = value;
}

void TDataSet::SetFilterOptions(TFilterOptions value)
{
    if (FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    FFilterOptions = value;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& value)
{
    if (FIsUniDirectional)
        DatabaseError(msg::DataSetUnidirectional, this);
    FOnFilterRecord = value;
}

// --------------------------------------------------------------- data events

void TDataSet::DataEvent(TDataEvent event, intptr_t info)
{
    // Sources hear nothing while controls are disabled or during block reading, unless a case
    // below turns notify back on.
    bool notify = !(ControlsDisabled() || FState == TDataSetState::dsBlockRead);
    switch (event) {
    case TDataEvent::deFieldChange: {
        // info carries the changed field; with a null field the event is still passed to sources
        // when notify is set.
        auto* field = reinterpret_cast<TField*>(info);
        if (!field)
            break;
        const TFieldKind kind = field->FieldKind();
        // Only data and internal-calc fields mark the record modified; calculated and lookup
        // fields do not.
        if (kind == TFieldKind::fkData || kind == TFieldKind::fkInternalCalc)
            FModified = true;
        // In dsSetKey the values are search keys, so nothing is recalculated and the field's
        // Change is not fired.
        if (FState != TDataSetState::dsSetKey) {
            // Internal-calc refresh takes precedence over CalculateFields, and both apply only to
            // fkData changes.
            if (FInternalCalcFields && kind == TFieldKind::fkData)
                RefreshInternalCalcFields(ActiveBuffer());
            else if (FCalcFieldsSize != 0 && FAutoCalcFields && kind == TFieldKind::fkData)
                CalculateFields(ActiveBuffer());
            field->Change();
        }
        break;
    }
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
        // In block read, scroll and change events skip the sources and go straight to non-visual
        // links. Both lists are copied because handlers may detach entries.
        if (FState == TDataSetState::dsBlockRead) {
            for (TDataSource* s : std::vector<TDataSource*>(FDataSources)) {
                if (!IsSourceAttached(s))
                    continue;
                for (TDataLink* l : std::vector<TDataLink*>(s->FDataLinks))
                    if (s->IsLinkAttached(l) && !l->VisualControl())
                        l->DataEvent(event, info);
            }
        }
        break;
    case TDataEvent::deLayoutChange:
        FFieldListUpdated = false;
        // Upgrades the pending event, so EnableControls later sends deLayoutChange instead of
        // deDataSetChange.
        if (ControlsDisabled())
            FEnableEvent = TDataEvent::deLayoutChange;
        break;
    case TDataEvent::deUpdateState:
        if (ControlsDisabled()) {
            const bool active = FState != TDataSetState::dsInactive;
            // A disabled state change goes out as deDisabledStateChange only when the pending
            // event would not cover it. Example: DisableControls then Close leaves deDataSetChange
            // pending with the dataset inactive, so links get deDisabledStateChange with info 0,
            // and the pending event becomes deLayoutChange.
            if ((active && FEnableEvent == TDataEvent::deLayoutChange) ||
                (!active &&
                 (FEnableEvent == TDataEvent::deDataSetChange || FEnableEvent == TDataEvent::deLayoutChange))) {
                event = TDataEvent::deDisabledStateChange;
                info = active ? 1 : 0;
                notify = true;
                FEnableEvent = TDataEvent::deLayoutChange;
            }
        }
        break;
    // A property change marks the field definitions as outdated.
    case TDataEvent::dePropertyChange: FFieldDefs->SetUpdated(false); break;
    case TDataEvent::deFieldListChange: FFieldListUpdated = false; break;
    default: break;
    }
    if (notify)
        NotifySources(event, info);
}

bool TDataSet::IsSourceAttached(const TDataSource* source) const
{
    return std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end();
}

// Sources may be attached or detached by the handlers they call: walk a
// snapshot and skip those that left in the meantime.
void TDataSet::NotifySources(TDataEvent event, intptr_t info)
{
    if (FDataSources.empty())
        return;
    // With one source, no snapshot is taken.
    if (FDataSources.size() == 1) {
        FDataSources.front()->DataEvent(event, info);
        return;
    }
    const std::vector<TDataSource*> sources(FDataSources);
    for (TDataSource* s : sources)
        if (IsSourceAttached(s))
            s->DataEvent(event, info);
}

void TDataSet::DisableControls()
{
    // Only the outermost call saves the state and resets the pending event.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = TDataEvent::deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls()
{
    // An unbalanced call is ignored.
    if (FDisableCount == 0)
        return;
    if (--FDisableCount != 0)
        return;
    // A state change during the disabled period is reported once, then the pending event is
    // replayed only while active.
    if (FState != FDisableState)
        DataEvent(TDataEvent::deUpdateState, 0);
    if (FState != TDataSetState::dsInactive)
        DataEvent(FEnableEvent, 0);
}

// --------------------------------------------------------- data sources

void TDataSet::AddDataSource(TDataSource* source)
{
    FDataSources.push_back(source);
    source->FDataSet = this;
    // The record window is resized for the new source's links before the source reads the state.
    UpdateBufferCount();
    source->UpdateState();
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    const auto it = std::find(FDataSources.begin(), FDataSources.end(), source);
    if (it == FDataSources.end())
        return;
    // The back pointer is cleared first, so UpdateState sees the source as detached.
    source->FDataSet = nullptr;
    FDataSources.erase(it);
    source->UpdateState();
    // While the dataset is being destroyed its concrete part is gone: the
    // record window is not resized then (that would call its operations).
    if (!InState(TComponentState::csDestroying))
        UpdateBufferCount();
}

TDataSource* TDataSet::DataSources(int index) const
{
    // An out-of-range index gives nullptr instead of an error.
    if (index < 0 || index >= DataSourceCount())
        return nullptr;
    return FDataSources[static_cast<size_t>(index)];
}

// ------------------------------------------------------ before/after events

void TDataSet::DoAfterCancel() { AfterCancel(this); }
void TDataSet::DoAfterClose() { AfterClose(this); }
void TDataSet::DoAfterDelete() { AfterDelete(this); }
void TDataSet::DoAfterEdit() { AfterEdit(this); }
void TDataSet::DoAfterInsert() { AfterInsert(this); }
void TDataSet::DoAfterOpen()
{
    AfterOpen(this);
    // AfterScroll follows the open only when a record is present.
    if (!IsEmpty())
        DoAfterScroll();
}
void TDataSet::DoAfterPost() { AfterPost(this); }
void TDataSet::DoAfterRefresh() { AfterRefresh(this); }
void TDataSet::DoAfterScroll() { AfterScroll(this); }
void TDataSet::DoBeforeCancel() { BeforeCancel(this); }
void TDataSet::DoBeforeClose() { BeforeClose(this); }
void TDataSet::DoBeforeDelete() { BeforeDelete(this); }
void TDataSet::DoBeforeEdit() { BeforeEdit(this); }
void TDataSet::DoBeforeInsert() { BeforeInsert(this); }
void TDataSet::DoBeforeOpen() { BeforeOpen(this); }
void TDataSet::DoBeforePost() { BeforePost(this); }
void TDataSet::DoBeforeRefresh() { BeforeRefresh(this); }
void TDataSet::DoBeforeScroll() { BeforeScroll(this); }
void TDataSet::DoOnCalcFields() { OnCalcFields(this); }
void TDataSet::DoOnNewRecord() { OnNewRecord(this); }

// The base version finds nothing.
bool TDataSet::FindRecord(bool, bool) { return false; }

// Copies source into dest with its terminator unless both are the same buffer, and returns the
// length without the terminator. Example: "abc" copies 4 chars and returns 3. move allows
// overlapping buffers, and the flag is ignored.
int TDataSet::Translate(const char* source, char* dest, bool)
{
    const size_t len = std::char_traits<char>::length(source);
    if (source != dest)
        std::char_traits<char>::move(dest, source, len + 1);
    return static_cast<int>(len);
}

void TFieldOptions::Assign(components::TPersistent* source)
{
    // Copies the three options from another TFieldOptions; any other source goes to the base
    // Assign.
    if (auto* other = dynamic_cast<TFieldOptions*>(source)) {
        AutoCreateMode = other->AutoCreateMode;
        PositionMode = other->PositionMode;
        UpdatePersistent = other->UpdatePersistent;
        return;
    }
    TPersistent::Assign(source);
}

// clang-format off
DEFINE_CLASS(TFieldOptions)
    .Property(u"AutoCreateMode", &TFieldOptions::AutoCreateMode, &TFieldOptions::AutoCreateMode).Default(0)
    .Property(u"PositionMode", &TFieldOptions::PositionMode, &TFieldOptions::PositionMode).Default(0)
    .Property(u"UpdatePersistent", &TFieldOptions::UpdatePersistent, &TFieldOptions::UpdatePersistent).Default(0)
END_CLASS
// clang-format on

// clang-format off
// clang-format off
DEFINE_CLASS(TDataSet)
    .Property(u"Active", &TDataSet::Active, &TDataSet::SetActiveProp).Default(0)
    .Property(u"AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields).Default(1)
    .Property(u"Filter", &TDataSet::Filter, &TDataSet::SetFilter)
    .Property(u"Filtered", &TDataSet::Filtered, &TDataSet::SetFilteredProp).Default(0)
    .Property(u"BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen)
    .Property(u"AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen)
    .Property(u"BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose)
    .Property(u"AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose)
    .Property(u"BeforeInsert", &TDataSet::BeforeInsert, &TDataSet::BeforeInsert)
    .Property(u"AfterInsert", &TDataSet::AfterInsert, &TDataSet::AfterInsert)
    .Property(u"BeforeEdit", &TDataSet::BeforeEdit, &TDataSet::BeforeEdit)
    .Property(u"AfterEdit", &TDataSet::AfterEdit, &TDataSet::AfterEdit)
    .Property(u"BeforePost", &TDataSet::BeforePost, &TDataSet::BeforePost)
    .Property(u"AfterPost", &TDataSet::AfterPost, &TDataSet::AfterPost)
    .Property(u"BeforeCancel", &TDataSet::BeforeCancel, &TDataSet::BeforeCancel)
    .Property(u"AfterCancel", &TDataSet::AfterCancel, &TDataSet::AfterCancel)
    .Property(u"BeforeDelete", &TDataSet::BeforeDelete, &TDataSet::BeforeDelete)
    .Property(u"AfterDelete", &TDataSet::AfterDelete, &TDataSet::AfterDelete)
    .Property(u"BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll)
    .Property(u"AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll)
    .Property(u"BeforeRefresh", &TDataSet::BeforeRefresh, &TDataSet::BeforeRefresh)
    .Property(u"AfterRefresh", &TDataSet::AfterRefresh, &TDataSet::AfterRefresh)
    .Property(u"OnCalcFields", &TDataSet::OnCalcFields, &TDataSet::OnCalcFields)
    .Property(u"OnDeleteError", &TDataSet::OnDeleteError, &TDataSet::OnDeleteError)
    .Property(u"OnEditError", &TDataSet::OnEditError, &TDataSet::OnEditError)
    .Property(u"OnFilterRecord", &TDataSet::OnFilterRecord, &TDataSet::SetOnFilterRecordProp)
    .Property(u"OnNewRecord", &TDataSet::OnNewRecord, &TDataSet::OnNewRecord)
    .Property(u"OnPostError", &TDataSet::OnPostError, &TDataSet::OnPostError)
END_CLASS
// clang-format on
// clang-format on

} // namespace data
