// The published properties of TForm, in the order form descriptions store them.
#include "components/filer.h"
#include "components/reader.h"
#include "components/writer.h"
#include "controls/form.h"

namespace controls {

using namespace components;

// clang-format off
DEFINE_CLASS(TForm)
    .Property(u"ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl).Stored(&TForm::IsActiveControlStored)
    .Property(u"BorderIcons", &TForm::BorderIcons, &TForm::SetBorderIcons).Default(7)
    .Property(u"BorderStyle", &TForm::BorderStyle, &TForm::SetBorderStyle).Default(static_cast<int>(TFormBorderStyle::bsSizeable))
    .Property(u"Caption", &TForm::Caption, &TForm::SetCaption)
    .Property(u"ClientHeight", &TForm::ClientHeightValue, &TForm::SetClientHeight)
    .Property(u"ClientWidth", &TForm::ClientWidthValue, &TForm::SetClientWidth)
    .Property(u"Color", &TForm::Color, &TForm::SetColor).Idents(ColorIdents).Stored(&TForm::IsColorStored)
    .Property(u"Enabled", &TForm::Enabled, &TForm::SetEnabled).Default(1)
    .Property(u"ParentFont", &TForm::ParentFont, &TForm::SetParentFont).Default(0)
    .Property(u"Font", &TForm::Font, &TForm::SetFont).Stored(&TForm::IsFontStored)
    .Property(u"FormStyle", &TForm::FormStyle, &TForm::SetFormStyle).Default(static_cast<int>(TFormStyle::fsNormal))
    .Property(u"KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview).Default(0)
    .Property(u"OldCreateOrder", &TForm::OldCreateOrder, &TForm::SetOldCreateOrder)
    .Property(u"PixelsPerInch", &TForm::PixelsPerInch, &TForm::SetPixelsPerInch)
    .Property(u"Position", &TForm::Position, &TForm::SetPosition).Default(static_cast<int>(TPosition::poDefaultPosOnly))
    .Property(u"Scaled", &TForm::Scaled, &TForm::SetScaled).Default(1)
    .Property(u"Visible", &TForm::Visible, &TForm::SetVisible).Default(0)
    .Property(u"WindowState", &TForm::WindowState, &TForm::SetWindowState).Default(static_cast<int>(TWindowState::wsNormal))
    .Property(u"OnAfterMonitorDpiChanged", &TForm::OnAfterMonitorDpiChanged, &TForm::OnAfterMonitorDpiChanged)
    .Property(u"OnBeforeMonitorDpiChanged", &TForm::OnBeforeMonitorDpiChanged, &TForm::OnBeforeMonitorDpiChanged)
    .Property(u"OnActivate", &TForm::OnActivate, &TForm::OnActivate)
    .Property(u"OnClose", &TForm::OnClose, &TForm::OnClose)
    .Property(u"OnCloseQuery", &TForm::OnCloseQuery, &TForm::OnCloseQuery)
    .Property(u"OnCreate", &TForm::OnCreate, &TForm::OnCreate)
    .Property(u"OnDeactivate", &TForm::OnDeactivate, &TForm::OnDeactivate)
    .Property(u"OnDestroy", &TForm::OnDestroy, &TForm::OnDestroy)
    .Property(u"OnHide", &TForm::OnHide, &TForm::OnHide)
    .Property(u"OnKeyDown", &TForm::OnKeyDown, &TForm::OnKeyDown)
    .Property(u"OnKeyPress", &TForm::OnKeyPress, &TForm::OnKeyPress)
    .Property(u"OnKeyUp", &TForm::OnKeyUp, &TForm::OnKeyUp)
    .Property(u"OnShow", &TForm::OnShow, &TForm::OnShow)
END_CLASS
// clang-format on

void TForm::DefineProperties(TFiler& filer)
{
    // The inherited definitions come first, then two extra entries. TextHeight goes through
    // SetTextHeight and TextHeight, so it is written out with every form and read back into
    // FTextHeight; none of the code here uses it for scaling. IgnoreFontProperty has a reader but
    // a null writer and false as its last argument, so a description can carry it, but writing a
    // form never produces it. A form saved and loaded again keeps only what the published
    // ParentFont property stores.
    TCustomForm::DefineProperties(filer);
    // The text height of the form's font at design time: kept, not used.
    filer.DefineProperty(
        u"TextHeight", [this](TReader& r) { SetTextHeight(r.ReadInteger()); },
        [this](TWriter& w) { w.WriteInteger(TextHeight()); }, true);
    // Read only: a form told to ignore its stored font takes its parent's.
    filer.DefineProperty(
        u"IgnoreFontProperty",
        [this](TReader& r) {
            // Only a true value acts here: SetParentFont(true) makes the form take its parent's
            // font. A false value is read and dropped, so it never turns ParentFont off. Whatever
            // ParentFont the rest of the description sets stays in force.
            if (r.ReadBoolean())
                SetParentFont(true);
        },
        nullptr, false);
}

} // namespace controls
