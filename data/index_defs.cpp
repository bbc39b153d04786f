/*
 * Finds index definitions by name and registers TIndexDef and TIndexDefs with the class system,
 * declaring the five streamed properties of a definition, with Options defaulting to 0.
 */
#include "data/index_defs.h"

#include "core/ustring.h"

namespace data {

TIndexDef* TIndexDefs::Find(const std::u16string& name) const
{
    // Linear scan in collection order, so among names that differ only in case the first one wins.
    for (int i = 0; i < Count(); ++i)
        if (core::SameText(Items(i)->Name(), name))
            return Items(i);
    return nullptr;
}

// clang-format off
DEFINE_CLASS(TIndexDef)
    .Factory([](components::TObject* c) -> components::TObject* {
        return new TIndexDef(dynamic_cast<components::TCollection*>(c));
    })
    .Property(u"Name", &TIndexDef::Name, &TIndexDef::SetName)
    .Property(u"Fields", &TIndexDef::Fields, &TIndexDef::SetFields)
    .Property(u"DescFields", &TIndexDef::DescFields, &TIndexDef::SetDescFields)
    .Property(u"CaseInsFields", &TIndexDef::CaseInsFields, &TIndexDef::SetCaseInsFields)
    .Property(u"Options", &TIndexDef::Options, &TIndexDef::SetOptions).Default(0)
END_CLASS

DEFINE_CLASS(TIndexDefs)
END_CLASS
// clang-format on

} // namespace data
