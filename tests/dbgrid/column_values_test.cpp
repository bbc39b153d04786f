// Column values set by a program: a copied column bound to its field, fonts
// frozen by any assignment, and tiny widths that leave the display width alone.
#include "dbgrid_fixture.h"

namespace dbgrid_test {
namespace {

TEST_F(DBGridFixture, ACopiedColumnIsBoundToTheCopiedField)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    TColumn* first = Grid->Columns()->Items(0);
    ASSERT_EQ(first->Field(), Codigo);
    Grid->BeginLayout(); // no layout pass binds it behind the copy's back
    first->Assign(Grid->Columns()->Items(1));
    EXPECT_EQ(first->FieldName(), u"nome");
    EXPECT_EQ(first->Field(), Nome);
    Grid->EndLayout();
    EXPECT_EQ(first->Field(), Nome);
    EXPECT_EQ(Grid->Columns()->Items(1)->Field(), Nome);
}

// Assigning a font, even one equal to the grid's, freezes it: it no longer
// follows the grid's font.
TEST_F(DBGridFixture, AnAssignedFontNoLongerFollowsTheGrid)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    TColumn* c = Grid->Columns()->Items(1);
    const int height = Grid->Font()->Height(), titleHeight = Grid->TitleFont()->Height();
    c->SetFont(Grid->Font());
    c->Title()->SetFont(Grid->TitleFont());
    EXPECT_TRUE(c->AssignedValues().Contains(TColumnValue::cvFont));
    EXPECT_TRUE(c->AssignedValues().Contains(TColumnValue::cvTitleFont));
    EXPECT_TRUE(c->IsFontStored());
    Grid->Font()->SetHeight(height - 6);
    Grid->TitleFont()->SetHeight(titleHeight - 6);
    EXPECT_EQ(c->Font()->Height(), height);
    EXPECT_EQ(c->Title()->Font()->Height(), titleHeight);
    EXPECT_EQ(Grid->Columns()->Items(0)->Font()->Height(), height - 6); // an unassigned one follows
}

// A dynamic column sized narrower than one character leaves the field's
// display width as it was (never zero or negative).
TEST_F(DBGridFixture, ATinyWidthLeavesTheDisplayWidth)
{
    const int before = Nome->DisplayWidth();
    for (int w : {1, 3, 5}) {
        Grid->SetColWidths(2, w);
        EXPECT_EQ(Nome->DisplayWidth(), before) << w;
    }
    EXPECT_GT(Nome->DisplayWidth(), 0);
}

} // namespace
} // namespace dbgrid_test
