#pragma once
// TInplaceEditList: the in-place editor with an edit button at the cell's
// right edge: an ellipsis button (esEllipsis) that raises OnEditButtonClick,
// or a drop-down button (esPickList) that opens a pick list under the cell.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grids/inplace_edit.h"
#include "grids/popup_listbox.h"

namespace grids {

using TGetPickListItemsEvent = core::Closure<void(int32_t col, int32_t row, std::vector<std::u16string>& items)>;

class TInplaceEditList : public TInplaceEdit {
    DECLARE_CLASS(TInplaceEditList, TInplaceEdit)
public:
    explicit TInplaceEditList(components::TComponent* owner);
    ~TInplaceEditList() override;

    TEditStyle EditStyle() const { return FEditStyle; }
    int ButtonWidth() const { return FButtonWidth; }
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int value) { FDropDownRows = std::max(1, value); }
    // The pick list (made on first use) and the list that drops down (none for esSimple/esEllipsis).
    TPopupListbox* PickList();
    TPopupListbox* ActiveList() const { return FActiveList; }
    bool ListVisible() const { return FListVisible; }
    bool Pressed() const { return FPressed; }
    // The button's rectangle in the editor's client (empty without a button).
    platform::TRect ButtonRect() const;

    void UpdateContents() override;
    virtual void DropDown();
    virtual void CloseUp(bool accept);

    controls::TNotifyEvent OnEditButtonClick; // sender: the grid
    TGetPickListItemsEvent OnGetPickListItems;

    void WndProc(controls::TMessage& m) override;

protected:
    void BoundsChanged() override;
    void KeyDown(uint16_t& key, controls::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    virtual void DoEditButtonClick();
    virtual void DoGetPickListItems();
    // Enter, Escape, Alt+Up/Down with a pick list; true when the key was used.
    virtual bool DoDropDownKeys(uint16_t key, controls::TShiftState shift);
    // The pick-list value chosen on closing the list.
    virtual void AcceptPickListValue(const std::u16string& value);
    void SetActiveList(TPopupListbox* list) { FActiveList = list; }
    // A mouse release reported by a list: close it, accepting a release inside.
    void ListMouseRelease(bool inside);
    bool PickListLoaded() const { return FPickListLoaded; }
    void SetPickListLoaded(bool value) { FPickListLoaded = value; }

private:
    void PaintButton();
    void StopTracking();
    void TrackButton(int x, int y);
    bool OverButton(int x, int y) const;

    std::unique_ptr<TPopupListbox> FPickList;
    TPopupListbox* FActiveList = nullptr;
    TEditStyle FEditStyle = esSimple;
    int FButtonWidth = 17;
    int FDropDownRows = 7;
    bool FListVisible = false;
    bool FPickListLoaded = false;
    bool FTracking = false;
    bool FPressed = false;
};

} // namespace grids
