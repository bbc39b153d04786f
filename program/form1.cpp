/*
 * Gives the form reader TForm1's six component fields by name, puts the generated form
 * descriptions and the main icon into the platform's resource table, and runs the application's
 * start-up steps. RegisterProgram has to come first, because CreateForm in RunProgram builds
 * TForm1 from its stored description.
 */
#include "program/form1.h"

#include <span>

#include "app/application.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "data/field_types.h"
#include "grids/db_grid.h"
#include "pickers/date_picker.h"
#include "form_resources.h"
#include "main_icon.h"
#include "platform/resources.h"

namespace program {

using components::TComponent;

// Null until CreateForm in RunProgram fills it.
TForm1* Form1 = nullptr;

// clang-format off
DEFINE_CLASS(TForm1)
    .Field(u"DBGrid1", &TForm1::DBGrid1)
    .Field(u"DatePicker1", &TForm1::DatePicker1)
    .Field(u"DataSource1", &TForm1::DataSource1)
    .Field(u"ClientDataSet1", &TForm1::ClientDataSet1)
    .Field(u"ClientDataSet1codigo", &TForm1::ClientDataSet1codigo)
    .Field(u"ClientDataSet1nome", &TForm1::ClientDataSet1nome)
END_CLASS
// clang-format on

void RegisterProgram()
{
    for (const formres::Resource& r : formres::All())
        platform::RegisterResource(platform::RT_RCDATA, core::FromAscii(r.Name), std::span(r.Data, r.Size));
    platform::RegisterResource(platform::ResourceType::Icon, u"MAINICON", std::span(kMainIcon, kMainIconSize));
}

void RunProgram()
{
    app::Application->Initialize();
    app::Application->SetMainFormOnTaskBar(true);
    // As the first form created, Form1 becomes the main form, so closing it ends Run.
    app::Application->CreateForm(Form1);
    app::Application->Run();
}

} // namespace program
