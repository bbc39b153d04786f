/*
 * Handles the pop-up model's hover, mouse, wheel and key input, and turns each value change into a
 * slide animation. Hover tracking sets button states, the hovered column and the hovered value,
 * and asks for repaints through OnInvalidate. Presses on column buttons and on cells off the band,
 * wheel turns and the Up and Down keys all go through AnimateColumnValueChanged. It completes any
 * running slide before starting a new one and reports the timer state through
 * OnAnimationStateChanged. OK and Cancel react only when that row is shown and a parent owner is
 * set: a press shows the pressed look and a release closes the picker.
 */
#include "pickers/popup_model.h"

#include <algorithm>

#include "pickers/base_picker_model.h"

// Hover, mouse, wheel and key input of the pop-up, and the slide that every
// value change runs through.

namespace pickers {

namespace {

void SetState(TPickerButton& b, TPickerButtonState s) { b.FState = s; }

} // namespace

void TPickerPopupModel::SetMouseOver(int index)
{
    // Any index outside -1..count-1 means no column; for example, 5 with three columns becomes -1.
    if (index < -1 || index >= static_cast<int>(FColumns.size()))
        index = -1;
    // An unchanged index causes no repaint.
    if (index == FMouseOver)
        return;
    FMouseOver = index;
    // The whole pop-up is repainted, because both the old and the new column change whether their
    // buttons are drawn.
    Invalidate(-1);
}

void TPickerPopupModel::UpdateHoverItems(TPoint p)
{
    FMouseInside = true;
    // Kept so that AnimationFinished can redo the hover at the last pointer position.
    FMousePos = p;
    const int index = GetColumnByMousePos(p);
    for (size_t i = 0; i < FColumns.size(); ++i) {
        TPickerColumn* column = FColumns[i];
        // Every other column loses its hot buttons and is repainted, whether or not anything
        // changed.
        if (static_cast<int>(i) != index) {
            SetState(column->FUpButton, TPickerButtonState::pbsNone);
            SetState(column->FDownButton, TPickerButtonState::pbsNone);
            Invalidate(static_cast<int>(i));
            continue;
        }
        // FMouseOver is set only when the point lies inside a column; outside every column it
        // keeps its value unless the OK/Cancel check below resets it.
        FMouseOver = index;
        if (column->FUpButton.FBoundsRect.Contains(p)) {
            SetState(column->FUpButton, TPickerButtonState::pbsHot);
            SetState(column->FDownButton, TPickerButtonState::pbsNone);
            // While the pointer is on a button, no cell is highlighted.
            FMouseOverValue.reset();
        } else if (column->FDownButton.FBoundsRect.Contains(p)) {
            SetState(column->FDownButton, TPickerButtonState::pbsHot);
            SetState(column->FUpButton, TPickerButtonState::pbsNone);
            FMouseOverValue.reset();
        } else {
            SetState(column->FUpButton, TPickerButtonState::pbsNone);
            SetState(column->FDownButton, TPickerButtonState::pbsNone);
            // Both the value and the exact point are kept; GetColumnCells lights only the cell
            // that contains the point.
            if (const std::optional<TPickerCellHit> hit = GetCellValueByMousePos(p)) {
                FMouseOverValue = hit->Value;
                FMouseOverPoint = p;
            } else {
                FMouseOverValue.reset();
            }
        }
        Invalidate(index);
    }
    // Hovering OK or Cancel clears the column hover, so no column draws its buttons.
    if (FShowOkCancel) {
        TPickerButton& ok = FOkCancelButtons.FOkButton;
        TPickerButton& cancel = FOkCancelButtons.FCancelButton;
        if (ok.FBoundsRect.Contains(p)) {
            SetState(ok, TPickerButtonState::pbsHot);
            SetState(cancel, TPickerButtonState::pbsNone);
            FMouseOver = -1;
        } else if (cancel.FBoundsRect.Contains(p)) {
            SetState(cancel, TPickerButtonState::pbsHot);
            SetState(ok, TPickerButtonState::pbsNone);
            FMouseOver = -1;
        } else {
            SetState(ok, TPickerButtonState::pbsNone);
            SetState(cancel, TPickerButtonState::pbsNone);
        }
        Invalidate(-1);
    }
}

void TPickerPopupModel::MouseLeave()
{
    // Every button is reset, pressed ones included, along with the hovered column and value.
    FMouseInside = false;
    FMouseOver = -1;
    FMouseOverValue.reset();
    for (TPickerColumn* column : FColumns) {
        SetState(column->FUpButton, TPickerButtonState::pbsNone);
        SetState(column->FDownButton, TPickerButtonState::pbsNone);
    }
    SetState(FOkCancelButtons.FOkButton, TPickerButtonState::pbsNone);
    SetState(FOkCancelButtons.FCancelButton, TPickerButtonState::pbsNone);
    Invalidate(-1);
}

void TPickerPopupModel::MouseDown(TPoint p)
{
    // An OK or Cancel press only shows the pressed look; the action waits for MouseUp on the same
    // row.
    if (FShowOkCancel && FParentOwner) {
        for (TPickerButton* b : {&FOkCancelButtons.FOkButton, &FOkCancelButtons.FCancelButton}) {
            if (b->FBoundsRect.Contains(p)) {
                SetState(*b, TPickerButtonState::pbsPressed);
                Invalidate(-1);
                return;
            }
        }
    }
    const int index = GetColumnByMousePos(p);
    // A press outside every column and button does nothing.
    if (index < 0)
        return;
    TPickerColumn* column = FColumns[static_cast<size_t>(index)];
    const int current = column->GetCurrentValue();
    if (column->FUpButton.FBoundsRect.Contains(p)) {
        // At the first value PreviousValue is empty: the press is ignored and the button is not
        // drawn pressed.
        if (const std::optional<int> prev = column->PreviousValue(current)) {
            AnimateColumnValueChanged(column, *prev, -1);
            SetState(column->FUpButton, TPickerButtonState::pbsPressed);
        }
        return;
    }
    if (column->FDownButton.FBoundsRect.Contains(p)) {
        if (const std::optional<int> next = column->NextValue(current)) {
            AnimateColumnValueChanged(column, *next, 1);
            SetState(column->FDownButton, TPickerButtonState::pbsPressed);
        }
        return;
    }
    // A cell press slides by its row distance; for example, a cell two rows below the band gives
    // Rows 2 and two steps. A press on the band (Rows 0), or where no value is reachable, does
    // nothing.
    const std::optional<TPickerCellHit> hit = GetCellValueByMousePos(p);
    if (hit && hit->Rows != 0)
        AnimateColumnValueChanged(column, hit->Value, hit->Rows);
}

void TPickerPopupModel::MouseUp(TPoint p)
{
    if (FShowOkCancel && FParentOwner) {
        TPickerButton& ok = FOkCancelButtons.FOkButton;
        TPickerButton& cancel = FOkCancelButtons.FCancelButton;
        if (ok.FBoundsRect.Contains(p) || cancel.FBoundsRect.Contains(p)) {
            // A release on OK accepts and a release on Cancel does not; both buttons are reset
            // before the owner closes.
            const bool accept = ok.FBoundsRect.Contains(p);
            SetState(ok, TPickerButtonState::pbsNone);
            SetState(cancel, TPickerButtonState::pbsNone);
            FParentOwner->CloseUp(accept);
            return;
        }
    }
    // Pressed column buttons go back to their hover look.
    UpdateHoverItems(p);
}

bool TPickerPopupModel::MouseWheel(TPoint p, bool wheelDown, bool ctrl, int scrollLines)
{
    const int index = GetColumnByMousePos(p);
    if (index < 0)
        return false;
    TPickerColumn* column = FColumns[static_cast<size_t>(index)];
    // A setting below one line (the "scroll a page" value read as a signed
    // number) counts as one line instead of reversing the direction.
    const int lines = ctrl ? std::max(1, scrollLines) : 1;
    // Near a range end CalcNextValue may return fewer steps; zero steps means the wheel changed
    // nothing and false is returned.
    const TPickerStep step = column->CalcNextValue(column->GetCurrentValue(), wheelDown ? lines : -lines);
    if (step.Steps == 0)
        return false;
    AnimateColumnValueChanged(column, step.Value, step.Steps);
    return true;
}

void TPickerPopupModel::StepColumn(int index, int delta)
{
    // The index must be valid; KeyDown ensures this by selecting column 0 first when no column is
    // selected.
    TPickerColumn* column = FColumns[static_cast<size_t>(index)];
    const int current = column->GetCurrentValue();
    // The sign of delta picks the direction, and the value moves by one; delta itself is passed as
    // the slide's step count.
    const std::optional<int> v = delta > 0 ? column->NextValue(current) : column->PreviousValue(current);
    if (v)
        AnimateColumnValueChanged(column, *v, delta);
}

bool TPickerPopupModel::KeyDown(TPickerKey key)
{
    const int count = static_cast<int>(FColumns.size());
    switch (key) {
    case TPickerKey::pkLeft:
        // Left stops at the first column, and the key still counts as handled when nothing moves.
        if (FMouseOver > 0)
            SetMouseOver(FMouseOver - 1);
        return true;
    case TPickerKey::pkRight:
        // Right with no column selected selects the first one; at the last column it stays where
        // it is.
        if (FMouseOver < 0 && count > 0)
            SetMouseOver(0);
        else if (FMouseOver >= 0 && FMouseOver < count - 1)
            SetMouseOver(FMouseOver + 1);
        return true;
    case TPickerKey::pkUp:
    case TPickerKey::pkDown:
        if (count == 0)
            return true;
        // With no column selected, Up and Down select the first column and then step it.
        if (FMouseOver < 0)
            SetMouseOver(0);
        StepColumn(FMouseOver, key == TPickerKey::pkDown ? 1 : -1);
        return true;
    default: return false;
    }
}

void TPickerPopupModel::AnimateColumnValueChanged(TPickerColumn* column, int newValue, int steps)
{
    // Any running slide is completed, with its value applied, before this one replaces it.
    FinishAnimation();
    // The hover highlight is cleared because the values under the pointer are about to move.
    FMouseOverValue.reset();
    // The slide receives the row pitch as its distance per step.
    FAnimation = std::make_unique<TPickerSlideAnimation>(this, column, newValue, steps, FItemHeight);
    FAnimation->Start(Now());
    OnAnimationStateChanged(true);
}

void TPickerPopupModel::AnimationFinished()
{
    // After a slide, the hover is worked out again at the last pointer position, so the highlight
    // matches the values that now lie under it.
    if (FMouseInside)
        UpdateHoverItems(FMousePos);
    Invalidate(-1);
}

void TPickerPopupModel::Tick()
{
    if (!IsAnimating())
        return;
    // If a tick throws, the window is told to stop its timer before the exception goes on.
    try {
        FAnimation->Tick(Now());
    } catch (...) {
        OnAnimationStateChanged(false);
        throw;
    }
    // A tick that ends the slide also stops the timer.
    if (!IsAnimating())
        OnAnimationStateChanged(false);
}

void TPickerPopupModel::FinishAnimation()
{
    if (!IsAnimating())
        return;
    try {
        FAnimation->Finish();
    } catch (...) {
        OnAnimationStateChanged(false);
        throw;
    }
    OnAnimationStateChanged(false);
}

void TPickerPopupModel::StopAnimation()
{
    if (!IsAnimating())
        return;
    // The slide stops without applying its value; the draw offset is reset so the column is drawn
    // at rest.
    FAnimation->Stop();
    if (TPickerColumn* column = FAnimation->Column())
        column->FDrawOffset = 0;
    OnAnimationStateChanged(false);
    Invalidate(-1);
}

void TPickerPopupModel::InvalidateColumn(TPickerColumn* column) { Invalidate(IndexOf(column)); }

} // namespace pickers
