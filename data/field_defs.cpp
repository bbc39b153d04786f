/*
 * Implements field definitions and their collections: a TFieldDef records a column's name, type,
 * size, precision, number and attributes, and a TFieldDefs holds them either for a dataset or as
 * the children of an object-typed definition. Setters call Changed(false) so the owning collection
 * learns of each edit. CreateField turns a definition into a live field through its class's
 * factory, lets the dataset copy the definition's properties onto it, and recurses into child
 * definitions for object fields. Update has the dataset fill its definitions once, until the
 * Updated flag is cleared.
 */
#include "data/field_defs.h"

#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_object.h"
#include "data/field_types.h"

namespace data {

namespace {
// Upper bound on an array definition's Size, checked before CreateField makes that many element
// fields.
constexpr int kMaxArrayElements = 0xFFFF;
} // namespace

TFieldDef::TFieldDef(components::TCollection* collection) : TCollectionItem(collection) {}

TFieldDef::~TFieldDef() = default;

TFieldDefs* TFieldDef::FieldDefs() const { return dynamic_cast<TFieldDefs*>(Collection()); }

void TFieldDef::SetName(const std::u16string& value)
{
    FName = value;
    Changed(false);
}

void TFieldDef::SetRequired(bool value)
{
    if (value)
        FAttributes.Include(TFieldAttribute::faRequired);
    else
        FAttributes.Exclude(TFieldAttribute::faRequired);
    Changed(false);
}

TFieldClass TFieldDef::FieldClass() const
{
    // A dataset may map a data type to its own field class; without one the default mapping
    // applies.
    TFieldDefs* defs = FieldDefs();
    if (defs && defs->DataSet())
        return defs->DataSet()->GetFieldClass(FDataType);
    return DefaultFieldClass(FDataType);
}

TField* TFieldDef::CreateField(components::TComponent* owner, const std::u16string& fieldName,
                               TObjectField* parentField, bool createChildren)
{
    TFieldDefs* defs = FieldDefs();
    TDataSet* ds = defs ? defs->DataSet() : nullptr;
    TFieldClass cls = FieldClass();
    // Raises both when the type has no class or factory and when the factory's object is not a
    // TField.
    if (!cls || !cls->Factory)
        DatabaseErrorFmt(ds, "Field '{}' is of an unknown type", core::ToUtf8(FName));
    auto* field = dynamic_cast<TField*>(cls->Factory(owner));
    if (!field)
        DatabaseErrorFmt(ds, "Field '{}' is of an unknown type", core::ToUtf8(FName));
    // From here on the new field is deleted and the error rethrown if any step fails, a child's
    // creation included.
    try {
        // An empty fieldName means the definition's own name; array elements pass their indexed
        // name instead.
        field->SetFieldName(fieldName.empty() ? FName : fieldName);
        if (ds)
            ds->SetFieldProps(field, this);
        else
            field->SetSizeInternal(FSize);
        if (parentField)
            field->SetParentField(parentField);
        else if (ds)
            field->SetDataSet(ds);
        auto* object = dynamic_cast<TObjectField*>(field);
        if (object && createChildren && HasChildDefs()) {
            if (FDataType == TFieldType::ftArray) {
                // No storage holds more fields than this; a larger size is damaged or mistyped.
                if (FSize > kMaxArrayElements)
                    DatabaseError(msg::InvalidFieldSize);
                // An array has a single child definition describing every element, and each of the
                // Size elements is built from it: an array "Phones" of Size 3 gives "Phones[0]",
                // "Phones[1]" and "Phones[2]".
                TFieldDef* element = FChildDefs->Items(0);
                for (int i = 0; i < FSize; ++i)
                    element->CreateField(owner,
                                         core::FromUtf8(fmt::format("{}[{}]", core::ToUtf8(field->FieldName()), i)),
                                         object, true);
            } else {
                // Other object types get one child field per child definition, each under that
                // definition's own name.
                for (int i = 0; i < FChildDefs->Count(); ++i)
                    FChildDefs->Items(i)->CreateField(owner, {}, object, true);
            }
        }
    } catch (...) {
        delete field;
        throw;
    }
    return field;
}

TFieldDefs* TFieldDef::ChildDefs()
{
    // Created on first use, so reading ChildDefs or ChildDefsProp allocates an empty collection;
    // HasChildDefs never does.
    if (!FChildDefs)
        FChildDefs = std::make_unique<TFieldDefs>(this);
    return FChildDefs.get();
}

bool TFieldDef::HasChildDefs() const { return FChildDefs && FChildDefs->Count() > 0; }

TFieldDef* TFieldDef::ParentDef() const
{
    TFieldDefs* defs = FieldDefs();
    return defs ? defs->ParentDef() : nullptr;
}

void TFieldDef::Assign(components::TPersistent* source)
{
    if (auto* d = dynamic_cast<TFieldDef*>(source)) {
        FName = d->FName;
        FPrecision = d->FPrecision;
        FFieldNo = d->FFieldNo;
        FSize = d->FSize;
        FInternalCalcField = d->FInternalCalcField;
        FDataType = d->FDataType;
        FAttributes = d->FAttributes;
        // Existing children are cleared before the source's are copied one by one into new
        // definitions, so Assign replaces them rather than merging.
        if (FChildDefs)
            FChildDefs->Clear();
        if (d->HasChildDefs())
            for (int i = 0; i < d->FChildDefs->Count(); ++i)
                ChildDefs()->AddFieldDef()->Assign(d->FChildDefs->Items(i));
        Changed(false);
        return;
    }
    inherited::Assign(source);
}

TFieldDefs::TFieldDefs(TDataSet* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()), FDataSet(owner) {}

// The child collection takes the dataset of the collection holding parentDef, or none when
// parentDef is in no collection.
TFieldDefs::TFieldDefs(TFieldDef* parentDef)
    : TOwnedCollection(parentDef, TFieldDef::StaticClass()),
      FDataSet(parentDef->FieldDefs() ? parentDef->FieldDefs()->DataSet() : nullptr), FParentDef(parentDef)
{}

TFieldDef* TFieldDefs::Add(const std::u16string& name, TFieldType dataType, int size, bool required)
{
    // Checked before BeginUpdate, so an empty name adds nothing.
    if (name.empty())
        DatabaseError(msg::FieldNameMissing, FDataSet);
    // Brackets the four setters so the collection sees one batched change; EndUpdate also runs on
    // failure to keep the update count balanced.
    BeginUpdate();
    TFieldDef* def = nullptr;
    try {
        def = AddFieldDef();
        def->SetName(name);
        def->SetDataType(dataType);
        def->SetSize(size);
        def->SetRequired(required);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return def;
}

int TFieldDefs::IndexOf(std::u16string_view name) const
{
    // Linear, case-insensitive search; with duplicate names the first wins, and -1 means absent.
    for (int i = 0; i < Count(); ++i)
        if (core::SameText(Items(i)->Name(), name))
            return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(std::u16string_view name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        DatabaseErrorFmt(FDataSet, "Field '{}' not found", core::ToUtf8(name));
    return Items(i);
}

void TFieldDefs::Update()
{
    // InitFieldDefs runs once; later calls do nothing until SetUpdated(false). A collection with
    // no dataset never updates.
    if (!FUpdated && FDataSet) {
        FDataSet->InitFieldDefs();
        FUpdated = true;
    }
}

// clang-format off
// clang-format off
DEFINE_CLASS(TFieldDef)
    .Factory([](components::TObject* c) -> components::TObject* {
        return new TFieldDef(dynamic_cast<components::TCollection*>(c));
    })
    .Property(u"Name", &TFieldDef::Name, &TFieldDef::SetName)
    .Property(u"Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes).Default(0)
    .Property(u"ChildDefs", &TFieldDef::ChildDefsProp, nullptr).Stored(&TFieldDef::HasChildDefs)
    .Property(u"DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(0)
    .Property(u"Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0)
    .Property(u"Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0)
END_CLASS
// clang-format on

DEFINE_CLASS(TFieldDefs)
END_CLASS
// clang-format on

} // namespace data
