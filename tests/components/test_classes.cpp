/*
 * Implements the test classes used by the component tests and registers their published
 * properties, fields and methods. TTestFont and TTestColumn copy their own fields in Assign and
 * hand any other source to the base class. TTestControl owns a font and an owned collection of
 * TTestColumn items. It also tracks a buddy control through free notifications, so the pointer is
 * cleared when the buddy is removed. The Default values in the registrations are what the
 * stored-property checks compare against.
 */
#include "test_classes.h"

namespace testing_components {

// Copies all five published font fields from another TTestFont. Any other source falls through to
// TPersistent::Assign.
void TTestFont::Assign(TPersistent* source)
{
    if (auto* f = dynamic_cast<TTestFont*>(source)) {
        FName = f->FName;
        FHeight = f->FHeight;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FStyle = f->FStyle;
        return;
    }
    TPersistent::Assign(source);
}

// Copies only FFieldName from another column. Any other source goes to TCollectionItem::Assign.
void TTestColumn::Assign(TPersistent* source)
{
    if (auto* c = dynamic_cast<TTestColumn*>(source)) {
        FFieldName = c->FFieldName;
        return;
    }
    TCollectionItem::Assign(source);
}

// The font and the column collection exist before the body runs. The font's FOwner is then pointed
// at this control.
TTestControl::TTestControl(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TTestFont>()),
      FColumns(std::make_unique<TOwnedCollection>(this, TTestColumn::StaticClass()))
{
    FFont->FOwner = this;
}

// Dropping the buddy removes this control from the buddy's free-notification list before
// destruction.
TTestControl::~TTestControl() { SetBuddy(nullptr); }

// Returning early when nothing changes avoids removing and re-adding the same link. The old
// buddy's notification is removed before the new one is requested.
void TTestControl::SetBuddy(TTestControl* value)
{
    if (value == FBuddy)
        return;
    if (FBuddy)
        FBuddy->RemoveFreeNotification(this);
    FBuddy = value;
    if (FBuddy)
        FBuddy->FreeNotification(this);
}

// Every notification is recorded in Heard as "ins:" or "rem:" plus the component's name. A removal
// of the current buddy clears FBuddy, so the pointer does not outlive it.
void TTestControl::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    Heard.push_back((operation == TOperation::opInsert ? u"ins:" : u"rem:") + component->Name());
    if (operation == TOperation::opRemove && component == FBuddy)
        FBuddy = nullptr;
}

} // namespace testing_components

using namespace testing_components;

// clang-format off
DEFINE_CLASS(TTestFont)
    .Property(u"Name", &TTestFont::FName, &TTestFont::FName)
    .Property(u"Height", &TTestFont::FHeight, &TTestFont::FHeight).Default(-11)
    .Property(u"Color", &TTestFont::FColor, &TTestFont::FColor).Idents(ColorIdents).Default(core::clWindowText)
    .Property(u"Charset", &TTestFont::FCharset, &TTestFont::FCharset).Idents(CharsetIdents).Default(core::DEFAULT_CHARSET)
    .Property(u"Style", &TTestFont::FStyle, &TTestFont::FStyle).Default(0)
END_CLASS

DEFINE_CLASS(TTestColumn)
    .Factory([](TObject* c) -> TObject* { return new TTestColumn(dynamic_cast<TCollection*>(c)); })
    .Property(u"FieldName", &TTestColumn::FFieldName, &TTestColumn::FFieldName)
END_CLASS

DEFINE_CLASS(TTestControl)
    .Property(u"Width", &TTestControl::Width, &TTestControl::SetWidth).Default(0)
    .Property(u"Align", &TTestControl::FAlign, &TTestControl::FAlign).Default(0)
    .Property(u"Visible", &TTestControl::FVisible, &TTestControl::FVisible).Default(1)
    .Property(u"Ratio", &TTestControl::FRatio, &TTestControl::FRatio)
    .Property(u"Caption", &TTestControl::FCaption, &TTestControl::FCaption)
    .Property(u"Big", &TTestControl::FBig, &TTestControl::FBig)
    .Property(u"Value", &TTestControl::FValue, &TTestControl::FValue)
    .Property(u"Font", &TTestControl::Font, nullptr)
    .Property(u"Columns", &TTestControl::Columns, nullptr)
    .Property(u"Buddy", &TTestControl::Buddy, &TTestControl::SetBuddy)
    .Property(u"OnClick", &TTestControl::FOnClick, &TTestControl::FOnClick)
END_CLASS

DEFINE_CLASS(TTestForm)
    .Field(u"Button1", &TTestForm::Button1)
    .Field(u"Edit1", &TTestForm::Edit1)
    .Method(u"Button1Click", &TTestForm::Button1Click)
    .Method(u"CountOnly", &TTestForm::CountOnly)
END_CLASS
// clang-format on
