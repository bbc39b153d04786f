// The data grid above 96 dpi: the indicator column, assigned column widths
// and fonts, and the title font follow the density, and a title font read
// from a form description survives the loading it was read in.
#include "dbgrid_fixture.h"

namespace dbgrid_test {
namespace {

class ScalingFixture : public DBGridFixture {
protected:
    void TearDown() override
    {
        hl::ChangeDensity(96);
        DBGridFixture::TearDown();
    }
};

TEST_F(ScalingFixture, TheIndicatorColumnAndItsImageGrowWithTheDensity)
{
    Fill(1);
    struct Case {
        int Dpi, Width;
    } cases[] = {{120, 14}, {144, 17}, {96, 11}};
    for (const Case& c : cases) {
        hl::ChangeDensity(c.Dpi);
        Pump();
        EXPECT_EQ(Grid->IndicatorWidth(), c.Width) << c.Dpi;
        EXPECT_EQ(Grid->ColWidths(0), c.Width) << c.Dpi;
    }
}

// As the form reader leaves it: a stored title font and an assigned column
// width and font, read while the grid is loading, then the form scaled to
// 144 dpi before the grid's own Loaded.
TEST_F(ScalingFixture, LoadingAbove96DpiScalesWhatWasStoredAndKeepsTheTitleFont)
{
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    Grid->SetState(components::TComponentState::csLoading, true);
    Grid->TitleFont()->SetName(u"Courier New");
    Grid->TitleFont()->SetHeight(-13);
    TColumn* nome = Grid->Columns()->Items(1);
    nome->SetWidth(100);
    controls::TFont small;
    small.SetHeight(-10);
    nome->SetFont(&small);
    Form->Font()->SetName(u"Verdana"); // the parent's font reaches the grid while it loads
    EXPECT_EQ(Grid->Font()->Name(), u"Verdana");
    EXPECT_EQ(Grid->TitleFont()->Name(), u"Courier New");
    hl::ChangeDensity(144);
    Pump();
    Grid->Loaded();
    Pump();
    EXPECT_EQ(Grid->TitleFont()->Name(), u"Courier New");
    EXPECT_EQ(Grid->TitleFont()->Height(), -20);
    EXPECT_EQ(nome->Width(), 150);
    EXPECT_EQ(Grid->ColWidths(2), 150);
    EXPECT_EQ(nome->Font()->Height(), -15);
    EXPECT_EQ(Grid->ColWidths(0), 17);
    EXPECT_TRUE(Grid->ParentFont());
}

} // namespace
} // namespace dbgrid_test
