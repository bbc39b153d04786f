#pragma once
// A form read from a stored description in data/ (the JSON form of a form
// description, as formtool writes it) with its data grid "DBGrid1", shown
// headless with the grid focused. Exceptions that reach the controls'
// handler are kept in Errors instead of being reported.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/formtool/form_json.h"
#include "components/reader.h"
#include "controls/form.h"
#include "controls/key_routing.h"
#include "data/client_dataset.h"
#include "data/register_data_classes.h"
#include "grids/db_grid.h"
#include "support/message_steps.h"
#include "platform/headless.h"

namespace dbgrid_test {

using test_support::Press;
using test_support::Pump;
using test_support::Type;

class StoredFormFixture : public ::testing::Test {
protected:
    // Reads data/<file> into a new form and finds its grid; ShowForm follows.
    void ReadForm(const char* file)
    {
        data::RegisterDataClasses();
        grids::RegisterGridClasses();
        controls::Screen = new controls::TScreen(nullptr);
        controls::SetControlExceptionHandler([this](components::TObject*) {
            try {
                throw;
            } catch (const core::Exception& e) {
                Errors.push_back(e.Message());
            }
        });
        std::ifstream in(std::string(TEST_DATA_DIR) + "/" + file);
        ASSERT_TRUE(in.good()) << file;
        const std::vector<uint8_t> bytes =
            components::RawTreeToBytes(formjson::TreeFromJson(formjson::json::parse(in)));
        Form = new controls::TForm(nullptr);
        core::TBytesView s(bytes.data(), bytes.size());
        components::TReader reader(s);
        reader.ReadRootComponent(Form);
        Grid = dynamic_cast<grids::TDBGrid*>(Form->FindComponent(u"DBGrid1"));
        ASSERT_NE(Grid, nullptr);
    }
    // Shows the form and focuses the grid.
    void ShowForm()
    {
        Form->Show();
        Pump();
        Grid->SetFocus();
        Pump();
    }
    data::TClientDataSet* DataSet(const char16_t* name)
    {
        return dynamic_cast<data::TClientDataSet*>(Form->FindComponent(name));
    }
    void TearDown() override
    {
        delete Form;
        controls::SetControlExceptionHandler({});
        components::RemoveFixupReferences(nullptr, u"");
        delete controls::Screen;
        controls::Screen = nullptr;
    }

    platform::headless::Session Session;
    controls::TForm* Form = nullptr;
    grids::TDBGrid* Grid = nullptr;
    std::vector<std::u16string> Errors;
};

} // namespace dbgrid_test
