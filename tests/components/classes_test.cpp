/*
 * Tests the class registry and class metadata. Classes register alone or in groups, and lookups by
 * name ignore case. Registering a class makes its ancestors findable. GetClass returns null for an
 * unknown name, while FindClass raises. A second class under a taken name is refused, for the
 * class itself and for any ancestor. Aliases apply only when no class has the name, and they are
 * removed along with their class. The registry is global, so tests share it. The alias test
 * therefore re-registers TTestControl at its end.
 */
#include <gtest/gtest.h>

#include "components/classes.h"
#include "expect_raises.h"
#include "test_classes.h"

using namespace testing_components;

namespace {

TEST(ClassRegistry, FindsRegisteredClassesAndTheirAncestorsWithoutRegardToCase)
{
    // Registering TTestControl also makes its ancestor TComponent findable by name.
    RegisterClasses({&TTestControl::StaticClass(), &TTestForm::StaticClass()});
    RegisterClass(TTestControl::StaticClass()); // twice is harmless
    EXPECT_EQ(GetClass(u"ttestcontrol"), &TTestControl::StaticClass());
    EXPECT_EQ(&FindClass(u"TTESTFORM"), &TTestForm::StaticClass());
    EXPECT_EQ(GetClass(u"TComponent"), &TComponent::StaticClass());
    EXPECT_EQ(GetClass(u"TNope"), nullptr);
    ExpectRaises<core::EClassNotFound>([] { FindClass(u"TNope"); }, "Class TNope not found");
    // The registry creates components by name, with their owner.
    TComponent owner(nullptr);
    // Factory builds an instance with the given owner. Its result is a TObject*, so the type is
    // checked before the cast.
    TObject* made = FindClass(u"TTestControl").Factory(&owner);
    ASSERT_NE(dynamic_cast<TTestControl*>(made), nullptr);
    EXPECT_EQ(static_cast<TTestControl*>(made)->Owner(), &owner);
}

TEST(ClassRegistry, ADifferentClassUnderATakenNameIsRefusedAndUnregisterForgets)
{
    // A different ClassInfo that takes an existing name is refused, and the registered TTestFont
    // stays.
    ClassInfo impostor;
    impostor.Name = u"TTestFont";
    impostor.Parent = &TPersistent::StaticClass();
    RegisterClass(TTestFont::StaticClass());
    ExpectRaises<core::EFilerError>([&] { RegisterClass(impostor); }, "A class named TTestFont already exists");
    ClassInfo plain; // not streamable: no group takes it
    plain.Name = u"TPlainThing";
    ExpectRaises<core::EFilerError>([&] { RegisterClass(plain); }, "TPlainThing not in a class registration group");
    EXPECT_EQ(GetClass(u"TPlainThing"), nullptr);
    // Unregistering matches the exact ClassInfo, not the name, so the impostor removes nothing.
    UnRegisterClass(impostor); // not the registered one: nothing happens
    EXPECT_EQ(GetClass(u"TTestFont"), &TTestFont::StaticClass());
    UnRegisterClass(TTestFont::StaticClass());
    EXPECT_EQ(GetClass(u"TTestFont"), nullptr);
}

TEST(ClassRegistry, AnAncestorWhoseNameIsTakenIsRefusedToo)
{
    // TImpostorBase takes the name of TTestControl's parent, TComponent.
    ClassInfo impostorBase;
    impostorBase.Name = u"TComponent";
    impostorBase.Parent = &TPersistent::StaticClass();
    ClassInfo child;
    child.Name = u"TImpostorChild";
    child.Parent = &impostorBase;
    RegisterClass(TTestControl::StaticClass());
    // The refusal comes from the parent chain. The real TComponent stays registered and the child
    // is not added.
    ExpectRaises<core::EFilerError>([&] { RegisterClass(child); }, "A class named TComponent already exists");
    EXPECT_EQ(GetClass(u"TComponent"), &TComponent::StaticClass());
    EXPECT_EQ(GetClass(u"TImpostorChild"), nullptr); // nothing of the refused chain stays
}

TEST(ClassRegistry, AliasesFindAClassWhenNoClassHasTheName)
{
    RegisterClass(TTestControl::StaticClass());
    RegisterClass(TTestForm::StaticClass());
    RegisterClassAlias(TTestControl::StaticClass(), u"TOldControl");
    // The alias "TTestForm" is kept, but lookups give the registered class of that name.
    RegisterClassAlias(TTestControl::StaticClass(), u"TTestForm"); // a class of that name wins
    EXPECT_EQ(GetClass(u"toldcontrol"), &TTestControl::StaticClass());
    EXPECT_EQ(&FindClass(u"TOldControl"), &TTestControl::StaticClass());
    EXPECT_EQ(GetClass(u"TTestForm"), &TTestForm::StaticClass());
    UnRegisterClass(TTestControl::StaticClass()); // its aliases go with it
    EXPECT_EQ(GetClass(u"TOldControl"), nullptr);
    // Restores the registration for later tests that share the global registry.
    RegisterClass(TTestControl::StaticClass());
}

TEST(ClassInfo, LookupsGoThroughAncestorsWithoutRegardToCase)
{
    const ClassInfo& c = TTestControl::StaticClass();
    // Inheritance holds in one direction only.
    EXPECT_TRUE(c.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(c));
    ASSERT_NE(c.FindProp(u"tag"), nullptr);
    // Property lookup ignores case and finds "Tag", which is declared on an ancestor.
    EXPECT_EQ(c.FindProp(u"tag")->Kind, TTypeKind::tkInt64);
    EXPECT_EQ(c.FindProp(u"Nope"), nullptr);
    const std::vector<const PropInfo*> all = c.AllProps();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0]->Name, u"Name"); // ancestors first, in declaration order
    EXPECT_EQ(all[1]->Name, u"Tag");
    EXPECT_EQ(all[2]->Name, u"Width");
    EXPECT_NE(TTestForm::StaticClass().FindField(u"BUTTON1"), nullptr);
    EXPECT_NE(TTestForm::StaticClass().FindMethod(u"button1click"), nullptr);
    // A class property of the class's own type refers to the finished class.
    EXPECT_EQ(c.FindProp(u"Buddy")->PropClass, &c);
    EXPECT_EQ(c.FindProp(u"Buddy")->PropClass->Name, u"TTestControl");
    EXPECT_EQ(c.FindProp(u"Font")->PropClass, &TTestFont::StaticClass());
    EXPECT_EQ(TObject::StaticClass().Name, u"TObject");
    // Enum names are looked up ignoring case too: "TRUE" is at index 1.
    EXPECT_EQ(BooleanTypeInfo().IndexOf(u"TRUE"), 1);
}

} // namespace

namespace {

// A descendant that publishes Tag again with a default of its own.
class TRepublished : public TComponent {
    // Republishes Tag under the spelling "TAG" with a default of 7, and adds one new property,
    // Extra.
    DECLARE_CLASS(TRepublished, TComponent)
public:
    explicit TRepublished(TComponent* owner) : TComponent(owner) {}
    int64_t Extra = 0;
};

} // namespace

// clang-format off
DEFINE_CLASS(TRepublished)
    .Property(u"Extra", &TRepublished::Extra, &TRepublished::Extra)
    .Property(u"TAG", &TRepublished::Tag, &TRepublished::SetTag).Default(7)
END_CLASS
// clang-format on

TEST(ClassInfo, APropertyPublishedAgainKeepsItsAncestorsPlaceOnce)
{
    // Only three entries: the republished TAG takes Tag's ancestor slot, with the new default,
    // instead of appearing a second time. The new Extra comes last.
    const std::vector<const PropInfo*> all = TRepublished::StaticClass().AllProps();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Name, u"Name");
    EXPECT_EQ(all[1]->Name, u"TAG");
    EXPECT_EQ(all[1]->Default, 7);
    EXPECT_EQ(all[2]->Name, u"Extra");
}
