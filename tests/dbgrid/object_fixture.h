/*
 * Builds a form holding a data grid that is bound through a data source to a client dataset, with
 * a new global screen for each test; TearDown deletes the form and then the screen. The grid has
 * no fields or records until a test calls Open or defines its own field defs and creates the
 * dataset. Open sets object view, defines codigo, the endereco ADT and nome, appends two records
 * through Add, shows the form and focuses the grid. The helpers find fields and columns by full
 * dotted name and give points inside cells or a title's expand button for mouse steps.
 */
#pragma once
// A data grid over a client dataset with an object field: codigo (integer),
// endereco (ADT of rua and cidade) and nome, two records, shown with its
// object fields (ObjectView) unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "controls/form.h"
#include "controls/key_routing.h"
#include "core/ustring.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "data/field_object.h"
#include "grids/db_grid.h"
#include "grids/grid_bidi.h"
#include "grids/inplace_edit.h"
#include "support/message_steps.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace dbgrid_test {

using test_support::Press;
using test_support::Pump;
using test_support::Type;

namespace hl = platform::headless;

class ObjectGridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // controls::Screen is a global, so it is set here and reset to null in TearDown; each test
        // starts with its own screen.
        controls::Screen = new controls::TScreen(nullptr);
        Form = new controls::TCustomForm(nullptr);
        Form->SetBounds(0, 0, 795, 503);
        Grid = new grids::TDBGrid(Form);
        Grid->SetName(u"DBGrid1");
        Grid->SetParent(Form);
        Grid->SetBounds(8, 24, 472, 232);
        DataSet = new data::TClientDataSet(Form);
        DataSet->SetName(u"Clientes");
        Source = new data::TDataSource(Form);
        Source->SetDataSet(DataSet);
        Grid->SetDataSource(Source);
    }
    void TearDown() override
    {
        // Grid, dataset and source were created with the form as owner and are not deleted
        // separately.
        delete Form;
        delete controls::Screen;
        controls::Screen = nullptr;
    }
    // Defines the fields, opens the dataset with two records and shows the form.
    void Open(bool objectView = true)
    {
        // Object view is set before any field def exists and before CreateDataSet, so the fields
        // are made with that setting.
        DataSet->SetObjectView(objectView);
        DataSet->FieldDefs().Add(u"codigo", data::TFieldType::ftInteger);
        data::TFieldDef* endereco = DataSet->FieldDefs().Add(u"endereco", data::TFieldType::ftADT);
        endereco->ChildDefs()->Add(u"rua", data::TFieldType::ftString, 20);
        endereco->ChildDefs()->Add(u"cidade", data::TFieldType::ftString, 15);
        DataSet->FieldDefs().Add(u"nome", data::TFieldType::ftString, 20);
        DataSet->CreateDataSet();
        Add(1, u"Rua A", u"Lisboa", u"Ana");
        Add(2, u"Rua B", u"Porto", u"Bruno");
        // Each Append and Post leaves the cursor on the record just added, so First returns to
        // Ana's record before the grid is shown.
        DataSet->First();
        Form->Show();
        Pump();
        // Focus goes to the grid after the form has been shown and pumped, so the tests' key steps
        // act on the grid.
        Grid->SetFocus();
        Pump();
    }
    void Add(int codigo, const std::u16string& rua, const std::u16string& cidade, const std::u16string& nome)
    {
        DataSet->Append();
        Field(u"codigo")->SetAsInteger(codigo);
        Field(u"endereco.rua")->SetAsString(rua);
        Field(u"endereco.cidade")->SetAsString(cidade);
        Field(u"nome")->SetAsString(nome);
        DataSet->Post();
    }
    // Takes dotted full names for child fields, as in "endereco.rua".
    data::TField* Field(std::u16string_view fullName) { return grids::FindGridField(DataSet, fullName); }
    grids::TColumn* Column(int i) { return Grid->Columns()->Items(i); }
    // The data column shown for a field's full name (-1 when none).
    int ColumnOf(std::u16string_view fullName)
    {
        // Compares against each column's FieldName, which is the full dotted path, and returns the
        // first match.
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Column(i)->FieldName() == fullName)
                return i;
        return -1;
    }
    std::vector<std::u16string> FieldNames()
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            names.push_back(Column(i)->FieldName());
        return names;
    }

    platform::HWND H() { return Grid->Handle(); }
    platform::TPoint CellCentre(int32_t col, int32_t row)
    {
        const grids::TRect r = Grid->CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A point inside the expand button of the title that cell (col, row) shows.
    platform::TPoint ExpandButtonPoint(int32_t col, int32_t row)
    {
        const grids::TRect r = Grid->CellRect(col, row);
        grids::TColumn* master = nullptr;
        platform::TRect title = Grid->CalcTitleRect(col, row, {r.Left, r.Top, r.Right, r.Bottom}, master);
        // Shrinks the title by one pixel on each side before asking for the button; for example, a
        // title {0, 0, 100, 20} becomes {1, 1, 99, 19}.
        title = {title.Left + 1, title.Top + 1, title.Right - 1, title.Bottom - 1};
        // master is the column whose title covers the cell, as set by CalcTitleRect; the button is
        // placed for that column, so a child's cell in title row 0 finds its group's button.
        const platform::TRect b = Grid->ExpandButtonRect(title, master);
        return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }

    hl::Session Session;
    controls::TCustomForm* Form = nullptr;
    grids::TDBGrid* Grid = nullptr;
    data::TClientDataSet* DataSet = nullptr;
    data::TDataSource* Source = nullptr;
};

} // namespace dbgrid_test
