#pragma once
// TDBGridInplaceEdit: the data grid's editor. It fills its pick list from the
// selected column, takes the column's read-only flag and drop-down row count,
// drops down a lookup list for a lookup field (writing the chosen key into
// the key fields), and sends a click on its ellipsis button to the grid
// (OnEditButtonClick, else the grid's pop-up editor for the column).
#include <memory>

#include "grids/inplace_edit_list.h"
#include "grids/popup_data_list.h"

namespace data {
class TDataSource;
}

namespace grids {

class TCustomDBGrid;
class TColumn;

class TDBGridInplaceEdit : public TInplaceEditList {
    DECLARE_CLASS(TDBGridInplaceEdit, TInplaceEditList)
public:
    explicit TDBGridInplaceEdit(components::TComponent* owner);
    ~TDBGridInplaceEdit() override;

    void UpdateContents() override;
    void DropDown() override;
    void CloseUp(bool accept) override;
    bool ReadOnly() const { return FReadOnly; }
    // Set by the grid while it answers the edit style of a lookup field.
    void SetUseDataList(bool value) { FUseDataList = value; }
    bool UseDataList() const { return FUseDataList; }
    // The lookup list (made on first use; nullptr before).
    TPopupDataList* DataList() const { return FDataList.get(); }

protected:
    void DoEditButtonClick() override;
    // The selected column's pick list and drop-down row count, then the base's event.
    void DoGetPickListItems() override;
    void AcceptPickListValue(const std::u16string& value) override;

private:
    TCustomDBGrid* DBGrid() const;
    TColumn* SelectedColumn() const;
    void AcceptLookupValue();
    bool FReadOnly = false;
    bool FUseDataList = false;
    std::unique_ptr<TPopupDataList> FDataList;
    std::unique_ptr<data::TDataSource> FLookupSource;
};

} // namespace grids
