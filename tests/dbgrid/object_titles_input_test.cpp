// The mouse on the titles of object fields: the expand button, hot-tracking
// of a group's title, column sizing under a group's title, and dragging
// columns within their group or a whole group at once.
#include "object_fixture.h"

namespace dbgrid_test {
namespace {

using grids::TDBGridColumnsState;

TEST_F(ObjectGridFixture, TheExpandButtonCollapsesAndExpandsTheColumn)
{
    Open();
    const int32_t endereco = ColumnOf(u"endereco");
    const int32_t rua = ColumnOf(u"endereco.rua") + 1;
    // The group's title carries the button at its right edge, over its last child.
    const platform::TPoint collapse = ExpandButtonPoint(rua, 0);
    EXPECT_EQ(Grid->MouseCoord(collapse.X, collapse.Y).X, ColumnOf(u"endereco.cidade") + 1);
    EXPECT_EQ(Grid->ExpandButtonAt(collapse.X, collapse.Y), Column(endereco));
    hl::Click(H(), collapse);
    Pump();
    EXPECT_FALSE(Column(endereco)->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 1);
    EXPECT_EQ(platform::GetCapture(), platform::HWND{});
    // Collapsed, the column's own title carries it.
    const platform::TPoint expand = ExpandButtonPoint(endereco + 1, 0);
    EXPECT_EQ(Grid->MouseCoord(expand.X, expand.Y).X, endereco + 1);
    hl::Click(H(), expand);
    Pump();
    EXPECT_TRUE(Column(endereco)->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 2);
    // Elsewhere on the title nothing toggles.
    hl::Click(H(), CellCentre(rua, 0));
    Pump();
    EXPECT_TRUE(Column(endereco)->Expanded());
    // Flat columns have no button.
    const grids::TRect code = Grid->CellRect(1, 0);
    EXPECT_EQ(Grid->ExpandButtonAt(code.Right - 3, code.Top + 3), nullptr);
}

// Collapsing the group whose child column holds typed text, with its button
// or in code: the text goes to the child's field first, and moving on posts it.
TEST_F(ObjectGridFixture, CollapsingWhileTypingInAChildWritesTheChildFirst)
{
    Open();
    const int32_t endereco = ColumnOf(u"endereco");
    const int32_t rua = ColumnOf(u"endereco.rua") + 1;
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "button" : "code");
        DataSet->First();
        Column(endereco)->SetExpanded(true);
        Pump();
        Grid->SetCol(rua);
        Pump();
        hl::TypeText(u"Rua Nova");
        Pump();
        ASSERT_EQ(Grid->SelectedField(), Field(u"endereco.rua"));
        if (byButton) {
            hl::Click(H(), ExpandButtonPoint(rua, 0));
            Pump();
        } else {
            Column(endereco)->SetExpanded(false);
            Pump();
        }
        ASSERT_FALSE(Column(endereco)->Expanded());
        EXPECT_EQ(Grid->SelectedField(), Field(u"endereco"));
        EXPECT_EQ(Field(u"endereco.rua")->AsString(), u"Rua Nova");
        EXPECT_EQ(DataSet->State(), data::TDataSetState::dsEdit);
        hl::PressKey(platform::VK_DOWN);
        Pump();
        EXPECT_EQ(DataSet->State(), data::TDataSetState::dsBrowse);
        DataSet->First();
        EXPECT_EQ(Field(u"endereco.rua")->AsString(), u"Rua Nova");
        DataSet->Edit();
        Field(u"endereco.rua")->SetAsString(u"Rua A");
        DataSet->Post();
    }
}

TEST_F(ObjectGridFixture, AHotGroupTitleIsHotOverAllItsCells)
{
    Open();
    const int32_t rua = ColumnOf(u"endereco.rua") + 1, cidade = ColumnOf(u"endereco.cidade") + 1;
    hl::MouseMove(H(), CellCentre(rua, 0));
    Pump();
    EXPECT_EQ(Grid->HotTrackCell().Rect, (grids::TGridRect{ColumnOf(u"endereco") + 1, 0, cidade, 0}));
    hl::MouseMove(H(), CellCentre(1, 1));
    Pump();
    EXPECT_EQ(Grid->HotTrackCell().Rect, (grids::TGridRect{1, 0, 1, 1}));
}

TEST_F(ObjectGridFixture, AGroupTitleIsNoSizingZoneForTheColumnsBelowIt)
{
    Open();
    const int32_t rua = ColumnOf(u"endereco.rua") + 1;
    struct Case {
        const char* Name;
        int32_t Col, Row;
        bool Sizing;
    };
    const Case cases[] = {
        {"child edge on its own title", rua, 1, true},
        {"child edge under the group's title", rua, 0, false},
        {"flat column edge on the upper title row", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const grids::TRect r = Grid->CellRect(c.Col, c.Row);
        EXPECT_EQ(Grid->Sizing(r.Right, (r.Top + r.Bottom) / 2), c.Sizing);
    }
}

class ObjectDragFixture : public ObjectGridFixture {
protected:
    void Drag(int32_t fromCol, int32_t fromRow, int32_t toCol)
    {
        hl::Advance(1000); // no double click with the drag before
        hl::MouseDown(H(), CellCentre(fromCol, fromRow));
        Pump();
        // Column drags follow the pointer over the data rows.
        hl::MouseMove(H(), CellCentre(toCol, Grid->TitleOffset()));
        Pump();
        hl::MouseUp(H(), CellCentre(toCol, Grid->TitleOffset()));
        Pump();
    }
};

TEST_F(ObjectDragFixture, TitlesAreDraggedWithinTheirGroupOrAsAWholeGroup)
{
    Open();
    Grid->SetBounds(8, 24, 760, 232); // every column fully shown
    Pump();
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    auto raw = [&](const char16_t* name) { return ColumnOf(name) + 1; };
    struct Case {
        const char* Name;
        const char16_t* From;
        int32_t Row;
        const char16_t* To;
        std::vector<std::u16string> Order;
    };
    const std::vector<Case> cases = {
        {"child out of its group: refused",
         u"endereco.cidade",
         1,
         u"codigo",
         {u"codigo", u"endereco", u"endereco.rua", u"endereco.cidade", u"nome"}},
        {"child within its group",
         u"endereco.cidade",
         1,
         u"endereco.rua",
         {u"codigo", u"endereco", u"endereco.cidade", u"endereco.rua", u"nome"}},
        {"the group by its title",
         u"endereco.rua",
         0,
         u"nome",
         {u"codigo", u"nome", u"endereco", u"endereco.cidade", u"endereco.rua"}},
        {"a flat column past the whole group",
         u"nome",
         1,
         u"endereco.rua",
         {u"codigo", u"endereco", u"endereco.cidade", u"endereco.rua", u"nome"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drag(raw(c.From), c.Row, raw(c.To));
        EXPECT_EQ(FieldNames(), c.Order);
        EXPECT_EQ(Grid->GridState(), grids::gsNormal);
    }
    EXPECT_EQ(Column(ColumnOf(u"endereco.rua"))->ParentColumn(), Column(ColumnOf(u"endereco")));
}

} // namespace
} // namespace dbgrid_test
