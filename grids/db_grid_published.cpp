// The published form of the data grid and the registration of the grid classes.
#include "components/classes.h"
#include "grids/db_grid.h"
#include "grids/string_grid.h"

namespace grids {

using namespace components;

// TCustomDBGrid gets a class entry with no published properties, while TDBGrid below publishes its
// properties, each with a default value or a Stored predicate, and its events, each read and
// written through the same member.
DEFINE_CLASS(TCustomDBGrid)
END_CLASS

// clang-format off
DEFINE_CLASS(TDBGrid)
    .Property(u"Color", &TDBGrid::Color, &TDBGrid::SetColor).Idents(ColorIdents).Default(static_cast<int64_t>(core::clWindow))
    .Property(u"Columns", &TDBGrid::Columns, &TDBGrid::SetColumns)
        .Stored(&TDBGrid::IsColumnsStored)
    .Property(u"DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource)
    .Property(u"DefaultDrawing", &TDBGrid::DefaultDrawingDB, &TDBGrid::SetDefaultDrawingDB).Default(1)
    .Property(u"DrawingStyle", &TDBGrid::DrawingStyle, &TDBGrid::SetDrawingStyle)
        .Default(static_cast<int64_t>(gdsThemed))
    .Property(u"Enabled", &TDBGrid::Enabled, &TDBGrid::SetEnabled).Default(1)
    .Property(u"FixedColor", &TDBGrid::FixedColor, &TDBGrid::SetFixedColor)
        .Idents(ColorIdents).Default(static_cast<int64_t>(core::clBtnFace))
    .Property(u"Font", &TDBGrid::Font, &TDBGrid::SetFont).Stored(&TDBGrid::IsFontStored)
    .Property(u"GradientEndColor", &TDBGrid::GradientEndColor, &TDBGrid::SetGradientEndColor)
        .Idents(ColorIdents).Stored(&TDBGrid::IsGradientEndColorStored)
    .Property(u"GradientStartColor", &TDBGrid::GradientStartColor, &TDBGrid::SetGradientStartColor)
        .Idents(ColorIdents).Default(static_cast<int64_t>(core::clWhite))
    .Property(u"Options", &TDBGrid::DBOptions, &TDBGrid::SetDBOptions)
        .Default(static_cast<int64_t>(DefaultDBGridOptions.Bits()))
    .Property(u"ParentColor", &TDBGrid::ParentColor, &TDBGrid::SetParentColor).Default(0)
    .Property(u"ParentFont", &TDBGrid::ParentFont, &TDBGrid::SetParentFont).Default(1)
    .Property(u"ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(0)
    .Property(u"TabOrder", &TDBGrid::TabOrder, &TDBGrid::SetTabOrder).Default(-1)
    .Property(u"TabStop", &TDBGrid::TabStop, &TDBGrid::SetTabStop).Default(1)
    .Property(u"TitleFont", &TDBGrid::TitleFont, &TDBGrid::SetTitleFont).Stored(&TDBGrid::IsTitleFontStored)
    .Property(u"Visible", &TDBGrid::Visible, &TDBGrid::SetVisible).Default(1)
    .Property(u"OnCellClick", &TDBGrid::OnCellClick, &TDBGrid::OnCellClick)
    .Property(u"OnColEnter", &TDBGrid::OnColEnter, &TDBGrid::OnColEnter)
    .Property(u"OnColExit", &TDBGrid::OnColExit, &TDBGrid::OnColExit)
    .Property(u"OnColumnMoved", &TDBGrid::OnColumnMoved, &TDBGrid::OnColumnMoved)
    .Property(u"OnDrawColumnCell", &TDBGrid::OnDrawColumnCell, &TDBGrid::OnDrawColumnCell)
    .Property(u"OnDrawDataCell", &TDBGrid::OnDrawDataCell, &TDBGrid::OnDrawDataCell)
    .Property(u"OnEditButtonClick", &TDBGrid::OnEditButtonClick, &TDBGrid::OnEditButtonClick)
    .Property(u"OnEnter", &TDBGrid::OnEnter, &TDBGrid::OnEnter)
    .Property(u"OnExit", &TDBGrid::OnExit, &TDBGrid::OnExit)
    .Property(u"OnKeyDown", &TDBGrid::OnKeyDown, &TDBGrid::OnKeyDown)
    .Property(u"OnKeyPress", &TDBGrid::OnKeyPress, &TDBGrid::OnKeyPress)
    .Property(u"OnKeyUp", &TDBGrid::OnKeyUp, &TDBGrid::OnKeyUp)
    .Property(u"OnMouseWheelDown", &TDBGrid::OnMouseWheelDown, &TDBGrid::OnMouseWheelDown)
    .Property(u"OnMouseWheelUp", &TDBGrid::OnMouseWheelUp, &TDBGrid::OnMouseWheelUp)
    .Property(u"OnTitleClick", &TDBGrid::OnTitleClick, &TDBGrid::OnTitleClick)
END_CLASS
// clang-format on

void RegisterGridClasses()
{
    // The indicator resources are registered before any grid class is.
    RegisterIndicatorResources();
    // Only the concrete TDBGrid is registered, not TCustomDBGrid; ShowPopupEditor builds a pop-up
    // through ClassType().Factory and falls back to a TDBGrid when no factory exists or it makes
    // something other than a data grid.
    RegisterClass(TDBGrid::StaticClass());
    // The collection that holds a grid's columns gets its own class entry, registered here
    // alongside the grids.
    RegisterClass(TColumnsWrapper::StaticClass());
    // TColumn is registered too, so a column stands as a class of its own next to the collection
    // that holds it.
    RegisterClass(TColumn::StaticClass());
    // The draw and string grids are registered here with the data grids, so one call to
    // RegisterGridClasses covers every grid class in this document.
    RegisterClass(TDrawGrid::StaticClass());
    RegisterClass(TStringGrid::StaticClass());
}

} // namespace grids
