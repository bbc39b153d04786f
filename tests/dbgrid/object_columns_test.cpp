// Columns of object fields: the children's columns follow their parent's,
// parent columns, depth, expansion, title levels, moving column groups and
// what a column layout keeps of a collapsed column.
#include "core/stream.h"
#include "object_fixture.h"

namespace dbgrid_test {
namespace {

using grids::TColumn;
using grids::TDBGridColumnsState;

TEST_F(ObjectGridFixture, ChildColumnsFollowTheirObjectFieldsColumn)
{
    // In object view the ADT field endereco gets its own column, followed by one column for each
    // child, each named by its dotted full path.
    Open();
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"codigo", u"endereco", u"endereco.rua", u"endereco.cidade", u"nome"}));
    struct Row {
        const char16_t* Name;
        const char16_t* Parent; // nullptr: none
        int Depth;
        bool Expandable, Expanded, Showing;
    };
    // endereco is expanded, so its own column is hidden and its children show at depth 1; the
    // other columns are flat at depth 0.
    const Row rows[] = {
        {u"codigo", nullptr, 0, false, false, true},
        {u"endereco", nullptr, 0, true, true, false},
        {u"endereco.rua", u"endereco", 1, false, false, true},
        {u"endereco.cidade", u"endereco", 1, false, false, true},
        {u"nome", nullptr, 0, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(core::ToUtf8(r.Name));
        const int i = ColumnOf(r.Name);
        ASSERT_GE(i, 0);
        TColumn* c = Column(i);
        EXPECT_EQ(c->Field(), Field(r.Name));
        EXPECT_EQ(c->ParentColumn(), r.Parent ? Column(ColumnOf(r.Parent)) : nullptr);
        EXPECT_EQ(c->Depth(), r.Depth);
        EXPECT_EQ(c->Expandable(), r.Expandable);
        EXPECT_EQ(c->Expanded(), r.Expanded);
        EXPECT_EQ(c->Showing(), r.Showing);
        EXPECT_TRUE(c->Visible());
        // Only showing columns take room in the grid.
        EXPECT_EQ(Grid->ColWidths(i + 1) > 0, r.Showing);
        // Fields(i) maps a data column to its field, including the hidden parent column.
        EXPECT_TRUE(Grid->ValidFieldIndex(i));
        EXPECT_EQ(Grid->Fields(i), Field(r.Name));
    }
    // Two title rows: the object field's title over its children's.
    EXPECT_EQ(Grid->TitleOffset(), 2);
    // Both title rows are fixed, so the current row starts at grid row 2, the first data row.
    EXPECT_EQ(Grid->FixedRows(), 2);
    EXPECT_EQ(Grid->Row(), 2);
    // CellText takes a data row: row 0 is Ana's record and row 1 is Bruno's.
    EXPECT_EQ(Grid->CellText(ColumnOf(u"endereco.rua"), 0), u"Rua A");
    EXPECT_EQ(Grid->CellText(ColumnOf(u"endereco.cidade"), 1), u"Porto");
}

TEST_F(ObjectGridFixture, CollapsingAnObjectColumnShowsItInsteadOfItsChildren)
{
    Open();
    TColumn* endereco = Column(ColumnOf(u"endereco"));
    // A child is selected first, so that collapsing its parent has to move the selection.
    Grid->SetSelectedIndex(ColumnOf(u"endereco.cidade"));
    endereco->SetExpanded(false);
    // The current cell moves from the collapsed child to its parent's column.
    EXPECT_EQ(Grid->SelectedIndex(), ColumnOf(u"endereco"));
    EXPECT_TRUE(endereco->Showing());
    EXPECT_FALSE(endereco->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 1);
    // The collapsed column takes its default width, while its children get width -1 and no room in
    // the grid.
    EXPECT_EQ(Grid->ColWidths(ColumnOf(u"endereco") + 1), endereco->DefaultWidth());
    for (const char16_t* child : {u"endereco.rua", u"endereco.cidade"}) {
        SCOPED_TRACE(core::ToUtf8(child));
        EXPECT_FALSE(Column(ColumnOf(child))->Showing());
        EXPECT_EQ(Column(ColumnOf(child))->Width(), -1);
        EXPECT_LE(Grid->ColWidths(ColumnOf(child) + 1), 0);
    }
    // A collapsed object column's cell shows the "(ADT)" text instead of the children's values.
    EXPECT_EQ(Grid->CellText(ColumnOf(u"endereco"), 0), u"(ADT)");
    // A hidden parent hides its children.
    endereco->SetVisible(false);
    EXPECT_FALSE(Column(ColumnOf(u"endereco.rua"))->Visible());
    // Visibility is restored before expanding, after which the second title row and the children
    // come back.
    endereco->SetVisible(true);
    endereco->SetExpanded(true);
    EXPECT_EQ(Grid->TitleOffset(), 2);
    EXPECT_TRUE(Column(ColumnOf(u"endereco.rua"))->Showing());
}

TEST_F(ObjectGridFixture, ArraysAndNestedObjectsGiveOneTitleRowPerLevel)
{
    // Builds its own fields instead of calling Open: an array fones of two integers, and an ADT
    // local that holds a nested ADT geo, giving three levels.
    DataSet->FieldDefs().Add(u"codigo", data::TFieldType::ftInteger);
    data::TFieldDef* fones = DataSet->FieldDefs().Add(u"fones", data::TFieldType::ftArray, 2);
    fones->ChildDefs()->Add(u"fone", data::TFieldType::ftInteger);
    data::TFieldDef* local = DataSet->FieldDefs().Add(u"local", data::TFieldType::ftADT);
    local->ChildDefs()->Add(u"nome", data::TFieldType::ftString, 10);
    data::TFieldDef* geo = local->ChildDefs()->Add(u"geo", data::TFieldType::ftADT);
    geo->ChildDefs()->Add(u"lat", data::TFieldType::ftInteger);
    geo->ChildDefs()->Add(u"lon", data::TFieldType::ftInteger);
    DataSet->CreateDataSet();
    Form->Show();
    Pump();
    // Array elements are named by index, as fones[0] and fones[1]; nested children are named by
    // their full dotted path.
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"codigo", u"fones", u"fones[0]", u"fones[1]", u"local", u"local.nome",
                                           u"local.geo", u"local.geo.lat", u"local.geo.lon"}));
    // Three title rows: local's title, then geo's, then the titles of lat and lon.
    EXPECT_EQ(Grid->TitleOffset(), 3);
    struct Row {
        const char16_t* Name;
        int Depth;
        bool Expandable, Showing;
    };
    // Parent columns (fones, local.geo) are expandable and hidden while expanded, and leaves show
    // at their depth; local.geo.lon is at depth 2.
    const Row rows[] = {
        {u"fones", 0, true, false},         {u"fones[1]", 1, false, true},   {u"local.geo", 1, true, false},
        {u"local.geo.lon", 2, false, true}, {u"local.nome", 1, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(core::ToUtf8(r.Name));
        TColumn* c = Column(ColumnOf(r.Name));
        EXPECT_EQ(c->Depth(), r.Depth);
        EXPECT_EQ(c->Expandable(), r.Expandable);
        EXPECT_EQ(c->Showing(), r.Showing);
    }
    struct Span {
        const char16_t* Column;
        int32_t Row;
        const char16_t* Master;
        const char16_t* Last;
        int32_t Bottom;
    };
    // Each case gives, for a column and title row, the master column whose title covers that cell,
    // the last column it spans and its bottom row. For example, at row 0 local's title spans local
    // through local.geo.lon, while at row 2 each leaf covers only itself.
    const Span spans[] = {
        {u"local.geo.lat", 0, u"local", u"local.geo.lon", 0},
        {u"local.geo.lat", 1, u"local.geo", u"local.geo.lon", 1},
        {u"local.geo.lat", 2, u"local.geo.lat", u"local.geo.lat", 2},
        {u"local.nome", 2, u"local.nome", u"local.nome", 2},
        {u"fones[0]", 0, u"fones", u"fones[1]", 0},
        {u"fones[0]", 2, u"fones[0]", u"fones[0]", 2},
        {u"codigo", 2, u"codigo", u"codigo", 2},
    };
    for (const Span& sp : spans) {
        SCOPED_TRACE(core::ToUtf8(sp.Column) + " row " + std::to_string(sp.Row));
        // Adding 1 turns a data column index into a grid column, past the indicator.
        const auto span = Grid->TitleSpan(ColumnOf(sp.Column) + 1, sp.Row);
        ASSERT_NE(span.Master, nullptr);
        EXPECT_EQ(span.Master->FieldName(), sp.Master);
        EXPECT_EQ(span.Cells.Left, ColumnOf(sp.Master) + 1);
        EXPECT_EQ(span.Cells.Right, ColumnOf(sp.Last) + 1);
        EXPECT_EQ(span.Cells.Bottom, sp.Bottom);
    }
    // Collapsing the inner object leaves two title rows; its column then
    // reaches down to the last one, over its own cell only.
    Column(ColumnOf(u"local.geo"))->SetExpanded(false);
    EXPECT_EQ(Grid->TitleOffset(), 2);
    // Once geo is collapsed its children no longer count: at row 0 local's title ends at
    // local.geo's own column.
    const auto span = Grid->TitleSpan(ColumnOf(u"local.geo") + 1, 1);
    EXPECT_EQ(span.Cells, (grids::TGridRect{ColumnOf(u"local.geo") + 1, 1, ColumnOf(u"local.geo") + 1, 1}));
    EXPECT_EQ(Grid->TitleSpan(ColumnOf(u"local.geo") + 1, 0).Cells,
              (grids::TGridRect{ColumnOf(u"local") + 1, 0, ColumnOf(u"local.geo") + 1, 0}));
    // A stored object column moves with all its descendants, the children
    // of its child object too.
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    // Moving local to index 0 carries local.nome, local.geo, lat and lon with it, so five columns
    // come ahead of codigo.
    Column(ColumnOf(u"local"))->SetIndex(0);
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"local", u"local.nome", u"local.geo", u"local.geo.lat", u"local.geo.lon",
                                           u"codigo", u"fones", u"fones[0]", u"fones[1]"}));
    EXPECT_EQ(Column(ColumnOf(u"local.geo.lon"))->Depth(), 2);
}

TEST_F(ObjectGridFixture, FlatViewShowsEveryLeafAsATopLevelColumn)
{
    // Open(false) turns object view off: there is no endereco column, and its children become flat
    // columns.
    Open(false);
    EXPECT_EQ(FieldNames(), (std::vector<std::u16string>{u"codigo", u"endereco.rua", u"endereco.cidade", u"nome"}));
    for (int i = 0; i < Grid->Columns()->Count(); ++i) {
        EXPECT_EQ(Column(i)->ParentColumn(), nullptr);
        EXPECT_EQ(Column(i)->Depth(), 0);
        EXPECT_TRUE(Column(i)->Showing());
    }
    EXPECT_EQ(Grid->TitleOffset(), 1);
}

TEST_F(ObjectGridFixture, EachTitleLevelIsAsHighAsItsTallestTitle)
{
    Open();
    // A title level's height is the title font's "Wg" text height plus 4; for example, 16-pixel
    // text gives 20.
    const int text = Grid->TitleFont()->Handle().TextExtent(u"Wg").cy + 4;
    // Level 0 holds the expandable column's title with its button.
    EXPECT_EQ(Grid->RowHeights(0), std::max(text, platform::GetSystemMetrics(platform::SM_CYHSCROLL)));
    EXPECT_EQ(Grid->RowHeights(1), text);
    // A bigger title font on a child column raises its level only; on the
    // object field's column (whose title stands over its children) level 0.
    controls::TFont big;
    big.Assign(Grid->TitleFont());
    big.SetSize(big.Size() * 2);
    const int bigText = big.Handle().TextExtent(u"Wg").cy + 4;
    Column(ColumnOf(u"endereco.rua"))->Title()->SetFont(&big);
    // LayoutChanged makes the grid work out the row heights again after a title font change.
    Grid->LayoutChanged();
    EXPECT_EQ(Grid->RowHeights(1), bigText);
    EXPECT_EQ(Grid->RowHeights(0), std::max(text, platform::GetSystemMetrics(platform::SM_CYHSCROLL)));
    // The font is now four times the original size; set on endereco's title, it raises level 0 to
    // its own text height, which the test expects to exceed the scroll bar metric.
    big.SetSize(big.Size() * 2);
    Column(ColumnOf(u"endereco"))->Title()->SetFont(&big);
    Grid->LayoutChanged();
    EXPECT_EQ(Grid->RowHeights(0), big.Handle().TextExtent(u"Wg").cy + 4);
    EXPECT_EQ(Grid->RowHeights(1), bigText);
    // Data rows keep the default height.
    EXPECT_EQ(Grid->RowHeights(2), Grid->DefaultRowHeight());
}

TEST_F(ObjectGridFixture, TitleSpansCoverGroupsAndReachDownToTheLastTitleRow)
{
    Open();
    struct Case {
        const char16_t* Column;
        int32_t Row;
        const char16_t* Master;
        const char16_t* First;
        const char16_t* Last;
        int32_t Top, Bottom;
    };
    // Flat columns such as codigo and nome span both title rows (0 to 1), whichever row is asked
    // for. At row 0, the group's title runs from the hidden endereco column to endereco.cidade.
    const Case cases[] = {
        {u"endereco.rua", 0, u"endereco", u"endereco", u"endereco.cidade", 0, 0},
        {u"endereco.cidade", 0, u"endereco", u"endereco", u"endereco.cidade", 0, 0},
        {u"endereco.rua", 1, u"endereco.rua", u"endereco.rua", u"endereco.rua", 1, 1},
        {u"codigo", 0, u"codigo", u"codigo", u"codigo", 0, 1},
        {u"codigo", 1, u"codigo", u"codigo", u"codigo", 0, 1},
        {u"nome", 1, u"nome", u"nome", u"nome", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Column) + " row " + std::to_string(c.Row));
        const auto span = Grid->TitleSpan(ColumnOf(c.Column) + 1, c.Row);
        ASSERT_NE(span.Master, nullptr);
        EXPECT_EQ(span.Master->FieldName(), c.Master);
        EXPECT_EQ(span.Cells, (grids::TGridRect{ColumnOf(c.First) + 1, c.Top, ColumnOf(c.Last) + 1, c.Bottom}));
    }
    // The rectangle of a group's title runs from its first cell to its last.
    const int32_t rua = ColumnOf(u"endereco.rua") + 1, cidade = ColumnOf(u"endereco.cidade") + 1;
    // a and b are the row-0 cells of the two children. CalcTitleRect widens each one to the group
    // title's rectangle and sets master to the covering column.
    const grids::TRect a = Grid->CellRect(rua, 0), b = Grid->CellRect(cidade, 0);
    TColumn* master = nullptr;
    const platform::TRect fromA = Grid->CalcTitleRect(rua, 0, {a.Left, a.Top, a.Right, a.Bottom}, master);
    const platform::TRect fromB = Grid->CalcTitleRect(cidade, 0, {b.Left, b.Top, b.Right, b.Bottom}, master);
    EXPECT_EQ(fromA.Right, b.Right);
    EXPECT_EQ(fromA.Left, fromB.Left);
    EXPECT_EQ(fromA.Right, fromB.Right);
    EXPECT_LT(fromA.Left, a.Left); // the hidden group column's line lies inside the title
    const grids::TRect code = Grid->CellRect(1, 0), codeBelow = Grid->CellRect(1, 1);
    // codigo's title, asked for at row 0, reaches down to row 1's bottom, because flat columns
    // span every title level.
    const platform::TRect codeTitle = Grid->CalcTitleRect(1, 0, {code.Left, code.Top, code.Right, code.Bottom}, master);
    EXPECT_EQ(codeTitle.Bottom, codeBelow.Bottom);
}

TEST_F(ObjectGridFixture, RebuiltColumnsIncludeTheChildrenOfObjectFields)
{
    Open();
    // Setting csCustomized rebuilds the columns as stored ones; the children of object fields are
    // included and keep their parent links.
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"codigo", u"endereco", u"endereco.rua", u"endereco.cidade", u"nome"}));
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
        EXPECT_TRUE(Column(i)->Stored());
    EXPECT_EQ(Column(ColumnOf(u"endereco.rua"))->ParentColumn(), Column(ColumnOf(u"endereco")));
    EXPECT_EQ(Grid->TitleOffset(), 2);
    EXPECT_EQ(Grid->Fields(ColumnOf(u"endereco.cidade")), Field(u"endereco.cidade"));
}

TEST_F(ObjectGridFixture, AStoredObjectColumnMovesWithItsChildren)
{
    Open();
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    struct Case {
        const char16_t* Moved;
        int To;
        std::vector<std::u16string> Order;
    };
    // The cases run in sequence, each starting from the previous order. Moving endereco to 1 lands
    // inside its own group and changes nothing. Moving endereco.cidade to 2, which is rua's index,
    // swaps only the two siblings.
    const std::vector<Case> cases = {
        {u"endereco", 4, {u"codigo", u"nome", u"endereco", u"endereco.rua", u"endereco.cidade"}},
        {u"endereco", 0, {u"endereco", u"endereco.rua", u"endereco.cidade", u"codigo", u"nome"}},
        {u"endereco", 1, {u"endereco", u"endereco.rua", u"endereco.cidade", u"codigo", u"nome"}}, // inside itself
        {u"nome", 0, {u"nome", u"endereco", u"endereco.rua", u"endereco.cidade", u"codigo"}},
        {u"endereco.cidade", 2, {u"nome", u"endereco", u"endereco.cidade", u"endereco.rua", u"codigo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Moved) + " to " + std::to_string(c.To));
        Column(ColumnOf(c.Moved))->SetIndex(c.To);
        EXPECT_EQ(FieldNames(), c.Order);
    }
    EXPECT_EQ(Grid->TitleOffset(), 2);
    EXPECT_EQ(Column(ColumnOf(u"endereco.rua"))->ParentColumn(), Column(ColumnOf(u"endereco")));
}

TEST_F(ObjectGridFixture, MovingADynamicObjectColumnReordersTheFieldsAsAGroup)
{
    Open();
    // The columns are dynamic here, so moving endereco to nome's index reorders the dataset's
    // fields: nome and endereco swap places 1 and 2.
    Column(ColumnOf(u"endereco"))->SetIndex(ColumnOf(u"nome"));
    EXPECT_EQ(DataSet->Fields()[1]->FieldName(), u"nome");
    EXPECT_EQ(DataSet->Fields()[2]->FieldName(), u"endereco");
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"codigo", u"nome", u"endereco", u"endereco.rua", u"endereco.cidade"}));
    // A child moves among its siblings: the object field's children follow.
    Column(ColumnOf(u"endereco.cidade"))->SetIndex(ColumnOf(u"endereco.rua"));
    EXPECT_EQ(FieldNames(),
              (std::vector<std::u16string>{u"codigo", u"nome", u"endereco", u"endereco.cidade", u"endereco.rua"}));
    // Moving a dynamic column reorders fields and leaves the columns uncustomized.
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
}

TEST_F(ObjectGridFixture, ACollapsedColumnKeepsItsStateInTheColumnLayout)
{
    Open();
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    TColumn* endereco = Column(ColumnOf(u"endereco"));
    TColumn* codigo = Column(ColumnOf(u"codigo"));
    endereco->SetExpanded(false);
    codigo->SetExpanded(false); // a flat column is never expanded
    struct Case {
        const char* Name;
        TColumn* Column;
        bool Stored;
    };
    // Only the collapsed object column stores its expanded state. The flat column and a newly
    // added column bound to the expanded endereco store nothing.
    const Case bound[] = {
        {"collapsed object column", endereco, true},
        {"flat column", codigo, false},
        {"expanded object column", nullptr, false},
    };
    TColumn* other = Grid->Columns()->Add();
    other->SetFieldName(u"endereco");
    for (const Case& c : bound) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ((c.Column ? c.Column : other)->IsExpandedStored(), c.Stored);
    }
    // Saved while the dataset is closed (its fields are made from the data,
    // so no column is bound then), the collapsed column keeps its state.
    std::vector<uint8_t> packet = DataSet->DataPacket();
    DataSet->Close();
    ASSERT_EQ(endereco->Field(), nullptr);
    // With the dataset closed, endereco's column is unbound, yet it still stores its collapsed
    // state.
    EXPECT_TRUE(endereco->IsExpandedStored());
    core::TMemoryStream s;
    Grid->Columns()->SaveToStream(s);
    DataSet->SetDataPacket(std::move(packet));
    Grid->Columns()->Clear();
    s.SetPosition(0);
    // Save with the dataset closed, restore the data, clear the columns and load them again:
    // endereco comes back collapsed and showing, with its children hidden.
    Grid->Columns()->LoadFromStream(s);
    ASSERT_GE(ColumnOf(u"endereco"), 0);
    EXPECT_FALSE(Column(ColumnOf(u"endereco"))->Expanded());
    EXPECT_TRUE(Column(ColumnOf(u"endereco"))->Showing());
    EXPECT_FALSE(Column(ColumnOf(u"endereco.rua"))->Showing());
}

} // namespace
} // namespace dbgrid_test
