#pragma once
// TInplaceEdit: the borderless single-line editor the grid places over its
// current cell. The window is the platform's edit control; this control
// decides which keys it keeps and which it hands back to the grid.
#include <cstdint>
#include <string>

#include "controls/control.h"
#include "core/edit_mask.h"
#include "grids/grid_types.h"

namespace grids {

class TCustomGrid;

class TInplaceEdit : public controls::TWinControl {
    DECLARE_CLASS(TInplaceEdit, controls::TWinControl)
public:
    explicit TInplaceEdit(components::TComponent* owner);
    ~TInplaceEdit() override;

    TCustomGrid* Grid() const { return FGrid; }
    void SetGrid(TCustomGrid* grid) { FGrid = grid; }

    // The edit control's text as shown (with an edit mask: laid out in the
    // mask, empty positions shown as its blank character), length limit
    // (0: none) and selection.
    std::u16string EditText();
    void SetEditText(const std::u16string& text);
    // The text as the grid takes it: with an edit mask, the value the mask
    // makes of the shown text (literals kept only when the mask saves them).
    std::u16string Value();
    // The edit mask of the loaded cell (empty: a plain text editor).
    const std::u16string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::u16string& mask);
    bool IsMasked() const { return !FMask.Empty(); }
    // Whether the text was changed since it was loaded.
    bool Modified();
    // Leaving a changed editor whose text does not satisfy its mask fails with
    // EDBEditError: the editor beeps, keeps the focus and puts the caret on
    // the first position that is missing or wrong. A text left wholly blank
    // clears the value and passes.
    void ValidateEdit();
    // Puts back the text the editor had when it was last loaded (with a
    // mask: when it was last entered, if that came later) and clears the
    // modified flag; RestoreContents also hands that text to the grid.
    void Reset();
    virtual void RestoreContents();
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    void SelectAll();
    void Deselect(); // caret to the end of the text, nothing selected
    void GetSel(uint32_t& start, uint32_t& end);
    bool Loading() const { return FLoading; }
    // The caret's character index (the end of the selection it was made from).
    uint32_t CaretIndex();

    // Placement: an empty rectangle hides the editor.
    void Move(const platform::TRect& r);
    void UpdateLoc(const platform::TRect& r);
    void Hide();
    bool EditorVisible();
    void SetFocus() override;
    void Invalidate() override;
    // Loads the grid's current cell (text and limit).
    virtual void UpdateContents();

    // Notes the time of a left press on the grid: a press in the editor
    // within the double-click time after it counts as a double click.
    void GridClicked(uint32_t messageTime)
    {
        FClickTime = messageTime;
        FClickArmed = true;
    }

    void WndProc(controls::TMessage& m) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void FontChanged() override;
    void ColorChanged() override;
    void DefaultHandler(controls::TMessage& m) override;
    void KeyDown(uint16_t& key, controls::TShiftState shift) override;
    void KeyUp(uint16_t& key, controls::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void BoundsChanged() override;
    virtual bool EditCanModify();

private:
    // Hands the control's font to the edit window (WM_SETFONT).
    void SendFont();
    // Masked editing: typed characters, Backspace, Delete, caret movement
    // between editable positions, and clipboard changes. Each answers whether
    // it took the key.
    bool MaskKeyPress(char16_t key);
    bool MaskKeyDown(uint16_t key, controls::TShiftState shift);
    void MaskPaste();
    void MaskClearSelection(bool copyFirst);
    // Shows a changed masked text with the caret at `caret`, as a user change.
    void SetMaskedText(const std::u16string& text, int caret);
    // The shown text with the editable positions of the selection blanked;
    // `caret` becomes the selection's start (the caret when none).
    std::u16string BlankSelection(int& caret);
    void InternalMove(const platform::TRect& r, bool redraw);

    TCustomGrid* FGrid = nullptr;
    int FMaxLength = 0;
    bool FLoading = false;
    std::u16string FEditMask;
    core::EditMask FMask;
    std::u16string FLoadedText; // what Reset restores: the text as last loaded (masked: or entered)
    uint32_t FClickTime = 0;
    bool FClickArmed = false;
};

} // namespace grids
