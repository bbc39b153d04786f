// Columns and titles of the data grid: defaults taken from the field and the
// grid, the write-through of dynamic columns, and column layout files.
#include "grids/db_columns.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "components/reader.h"
#include "components/writer.h"
#include "core/ustring.h"
#include "data/dataset.h"
#include "data/field.h"
#include "data/field_object.h"
#include "grids/db_grid.h"
#include "platform/syscolors.h"

namespace grids {

namespace {

// While a column changes its own font (following a default, scaling), the
// font's change notice is not taken for the user's assignment.
class Refreshing {
public:
    // Sets the flag for the guard's lifetime and clears it on destruction, also when Assign
    // throws.
    explicit Refreshing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Refreshing() { flag_ = false; }
    Refreshing(const Refreshing&) = delete;
    Refreshing& operator=(const Refreshing&) = delete;

private:
    bool& flag_;
};

} // namespace

using namespace components;
using TFieldAlignment = data::TAlignment;

// ---- TColumnTitle ----------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont(std::make_unique<controls::TFont>())
{
    FFont->OnChange = core::Closure<void(TObject*)>(this, &TColumnTitle::FontChanged);
}

TPersistent* TColumnTitle::GetOwner() const { return FColumn; }

// A font change made from outside marks the title font as assigned, so it stops following the
// grid's title font. Changes made under a Refreshing guard are ignored.
void TColumnTitle::FontChanged(TObject*)
{
    if (FRefreshing || !FColumn)
        return;
    FColumn->FAssignedValues.Include(TColumnValue::cvTitleFont);
    FColumn->Changed(false);
}

// Prefers the bound field's DisplayName, then the stored field name. With no column, it is empty.
std::u16string TColumnTitle::DefaultCaption() const
{
    if (!FColumn)
        return {};
    if (data::TField* f = FColumn->Field())
        return f->DisplayName();
    return FColumn->FieldName();
}

std::u16string TColumnTitle::Caption() const
{
    if (FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleCaption))
        return FCaption;
    return DefaultCaption();
}

// A dynamic column with an active link and a field writes the field's display label and records
// nothing itself. Otherwise the caption is recorded as assigned, even when it equals the default.
void TColumnTitle::SetCaption(const std::u16string& value)
{
    if (!FColumn)
        return;
    TColumn& c = *FColumn;
    // A dynamic column's caption is the field's label.
    if (!c.Stored() && c.Grid() && c.Grid()->DataLink()->Active() && c.Field()) {
        c.Field()->SetDisplayLabel(value);
        return;
    }
    if (c.FAssignedValues.Contains(TColumnValue::cvTitleCaption) && value == FCaption)
        return;
    FCaption = value;
    c.FAssignedValues.Include(TColumnValue::cvTitleCaption);
    c.Changed(false);
}

// A title's default alignment is always left-justified, whatever the field's alignment.
TFieldAlignment TColumnTitle::Alignment() const
{
    if (FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleAlignment))
        return FAlignment;
    return TFieldAlignment::taLeftJustify;
}

void TColumnTitle::SetAlignment(TFieldAlignment value)
{
    if (!FColumn || (FColumn->FAssignedValues.Contains(TColumnValue::cvTitleAlignment) && value == FAlignment))
        return;
    FAlignment = value;
    FColumn->FAssignedValues.Include(TColumnValue::cvTitleAlignment);
    FColumn->Changed(false);
}

// The grid's FixedColor, or clBtnFace when the column is not in a grid.
core::TColor TColumnTitle::DefaultColor() const
{
    TCustomDBGrid* g = FColumn ? FColumn->Grid() : nullptr;
    return g ? g->FixedColor() : core::clBtnFace;
}

core::TColor TColumnTitle::Color() const
{
    if (FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleColor))
        return FColor;
    return DefaultColor();
}

void TColumnTitle::SetColor(core::TColor value)
{
    if (!FColumn || (FColumn->FAssignedValues.Contains(TColumnValue::cvTitleColor) && value == FColor))
        return;
    FColor = value;
    FColumn->FAssignedValues.Include(TColumnValue::cvTitleColor);
    FColumn->Changed(false);
}

// While the title font is not assigned, the getter copies the grid's title font into FFont, or the
// column's font when there is no grid. The copy runs under a guard so that FontChanged does not
// mark it assigned. The const_cast is there because this sync happens inside a getter.
controls::TFont* TColumnTitle::Font() const
{
    if (FColumn && !FColumn->FAssignedValues.Contains(TColumnValue::cvTitleFont)) {
        TCustomDBGrid* g = FColumn->Grid();
        controls::TFont* def = g ? g->TitleFont() : FColumn->Font();
        if (!FFont->Equals(*def)) {
            auto* self = const_cast<TColumnTitle*>(this);
            const Refreshing quiet(self->FRefreshing);
            self->FFont->Assign(def);
        }
    }
    return FFont.get();
}

// Copied under the guard so FontChanged does not report it. The single Changed below then reports
// it once.
void TColumnTitle::SetFont(controls::TFont* value)
{
    if (!value)
        return;
    // Assigned, even a font equal to the default, it no longer follows the grid's title font.
    {
        const Refreshing quiet(FRefreshing);
        FFont->Assign(value);
    }
    if (FColumn) {
        FColumn->FAssignedValues.Include(TColumnValue::cvTitleFont);
        FColumn->Changed(false);
    }
}

// Only an assigned title font is scaled, since an unassigned one follows its default. A zero
// divisor is skipped. Height 12 with m=144 and d=96 becomes MulDiv(12, 144, 96) = 18.
void TColumnTitle::ScaleFont(int m, int d)
{
    if (!FColumn || !FColumn->FAssignedValues.Contains(TColumnValue::cvTitleFont) || d == 0)
        return;
    const Refreshing quiet(FRefreshing);
    FFont->SetHeight(platform::MulDiv(FFont->Height(), m, d));
}

// Clears the four title flags and the caption. Font() then copies the default font back in, and
// Changed is told whether a title font had been assigned.
void TColumnTitle::RestoreDefaults()
{
    if (!FColumn)
        return;
    const bool hadFont = FColumn->FAssignedValues.Contains(TColumnValue::cvTitleFont);
    FColumn->FAssignedValues =
        FColumn->FAssignedValues - TColumnValues{TColumnValue::cvTitleColor, TColumnValue::cvTitleCaption,
                                                 TColumnValue::cvTitleAlignment, TColumnValue::cvTitleFont};
    FCaption.clear();
    Font();
    FColumn->Changed(hadFont);
}

// Copies only what the source's column marks as assigned, through the setters, so this title ends
// up with the same assigned flags. A source without a column goes to the base Assign.
void TColumnTitle::Assign(TPersistent* source)
{
    auto* t = dynamic_cast<TColumnTitle*>(source);
    if (!t || !t->FColumn) {
        TPersistent::Assign(source);
        return;
    }
    const TColumnValues v = t->FColumn->FAssignedValues;
    if (v.Contains(TColumnValue::cvTitleAlignment))
        SetAlignment(t->Alignment());
    if (v.Contains(TColumnValue::cvTitleColor))
        SetColor(t->Color());
    if (v.Contains(TColumnValue::cvTitleCaption))
        SetCaption(t->Caption());
    if (v.Contains(TColumnValue::cvTitleFont))
        SetFont(t->Font());
}

// Written only when assigned and different from the default. An assigned caption equal to the
// default is not stored, so after reloading it is no longer assigned.
bool TColumnTitle::IsCaptionStored() const
{
    return FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleCaption) && FCaption != DefaultCaption();
}
bool TColumnTitle::IsAlignmentStored() const
{
    return FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleAlignment) &&
           FAlignment != TFieldAlignment::taLeftJustify;
}
bool TColumnTitle::IsColorStored() const
{
    return FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleColor) && FColor != DefaultColor();
}
bool TColumnTitle::IsFontStored() const
{
    return FColumn && FColumn->FAssignedValues.Contains(TColumnValue::cvTitleFont);
}

// clang-format off
DEFINE_CLASS(TColumnTitle)
    .Property(u"Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment)
        .Stored(&TColumnTitle::IsAlignmentStored)
    .Property(u"Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored)
    .Property(u"Color", &TColumnTitle::Color, &TColumnTitle::SetColor)
        .Idents(ColorIdents).Stored(&TColumnTitle::IsColorStored)
    .Property(u"Font", &TColumnTitle::Font, &TColumnTitle::SetFont).Stored(&TColumnTitle::IsFontStored)
END_CLASS
// clang-format on

// ---- TColumn ---------------------------------------------------------------------------------

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), FTitle(std::make_unique<TColumnTitle>(this)),
      FFont(std::make_unique<controls::TFont>())
{
    // Font changes from outside come to FontChanged. The constructor then copies the default font
    // in.
    FFont->OnChange = core::Closure<void(TObject*)>(this, &TColumn::FontChanged);
    RefreshDefaultFont();
}

// The grid's free notification on the field is removed, except while the grid itself is being
// destroyed.
TColumn::~TColumn()
{
    if (TCustomDBGrid* g = Grid(); g && FField && !g->InState(TComponentState::csDestroying))
        g->RemoveFreeNotification(FField);
}

// Null unless the owning collection is a TDBGridColumns.
TCustomDBGrid* TColumn::Grid() const
{
    auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
    return cols ? cols->Grid() : nullptr;
}

std::u16string TColumn::GetDisplayName() const
{
    return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

// Binds lazily. The first call with a name and no field looks the name up, when the dataset is
// active or has no default fields, and binds the result through SetField with all its effects.
data::TField* TColumn::Field() const
{
    if (!FField && !FFieldName.empty()) {
        TCustomDBGrid* g = Grid();
        data::TDataSet* ds = g ? g->DataLink()->DataSet() : nullptr;
        if (ds && (ds->Active() || !ds->DefaultFields()))
            if (data::TField* f = FindGridField(ds, FFieldName))
                const_cast<TColumn*>(this)->SetField(f);
    }
    return FField;
}

// A field already being destroyed is treated as null. The free notification moves from the old
// field to the new one, and FFieldName becomes the field's FullName. A dynamic column also drops
// its name when unbound and restores defaults, so every value follows the new field.
void TColumn::SetField(data::TField* value)
{
    if (value == FField)
        return;
    TCustomDBGrid* g = Grid();
    if (FField && g)
        g->RemoveFreeNotification(FField);
    if (value && value->InState(TComponentState::csDestroying))
        value = nullptr;
    FField = value;
    if (value) {
        if (g)
            g->FreeNotification(value);
        FFieldName = value->FullName();
    }
    if (!FStored) {
        if (!value)
            FFieldName.clear();
        RestoreDefaults();
    }
    Changed(false);
}

// While the grid is loading, no lookup is done and only the name is kept, so Field() binds it
// later. If SetField unbinds a dynamic column, it clears the name set here again.
void TColumn::SetFieldName(const std::u16string& value)
{
    data::TField* f = nullptr;
    TCustomDBGrid* g = Grid();
    if (g && g->DataLink()->DataSet() && !g->InState(TComponentState::csLoading) && !value.empty())
        f = FindGridField(g->DataLink()->DataSet(), value);
    FFieldName = value;
    SetField(f);
    Changed(false);
}

TFieldAlignment TColumn::DefaultAlignment() const
{
    data::TField* f = Field();
    return f ? f->Alignment() : TFieldAlignment::taLeftJustify;
}

TFieldAlignment TColumn::Alignment() const
{
    return FAssignedValues.Contains(TColumnValue::cvAlignment) ? FAlignment : DefaultAlignment();
}

// A dynamic column writes the alignment into the field and records nothing. With no active link or
// no field, the value is dropped.
void TColumn::SetAlignment(TFieldAlignment value)
{
    if (!FStored) {
        if (TCustomDBGrid* g = Grid(); g && g->DataLink()->Active() && Field())
            Field()->SetAlignment(value);
        return;
    }
    if (FAssignedValues.Contains(TColumnValue::cvAlignment) && value == FAlignment)
        return;
    FAlignment = value;
    FAssignedValues.Include(TColumnValue::cvAlignment);
    Changed(false);
}

core::TColor TColumn::DefaultColor() const
{
    TCustomDBGrid* g = Grid();
    return g ? g->Color() : core::clWindow;
}

core::TColor TColumn::Color() const
{
    return FAssignedValues.Contains(TColumnValue::cvColor) ? FColor : DefaultColor();
}

void TColumn::SetColor(core::TColor value)
{
    if (FAssignedValues.Contains(TColumnValue::cvColor) && value == FColor)
        return;
    FColor = value;
    FAssignedValues.Include(TColumnValue::cvColor);
    Changed(false);
}

controls::TFont* TColumn::DefaultFont() const
{
    TCustomDBGrid* g = Grid();
    return g ? g->Font() : FFont.get();
}

// Nothing happens for an assigned font. Without a grid, DefaultFont is FFont itself, so there is
// nothing to copy.
void TColumn::RefreshDefaultFont()
{
    if (FAssignedValues.Contains(TColumnValue::cvFont))
        return;
    controls::TFont* def = DefaultFont();
    if (def != FFont.get() && !FFont->Equals(*def)) {
        const Refreshing quiet(FRefreshing);
        FFont->Assign(def);
    }
}

// A width is scaled only when asked, when assigned and when it differs from defaultWidth. Width
// 100 with m=3 and d=2 becomes 150.
void TColumn::ChangeScale(int m, int d, bool widths, int defaultWidth)
{
    if (m == d || d == 0)
        return;
    if (FAssignedValues.Contains(TColumnValue::cvFont)) {
        const Refreshing quiet(FRefreshing);
        FFont->SetHeight(platform::MulDiv(FFont->Height(), m, d));
    }
    FTitle->ScaleFont(m, d);
    if (widths && FAssignedValues.Contains(TColumnValue::cvWidth) && FWidth != defaultWidth)
        FWidth = platform::MulDiv(FWidth, m, d);
}

controls::TFont* TColumn::Font() const
{
    const_cast<TColumn*>(this)->RefreshDefaultFont();
    return FFont.get();
}

void TColumn::SetFont(controls::TFont* value)
{
    if (!value)
        return;
    // Assigned, even a font equal to the default, it no longer follows the grid's font.
    {
        const Refreshing quiet(FRefreshing);
        FFont->Assign(value);
    }
    FAssignedValues.Include(TColumnValue::cvFont);
    Changed(false);
}

// Any outside change to the column font marks it as assigned.
void TColumn::FontChanged(TObject*)
{
    if (FRefreshing)
        return;
    FAssignedValues.Include(TColumnValue::cvFont);
    Changed(false);
}

// Gives -1 for a column that is not showing, 64 with no grid, and the grid's default column width
// with no field. Otherwise the grid works it out from the field's DisplayWidth and the title
// caption.
int TColumn::DefaultWidth() const
{
    if (!Showing())
        return -1;
    TCustomDBGrid* g = Grid();
    if (!g)
        return 64;
    data::TField* f = Field();
    if (!f)
        return g->DefaultColWidth();
    return g->CalcColWidth(f->DisplayWidth(), FTitle->Caption(), this);
}

int TColumn::Width() const
{
    if (!Showing())
        return -1;
    return FAssignedValues.Contains(TColumnValue::cvWidth) ? FWidth : DefaultWidth();
}

bool TColumn::GridUpdatesFields() const
{
    TCustomDBGrid* g = Grid();
    return g && g->HandleAllocated() && g->UpdateFields();
}

// For a dynamic column, a positive pixel width is turned back into the field's DisplayWidth when
// the grid updates fields. When the layout comes from the dataset and no width is assigned, it
// stops there and the width keeps following the field.
void TColumn::SetWidth(int value)
{
    if (!FStored) {
        TCustomDBGrid* g = Grid();
        data::TField* f = Field();
        if (f && GridUpdatesFields() && value > 0) {
            const int len = g->ColWidthToTextLength(value, Font());
            if (len > 0 && len != f->DisplayWidth())
                f->SetDisplayWidth(len);
        }
        if (g && g->LayoutFromDataset() && !FAssignedValues.Contains(TColumnValue::cvWidth))
            return;
    }
    if (value == -1)
        return;
    // The width is recorded only when one is already assigned or it differs from the default.
    // Changed runs in either case.
    if (FAssignedValues.Contains(TColumnValue::cvWidth) || value != DefaultWidth()) {
        FWidth = value;
        FAssignedValues.Include(TColumnValue::cvWidth);
    }
    Changed(false);
}

// Read-only when the grid or the field is read-only.
bool TColumn::DefaultReadOnly() const
{
    TCustomDBGrid* g = Grid();
    data::TField* f = Field();
    return (g && g->ReadOnly()) || (f && f->ReadOnly());
}

bool TColumn::ReadOnly() const
{
    return FAssignedValues.Contains(TColumnValue::cvReadOnly) ? FReadOnly : DefaultReadOnly();
}

void TColumn::SetReadOnly(bool value)
{
    if (!FStored) {
        if (TCustomDBGrid* g = Grid(); g && g->DataLink()->Active() && Field())
            Field()->SetReadOnly(value);
        return;
    }
    if (FAssignedValues.Contains(TColumnValue::cvReadOnly) && value == FReadOnly)
        return;
    FReadOnly = value;
    FAssignedValues.Include(TColumnValue::cvReadOnly);
    Changed(false);
}

void TColumn::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Changed(true);
}

// Hidden when this column or any ancestor column has Visible off.
bool TColumn::Visible() const
{
    if (!FVisible)
        return false;
    const TColumn* p = ParentColumn();
    return !p || p->Visible();
}

// A column shows only when it is visible and not expanded, and every ancestor is visible and
// expanded. When an ADT column is expanded, its child columns show in its place.
bool TColumn::Showing() const
{
    if (!FVisible || Expanded())
        return false;
    for (const TColumn* p = ParentColumn(); p; p = p->ParentColumn())
        if (!p->FVisible || !p->Expanded())
            return false;
    return true;
}

bool TColumn::Expandable() const
{
    const data::TField* f = Field();
    return f && (f->DataType() == data::TFieldType::ftADT || f->DataType() == data::TFieldType::ftArray);
}

// Searches only the earlier columns, from nearest to farthest, for one bound to this field's
// parent field. It gives null for a field with no parent.
TColumn* TColumn::ParentColumn() const
{
    const data::TField* f = Field();
    const data::TField* parent = f ? f->ParentField() : nullptr;
    if (!parent || !Collection())
        return nullptr;
    for (int i = Index() - 1; i >= 0; --i) {
        auto* c = static_cast<TColumn*>(Collection()->Items(i));
        if (c->Field() == parent)
            return c;
    }
    return nullptr;
}

// A top-level column has depth 0, and each ancestor column adds one.
int TColumn::Depth() const
{
    int depth = 0;
    for (const TColumn* p = ParentColumn(); p; p = p->ParentColumn())
        ++depth;
    return depth;
}

// Strict: a column is not its own descendant.
bool TColumn::IsDescendantOf(const TColumn* ancestor) const
{
    if (!ancestor || ancestor == this)
        return false;
    for (const TColumn* p = ParentColumn(); p; p = p->ParentColumn())
        if (p == ancestor)
            return true;
    return false;
}

TImeMode TColumn::ImeMode() const { return FImeMode; }

// For an unassigned column, imDontCare is ignored.
void TColumn::SetImeMode(TImeMode value)
{
    // Assigned only when already assigned or different from the default (the grid's: no preference).
    if (!FAssignedValues.Contains(TColumnValue::cvImeMode) && value == TImeMode::imDontCare)
        return;
    FImeMode = value;
    FAssignedValues.Include(TColumnValue::cvImeMode);
    Changed(false);
}

const std::u16string& TColumn::ImeName() const { return FImeName; }

// For an unassigned column, an empty name is ignored.
void TColumn::SetImeName(const std::u16string& value)
{
    if (!FAssignedValues.Contains(TColumnValue::cvImeName) && value.empty())
        return;
    FImeName = value;
    FAssignedValues.Include(TColumnValue::cvImeName);
    Changed(false);
}

void TColumn::SetExpanded(bool value)
{
    if (value == FExpanded)
        return;
    FExpanded = value;
    Changed(true);
}

void TColumn::SetIndex(int value)
{
    TCustomDBGrid* g = Grid();
    TCollection* cols = Collection();
    // An out-of-range target or a column outside a collection is left to the base class.
    if (!cols || value < 0 || value >= cols->Count()) {
        TCollectionItem::SetIndex(value);
        return;
    }
    // The columns of this column's child fields, right after it.
    const int first = Index();
    int count = 1;
    // Counts this column and the descendant columns directly after it. A leaf column gives count
    // 1.
    while (first + count < cols->Count() && static_cast<TColumn*>(cols->Items(first + count))->IsDescendantOf(this))
        ++count;
    if (!FStored) {
        // The dataset's field order follows a dynamic column's move: the field
        // at the target position, taken at this column's depth, gives its
        // place to this column's field.
        const TColumn* target = static_cast<TColumn*>(cols->Items(value));
        // The target is lifted up its ancestor chain to this column's depth, so only fields under
        // the same parent trade places.
        for (int d = target->Depth() - Depth(); d > 0 && target->ParentColumn(); --d)
            target = target->ParentColumn();
        data::TField* targetField = target->Field();
        data::TField* mine = Field();
        // The field is moved only with an active link, a distinct target among its sibling fields,
        // and the layout lock. EndLayout runs on both the normal and the throwing path.
        if (g && g->DataLink()->Active() && targetField && mine && target != this &&
            targetField->ParentField() == mine->ParentField() && g->AcquireLayoutLock()) {
            try {
                mine->SetIndex(targetField->Index());
            } catch (...) {
                g->EndLayout();
                throw;
            }
            g->EndLayout();
            // The layout pass has put a group of columns in the fields' new
            // order already; moving its first column alone would split it
            // until the next pass.
            if (count > 1)
                return;
        }
        TCollectionItem::SetIndex(value);
        return;
    }
    // A stored column moves together with the columns of its child fields
    // that follow it, as one block.
    if (count == 1 || !g) {
        TCollectionItem::SetIndex(value);
        return;
    }
    // A target inside the block itself is a no-op.
    if (value >= first && value < first + count)
        return;
    g->BeginLayout();
    try {
        std::vector<TCollectionItem*> block;
        // Example: block A, B and C at 2 to 4, moved to value 6. C goes to 6, then B to 5, then A
        // to 4, so the block ends at 6.
        for (int i = 0; i < count; ++i)
            block.push_back(cols->Items(first + i));
        // Moving right, the block ends at `value` (its last column goes first);
        // moving left, it starts there.
        if (value > first)
            for (int i = count - 1; i >= 0; --i)
                block[static_cast<size_t>(i)]->TCollectionItem::SetIndex(value - (count - 1 - i));
        else
            for (int i = 0; i < count; ++i)
                block[static_cast<size_t>(i)]->TCollectionItem::SetIndex(value + i);
    } catch (...) {
        g->EndLayout();
        throw;
    }
    g->EndLayout();
}

// Clears every assigned flag, the IME values, the pick list and the button style. The field name,
// Visible, Expanded and DropDownRows stay as they are.
void TColumn::RestoreDefaults()
{
    const bool hadFont = FAssignedValues.Contains(TColumnValue::cvFont);
    FTitle->RestoreDefaults();
    FAssignedValues = {};
    FImeMode = TImeMode::imDontCare;
    FImeName.clear();
    RefreshDefaultFont();
    FPickList->Strings().clear();
    FButtonStyle = TColumnButtonStyle::cbsAuto;
    Changed(hadFont);
}

// The collection's update is held and released on both paths. Width, IME, alignment and read-only
// are copied straight into the fields, which skips their setters' dynamic-column branches. Color
// and font go through their setters.
void TColumn::Assign(TPersistent* source)
{
    auto* c = dynamic_cast<TColumn*>(source);
    if (!c) {
        TCollectionItem::Assign(source);
        return;
    }
    if (Collection())
        Collection()->BeginUpdate();
    try {
        RestoreDefaults();
        SetFieldName(c->FieldName()); // bound to the named field of this grid's dataset
        const TColumnValues v = c->FAssignedValues;
        if (v.Contains(TColumnValue::cvColor))
            SetColor(c->Color());
        if (v.Contains(TColumnValue::cvWidth)) {
            FWidth = c->FWidth;
            FAssignedValues.Include(TColumnValue::cvWidth);
        }
        if (v.Contains(TColumnValue::cvFont))
            SetFont(c->Font());
        if (v.Contains(TColumnValue::cvImeMode)) {
            FImeMode = c->FImeMode;
            FAssignedValues.Include(TColumnValue::cvImeMode);
        }
        if (v.Contains(TColumnValue::cvImeName)) {
            FImeName = c->FImeName;
            FAssignedValues.Include(TColumnValue::cvImeName);
        }
        if (v.Contains(TColumnValue::cvAlignment)) {
            FAlignment = c->FAlignment;
            FAssignedValues.Include(TColumnValue::cvAlignment);
        }
        if (v.Contains(TColumnValue::cvReadOnly)) {
            FReadOnly = c->FReadOnly;
            FAssignedValues.Include(TColumnValue::cvReadOnly);
        }
        FTitle->Assign(c->Title());
        FDropDownRows = c->FDropDownRows;
        FButtonStyle = c->FButtonStyle;
        FPickList->Assign(c->FPickList.get());
        FVisible = c->FVisible;
        FExpanded = c->FExpanded;
    } catch (...) {
        if (Collection())
            Collection()->EndUpdate();
        throw;
    }
    if (Collection())
        Collection()->EndUpdate();
}

// Each of these predicates writes a value only when it is assigned and, except for the font,
// differs from the current default.
bool TColumn::IsAlignmentStored() const
{
    return FAssignedValues.Contains(TColumnValue::cvAlignment) && FAlignment != DefaultAlignment();
}
bool TColumn::IsColorStored() const
{
    return FAssignedValues.Contains(TColumnValue::cvColor) && FColor != DefaultColor();
}
bool TColumn::IsFontStored() const { return FAssignedValues.Contains(TColumnValue::cvFont); }
bool TColumn::IsWidthStored() const
{
    return FAssignedValues.Contains(TColumnValue::cvWidth) && FWidth != DefaultWidth();
}
bool TColumn::IsReadOnlyStored() const
{
    return FAssignedValues.Contains(TColumnValue::cvReadOnly) && FReadOnly != DefaultReadOnly();
}

// clang-format off
DEFINE_CLASS(TColumn)
    .Factory([](TObject* owner) -> TObject* { return new TColumn(dynamic_cast<TCollection*>(owner)); })
    .Property(u"Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored)
    .Property(u"ButtonStyle", &TColumn::ButtonStyle, &TColumn::SetButtonStyle)
        .Default(static_cast<int64_t>(TColumnButtonStyle::cbsAuto))
    .Property(u"Color", &TColumn::Color, &TColumn::SetColor).Idents(ColorIdents).Stored(&TColumn::IsColorStored)
    .Property(u"DropDownRows", &TColumn::DropDownRows, &TColumn::SetDropDownRows).Default(7)
    .Property(u"Expanded", &TColumn::Expanded, &TColumn::SetExpanded).Stored(&TColumn::IsExpandedStored)
    .Property(u"FieldName", &TColumn::FieldName, &TColumn::SetFieldName)
    .Property(u"Font", &TColumn::Font, &TColumn::SetFont).Stored(&TColumn::IsFontStored)
    .Property(u"ImeMode", &TColumn::ImeMode, &TColumn::SetImeMode).Stored(&TColumn::IsImeModeStored)
    .Property(u"ImeName", &TColumn::ImeName, &TColumn::SetImeName).Stored(&TColumn::IsImeNameStored)
    .Property(u"PickList", &TColumn::PickListItems, &TColumn::SetPickListItems).Stored(&TColumn::IsPickListStored)
    .Property(u"ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Stored(&TColumn::IsReadOnlyStored)
    .Property(u"Title", &TColumn::Title, &TColumn::SetTitle)
    .Property(u"Width", &TColumn::Width, &TColumn::SetWidth).Stored(&TColumn::IsWidthStored)
    .Property(u"Visible", &TColumn::Visible, &TColumn::SetVisible).Stored(true)
END_CLASS
// clang-format on

// ---- TDBGridColumns ------------------------------------------------------------------------

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid, const ClassInfo& itemClass) : TCollection(itemClass), FGrid(grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

// Decided from the first column alone. An empty collection counts as default.
TDBGridColumnsState TDBGridColumns::State() const
{
    return Count() > 0 && Items(0)->Stored() ? TDBGridColumnsState::csCustomized : TDBGridColumnsState::csDefault;
}

// Going back to default clears the columns, and customizing builds one column for each dataset
// field.
void TDBGridColumns::SetState(TDBGridColumnsState value)
{
    if (value == State())
        return;
    if (value == TDBGridColumnsState::csDefault)
        Clear();
    else
        RebuildColumns();
}

// Columns are added in field order, and each ADT or array field is followed directly by its child
// fields' columns, depth first. EndLayout runs only when the lock was taken.
void TDBGridColumns::RebuildColumns()
{
    const bool locked = FGrid && FGrid->AcquireLayoutLock();
    try {
        Clear();
        data::TDataSet* ds = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
        // The columns of an object field's children follow its own column.
        std::function<void(data::TFields&)> add = [&](data::TFields& fields) {
            for (int i = 0; i < fields.Count(); ++i) {
                data::TField* f = fields[i];
                Add()->SetFieldName(f->FullName());
                if (f->DataType() == data::TFieldType::ftADT || f->DataType() == data::TFieldType::ftArray)
                    if (auto* object = dynamic_cast<data::TObjectField*>(f))
                        add(object->Fields());
            }
        };
        if (ds)
            add(ds->Fields());
    } catch (...) {
        if (locked)
            FGrid->EndLayout();
        throw;
    }
    if (locked)
        FGrid->EndLayout();
}

void TDBGridColumns::RestoreDefaults()
{
    BeginUpdate();
    try {
        for (int i = 0; i < Count(); ++i)
            Items(i)->RestoreDefaults();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Ignored while the grid loads. A null item relays out the whole grid. Otherwise, only the
// matching raw column is redrawn and resized, and an index outside ColCount is skipped.
void TDBGridColumns::Update(TCollectionItem* item)
{
    if (!FGrid || FGrid->InState(TComponentState::csLoading))
        return;
    if (!item) {
        FGrid->LayoutChanged();
        return;
    }
    auto* c = static_cast<TColumn*>(item);
    const int32_t raw = FGrid->DataToRawColumn(c->Index());
    if (raw < 0 || raw >= FGrid->ColCount())
        return;
    FGrid->InvalidateCol(raw);
    FGrid->SetColWidths(raw, c->Width());
}

void TDBGridColumns::SaveToStream(core::TStream& s)
{
    // The wrapper borrows this collection, so the writer streams it as the wrapper's Columns
    // property without taking ownership.
    TColumnsWrapper wrapper(nullptr);
    wrapper.Borrow(this);
    WriteComponentToStream(s, &wrapper);
}

// Reads into a fresh collection that the wrapper owns, then copies it in. If the read throws, this
// collection is left unchanged, and the wrapper deletes the temporary copy.
void TDBGridColumns::LoadFromStream(core::TStream& s)
{
    TColumnsWrapper wrapper(nullptr);
    wrapper.SetColumns(new TDBGridColumns(FGrid, ItemClass()));
    ReadComponentFromStream(s, &wrapper);
    Assign(wrapper.Columns());
}

void TDBGridColumns::SaveToFile(const std::u16string& fileName)
{
    // fmCreate; the file name is handed to the stream as UTF-8.
    core::TFileStream f(core::ToUtf8(fileName), core::TFileMode::fmCreate);
    SaveToStream(f);
}

void TDBGridColumns::LoadFromFile(const std::u16string& fileName)
{
    core::TFileStream f(core::ToUtf8(fileName), core::TFileMode::fmOpenRead);
    LoadFromStream(f);
}

DEFINE_CLASS(TDBGridColumns)
END_CLASS

// ---- TColumnsWrapper -------------------------------------------------------------------------

TColumnsWrapper::TColumnsWrapper(TComponent* owner) : TComponent(owner) {}

// Deletes only a collection it owns. A borrowed one is left alone.
TColumnsWrapper::~TColumnsWrapper()
{
    if (FOwned)
        delete FColumns;
}

// Three cases. With a borrowed collection and a different value, the value is copied in. With no
// collection or a null value, any owned one is deleted and value is taken over, owned when not
// null. With an owned collection and a different value, the value is copied in. In both copy cases
// the caller keeps value.
void TColumnsWrapper::SetColumns(TDBGridColumns* value)
{
    if (FColumns && value && FColumns != value && !FOwned) {
        FColumns->Assign(value);
        return;
    }
    if (!FColumns || !value) {
        if (FOwned)
            delete FColumns;
        FColumns = value;
        FOwned = value != nullptr;
        return;
    }
    if (FColumns != value)
        FColumns->Assign(value);
}

// clang-format off
DEFINE_CLASS(TColumnsWrapper)
    .Property(u"Columns", &TColumnsWrapper::Columns, &TColumnsWrapper::SetColumns)
END_CLASS
// clang-format on

} // namespace grids
