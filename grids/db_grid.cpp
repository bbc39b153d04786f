// The data grid: construction, options and the layout pass that rebuilds the
// columns and geometry from the dataset.
#include "grids/db_grid.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/ustring.h"
#include "data/field.h"
#include "grids/grid_errors.h"
#include "platform/messages.h"
#include "platform/syscolors.h"
#include "platform/window.h"

namespace grids {

using namespace components;
using data::TDataSetState;

// Each data grid option sets the base grid options it stands for: column resizing allows both
// sizing and moving, and column and row lines each draw both fixed and normal lines. Options not
// tested here add no base option.
TGridOptions GridOptionsFor(TDBGridOptions o)
{
    TGridOptions g;
    if (o.Contains(dgEditing))
        g = g + TGridOptions{goEditing};
    if (o.Contains(dgAlwaysShowEditor))
        g = g + TGridOptions{goAlwaysShowEditor};
    if (o.Contains(dgColumnResize))
        g = g + TGridOptions{goColSizing, goColMoving};
    if (o.Contains(dgColLines))
        g = g + TGridOptions{goFixedVertLine, goVertLine};
    if (o.Contains(dgRowLines))
        g = g + TGridOptions{goFixedHorzLine, goHorzLine};
    if (o.Contains(dgTabs))
        g = g + TGridOptions{goTabs};
    if (o.Contains(dgRowSelect))
        g = g + TGridOptions{goRowSelect};
    if (o.Contains(dgTitleClick))
        g = g + TGridOptions{goFixedRowClick};
    if (o.Contains(dgTitleHotTrack))
        g = g + TGridOptions{goFixedHotTrack};
    return g;
}

// ---- construction ----------------------------------------------------------------------------

TCustomDBGrid::TCustomDBGrid(TComponent* owner) : TCustomGrid(owner), FTitleFont(std::make_unique<controls::TFont>())
{
    // The data grid paints every cell itself.
    TCustomGrid::SetDefaultDrawing(false);
    SetVirtualView(true);
    SetScrollBars(TScrollStyle::ssHorizontal);
    SetOptions(GridOptionsFor(FOptions));
    FColumns = std::make_unique<TDBGridColumns>(this, TColumn::StaticClass());
    SetRowCount(2);
    SetColCount(2);
    FDataLink = std::make_unique<TGridDataLink>(this);
    SetColor(core::clWindow);
    SetParentColor(false);
    // The title font starts as a copy of the grid font. The copy is made before OnChange is
    // hooked, so TitleFontChanged cannot clear ParentFont here.
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = core::Closure<void(TObject*)>(this, &TCustomDBGrid::TitleFontChanged);
    SetColWidths(0, FIndicatorWidth);
    HideEditor();
}

TCustomDBGrid::~TCustomDBGrid()
{
    // Teardown order: popup grids first, then the columns, then the link is detached from its
    // source before it is released.
    FreePopupGrids();
    FColumns->Clear();
    FDataLink->SetDataSource(nullptr);
    FDataLink.reset();
}

void TCustomDBGrid::CheckUniDirectional(data::TDataSource* source) const
{
    // A null source, or a source without a dataset, passes the check.
    if (source && source->DataSet() && source->DataSet()->IsUniDirectional())
        data::DatabaseError(core::FromAscii(SDataSetUnidirectional));
}

void TCustomDBGrid::SetDataSource(data::TDataSource* value)
{
    // Returning early here means re-assigning the same source keeps the bookmarks.
    if (value == FDataLink->DataSource())
        return;
    // A refused source raises before the bookmarks or the link are touched.
    CheckUniDirectional(value);
    FBookmarks.Clear();
    FDataLink->SetDataSource(value);
    // The free notification brings Notification below to detach the source when it is destroyed.
    if (value)
        value->FreeNotification(this);
}

void TCustomDBGrid::SetColumns(TDBGridColumns* value)
{
    // A null value is ignored, and the grid keeps its own collection and copies into it.
    if (value)
        FColumns->Assign(value);
}

// dgRowSelect strips the editing options before the comparison, so {dgRowSelect, dgEditing} counts
// as equal to a stored {dgRowSelect} and changes nothing.
void TCustomDBGrid::SetDBOptions(TDBGridOptions value)
{
    if (value.Contains(dgRowSelect))
        value = value - TDBGridOptions{dgEditing, dgAlwaysShowEditor};
    if (value == FOptions)
        return;
    // The base grid options are set while FOptions still holds the old set, which the multi-select
    // test below relies on.
    SetOptions(GridOptionsFor(value));
    // Leaving multi-select drops the bookmarks of the selected records.
    if (FOptions.Contains(dgMultiSelect) && !value.Contains(dgMultiSelect))
        FBookmarks.Clear();
    const TDBGridOptions layout{dgEditing,  dgAlwaysShowEditor, dgTitles,    dgIndicator,
                                dgColLines, dgRowLines,         dgRowSelect, dgAlwaysShowSelection};
    // This is the symmetric difference of the old and new sets. From {dgTitles, dgTabs} to
    // {dgTabs} it gives {dgTitles}, which is a layout option, so the grid is laid out again;
    // toggling only dgTabs changes no layout.
    const TDBGridOptions changed = (FOptions - value) + (value - FOptions);
    FOptions = value;
    if (!(changed * layout).Empty())
        LayoutChanged();
}

void TCustomDBGrid::SetDefaultDrawingDB(bool value)
{
    if (value == FDefaultDrawing)
        return;
    FDefaultDrawing = value;
    InvalidateGrid();
}

data::TField* TCustomDBGrid::SelectedField() const
{
    const int32_t i = SelectedIndex();
    // An index outside the column range, such as -1, yields nullptr.
    if (i < 0 || i >= FColumns->Count())
        return nullptr;
    return FColumns->Items(i)->Field();
}

void TCustomDBGrid::SetSelectedIndex(int32_t value) { MoveCol(DataToRawColumn(value), 0); }

bool TCustomDBGrid::SelectFieldColumn(data::TField* field)
{
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumn* c = FColumns->Items(i);
        // Only a showing column can take the focus. The first match wins; with no match the
        // current column stays as it was.
        if (c->Showing() && c->Field() == field) {
            MoveCol(DataToRawColumn(i), 0);
            return true;
        }
    }
    return false;
}

void TCustomDBGrid::Loaded()
{
    TCustomGrid::Loaded();
    // Layout is skipped while loading, so the column count is taken from the loaded columns here,
    // before the layout pass.
    if (FColumns->Count() > 0)
        SetColCount(FColumns->Count() + FIndicatorOffset);
    LayoutChanged();
}

void TCustomDBGrid::CreateWnd()
{
    TCustomGrid::CreateWnd();
    if (FDataLink->Active()) {
        UpdateRowCount();
        UpdateScrollBar();
        UpdateActive();
    }
}

void TCustomDBGrid::FontChanged()
{
    TCustomGrid::FontChanged();
    if (!FColumns)
        return;
    // With ParentFont the title font follows the font; a stored title font is
    // kept while loading (scaling looks after it then).
    if (ParentFont() && !InState(TComponentState::csLoading)) {
        // The flag keeps TitleFontChanged from treating this copy as a user change and clearing
        // ParentFont.
        FSelfChangingTitleFont = true;
        FTitleFont->Assign(Font());
        FSelfChangingTitleFont = false;
    }
    // The layout lock batches every column's font refresh into a single layout pass. The catch
    // releases the lock if a refresh throws.
    BeginLayout();
    try {
        for (int i = 0; i < FColumns->Count(); ++i)
            FColumns->Items(i)->RefreshDefaultFont();
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

void TCustomDBGrid::ChangeScale(int m, int d, bool isDpiChange)
{
    // This is read before the base class scales it, so each column compares its width against the
    // unscaled default.
    const int oldDefaultWidth = DefaultColWidth();
    TCustomGrid::ChangeScale(m, d, isDpiChange);
    if (m == d || d == 0)
        return;
    const bool loading = InState(TComponentState::csLoading);
    // Column widths are scaled only while loading, where the `widths` argument is the loading
    // flag; assigned fonts are scaled in every case.
    for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->Items(i)->ChangeScale(m, d, loading, oldDefaultWidth);
    FSelfChangingTitleFont = true;
    auto handler = FTitleFont->OnChange;
    // The handler is detached for the height change so the scaling neither clears ParentFont nor
    // starts a layout; a single LayoutChanged follows. For example, MulDiv(-12, 3, 2) gives -18.
    FTitleFont->OnChange = {};
    FTitleFont->SetHeight(platform::MulDiv(FTitleFont->Height(), m, d));
    FTitleFont->OnChange = handler;
    FSelfChangingTitleFont = false;
    FIndicatorWidth = platform::MulDiv(FIndicatorWidth, m, d);
    LayoutChanged();
}

void TCustomDBGrid::TitleFontChanged(TObject*)
{
    // A title font change from outside breaks the link to the parent font.
    if (!FSelfChangingTitleFont && !InState(TComponentState::csLoading))
        SetParentFont(false);
    if (FOptions.Contains(dgTitles))
        LayoutChanged();
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation)
{
    TCustomGrid::Notification(component, operation);
    // FDataLink is null once the destructor has released it.
    if (operation != TOperation::opRemove || !FDataLink)
        return;
    if (component == FDataLink->DataSource()) {
        SetDataSource(nullptr);
        return;
    }
    if (auto* f = dynamic_cast<data::TField*>(component))
        FieldDestroyed(f);
}

void TCustomDBGrid::FieldDestroyed(data::TField* field)
{
    bool bound = false;
    // A field that no column is bound to costs no layout pass.
    for (int i = 0; i < FColumns->Count(); ++i)
        bound = bound || FColumns->Items(i)->Field() == field;
    if (!bound)
        return;
    BeginLayout();
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Field() == field)
            FColumns->Items(i)->FieldDestroyed();
    data::TDataSet* ds = FDataLink->DataSet();
    // While the dataset is being destroyed or has its controls disabled, the lock is cancelled
    // without laying out, and a message is posted in its place.
    if (ds && !ds->InState(TComponentState::csDestroying) && !ds->ControlsDisabled())
        EndLayout();
    else
        DeferLayout(); // the columns are laid out again once the dataset settles
}

void TCustomDBGrid::PostDeferredLayout()
{
    if (!HandleAllocated())
        return;
    platform::MSG pending;
    // The peek without removal keeps at most one deferred-layout message in the queue.
    if (!platform::PeekMessage(pending, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, platform::PM_NOREMOVE))
        platform::PostMessage(Handle(), CM_DEFERLAYOUT);
}

void TCustomDBGrid::DeferLayout()
{
    PostDeferredLayout();
    CancelLayout();
}

// ---- layout ----------------------------------------------------------------------------------

void TCustomDBGrid::EndUpdate()
{
    // An unbalanced call at zero is ignored.
    if (FUpdateLock > 0)
        --FUpdateLock;
}

void TCustomDBGrid::BeginLayout()
{
    BeginUpdate();
    // Only the outermost layout lock opens a collection update, so nested layouts do not stack
    // collection updates.
    if (FLayoutLock == 0)
        FColumns->BeginUpdate();
    ++FLayoutLock;
}

void TCustomDBGrid::EndLayout()
{
    if (FLayoutLock == 0)
        return;
    // Only the call that releases the last layout lock runs InternalLayout. On a throw, both locks
    // are unwound before rethrowing, so the grid is not left locked.
    if (FLayoutLock == 1) {
        try {
            InternalLayout();
        } catch (...) {
            FColumns->EndUpdate();
            --FLayoutLock;
            EndUpdate();
            throw;
        }
        FColumns->EndUpdate();
    }
    --FLayoutLock;
    EndUpdate();
}

void TCustomDBGrid::CancelLayout()
{
    if (FLayoutLock == 0)
        return;
    // This undoes BeginLayout step by step without running a layout pass.
    if (FLayoutLock == 1)
        FColumns->EndUpdate();
    --FLayoutLock;
    EndUpdate();
}

bool TCustomDBGrid::AcquireLayoutLock()
{
    // While any update or layout is open, no pass runs here. An open layout lock is covered by its
    // outermost EndLayout.
    if (FUpdateLock != 0 || FLayoutLock != 0)
        return false;
    BeginLayout();
    return true;
}

void TCustomDBGrid::LayoutChanged()
{
    if (AcquireLayoutLock())
        EndLayout();
}

int TCustomDBGrid::CalcColWidth(int length, const std::u16string& caption, const TColumn* column) const
{
    const platform::Font f = Font()->Handle();
    const int zero = f.TextExtent(u"0").cx;
    const int overhang = f.Metrics().tmOverhang;
    int captionWidth = -1;
    // -1 stands for "no title to fit": no column given, or titles hidden.
    if (column && FOptions.Contains(dgTitles))
        captionWidth = column->Title()->Font()->Handle().TextExtent(caption).cx;
    return TextWidthToColWidth(length, zero, overhang, captionWidth);
}

int TCustomDBGrid::ColWidthToTextLength(int width, controls::TFont* font) const
{
    const platform::Font f = (font ? font : Font())->Handle();
    const int overhang = f.Metrics().tmOverhang;
    const int step = f.TextExtent(u"0").cx - overhang;
    // A font whose "0" has no advance cannot measure characters.
    if (step <= 0)
        return 0;
    // With width 64, no overhang and a "0" 7 pixels wide, the step is 7 and the result is (64 - 0
    // - 4) / 7 = 8 characters.
    return (width - overhang - 4) / step;
}

void TCustomDBGrid::DefineFieldMap()
{
    // Customized columns map one field name per column, in column order, into a sparse map.
    if (FColumns->State() == TDBGridColumnsState::csCustomized) {
        FDataLink->SetSparseMap(true);
        for (int i = 0; i < FColumns->Count(); ++i)
            FDataLink->AddMapping(FColumns->Items(i)->FieldName());
        return;
    }
    FDataLink->SetSparseMap(false);
    // Every visible field, the children of object fields right after their parent.
    data::TFieldList& fields = FDataLink->DataSet()->FieldList();
    // The dataset must be non-null here; this method runs only while the link is active.
    for (int i = 0; i < fields.Count(); ++i)
        if (data::TField* f = fields.Fields(i); f->Visible())
            FDataLink->AddMapping(f->FullName());
}

void TCustomDBGrid::ResetColumnFieldBindings()
{
    if (FColumns->State() == TDBGridColumnsState::csCustomized) {
        for (int i = 0; i < FColumns->Count(); ++i)
            FColumns->Items(i)->SetField(nullptr);
        return;
    }
    // An inactive link with default fields leaves nothing to keep, so every column is dropped.
    if (!FDataLink->Active() && FDataLink->DefaultFields()) {
        FColumns->Clear();
    } else {
        // The loop runs backwards so each Delete shifts only entries that have already been
        // checked. Columns with no field, or with a field the link does not map, are deleted.
        for (int i = FColumns->Count() - 1; i >= 0; --i) {
            data::TField* f = FColumns->Items(i)->Field();
            bool mapped = false;
            for (int32_t m = 0; f && m < FDataLink->FieldCount() && !mapped; ++m)
                mapped = FDataLink->Fields(m) == f;
            if (!mapped)
                FColumns->Delete(i);
        }
    }
    int32_t n = FDataLink->FieldCount();
    // With no fields and no columns, one column is still made, so the grid keeps a data column.
    if (n == 0 && FColumns->Count() == 0)
        n = 1;
    // Column i is moved into step with mapped field i. The search starts at i because the earlier
    // places are already settled. With fields A, B and columns [B, A], step 0 finds A at index 1
    // and moves it to 0. A field without a column gets a new, not-stored column.
    for (int32_t i = 0; i < n; ++i) {
        data::TField* f = FDataLink->Fields(i);
        TColumn* column = nullptr;
        if (f)
            for (int j = i; j < FColumns->Count() && !column; ++j)
                if (FColumns->Items(j)->Field() == f)
                    column = FColumns->Items(j);
        if (!column) {
            column = FColumns->Add();
            column->SetStored(false);
            column->SetField(f);
        }
        if (column->Index() != i)
            column->TCollectionItem::SetIndex(i);
    }
}

void TCustomDBGrid::MeasureRowHeights()
{
    const int textHeight = Font()->Handle().TextExtent(u"Wg").cy;
    // Row height is the "Wg" text height plus 3, plus the grid line width when row lines are
    // drawn.
    int rowHeight = textHeight + 3;
    if (FOptions.Contains(dgRowLines))
        rowHeight += GridLineWidth();
    SetDefaultRowHeight(rowHeight);
    if (!FOptions.Contains(dgTitles) || FTitleOffset == 0)
        return;
    // One height per title level, from the title fonts of the columns at
    // that depth (an expandable column's title holds its expand button).
    std::vector<int> heights(static_cast<size_t>(FTitleOffset), 0);
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumn* c = FColumns->Items(i);
        const int depth = c->Depth();
        // Columns nested deeper than the title rows set no height.
        if (depth >= FTitleOffset)
            continue;
        int h = c->Title()->Font()->Handle().TextExtent(u"Wg").cy + 4;
        if (c->Expandable())
            h = std::max(h, platform::GetSystemMetrics(platform::SM_CYHSCROLL));
        int& level = heights[static_cast<size_t>(depth)];
        level = std::max(level, h);
    }
    // With no column at depth 0, the grid's title font sets the first level. A level with no
    // columns of its own reuses the first level's height.
    if (heights[0] == 0)
        heights[0] = FTitleFont->Handle().TextExtent(u"Wg").cy + 4;
    for (int32_t level = 0; level < FTitleOffset; ++level)
        SetRowHeights(level,
                      heights[static_cast<size_t>(level)] > 0 ? heights[static_cast<size_t>(level)] : heights[0]);
}

int32_t TCustomDBGrid::ObjectTitleRows() const
{
    // With object fields, one title level per depth of a showing column.
    data::TDataSet* ds = FDataLink->DataSet();
    int32_t depth = 0;
    // Without an object view every column counts as depth 0, giving one title row. A deepest
    // showing column at depth 2 gives 3 rows.
    if (ds && ds->ObjectView())
        for (int i = 0; i < FColumns->Count(); ++i)
            if (TColumn* c = FColumns->Items(i); c->Showing())
                depth = std::max<int32_t>(depth, c->Depth());
    return depth + 1;
}

bool TCustomDBGrid::LookupKeyReadOnly(const data::TField& field, bool askCanModify)
{
    data::TDataSet* ds = field.DataSet();
    // A lookup without a dataset or key names is treated as read-only.
    if (!ds || field.KeyFields().empty())
        return true;
    // Key names are separated by ';' and trimmed, so "A; B" looks up "A" and then "B". Any missing
    // or read-only key, or one that cannot be modified when asked, makes the lookup read-only.
    std::u16string_view names = field.KeyFields();
    while (true) {
        const size_t sep = names.find(u';');
        const data::TField* key = ds->FindField(core::Trim(names.substr(0, sep)));
        if (!key || key->ReadOnly() || (askCanModify && !key->CanModify()))
            return true;
        if (sep == std::u16string_view::npos)
            return false;
        names.remove_prefix(sep + 1);
    }
}

void TCustomDBGrid::SetColumnAttributes()
{
    const bool active = FDataLink->Active();
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumn* c = FColumns->Items(i);
        data::TField* f = c->Field();
        // A tab stop is given only to a showing, writable column bound to an active,
        // non-calculated, writable field, and for a lookup only when its keys are writable.
        const bool stop = c->Showing() && !c->ReadOnly() && active && f && !f->Calculated() && !f->ReadOnly() &&
                          !(f->Lookup() && LookupKeyReadOnly(*f, false));
        const int32_t raw = DataToRawColumn(i);
        SetTabStops(raw, stop);
        SetColWidths(raw, c->Width());
    }
    // The loop sets only data columns, so the indicator's width is set here.
    if (FOptions.Contains(dgIndicator))
        SetColWidths(0, FIndicatorWidth);
}

void TCustomDBGrid::InternalLayout()
{
    // Nothing is laid out while loading; Loaded asks for a layout afterwards.
    if (InState(TComponentState::csLoading) || InState(TComponentState::csDestroying))
        return;
    // This pass does what a deferred one would.
    if (HandleAllocated()) {
        platform::MSG pending;
        while (platform::PeekMessage(pending, Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, platform::PM_REMOVE)) {}
    }
    // A collection that mixes made columns with stored ones keeps the stored ones.
    bool sawDynamic = false, mixed = false;
    // The collection counts as mixed only when a stored column follows a made one. [stored, made]
    // is kept as it is; [made, stored] loses its made columns.
    for (int i = 0; i < FColumns->Count(); ++i) {
        if (!FColumns->Items(i)->Stored())
            sawDynamic = true;
        else if (sawDynamic)
            mixed = true;
    }
    if (mixed)
        for (int i = FColumns->Count() - 1; i >= 0; --i)
            if (!FColumns->Items(i)->Stored())
                FColumns->Delete(i);

    FIndicatorOffset = FOptions.Contains(dgIndicator) ? 1 : 0;
    FDataLink->ClearMapping();
    if (FDataLink->Active())
        DefineFieldMap();
    ResetColumnFieldBindings();

    const int32_t cols = FColumns->Count() + FIndicatorOffset;
    // Fixed columns are cleared before the count shrinks, so the fixed count never reaches the
    // column count.
    if (FixedCols() >= cols)
        SetFixedCols(0);
    SetColCount(cols);
    SetFixedCols(FIndicatorOffset);
    // Title rows are counted after binding, because column depth comes from the bound fields.
    FTitleOffset = FOptions.Contains(dgTitles) ? ObjectTitleRows() : 0;
    UpdateRowCount();
    MeasureRowHeights();
    // Several title levels take more room than the one row the record window
    // was sized with: size it again for the rows left.
    if (FTitleOffset > 1)
        UpdateRowCount();
    SetColumnAttributes();
    // A current column that lost its room (collapsed into its object field's
    // column, or hidden) gives way to the nearest shown one, leftwards first.
    // Text typed into it goes to its field first; text the field refuses is
    // dropped with its column, and the refusal reported once the pass is done.
    std::exception_ptr refused;
    // The test is true only for a data column whose width is 0 or less, which is how
    // SetColumnAttributes leaves a column without room.
    if (Col() >= FIndicatorOffset && Col() < ColCount() && ColWidths(Col()) <= 0) {
        int32_t c = Cols().PrevShown(Col());
        if (c < FIndicatorOffset)
            c = Cols().NextShown(Col());
        if (c >= FIndicatorOffset && c < ColCount()) {
            if (TextPending()) {
                try {
                    FDataLink->UpdateDataNow();
                } catch (...) {
                    refused = std::current_exception();
                    // The refusal is kept and the link reset so the column can still move.
                    FDataLink->Reset();
                }
            }
            MoveColRow(c, Row(), true, false);
        }
    }
    UpdateActive();
    InvalidateGrid();
    // The error surfaces only after the grid is consistent again; EndLayout's catch then releases
    // its locks and passes it on.
    if (refused)
        std::rethrow_exception(refused);
}

} // namespace grids
