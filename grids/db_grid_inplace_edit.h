#pragma once
// TDBGridInplaceEdit: the data grid's editor. It fills its pick list from the
// selected column, takes the column's read-only flag and drop-down row count,
// and sends a click on its ellipsis button to the grid (OnEditButtonClick,
// else the grid's pop-up editor for the column).
#include "grids/inplace_edit_list.h"

namespace grids {

class TCustomDBGrid;
class TColumn;

class TDBGridInplaceEdit : public TInplaceEditList {
    DECLARE_CLASS(TDBGridInplaceEdit, TInplaceEditList)
public:
    explicit TDBGridInplaceEdit(components::TComponent* owner);

    void UpdateContents() override;
    void DropDown() override;
    bool ReadOnly() const { return FReadOnly; }

protected:
    void DoEditButtonClick() override;
    void AcceptPickListValue(const std::u16string& value) override;

private:
    TCustomDBGrid* DBGrid() const;
    TColumn* SelectedColumn() const;
    bool FReadOnly = false;
};

} // namespace grids
