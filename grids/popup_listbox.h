#pragma once
// TPopupListbox: the pick list a list editor drops down under its cell. A
// bordered list in a top-most tool window of its own (not a child of the
// editor, so it can float past the grid); the editor keeps the focus and
// forwards keys to it while it is open. Typed characters search
// incrementally; a mouse release tells the owner to close it.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/closure.h"

namespace grids {

class TPopupListbox : public controls::TWinControl {
    DECLARE_CLASS(TPopupListbox, controls::TWinControl)
public:
    static constexpr size_t MaxSearchText = 32;
    static constexpr uint64_t SearchRestartMs = 2000;

    explicit TPopupListbox(components::TComponent* owner);
    ~TPopupListbox() override;

    std::vector<std::u16string>& Items() { return FItems; }
    const std::vector<std::u16string>& Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    // Selects the item equal to `text` (none when there is none).
    void SelectString(const std::u16string& text);
    int ItemHeight() const;
    // The width that shows the widest item whole, border included.
    int WidestItemWidth() const;
    const std::u16string& SearchText() const { return FSearchText; }

    // Shown at a screen position without activation; hidden.
    void ShowAt(int x, int y, int width, int height);
    void HideList();
    bool ListVisible();

    // Keys the owner forwards while the list is open.
    void ListKeyDown(uint16_t key);
    void ListKeyPress(char16_t key, uint64_t tickMs);

    // A mouse release on the list: `inside` when the point lies within it.
    core::Closure<void(bool inside)> OnMouseRelease;

    void WndProc(controls::TMessage& m) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(platform::DeviceContext& dc) override;

private:
    int ItemAt(int y) const;
    std::vector<std::u16string> FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
    std::u16string FSearchText;
    uint64_t FSearchTickCount = 0;
};

} // namespace grids
