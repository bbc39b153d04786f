// The data grid's editor: the column's pick list, read-only flag and edit button.
#include "grids/db_grid_inplace_edit.h"

#include "data/field.h"
#include "grids/db_grid.h"
#include "platform/window.h"

namespace grids {

using namespace platform;

DEFINE_CLASS(TDBGridInplaceEdit)
END_CLASS

TDBGridInplaceEdit::TDBGridInplaceEdit(components::TComponent* owner) : TInplaceEditList(owner) {}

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
    TInplaceEditList::UpdateContents();
    TColumn* c = SelectedColumn();
    FReadOnly = c && c->ReadOnly();
    SendMessage(Handle(), EM_SETREADONLY, FReadOnly ? 1 : 0, 0);
    if (c)
        SetDropDownRows(c->DropDownRows());
}

void TDBGridInplaceEdit::DropDown()
{
    if (!ListVisible() && ActiveList() == PickList())
        if (TColumn* c = SelectedColumn()) {
            PickList()->Items() = c->PickList();
            SetDropDownRows(c->DropDownRows());
        }
    TInplaceEditList::DropDown();
}

void TDBGridInplaceEdit::DoEditButtonClick()
{
    if (TCustomDBGrid* g = DBGrid())
        g->EditButtonClick();
}

void TDBGridInplaceEdit::AcceptPickListValue(const std::u16string& value)
{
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
