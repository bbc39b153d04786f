// The data grid's editor: the column's pick list, the lookup list of a lookup
// field, the read-only flag and the edit button.
#include "grids/db_grid_inplace_edit.h"

#include "data/data_source.h"
#include "data/field.h"
#include "grids/db_grid.h"
#include "platform/window.h"

namespace grids {

using namespace platform;

DEFINE_CLASS(TDBGridInplaceEdit)
END_CLASS

TDBGridInplaceEdit::TDBGridInplaceEdit(components::TComponent* owner) : TInplaceEditList(owner) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit()
{
    if (FDataList) {
        FDataList->OnMouseRelease = {};
        FDataList->ClearListSource();
    }
}

TCustomDBGrid* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TCustomDBGrid*>(Grid()); }

TColumn* TDBGridInplaceEdit::SelectedColumn() const
{
    TCustomDBGrid* g = DBGrid();
    if (!g)
        return nullptr;
    const int32_t i = g->SelectedIndex();
    return i >= 0 && i < g->Columns()->Count() ? g->Columns()->Items(i) : nullptr;
}

void TDBGridInplaceEdit::UpdateContents()
{
    // The grid's edit style tells again whether this cell is a lookup.
    FUseDataList = false;
    TInplaceEditList::UpdateContents();
    if (FUseDataList) {
        if (!FDataList) {
            FDataList = std::make_unique<TPopupDataList>(nullptr);
            FDataList->OnMouseRelease =
                core::Closure<void(bool)>::Bind(this, [this](bool inside) { ListMouseRelease(inside); });
        }
        SetActiveList(FDataList.get());
    }
    TColumn* c = SelectedColumn();
    FReadOnly = c && c->ReadOnly();
    SendMessage(Handle(), EM_SETREADONLY, FReadOnly ? 1 : 0, 0);
    if (c)
        SetDropDownRows(c->DropDownRows());
}

void TDBGridInplaceEdit::DoGetPickListItems()
{
    if (!PickListLoaded())
        if (TColumn* c = SelectedColumn()) {
            PickList()->Items() = c->PickList();
            SetDropDownRows(c->DropDownRows());
        }
    TInplaceEditList::DoGetPickListItems();
}

void TDBGridInplaceEdit::DropDown()
{
    if (!ListVisible() && FDataList && ActiveList() == FDataList.get()) {
        TColumn* c = SelectedColumn();
        data::TField* f = c ? c->Field() : nullptr;
        if (!f || !f->Lookup() || !f->DataSet())
            return;
        // The list reads the lookup dataset through the editor's own data
        // source and selects the row of the record's present key.
        if (!FLookupSource)
            FLookupSource = std::make_unique<data::TDataSource>(nullptr);
        FLookupSource->SetDataSet(f->LookupDataSet());
        SetDropDownRows(c->DropDownRows());
        FDataList->SetListSource(FLookupSource.get(), f->LookupKeyFields(), f->LookupResultField());
        FDataList->SetKeyValue(f->DataSet()->FieldValues(f->KeyFields()));
    }
    TInplaceEditList::DropDown();
}

void TDBGridInplaceEdit::CloseUp(bool accept)
{
    const bool lookup = ListVisible() && FDataList && ActiveList() == FDataList.get();
    TInplaceEditList::CloseUp(accept);
    if (lookup) {
        FDataList->ClearListSource();
        if (FLookupSource)
            FLookupSource->SetDataSet(nullptr);
    }
}

void TDBGridInplaceEdit::DoEditButtonClick()
{
    if (TCustomDBGrid* g = DBGrid())
        g->EditButtonClick();
}

void TDBGridInplaceEdit::AcceptLookupValue()
{
    TCustomDBGrid* g = DBGrid();
    TColumn* c = SelectedColumn();
    data::TField* f = c ? c->Field() : nullptr;
    if (!g || !f || !f->Lookup() || !f->DataSet())
        return;
    const core::Variant key = FDataList->KeyValue();
    data::TDataSet* ds = f->DataSet();
    // The key goes to the record's key fields when the grid lets the column
    // be edited and every one of them may change.
    TGridDataLink* link = g->DataLink();
    if (g->ReadOnly() || c->ReadOnly() || !link->Active() || link->ReadOnly())
        return;
    for (data::TField* k : ds->GetFieldList(f->KeyFields()))
        if (!k->CanModify())
            return;
    if (!link->Edit())
        return;
    ds->SetFieldValues(f->KeyFields(), key);
    g->InvalidateEditor();
}

void TDBGridInplaceEdit::AcceptPickListValue(const std::u16string& value)
{
    if (FDataList && ActiveList() == FDataList.get()) {
        AcceptLookupValue();
        return;
    }
    TCustomDBGrid* g = DBGrid();
    TColumn* c = SelectedColumn();
    if (!g || !c || !EditCanModify())
        return;
    SetEditText(value);
    SendMessage(Handle(), EM_SETMODIFY, 1, 0);
    g->SetEditTextFromEditor(value);
    if (data::TField* f = c->Field())
        f->SetText(value);
    g->InvalidateEditor();
}

} // namespace grids
