#pragma once
// The program's one window. TForm1 has no behaviour of its own: everything
// on it comes from its stored description "TFORM1".
#include "controls/form.h"

namespace data {
class TClientDataSet;
class TDataSource;
class TIntegerField;
class TStringField;
} // namespace data
namespace grids {
class TDBGrid;
}
namespace pickers {
class TDatePicker;
}

namespace program {

class TForm1 : public controls::TForm {
    DECLARE_CLASS(TForm1, controls::TForm)
public:
    explicit TForm1(components::TComponent* owner) : controls::TForm(owner) {}

    // Bound by name when the description is read. Their classes are how the
    // reader finds the classes the description names: none needs registering.
    grids::TDBGrid* DBGrid1 = nullptr;
    pickers::TDatePicker* DatePicker1 = nullptr;
    data::TDataSource* DataSource1 = nullptr;
    data::TClientDataSet* ClientDataSet1 = nullptr;
    data::TIntegerField* ClientDataSet1codigo = nullptr;
    data::TStringField* ClientDataSet1nome = nullptr;
};

extern TForm1* Form1;

// Registers the program's resources: its stored forms and its icon. Call
// once before the first CreateForm.
void RegisterProgram();

// The entry point's four steps: Initialize, MainFormOnTaskBar, CreateForm, Run.
void RunProgram();

} // namespace program
