// A second form with an object field, read from its stored description
// (data/object_form.json): a data grid over customers whose address is an ADT
// field (rua, cidade) and whose orders are a nested table, with the fields
// made from the stored data packet. Driven with keys and the mouse; the
// titles are compared with reference pictures.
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
#include "platform/messages.h"
#include "platform/window.h"
#include "support/reference_image.h"

namespace dbgrid_test {
namespace {

namespace hl = platform::headless;
using grids::TDBGrid;

// Fixture over the stored form: SetUp reads object_form.json, finds the Clientes dataset and shows
// the form with the grid focused. The helpers take a column's full dotted field name such as
// "endereco.rua". The tests add one to a column index to get a grid column, because grid column 0
// is the indicator.
class ObjectForm : public StoredFormFixture {
protected:
    void SetUp() override
    {
        ReadForm("object_form.json");
        // ReadForm's ASSERTs only return from ReadForm itself, so SetUp must stop here too, or it
        // would go on with a null grid or form.
        if (HasFatalFailure())
            return;
        Clientes = DataSet(u"Clientes");
        ASSERT_NE(Clientes, nullptr);
        ShowForm();
    }
    // Linear search of the grid's columns by full field name; it returns -1 when no column shows
    // that field.
    int ColumnOf(std::u16string_view fullName)
    {
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Grid->Columns()->Items(i)->FieldName() == fullName)
                return i;
        return -1;
    }
    // Takes a column index, not a grid column, and a data row counted from 0 below the titles.
    std::u16string Cell(std::u16string_view name, int dataRow) { return Grid->CellText(ColumnOf(name), dataRow); }
    // Centre of the expand button on the title at grid cell (col, row): CalcTitleRect widens the
    // cell to the title that covers it, for instance a group's title over its children, and
    // reports that title's column in master. The button is then placed inside the title inset by
    // one pixel.
    platform::TPoint ButtonOf(int32_t col, int32_t row)
    {
        const grids::TRect r = Grid->CellRect(col, row);
        grids::TColumn* master = nullptr;
        platform::TRect t = Grid->CalcTitleRect(col, row, {r.Left, r.Top, r.Right, r.Bottom}, master);
        const platform::TRect b = Grid->ExpandButtonRect({t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1}, master);
        return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }
    void CheckPicture(const std::string& name)
    {
        Pump();
        const platform::Bitmap shot = hl::Screenshot(Grid->Handle());
        EXPECT_TRUE(test_support::MatchesReference(shot, name, 16, 40));
    }

    // Found by name on the form in SetUp; the form owns it.
    data::TClientDataSet* Clientes = nullptr;
};

TEST_F(ObjectForm, LoadsWithTheAddressShownUnderItsOwnTitle)
{
    ASSERT_TRUE(Clientes->Active());
    ASSERT_TRUE(Clientes->ObjectView());
    EXPECT_EQ(Clientes->FieldByName(u"endereco")->DataType(), data::TFieldType::ftADT);
    ASSERT_EQ(Grid->Columns()->Count(), 6);
    // Two title rows: the expanded address puts its own title above rua and cidade.
    EXPECT_EQ(Grid->TitleOffset(), 2);
    EXPECT_EQ(Cell(u"nome", 0), u"Ana");
    EXPECT_EQ(Cell(u"endereco.rua", 0), u"Rua das Flores");
    EXPECT_EQ(Cell(u"endereco.cidade", 1), u"Porto");
    EXPECT_EQ(Cell(u"itens", 0), u"(DATASET)");
    // While expanded, the ADT column is replaced on screen by its child columns.
    EXPECT_FALSE(Grid->Columns()->Items(ColumnOf(u"endereco"))->Showing());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ObjectForm, TypingIntoAChildColumnWritesTheAddress)
{
    // SetCol takes a grid column, hence the +1 on the column index.
    Grid->SetCol(ColumnOf(u"endereco.cidade") + 1);
    Type(u"Faro");
    // Moving to another row posts the typed text, which returns the dataset to dsBrowse.
    Press(platform::VK_DOWN);
    EXPECT_EQ(Clientes->State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Cell(u"endereco.cidade", 0), u"Faro");
    Clientes->First();
    EXPECT_EQ(grids::FindGridField(Clientes, u"endereco.cidade")->AsString(), u"Faro");
    // Tab walks from the address's last column to the next field's.
    Grid->SetCol(ColumnOf(u"endereco.rua") + 1);
    Press(platform::VK_TAB);
    EXPECT_EQ(Grid->SelectedIndex(), ColumnOf(u"endereco.cidade"));
    Press(platform::VK_TAB);
    EXPECT_EQ(Grid->SelectedIndex(), ColumnOf(u"itens"));
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ObjectForm, TheAddressCollapsesAndExpandsByItsButton)
{
    CheckPicture("dbgrid_object_titles");
    // A grid column, so Items, which takes column indexes, is given endereco - 1.
    const int32_t endereco = ColumnOf(u"endereco") + 1;
    // The group's title sits over rua's cell at title row 0, so its button is reached through that
    // cell.
    hl::Click(Grid->Handle(), ButtonOf(ColumnOf(u"endereco.rua") + 1, 0));
    Pump();
    EXPECT_FALSE(Grid->Columns()->Items(endereco - 1)->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 1);
    EXPECT_EQ(Cell(u"endereco", 0), u"(ADT)");
    CheckPicture("dbgrid_object_collapsed");
    // Collapsed, the address has a single title row, and its own column carries the button.
    hl::Click(Grid->Handle(), ButtonOf(endereco, 0));
    Pump();
    EXPECT_TRUE(Grid->Columns()->Items(endereco - 1)->Expanded());
    EXPECT_EQ(Grid->TitleOffset(), 2);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ObjectForm, TheOrdersOpenInAPopupGrid)
{
    Grid->SetCol(ColumnOf(u"itens") + 1);
    Grid->EditButtonClick();
    Pump();
    grids::TCustomDBGrid* popup = nullptr;
    // The pop-up grid is owned by the main grid, so it is looked up among the grid's components.
    // If there were several, the last one would be kept.
    for (int i = 0; i < Grid->ComponentCount(); ++i)
        if (auto* g = dynamic_cast<grids::TCustomDBGrid*>(Grid->Components(i)))
            popup = g;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->CellText(0, 1), u"lapis");
    EXPECT_EQ(popup->CellText(1, 1), u"3");
    // Typing in the pop-up edits the nested rows of the current customer.
    popup->SetCol(2);
    Type(u"7");
    Press(platform::VK_RETURN);
    Press(platform::VK_UP);
    EXPECT_EQ(popup->CellText(1, 0), u"7");
    EXPECT_TRUE(Errors.empty());
}

} // namespace
} // namespace dbgrid_test
