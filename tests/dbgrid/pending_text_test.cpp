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

// A column hidden in code while text typed into it is pending: the text goes
// to its field first; text the field refuses is dropped with the column and
// the refusal raised.
TEST_F(PendingTextFixture, HidingTheColumnBeingTypedIntoWritesItsTextFirst)
{
    Fill(2);
    struct Case {
        const char16_t* Typed;
        const char16_t* Error; // nullptr: written
        int32_t Stored;
    };
    const Case cases[] = {
        {u"77", nullptr, 77},
        {u"99999999999", u"'99999999999' is not a valid integer value for field 'codigo'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::ToUtf8(c.Typed));
        DataSet->First();
        Grid->Columns()->Items(0)->SetVisible(true);
        Pump();
        Grid->SetSelectedIndex(0);
        Type(c.Typed);
        ASSERT_EQ(EditorText(), c.Typed);
        std::u16string error;
        try {
            Grid->Columns()->Items(0)->SetVisible(false);
        } catch (const core::Exception& e) {
            error = e.Message();
        }
        Pump();
        EXPECT_EQ(error, c.Error ? c.Error : u"");
        EXPECT_EQ(Grid->SelectedField(), Nome);
        EXPECT_FALSE(Grid->DataLink()->Modified());
        Press(VK_DOWN);
        EXPECT_EQ(State(), TDataSetState::dsBrowse);
        DataSet->First();
        EXPECT_EQ(Codigo->AsInteger(), c.Stored);
        DataSet->Edit();
        Codigo->SetAsInteger(1);
        DataSet->Post();
    }
}

} // namespace
} // namespace dbgrid_test
