// A second form, read from its stored description (data/lookup_form.json):
// a data grid over people whose city is a lookup field into a second client
// dataset and whose postal code carries an edit mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbgrid/stored_form_fixture.h"
#include "controls/form.h"
#include "controls/key_routing.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "grids/db_grid.h"
#include "grids/inplace_edit.h"
#include "platform/headless.h"

namespace dbgrid_test {
namespace {

namespace hl = platform::headless;
using grids::TDBGrid;

class LookupForm : public StoredFormFixture {
protected:
    void SetUp() override
    {
        ReadForm("lookup_form.json");
        if (HasFatalFailure())
            return;
        People = DataSet(u"People");
        ASSERT_NE(People, nullptr);
        ShowForm();
    }
    // Grid column of a data column (after the indicator).
    void GoTo(int dataCol) { Grid->SetCol(dataCol + 1); }
    std::u16string Cell(int dataCol, int dataRow) { return Grid->CellText(dataCol, dataRow); }

    data::TClientDataSet* People = nullptr;
};

TEST_F(LookupForm, LoadsWithTheLookupAndTheMaskShownInTheGrid)
{
    ASSERT_TRUE(People->Active());
    data::TField* city = People->FieldByName(u"cidadeNome");
    EXPECT_EQ(city->FieldKind(), data::TFieldKind::fkLookup);
    EXPECT_EQ(city->LookupDataSet(), Form->FindComponent(u"Cities"));
    EXPECT_EQ(People->FieldByName(u"cep")->EditMask(), u"00000\\-000;0;_");
    ASSERT_EQ(Grid->Columns()->Count(), 5);
    EXPECT_EQ(Grid->Columns()->Items(4)->Field(), city);
    EXPECT_EQ(People->IndexFieldNames(), u"nome");
    // Stored Bruno first, shown in the order of the stored index on nome.
    EXPECT_EQ(Cell(0, 0), u"2");
    EXPECT_EQ(Cell(1, 0), u"Ana");
    EXPECT_EQ(Cell(1, 1), u"Bruno");
    EXPECT_EQ(Cell(2, 0), u"87654-321"); // stored without the literal
    EXPECT_EQ(Cell(4, 0), u"Lisboa");
    EXPECT_EQ(Cell(4, 1), u"Porto");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LookupForm, EditingTheKeyInTheGridChangesTheLookedUpCity)
{
    GoTo(3);
    Type(u"3");
    Press(platform::VK_RETURN);
    EXPECT_EQ(People->State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(Cell(4, 0), u"Faro"); // recalculated before the post
    Press(platform::VK_DOWN);
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
    People->First();
    EXPECT_EQ(People->FieldByName(u"cidadeNome")->AsString(), u"Faro");
    EXPECT_EQ(Cell(4, 0), u"Faro");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(LookupForm, MaskedTextTypedInTheGridIsCheckedAndStored)
{
    GoTo(2);
    Type(u"123");
    Press(platform::VK_RETURN);
    // The editor checks its text against the mask before the field sees it.
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(People->FieldByName(u"cep")->AsString(), u"87654321");

    Errors.clear();
    Press(platform::VK_ESCAPE);
    Press(platform::VK_ESCAPE);
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
    GoTo(2);
    Type(u"11122333");
    Press(platform::VK_RETURN);
    Press(platform::VK_DOWN);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Cell(2, 0), u"11122-333");
    People->First();
    EXPECT_EQ(People->FieldByName(u"cep")->AsString(), u"11122333");
}

} // namespace
} // namespace dbgrid_test
