// Text typed into the cell editor and not yet written: it survives what
// changes the grid's layout around it, and reaches the right field.
#include <functional>

#include "dbgrid_fixture.h"

namespace dbgrid_test {
namespace {

using data::TDataSetState;
using platform::VK_DOWN;
using platform::VK_RETURN;

class PendingTextFixture : public DBGridFixture {
protected:
    void TearDown() override
    {
        hl::ChangeDensity(96);
        DBGridFixture::TearDown();
    }
};

TEST_F(PendingTextFixture, TypedTextSurvivesAResizeOrADensityChange)
{
    struct Case {
        const char* Name;
        int Downs; // rows below the first before typing
        std::function<void(TDBGrid*)> Change;
    };
    const Case cases[] = {
        {"smaller", 0, [](TDBGrid* g) { g->SetBounds(8, 24, 472, 150); }},
        {"larger", 0, [](TDBGrid* g) { g->SetBounds(8, 24, 472, 400); }},
        {"smaller, the row moves up", 7, [](TDBGrid* g) { g->SetBounds(8, 24, 472, 100); }},
        {"denser", 0, [](TDBGrid*) { hl::ChangeDensity(144); }},
        {"denser, lower row", 5, [](TDBGrid*) { hl::ChangeDensity(144); }},
    };
    Fill(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        hl::ChangeDensity(96);
        Grid->SetBounds(8, 24, 472, 232);
        DataSet->First();
        Pump();
        for (int i = 0; i < c.Downs; ++i)
            Press(VK_DOWN);
        Grid->SetSelectedIndex(1); // nome
        const int32_t record = Codigo->AsInteger();
        Type(u"typed");
        ASSERT_EQ(State(), TDataSetState::dsEdit);
        c.Change(Grid);
        Pump();
        EXPECT_TRUE(EditorShown());
        EXPECT_EQ(EditorText(), u"typed");
        EXPECT_EQ(Grid->InplaceRow(), Grid->Row());
        Type(u"!");
        Press(VK_RETURN);
        EXPECT_EQ(Codigo->AsInteger(), record);
        EXPECT_EQ(Nome->AsString(), u"typed!");
        DataSet->Cancel();
        Pump();
    }
}

} // namespace
} // namespace dbgrid_test
