// TGridDataLink: the grid's field map and the dataset events it passes on.
#include "grids/db_grid.h"

#include <algorithm>
#include <cstdlib>

#include "data/field.h"
#include "grids/grid_errors.h"
#include "platform/syscolors.h"

namespace grids {

using namespace components;
using data::TDataSetState;

// Keeps the grid's column-to-field map and passes dataset events from the link to the grid. For
// each grid column, FFieldMap holds an index into the dataset's full field list, children of
// object fields included, or -1 for an unresolved name; Fields maps back through it. FModified
// records that the editor changed the current field. RecordChanged, UpdateData and Reset consult
// it, and dataset, active and record events clear it. FindGridField looks a name up in the
// dataset's fields first and, in object view, in the full list.
data::TField* FindGridField(data::TDataSet* dataSet, std::u16string_view fullName)
{
    if (!dataSet || fullName.empty())
        return nullptr;
    data::TField* f = dataSet->FindField(fullName);
    if (!f && dataSet->ObjectView())
        f = dataSet->FieldList().Find(fullName);
    return f;
}

TGridDataLink::TGridDataLink(TCustomDBGrid* grid) : FGrid(grid) { SetVisualControl(true); }

void TGridDataLink::AddMapping(const std::u16string& fieldName)
{
    // A map with MaxMapSize entries refuses any further column.
    if (static_cast<int32_t>(FFieldMap.size()) >= MaxMapSize)
        InvalidOp(STooManyColumns);
    data::TDataSet* ds = DataSet();
    data::TField* f = nullptr;
    if (ds) {
        f = FindGridField(ds, fieldName);
        // An unknown name raises only without FSparseMap; a sparse map stores -1 instead.
        if (!f && !FSparseMap)
            ds->FieldByName(fieldName); // raises the dataset's field-not-found error
    }
    // Entries index the list of all fields, the children of object fields included.
    FFieldMap.push_back(f ? ds->FieldList().IndexOfObject(f) : -1);
    if (f)
        FGrid->FreeNotification(f);
}

int32_t TGridDataLink::GetMappedIndex(int32_t i) const
{
    return i >= 0 && i < FieldCount() ? FFieldMap[static_cast<size_t>(i)] : -1;
}

data::TField* TGridDataLink::Fields(int32_t i) const
{
    const int32_t m = GetMappedIndex(i);
    data::TDataSet* ds = DataSet();
    if (m < 0 || !ds || m >= ds->FieldList().Count())
        return nullptr;
    return ds->FieldList().Fields(m);
}

bool TGridDataLink::DefaultFields() const
{
    // A sparse map with any unresolved entry never counts as default fields.
    if (FSparseMap)
        for (int32_t m : FFieldMap)
            if (m < 0)
                return false;
    data::TDataSet* ds = DataSet();
    return !ds || ds->DefaultFields();
}

void TGridDataLink::Reset()
{
    // With editor changes pending, Reset passes a record change to the grid without writing the
    // text and clears the flag; otherwise it cancels the dataset's edit or insert.
    if (FModified)
        RecordChanged(nullptr);
    else if (DataSet())
        DataSet()->Cancel();
}

void TGridDataLink::ActiveChanged()
{
    // A unidirectional dataset is refused with a database error before the grid sees the
    // activation.
    if (Active() && DataSet() && DataSet()->IsUniDirectional())
        data::DatabaseError(core::FromAscii(SDataSetUnidirectional));
    FGrid->LinkActive(Active());
    FModified = false;
}

void TGridDataLink::DataSetChanged()
{
    FGrid->DataChanged();
    FModified = false;
}

void TGridDataLink::DataSetScrolled(int distance) { FGrid->Scroll(distance); }

void TGridDataLink::FocusControl(data::TField** fieldRef)
{
    if (!fieldRef || !*fieldRef)
        return;
    // Only when a column shows the field and the grid takes focus is the field reference cleared
    // and the editor shown.
    if (FGrid->SelectFieldColumn(*fieldRef) && FGrid->AcquireFocus()) {
        *fieldRef = nullptr;
        FGrid->ShowEditor();
    }
}

void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }

void TGridDataLink::LayoutChanged()
{
    FGrid->FLayoutFromDataset = true;
    try {
        FGrid->LayoutChanged();
    } catch (...) {
        FGrid->FLayoutFromDataset = false;
        throw;
    }
    FGrid->FLayoutFromDataset = false;
    data::TDataLink::LayoutChanged();
}

void TGridDataLink::RecordChanged(data::TField* field)
{
    // Editor text is written before the grid reacts when a different data field of the same record
    // changed. Changes to the selected field itself are skipped, and so are calls made during
    // UpdateData, to stop re-entry.
    if (FModified && field && field->FieldKind() == data::TFieldKind::fkData && field != FGrid->SelectedField() &&
        !FInUpdateData)
        UpdateData();
    FGrid->RecordChanged(field);
    FModified = false;
}

void TGridDataLink::UpdateData()
{
    // FInUpdateData is reset also on throw, so a failed write does not block later ones.
    FInUpdateData = true;
    try {
        if (FModified)
            FGrid->UpdateData();
        FModified = false;
    } catch (...) {
        FInUpdateData = false;
        throw;
    }
    FInUpdateData = false;
}

DEFINE_CLASS(TGridDataLink)
END_CLASS

} // namespace grids
