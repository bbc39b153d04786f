/*
 * Connects a dataset to the data links that show or follow it. The dataset's events reach
 * TDataSource::DataEvent, which mirrors the dataset's state (or dsInactive when disabled or
 * detached), relays each event to the attached links through NotifyLinks and then fires its own
 * handlers. Each TDataLink takes its active and editing flags from the source's state and keeps a
 * window of GetBufferCount rows, starting at FFirstRecord, inside the dataset's record window.
 * TFieldDataLink follows one field found by name; TMasterDataLink resolves a list of master fields
 * and calls the detail's handlers when they change.
 */
#include "data/data_source.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_dataset.h"

namespace data {

// ----------------------------------------------------------------- TDataSource

TDataSource::TDataSource(components::TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    // Set first: SetState and DataEvent check it and skip the handlers while the source is being
    // torn down.
    FDestroying = true;
    OnStateChange = nullptr;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    // RemoveDataLink erases the link from the list, so taking the last one each time empties it.
    while (!FDataLinks.empty()) {
        TDataLink* link = FDataLinks.back();
        RemoveDataLink(link);
    }
}

void TDataSource::SetDataSet(TDataSet* value)
{
    // Rejects a dataset whose chain of sources already leads back here, which would make events
    // circle; nullptr only detaches.
    if (value && IsLinkedTo(value))
        DatabaseError(msg::CircularDataLink, this);
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    if (value)
        value->AddDataSource(this);
}

// A disabled source reports dsInactive, so every link goes inactive until it is enabled again.
void TDataSource::SetEnabled(bool value)
{
    FEnabled = value;
    UpdateState();
}

void TDataSource::Edit()
{
    // Only AutoEdit and the browse state turn a link's edit request into an edit of the dataset.
    if (FAutoEdit && FState == TDataSetState::dsBrowse && FDataSet)
        FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const
{
    // Bounded walk: a damaged chain of master sources cannot loop forever.
    for (int guard = 0; dataSet && guard < 1000; ++guard) {
        // A nested dataset follows its parent, and so whatever the parent follows.
        if (TDataSetField* parentField = dataSet->DataSetField())
            if (TDataSet* parent = parentField->DataSet(); parent && parent->GetDataSource() == this)
                return true;
        TDataSource* source = dataSet->GetDataSource();
        if (!source)
            return false;
        if (source == this)
            return true;
        dataSet = source->DataSet();
    }
    // A chain still going after 1000 steps counts as linked, so it is refused.
    return dataSet != nullptr;
}

TDataLink* TDataSource::DataLinks(int index) const
{
    // An index out of range gives nullptr instead of raising.
    if (index < 0 || index >= DataLinkCount())
        return nullptr;
    return FDataLinks[static_cast<size_t>(index)];
}

void TDataSource::AddDataLink(TDataLink* link)
{
    FDataLinks.push_back(link);
    link->FDataSource = this;
    // The dataset sizes its record window from its links' buffer counts, so it recounts before the
    // link reads its state.
    if (FDataSet)
        FDataSet->UpdateBufferCount();
    link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link)
{
    // Cleared before UpdateState so the link sees no source and goes inactive; a link not in the
    // list is only reset.
    link->FDataSource = nullptr;
    const auto it = std::find(FDataLinks.begin(), FDataLinks.end(), link);
    if (it != FDataLinks.end())
        FDataLinks.erase(it);
    link->UpdateState();
    if (FDataSet)
        FDataSet->UpdateBufferCount();
}

void TDataSource::UpdateState() { SetState(FEnabled && FDataSet ? FDataSet->State() : TDataSetState::dsInactive); }

void TDataSource::SetState(TDataSetState value)
{
    if (value == FState)
        return;
    const TDataSetState old = FState;
    FState = value;
    NotifyLinks(TDataEvent::deUpdateState, 0);
    // Links are told in any case; handlers only while not destroying, and leaving dsInactive also
    // fires OnDataChange with no field so listeners load the first values.
    if (!FDestroying) {
        OnStateChange(this);
        if (old == TDataSetState::dsInactive)
            OnDataChange(this, nullptr);
    }
}

bool TDataSource::IsLinkAttached(const TDataLink* link) const
{
    return std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end();
}

// Non-visual links first, then visual ones, each group last attached first.
// Links may attach or detach while being notified: walk a snapshot and skip
// links that left.
void TDataSource::NotifyLinks(TDataEvent event, intptr_t info)
{
    if (FDataLinks.empty())
        return;
    const std::vector<TDataLink*> links(FDataLinks);
    for (int pass = 0; pass < 2; ++pass) {
        const bool visual = pass == 1;
        for (auto it = links.rbegin(); it != links.rend(); ++it)
            if (IsLinkAttached(*it) && (*it)->VisualControl() == visual)
                (*it)->DataEvent(event, info);
    }
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info)
{
    // A state change only refreshes the mirrored state; every other event is dropped while
    // inactive, and links hear it before the handlers run.
    if (event == TDataEvent::deUpdateState) {
        UpdateState();
        return;
    }
    if (FState == TDataSetState::dsInactive)
        return;
    NotifyLinks(event, info);
    switch (event) {
    // For deFieldChange the info value carries the changed field.
    case TDataEvent::deFieldChange: OnDataChange(this, reinterpret_cast<TField*>(info)); break;
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
        if (!FDestroying)
            OnDataChange(this, nullptr);
        break;
    case TDataEvent::deUpdateRecord: OnUpdateData(this); break;
    default: break;
    }
}

// ------------------------------------------------------------------- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    // Cleared first so that the UpdateState run inside RemoveDataLink finds nothing to change and
    // calls neither ActiveChanged nor EditingChanged.
    FActive = false;
    FEditing = false;
    FDataSourceFixed = false;
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* value)
{
    if (value == FDataSource)
        return;
    // A fixed link refuses any other source; AddDataLink is what stores the new one.
    if (FDataSourceFixed)
        DatabaseError(msg::DataSourceFixed, FDataSource);
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
    if (value)
        value->AddDataLink(this);
}

void TDataLink::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    UpdateState();
}

void TDataLink::UpdateState()
{
    SetActive(FDataSource && FDataSource->State() != TDataSetState::dsInactive);
    // Editing needs an edit state of the source and a link that is not read-only.
    SetEditing(FDataSource && dsEditModes.Contains(FDataSource->State()) && !FReadOnly);
}

void TDataLink::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (value)
        UpdateRange();
    else
        FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool value)
{
    if (value == FEditing)
        return;
    FEditing = value;
    EditingChanged();
}

// Clamps the window so it holds the active record. Example: active 7, 10 window records, 3 buffers
// give min 5, max 7; FFirstRecord 0 becomes 5, rows 5 to 7. From 6 it stays in range, but 7-6=1 is
// below 2, so it moves down to 5, keeping the active record on the last row where it can.
void TDataLink::UpdateRange()
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    const int active = ds->ActiveRecord();
    const int count = ds->WindowRecordCount();
    const int buffers = GetBufferCount();
    const int min = std::max(0, active - buffers + 1);
    const int max = std::min(std::max(0, count - buffers), active);
    if (FFirstRecord < min)
        FFirstRecord = min;
    if (FFirstRecord > max)
        FFirstRecord = max;
    if (FFirstRecord != 0 && active - FFirstRecord < buffers - 1)
        --FFirstRecord;
    if (FFirstRecord < 0)
        FFirstRecord = 0;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    if (event == TDataEvent::deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive)
        return;
    switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        // While UpdateRecord writes the link's data back, record notifications are ignored so the
        // link does not reload what it is writing.
        if (!FUpdating)
            RecordChanged(event == TDataEvent::deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
        break;
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange: {
        int count = 0;
        TDataSet* ds = DataSet();
        // In dsSetKey the window stays put and count stays 0.
        if (ds && FDataSource->State() != TDataSetState::dsSetKey) {
            // info is how far the dataset moved its window; the link's window shifts with it, then
            // by count just enough to keep the active record on an edge. Example: first 0, info 0,
            // 3 buffers, active 4: last is 2, count 2, FFirstRecord 2.
            const int first = FFirstRecord + static_cast<int>(info);
            const int last = first + GetBufferCount() - 1;
            const int active = ds->ActiveRecord();
            if (active > last)
                count = active - last;
            else if (active < first)
                count = active - first;
            FFirstRecord = first + count;
        }
        if (event == TDataEvent::deDataSetChange)
            DataSetChanged();
        else if (event == TDataEvent::deDataSetScroll)
            DataSetScrolled(count);
        else
            LayoutChanged();
        break;
    }
    case TDataEvent::deUpdateRecord: UpdateRecord(); break;
    case TDataEvent::deCheckBrowseMode: CheckBrowseMode(); break;
    case TDataEvent::deFocusControl: FocusControl(reinterpret_cast<TField**>(info)); break;
    default: break;
    }
}

void TDataLink::DataSetChanged() { RecordChanged(nullptr); }
void TDataLink::DataSetScrolled(int) { DataSetChanged(); }
void TDataLink::LayoutChanged() { DataSetChanged(); }
void TDataLink::FocusControl(TField**) {}

int TDataLink::GetActiveRecord() const
{
    TDataSet* ds = DataSet();
    // In dsSetKey the link shows only the key buffer: active record 0, record count 1.
    if (!ds || FDataSource->State() == TDataSetState::dsSetKey)
        return 0;
    return ds->ActiveRecord() - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value)
{
    TDataSet* ds = DataSet();
    if (!ds || FDataSource->State() == TDataSetState::dsSetKey)
        return;
    ds->SetActiveRecordInternal(value + FFirstRecord);
}

int TDataLink::GetRecordCount() const
{
    TDataSet* ds = DataSet();
    if (!ds)
        return 0;
    if (FDataSource->State() == TDataSetState::dsSetKey)
        return 1;
    // Rows left in the dataset's window from FFirstRecord, capped by the buffers: 10 records,
    // first 8, 3 buffers give 2.
    return std::max(0, std::min(GetBufferCount(), ds->WindowRecordCount() - FFirstRecord));
}

bool TDataLink::GetBOF() const
{
    TDataSet* ds = DataSet();
    // With no dataset a link is both at BOF and EOF.
    return ds ? ds->Bof() : true;
}

bool TDataLink::GetEOF() const
{
    TDataSet* ds = DataSet();
    return ds ? ds->Eof() : true;
}

void TDataLink::SetBufferCount(int value)
{
    // A link always shows at least one row.
    if (value < 1)
        value = 1;
    if (value == FBufferCount)
        return;
    FBufferCount = value;
    if (FActive) {
        // Clamped once for the new count before the dataset resizes its window, then again against
        // the resized window.
        UpdateRange();
        if (TDataSet* ds = DataSet())
            ds->UpdateBufferCount();
        UpdateRange();
    }
}

int TDataLink::MoveBy(int distance)
{
    TDataSet* ds = DataSet();
    return ds ? ds->MoveBy(distance) : 0;
}

bool TDataLink::Edit()
{
    if (!FReadOnly && FDataSource)
        FDataSource->Edit();
    // Reports the editing flag, which follows the source's state, so false means the edit did not
    // take effect on this link.
    return FEditing;
}

void TDataLink::UpdateRecord()
{
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        // The flag is reset on failure too, or the link would ignore record changes from then on.
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

// -------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const std::u16string& value)
{
    if (value == FFieldName)
        return;
    FFieldName = value;
    UpdateField();
}

void TFieldDataLink::SetField(TField* value)
{
    if (value == FField)
        return;
    FField = value;
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::UpdateField()
{
    TDataSet* ds = DataSet();
    // No field while inactive, without a name, or when the dataset has no field of that name.
    SetField(Active() && ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr);
}

bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    OnActiveChange(this);
}

void TFieldDataLink::DataEvent(TDataEvent event, intptr_t info)
{
    // The field may have left the dataset: look it up again.
    if (event == TDataEvent::deFieldListChange && Active())
        UpdateField();
    TDataLink::DataEvent(event, info);
}

void TFieldDataLink::EditingChanged() { OnEditingChange(this); }

void TFieldDataLink::FocusControl(TField** fieldRef)
{
    // Clearing the shared pointer leaves nothing for the links notified after this one to act on.
    if (fieldRef && *fieldRef && *fieldRef == FField) {
        *fieldRef = nullptr;
    }
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* field)
{
    // A null field means the whole record changed; reloading also drops the pending modified flag.
    if (!field || field == FField) {
        OnDataChange(this);
        FModified = false;
    }
}

void TFieldDataLink::UpdateData()
{
    if (FModified) {
        // Modified data goes out only while a field is bound; the flag is cleared either way.
        if (FField)
            OnUpdateData(this);
        FModified = false;
    }
}

// ------------------------------------------------------------- TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::u16string& value)
{
    if (value == FFieldNames)
        return;
    FFieldNames = value;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged()
{
    FFields.clear();
    // Active implies the source has a dataset, as UpdateState reports dsInactive otherwise.
    if (Active())
        FFields = DataSet()->GetFieldList(FFieldNames);
    // No handler runs for a detail that is closed or being destroyed.
    if (!FDetail || !FDetail->Active() || FDetail->InState(components::TComponentState::csDestroying))
        return;
    if (Active() && !FFields.empty()) {
        if (OnMasterChange)
            OnMasterChange(this);
    } else if (OnMasterDisable) {
        OnMasterDisable(this);
    }
}

void TMasterDataLink::CheckBrowseMode()
{
    if (FDetail && FDetail->Active())
        FDetail->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field)
{
    // Only changes of the master fields, or of the whole record, reach OnMasterChange; key editing
    // is ignored.
    if (DataSource()->State() == TDataSetState::dsSetKey || !FDetail || !FDetail->Active() || FFields.empty())
        return;
    if (field && std::find(FFields.begin(), FFields.end(), field) == FFields.end())
        return;
    if (OnMasterChange)
        OnMasterChange(this);
}

// clang-format off
DEFINE_CLASS(TDataSource)
    .Property(u"AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(1)
    .Property(u"DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
    .Property(u"Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(1)
    .Property(u"OnStateChange", &TDataSource::OnStateChange, &TDataSource::OnStateChange)
    .Property(u"OnDataChange", &TDataSource::OnDataChange, &TDataSource::OnDataChange)
    .Property(u"OnUpdateData", &TDataSource::OnUpdateData, &TDataSource::OnUpdateData)
END_CLASS
// clang-format on
DEFINE_CLASS(TDataLink)
END_CLASS
DEFINE_CLASS(TFieldDataLink)
END_CLASS
DEFINE_CLASS(TDetailDataLink)
END_CLASS
DEFINE_CLASS(TMasterDataLink)
END_CLASS
// clang-format on

} // namespace data
