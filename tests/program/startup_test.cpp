// Start-up and shutdown of the program itself, built from its stored form.
#include <gtest/gtest.h>

#include "app/application.h"
#include "components/classes.h"
#include "controls/form.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "data/field_types.h"
#include "engine/dsintf.h"
#include "grids/db_grid.h"
#include "pickers/date_picker.h"
#include "platform/window.h"
#include "program/form1.h"
#include "program_fixture.h"

namespace program_test {
namespace {

using components::TComponent;

TEST(Startup, TheFormIsBuiltFromItsDescriptionInOrderAndLinked)
{
    bool seen = false;
    // The callback runs at the script's `state now` step, while the program is live; seen proves
    // it ran.
    const ScriptRun run = RunScript("state now\n", [&](const std::string&, const nlohmann::ordered_json&) {
        seen = true;
        program::TForm1* form = program::Form1;
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(app::Application->MainForm(), form);
        // Created in the order of the description, owned by the form.
        const std::vector<std::u16string> order{u"DBGrid1",        u"DatePicker1",          u"DataSource1",
                                                u"ClientDataSet1", u"ClientDataSet1codigo", u"ClientDataSet1nome"};
        // Exactly six components: nothing is created beyond the description.
        ASSERT_EQ(form->ComponentCount(), static_cast<int>(order.size()));
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(form->Components(static_cast<int>(i))->Name(), order[i]);
        // The published fields are bound and the references resolved by name.
        data::TDataSource* source = form->DataSource1;
        data::TClientDataSet* dataset = form->ClientDataSet1;
        ASSERT_TRUE(source && dataset && form->DatePicker1);
        EXPECT_EQ(source->DataSet(), dataset);
        // One data link, the grid's.
        EXPECT_EQ(source->DataLinkCount(), 1) << "the grid's link";
        // Opened in Loaded from the stored packet, persistent fields bound.
        EXPECT_EQ(dataset->State(), data::TDataSetState::dsBrowse);
        // The stored packet holds no records, so the dataset opens empty.
        EXPECT_EQ(dataset->RecordCount(), 0);
        ASSERT_EQ(dataset->FieldCount(), 2);
        EXPECT_EQ(dataset->Fields()[0], form->ClientDataSet1codigo);
        EXPECT_EQ(dataset->Fields()[1], form->ClientDataSet1nome);
        // nome is 50 characters wide, as stored.
        EXPECT_EQ(dataset->Fields()[1]->Size(), 50);
        // The grid has the focus.
        grids::TDBGrid* grid = form->DBGrid1;
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->Focused());
        // The form opens at its stored client size, 787x476.
        EXPECT_EQ(form->ClientWidth(), 787);
        EXPECT_EQ(form->ClientHeight(), 476);
        EXPECT_EQ(form->Caption(), u"Form1");
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(run.Failed) << run.FailReason;
    EXPECT_EQ(run.ExitCode, 0);
}

TEST(Startup, TheFormIsReadWithoutAnyClassRegistered)
{
    // The form's published fields name the classes of its description: the
    // reader finds them there, with nothing in the class registry.
    const components::ClassInfo* classes[] = {&grids::TDBGrid::StaticClass(),      &pickers::TDatePicker::StaticClass(),
                                              &data::TDataSource::StaticClass(),   &data::TClientDataSet::StaticClass(),
                                              &data::TIntegerField::StaticClass(), &data::TStringField::StaticClass()};
    // The six classes are unregistered before the run, so the reader can create them only through
    // the form's published fields.
    for (const components::ClassInfo* c : classes)
        components::UnRegisterClass(*c);
    bool seen = false;
    const ScriptRun run = RunScript("state now\n", [&](const std::string&, const nlohmann::ordered_json&) {
        seen = true;
        for (const components::ClassInfo* c : classes)
            EXPECT_EQ(components::GetClass(c->Name), nullptr) << core::ToUtf8(c->Name);
        ASSERT_NE(program::Form1, nullptr);
        for (const char16_t* name : {u"DBGrid1", u"DatePicker1", u"DataSource1", u"ClientDataSet1",
                                     u"ClientDataSet1codigo", u"ClientDataSet1nome"})
            EXPECT_NE(program::Form1->FindComponent(name), nullptr) << core::ToUtf8(name);
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(run.Failed) << run.FailReason;
    EXPECT_EQ(run.ExitCode, 0);
}

TEST(Startup, ClosingTheFormEndsTheProgramAndFreesEverything)
{
    // Engine objects are counted before the run so that any left alive afterwards show up as a
    // difference.
    const uint32_t enginesBefore = engine::LiveObjectCount();
    // The script enters and posts one record, then closes the form; there are no state or shot
    // steps, so no callbacks are given.
    const ScriptRun run = RunScript("key down\ntype 7\nkey tab\ntype Ana\nkey down\nclose\n", {});
    EXPECT_FALSE(run.Failed) << run.FailReason;
    EXPECT_EQ(run.ExitCode, 0);
    // Application is null once the program has ended and freed it.
    EXPECT_EQ(app::Application, nullptr);
    EXPECT_EQ(engine::LiveObjectCount(), enginesBefore) << "the table and its cursor are released";
}

} // namespace
} // namespace program_test
