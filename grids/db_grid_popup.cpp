// The pop-up editor of a nested dataset: a grid of the same class, owned by
// the grid, over the rows of the dataset field of the selected column, in a
// floating window of its own.
#include <algorithm>

#include "controls/form.h"
#include "data/field_dataset.h"
#include "grids/db_grid.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace grids {

namespace {

// The floating window of a pop-up grid: its grid fills its client area.
class TPopupGridWindow : public controls::TCustomForm {
public:
    explicit TPopupGridWindow(components::TComponent* owner) : controls::TCustomForm(owner)
    {
        SetBorderStyle(controls::TFormBorderStyle::bsSizeToolWin);
    }
    void FitGrid()
    {
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetBounds(0, 0, ClientWidth(), ClientHeight());
    }

protected:
    void BoundsChanged() override
    {
        controls::TCustomForm::BoundsChanged();
        FitGrid();
    }
};

} // namespace

void TCustomDBGrid::ShowPopupEditor(TColumn* column, int x, int y)
{
    // Only a column bound to a nested dataset field has a pop-up editor.
    auto* field = dynamic_cast<data::TDataSetField*>(column ? column->Field() : nullptr);
    if (!field || field->DataType() != data::TFieldType::ftDataSet)
        return;
    data::TDataSet* nested = field->NestedDataSet();
    if (!nested)
        return;
    // A pop-up grid on these rows that is still there is shown again.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* popup = dynamic_cast<TCustomDBGrid*>(Components(i));
        if (!popup || !popup->DataSource() || popup->DataSource()->DataSet() != nested || !popup->Enabled() ||
            popup->InState(components::TComponentState::csDestroying))
            continue;
        if (auto* host = dynamic_cast<controls::TCustomForm*>(popup->Parent()))
            host->Show();
        if (popup->CanFocus())
            popup->SetFocus();
        return;
    }

    // The nested rows are shown from the parent's current record on.
    if (!nested->Active() && field->DataSet() && field->DataSet()->Active())
        nested->Open();
    nested->CheckBrowseMode();
    TCustomDBGrid* popup = nullptr;
    try {
        components::TObject* made = ClassType().Factory ? ClassType().Factory(this) : nullptr;
        popup = dynamic_cast<TCustomDBGrid*>(made);
        if (!popup) {
            delete made;
            popup = new TDBGrid(this);
        }
        auto* host = new TPopupGridWindow(popup);
        auto* source = new data::TDataSource(popup);
        source->SetDataSet(nested);
        // The pop-up looks and behaves like its grid.
        popup->SetColor(Color());
        popup->SetEnabled(Enabled());
        popup->SetFixedColor(FixedColor());
        popup->SetFont(Font());
        popup->SetDBOptions(FOptions);
        popup->SetTitleFont(FTitleFont.get());
        popup->SetReadOnly(FReadOnly);
        popup->SetBiDiMode(BiDiMode());
        popup->SetParent(host);
        popup->SetDataSource(source);
        popup->Columns()->SetState(FColumns->State());
        if (popup->Columns()->Count() > 0)
            popup->Columns()->Items(0)->SetExpanded(true);

        // At the current cell's bottom-right corner unless a place is given;
        // as wide as its columns up to half the screen, a quarter of the
        // screen high.
        platform::TPoint at{x, y};
        if (x < 0 || y < 0) {
            const TRect cell = CellRect(Col(), Row());
            at = ClientToScreen({RightToLeft() ? cell.Left : cell.Right, cell.Bottom});
        }
        const int screenWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
        const int screenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
        int64_t columnsWidth = popup->Cols().Sum(0, popup->ColCount(), popup->GridLineWidth());
        columnsWidth += (popup->Width() - popup->ClientWidth()) + platform::GetSystemMetrics(platform::SM_CXVSCROLL);
        const int width = columnsWidth < screenWidth / 2 ? static_cast<int>(columnsWidth) : screenWidth / 4;
        host->SetBounds(at.X, at.Y, host->Width(), host->Height());
        host->SetClientSize(std::max(width, 1), std::max(screenHeight / 4, 1));
        host->FitGrid();
        host->Show();
        if (popup->CanFocus())
            popup->SetFocus();
    } catch (...) {
        delete popup;
        throw;
    }
}

void TCustomDBGrid::FreePopupGrids()
{
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        if (i >= ComponentCount())
            continue;
        if (auto* popup = dynamic_cast<TCustomDBGrid*>(Components(i));
            popup && !popup->InState(components::TComponentState::csDestroying))
            delete popup;
    }
}

} // namespace grids
