// The dataset's side of fields: creating, binding and destroying them,
// calculated fields, state field values and the shared conversion buffer.
#include <algorithm>
#include <cstring>
#include <functional>

#include "data/dataset.h"
#include "data/field_dataset.h"
#include "data/field_object.h"
#include "data/field_types.h"

namespace data {

// Builds the dataset's fields from its field definitions, binds them to storage and keeps the
// bookkeeping that binding produces. CreateFields makes automatic fields: one per top-level
// definition in object view, or one per leaf with dotted and indexed names in flat view.
// FindFieldDef maps such a full name back to a definition and a field number. BindFields walks
// every field, nested object fields included, and assigns numbers, calc-area offsets, blob slots
// and the shared IO buffer size. Calculated values are filled under the dsCalcFields state, and
// state field values switch the state temporarily, restoring it even when the access throws.
bool TDataSet::DefaultFields() const
{
    return !(FFieldOptions.AutoCreateMode == TFieldsAutoCreationMode::acExclusive &&
             FFields->LifeCycles().Contains(TFieldLifeCycle::lcPersistent));
}

TFieldClass TDataSet::GetFieldClass(TFieldType fieldType) const { return DefaultFieldClass(fieldType); }

// Copies type, size, required, read-only, internal-calc kind and fixed-char flag from a definition
// onto a field; BindFields calls it to refresh persistent data fields when UpdatePersistent is
// set.
void TDataSet::SetFieldProps(TField* field, TFieldDef* fieldDef)
{
    field->SetFieldTypeInternal(fieldDef->DataType());
    field->SetSizeInternal(fieldDef->Size());
    // Both ways: a refreshed persistent field follows a definition that dropped them.
    field->SetRequired(fieldDef->Required());
    field->SetReadOnly(fieldDef->Attributes().Contains(TFieldAttribute::faReadonly));
    // Only ever sets the internal-calc kind; a field whose definition is not internal-calc keeps
    // whatever kind it had.
    if (fieldDef->InternalCalcField())
        field->SetFieldKind(TFieldKind::fkInternalCalc);
    // Fixed-char holds when either the faFixed attribute or the ftFixedChar type says so, and is
    // cleared otherwise.
    if (auto* s = dynamic_cast<TStringField*>(field))
        s->SetFixedChar(fieldDef->Attributes().Contains(TFieldAttribute::faFixed) ||
                        fieldDef->DataType() == TFieldType::ftFixedChar);
}

void TDataSet::CreateFields()
{
    // With fields already present, acExclusive never adds any, acCombineComputed adds only when no
    // existing field is of kind fkData, and acCombineAlways always goes on to add.
    if (FFields->Count() > 0) {
        switch (FFieldOptions.AutoCreateMode) {
        case TFieldsAutoCreationMode::acExclusive: return;
        case TFieldsAutoCreationMode::acCombineComputed:
            for (int i = 0; i < FFields->Count(); ++i)
                if (FFields->Fields(i)->FieldKind() == TFieldKind::fkData)
                    return;
            break;
        case TFieldsAutoCreationMode::acCombineAlways: break;
        }
    }
    // With poFirst, created fields are moved to the front in creation order, the first to index 0
    // and the next to 1, ahead of fields that already existed; other position modes leave each
    // where creation put it.
    int position = 0;
    auto place = [&](TField* field) {
        if (FFieldOptions.PositionMode == TFieldsPositionMode::poFirst)
            FFields->SetFieldIndex(field, position++);
    };
    // A hidden-column definition is skipped unless the definitions are set to show hidden fields.
    auto hidden = [&](const TFieldDef* def) {
        return def->Attributes().Contains(TFieldAttribute::faHiddenCol) && !FFieldDefs->HiddenFields();
    };
    using enum TFieldType;
    if (FObjectView) {
        // Top-level definitions, object types with their children.
        for (int i = 0; i < FFieldDefs->Count(); ++i) {
            TFieldDef* def = FFieldDefs->Items(i);
            const TFieldType t = def->DataType();
            if (t == ftUnknown || hidden(def))
                continue;
            // Outside exclusive mode, an existing field with the same name is kept and no
            // duplicate is made.
            if (FFieldOptions.AutoCreateMode != TFieldsAutoCreationMode::acExclusive && FindField(def->Name()))
                continue;
            place(def->CreateField(this));
        }
        return;
    }
    // Flat view: one field per leaf definition, named by its full name.
    std::function<void(TFieldDef*, const std::u16string&)> flat = [&](TFieldDef* def, const std::u16string& name) {
        const TFieldType t = def->DataType();
        // Reference and nested-dataset definitions produce no flat field, and an ADT produces only
        // fields for its children, named "Parent.Child".
        if (t == ftUnknown || t == ftReference || t == ftDataSet || hidden(def))
            return;
        if (t == ftADT) {
            if (def->HasChildDefs())
                for (int c = 0; c < def->ChildDefs()->Count(); ++c)
                    flat(def->ChildDefs()->Items(c), name + u"." + def->ChildDefs()->Items(c)->Name());
            return;
        }
        // An array expands into Size() fields built from its single child definition: Size 3 named
        // "A" gives "A[0]", "A[1]" and "A[2]", and an ADT element adds ".Child" after each index.
        if (t == ftArray) {
            if (def->HasChildDefs())
                for (int e = 0; e < def->Size(); ++e)
                    flat(def->ChildDefs()->Items(0), name + core::FromUtf8(fmt::format("[{}]", e)));
            return;
        }
        if (FFieldOptions.AutoCreateMode != TFieldsAutoCreationMode::acExclusive && FindField(name))
            return;
        // The field gets the full dotted or indexed path as its name, which is the form
        // FindFieldDef parses.
        place(def->CreateField(this, name, nullptr, false));
    };
    for (int i = 0; i < FFieldDefs->Count(); ++i)
        flat(FFieldDefs->Items(i), FFieldDefs->Items(i)->Name());
}

namespace {
// Field numbers a definition and its descendants take up.
int FieldSpan(TFieldDef* def)
{
    // A leaf takes one number; an array takes one for itself plus Size copies of its element's
    // span, with a negative size counted as 0; any other parent takes one plus each child's span.
    // An array of size 3 whose element is an ADT with two leaves spans 1 + 3 * (1 + 2) = 10.
    if (!def->HasChildDefs())
        return 1;
    if (def->DataType() == TFieldType::ftArray)
        return 1 + std::max(def->Size(), 0) * FieldSpan(def->ChildDefs()->Items(0));
    int span = 1;
    for (int i = 0; i < def->ChildDefs()->Count(); ++i)
        span += FieldSpan(def->ChildDefs()->Items(i));
    return span;
}

// "Name[3]" -> ("Name", 3); anything else -> (segment, -1).
std::pair<std::u16string_view, int> SplitIndex(std::u16string_view segment)
{
    // At least four characters are needed (name, bracket, digit, bracket); the bracket must not be
    // first and must enclose at least one character, so "A[]" and "[3]" are returned unsplit.
    if (segment.size() < 4 || segment.back() != u']')
        return {segment, -1};
    const size_t open = segment.rfind(u'[');
    if (open == std::u16string_view::npos || open == 0 || open + 2 > segment.size() - 1)
        return {segment, -1};
    int index = 0;
    for (size_t i = open + 1; i + 1 < segment.size(); ++i) {
        const char16_t c = segment[i];
        // Only decimal digits are accepted, and stopping once index passes 100000000 keeps index *
        // 10 within int range. "Items[12]" yields ("Items", 12).
        if (c < u'0' || c > u'9' || index > 100000000)
            return {segment, -1};
        index = index * 10 + (c - u'0');
    }
    return {segment.substr(0, open), index};
}
} // namespace

// Resolves a name such as "Addr.Lines[2].Text" to its definition and, through fieldNo, to its
// field number; nullptr means some segment did not match. An exact top-level name is tried before
// path parsing.
TFieldDef* TDataSet::FindFieldDef(std::u16string_view fullName, int* fieldNo) const
{
    // A top-level definition's number counts the fields of the definitions before it.
    // A storage may number columns the definitions leave out (the link
    // columns of a nested table): a definition's own larger number wins.
    auto topLevel = [&](int index) {
        // With FFieldNoOfs 1 and two earlier definitions spanning 1 and 4, the third gets 6 unless
        // its own FieldNo is larger.
        int no = FFieldNoOfs;
        for (int i = 0; i < index; ++i)
            no += FieldSpan(FFieldDefs->Items(i));
        return std::max(no, FFieldDefs->Items(index)->FieldNo());
    };
    const int whole = FFieldDefs->IndexOf(fullName);
    if (whole >= 0) {
        if (fieldNo)
            *fieldNo = topLevel(whole);
        return FFieldDefs->Items(whole);
    }
    TFieldDefs* defs = FFieldDefs.get();
    TFieldDef* def = nullptr;
    int no = 0;
    size_t pos = 0;
    while (pos <= fullName.size()) {
        size_t end = fullName.find(u'.', pos);
        if (end == std::u16string_view::npos)
            end = fullName.size();
        const auto [name, element] = SplitIndex(fullName.substr(pos, end - pos));
        // defs becomes null once the path reaches a leaf or an unindexed array, so any further
        // segment returns nullptr.
        if (!defs)
            return nullptr;
        const int i = defs->IndexOf(name);
        if (i < 0)
            return nullptr;
        TFieldDef* found = defs->Items(i);
        // The first segment is numbered like a top-level definition; each later one adds one for
        // its parent plus the spans of earlier siblings. A parent at 5 whose child sits at index 2
        // after two leaves gives 5 + 1 + 2 = 8.
        if (!def) {
            no = topLevel(i);
        } else {
            no += 1;
            for (int k = 0; k < i; ++k)
                no += FieldSpan(defs->Items(k));
        }
        def = found;
        // An index steps into the array: one past the array's own number, plus element times the
        // element span. An array at 10 with element span 3 and index 2 gives 10 + 1 + 6 = 17; a
        // non-array or an index at or beyond Size returns nullptr.
        if (element >= 0) {
            if (def->DataType() != TFieldType::ftArray || !def->HasChildDefs() || element >= def->Size())
                return nullptr;
            TFieldDef* elementDef = def->ChildDefs()->Items(0);
            no += 1 + element * FieldSpan(elementDef);
            def = elementDef;
        }
        // An array's element is reached only through an index, so after an indexed segment the
        // lookup continues in the element's children.
        defs = def->HasChildDefs() && def->DataType() != TFieldType::ftArray ? def->ChildDefs() : nullptr;
        pos = end + 1;
    }
    if (fieldNo)
        *fieldNo = no;
    return def;
}

// The view decides how CreateFields builds fields, so it may change only while CheckInactive
// allows it.
void TDataSet::SetObjectView(bool value)
{
    CheckInactive();
    FObjectView = value;
}

void TDataSet::DestroyFields() { FFields->ClearAutomatic(); }

// The types a calculated or lookup field may have; BindFields raises an error for either kind with
// any other type.
TFieldTypes TDataSet::GetCalcFieldTypes() const
{
    using enum TFieldType;
    return {ftString,      ftSmallint, ftInteger,  ftWord,      ftBoolean,  ftFloat,           ftCurrency,
            ftBCD,         ftDate,     ftTime,     ftDateTime,  ftBytes,    ftVarBytes,        ftFixedChar,
            ftWideString,  ftLargeint, ftGuid,     ftTimeStamp, ftFMTBcd,   ftFixedWideChar,   ftOraTimeStamp,
            ftOraInterval, ftLongWord, ftShortint, ftByte,      ftExtended, ftTimeStampOffset, ftSingle};
}

// Base types must match, and BCD, bytes, varbytes and reference fields must match in size too,
// else an error is raised; a string-like field wider than its definition is narrowed to it unless
// the field is read-only.
void TDataSet::CheckFieldCompatibility(TField* field, TFieldDef* fieldDef)
{
    using enum TFieldType;
    if (BaseFieldType(field->DataType()) != BaseFieldType(fieldDef->DataType()))
        DatabaseErrorFmt(this, "Type mismatch for field '{}', expecting: {} actual: {}",
                         core::ToUtf8(field->DisplayName()), core::ToUtf8(FieldTypeName(field->DataType())),
                         core::ToUtf8(FieldTypeName(fieldDef->DataType())));
    const TFieldType t = field->DataType();
    if ((t == ftBCD || t == ftBytes || t == ftVarBytes || t == ftReference) && field->Size() != fieldDef->Size())
        DatabaseErrorFmt(this, "Size mismatch for field '{}', expecting: {} actual: {}",
                         core::ToUtf8(field->DisplayName()), field->Size(), fieldDef->Size());
    if ((t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar) &&
        fieldDef->Size() < field->Size() && !field->ReadOnly())
        field->SetSizeInternal(fieldDef->Size());
}

void TDataSet::BindFields(bool binding)
{
    // The counters restart on both paths, so after unbinding, the calc size, blob count and IO
    // size are all zero.
    FCalcFieldsSize = 0;
    FBlobFieldCount = 0;
    FInternalCalcFields = false;
    FIOBufferSize = 0;
    std::function<void(TField*)> bind = [&](TField* field) {
        // Unbinding resets each field's number to 0 and recurses into object fields' children.
        if (!binding) {
            field->BindField(false);
            field->SetFieldNoInternal(0);
            if (auto* object = dynamic_cast<TObjectField*>(field))
                for (int c = 0; c < object->FieldCount(); ++c)
                    bind(object->Fields().Fields(c));
            return;
        }
        switch (field->FieldKind()) {
        case TFieldKind::fkCalculated:
        case TFieldKind::fkLookup:
            if (!GetCalcFieldTypes().Contains(field->DataType()))
                DatabaseErrorFmt(this, "Field '{}' cannot be a calculated or lookup field",
                                 core::ToUtf8(field->DisplayName()));
            // Calculated and lookup fields get number -1 and a slot in the calc area of DataSize
            // plus one byte: sizes 4 then 8 give offsets 0 and 5 and a total of 14.
            field->SetFieldNoInternal(-1);
            field->FOffset = FCalcFieldsSize;
            FCalcFieldsSize += field->DataSize() + 1;
            break;
        case TFieldKind::fkAggregate: field->SetFieldNoInternal(-1); break;
        case TFieldKind::fkData:
        case TFieldKind::fkInternalCalc: {
            int number = 0;
            TFieldDef* def = FindFieldDef(field->FullName(), &number);
            if (!def)
                DatabaseErrorFmt(this, "Field '{}' not found", core::ToUtf8(field->DisplayName()));
            // Internal-calc fields use the definition's own number; data fields use the number
            // computed from their full path.
            field->SetFieldNoInternal(field->FieldKind() == TFieldKind::fkInternalCalc ? def->FieldNo() : number);
            // Properties are refreshed only when the types already agree, so a type change still
            // reaches CheckFieldCompatibility and raises the mismatch.
            if (FFieldOptions.UpdatePersistent && field->LifeCycle() == TFieldLifeCycle::lcPersistent &&
                field->FieldKind() == TFieldKind::fkData && field->DataType() == def->DataType())
                SetFieldProps(field, def);
            CheckFieldCompatibility(field, def);
            if (def->InternalCalcField())
                FInternalCalcFields = true;
            // Blob fields take the definition's size and, as offset, a consecutive blob index
            // rather than a byte position.
            if (field->IsBlob()) {
                field->SetSizeInternal(def->Size());
                field->FOffset = FBlobFieldCount++;
            }
            break;
        }
        }
        field->BindField(true);
        // The shared buffer has to hold the largest IO size of any bound field, nested ones
        // included.
        FIOBufferSize = std::max(FIOBufferSize, field->IOSize());
        if (auto* object = dynamic_cast<TObjectField*>(field))
            for (int c = 0; c < object->FieldCount(); ++c)
                bind(object->Fields().Fields(c));
    };
    for (int i = 0; i < FFields->Count(); ++i)
        bind(FFields->Fields(i));
    // With poFieldNo the top-level fields are reordered by field number; the stable sort keeps
    // equal numbers, such as the -1 of calculated fields, in their prior order, ahead of the data
    // fields.
    if (FFieldOptions.PositionMode == TFieldsPositionMode::poFieldNo && binding) {
        std::vector<TField*> sorted;
        for (int i = 0; i < FFields->Count(); ++i)
            sorted.push_back(FFields->Fields(i));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](TField* a, TField* b) { return a->FieldNo() < b->FieldNo(); });
        for (int i = 0; i < static_cast<int>(sorted.size()); ++i)
            FFields->SetFieldIndex(sorted[static_cast<size_t>(i)], i);
    }
    // At least 16 bytes are allocated even when no field needs any.
    if (binding)
        FIOSharedBuffer.assign(static_cast<size_t>(std::max(FIOBufferSize, 16)), 0);
    else
        FIOSharedBuffer = {};
}

uint8_t* TDataSet::IOBuffer(size_t size)
{
    // Never hand out less than asked for, whatever binding computed.
    if (FIOSharedBuffer.size() < size + 1)
        FIOSharedBuffer.resize(size + 1);
    return FIOSharedBuffer.data();
}

void TDataSet::FreeFieldBuffers()
{
    for (int i = 0; i < FFields->Count(); ++i)
        FFields->Fields(i)->FreeFieldBuffers();
}

void TDataSet::InitFieldDefsFromFields()
{
    // Runs only when there are no definitions yet, and only fkData fields become definitions.
    if (FFieldDefs->Count() > 0)
        return;
    for (int i = 0; i < FFields->Count(); ++i) {
        TField* f = FFields->Fields(i);
        if (f->FieldKind() != TFieldKind::fkData)
            continue;
        TFieldDef* def = FFieldDefs->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        SetFieldDefProps(f, def);
    }
}

void TDataSet::SetFieldDefProps(TField* field, TFieldDef* fieldDef)
{
    fieldDef->SetDataType(field->DataType());
    fieldDef->SetSize(field->Size());
    fieldDef->SetRequired(field->Required());
    // Attributes are only added, never removed, so a definition keeps a faReadonly or faFixed it
    // already had.
    TFieldAttributes attrs = fieldDef->Attributes();
    if (field->ReadOnly())
        attrs.Include(TFieldAttribute::faReadonly);
    if (const auto* s = dynamic_cast<const TStringField*>(field); s && s->FixedChar())
        attrs.Include(TFieldAttribute::faFixed);
    fieldDef->SetAttributes(attrs);
}

void TDataSet::GetCalcFieldsImpl(TRecordBuffer buffer)
{
    // Skipped when there are no calc-area bytes and no internal-calc field; otherwise the state is
    // dsCalcFields for the duration and restored whether or not CalculateFields throws.
    if (FCalcFieldsSize <= 0 && !FInternalCalcFields)
        return;
    const TDataSetState saved = FState;
    FState = TDataSetState::dsCalcFields;
    try {
        CalculateFields(buffer);
    } catch (...) {
        FState = saved;
        throw;
    }
    FState = saved;
}

void TDataSet::CalculateFields(TRecordBuffer buffer)
{
    if (IsDestroying())
        return;
    FCalcBuffer = buffer;
    // In dsInternalCalc the calc area is not cleared and lookups are not resolved; only the
    // calc-fields event runs.
    if (FState != TDataSetState::dsInternalCalc) {
        ClearCalcFields(buffer);
        // Lookup fields take the value their key fields find in the lookup dataset.
        TFieldList& list = FieldList();
        for (int i = 0; i < list.Count(); ++i) {
            TField* field = list.Fields(i);
            if (field->FieldKind() != TFieldKind::fkLookup)
                continue;
            // A clear result leaves the field as ClearCalcFields left it.
            const core::Variant value = field->LookupValueOf(FieldValues(field->KeyFields()));
            if (!core::VarIsClear(value))
                field->SetAsVariant(value);
        }
    }
    DoOnCalcFields();
}

TFieldList& TDataSet::FieldList() const
{
    // The list is created on first use and updated whenever the dataset's flag or the list's own
    // Updated() reports it stale; the const accessor fills this cache lazily.
    if (!FFieldList)
        FFieldList = std::make_unique<TFieldList>(const_cast<TDataSet*>(this));
    if (!FFieldListUpdated || !FFieldList->Updated()) {
        FFieldList->Update();
        FFieldListUpdated = true;
    }
    return *FFieldList;
}

TFieldDefList& TDataSet::FieldDefList() const
{
    if (!FFieldDefList)
        FFieldDefList = std::make_unique<TFieldDefList>(const_cast<TDataSet*>(this));
    // Unlike FieldList, this list is updated on every call.
    FFieldDefList->Update();
    return *FFieldDefList;
}

int TDataSet::CopyFields(TDataSet* source)
{
    // Counts and copies each source field that has a same-named field here; nested dataset fields
    // are copied record by record, recursing into their own fields.
    int copied = 0;
    for (int i = 0; i < source->FieldCount(); ++i) {
        TField* from = source->Fields().Fields(i);
        TField* to = FindField(from->FieldName());
        if (!to)
            continue;
        auto* fromNested = dynamic_cast<TDataSetField*>(from);
        auto* toNested = dynamic_cast<TDataSetField*>(to);
        if (fromNested && toNested) {
            TDataSet* src = fromNested->NestedDataSet();
            TDataSet* dst = toNested->NestedDataSet();
            dst->First();
            // Deletes from the first record until empty; the count check stops the loop when a
            // Delete does not shrink the set, instead of looping forever.
            while (!dst->IsEmpty()) {
                const int before = dst->RecordCount();
                dst->Delete();
                if (dst->RecordCount() >= before)
                    break;
            }
            // The source's controls are disabled during the copy and re-enabled whether or not it
            // throws.
            src->DisableControls();
            try {
                src->First();
                while (!src->Eof()) {
                    dst->Append();
                    dst->CopyFields(src);
                    dst->Post();
                    src->Next();
                }
            } catch (...) {
                src->EnableControls();
                throw;
            }
            src->EnableControls();
        } else {
            to->SetValue(from->Value());
        }
        ++copied;
    }
    return copied;
}

void TDataSet::RefreshInternalCalcFields(TRecordBuffer)
{
    for (int i = 0; i < FFields->Count(); ++i) {
        TField* f = FFields->Fields(i);
        // Each internal-calc field's current value is written back through SetAsVariant.
        if (f->FieldKind() == TFieldKind::fkInternalCalc)
            f->SetAsVariant(f->AsVariant());
    }
}

core::Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field)
{
    // Only data and internal-calc fields have state values; others yield Null. An old value during
    // insert or set-key yields a default-constructed variant, distinct from that Null.
    if (field->FieldKind() != TFieldKind::fkData && field->FieldKind() != TFieldKind::fkInternalCalc)
        return core::Null();
    if (state == TDataSetState::dsOldValue && (FState == TDataSetState::dsInsert || FState == TDataSetState::dsSetKey))
        return {};
    // The read happens under the requested state, and the saved state is restored on both return
    // and exception.
    const TDataSetState saved = SetTempState(state);
    core::Variant v;
    try {
        v = field->AsVariant();
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
    return v;
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const core::Variant& value)
{
    // Only fkData fields are written; internal-calc fields, which GetStateFieldValue does read,
    // are ignored here.
    if (field->FieldKind() != TFieldKind::fkData)
        return;
    const TDataSetState saved = SetTempState(state);
    try {
        field->SetAsVariant(value);
    } catch (...) {
        RestoreState(saved);
        throw;
    }
    RestoreState(saved);
}

std::vector<std::u16string> TDataSet::GetFieldNames() const
{
    std::vector<std::u16string> names;
    for (int i = 0; i < FFields->Count(); ++i)
        names.push_back(FFields->Fields(i)->FieldName());
    return names;
}

std::vector<TField*> TDataSet::GetFieldList(std::u16string_view names) const
{
    std::vector<TField*> list;
    size_t pos = 0;
    // Splits on ';', trims each part and skips empty ones, so "A; ;B;" gives A and B; FieldByName
    // decides what an unknown name does.
    while (pos <= names.size()) {
        size_t end = names.find(u';', pos);
        if (end == std::u16string_view::npos)
            end = names.size();
        const std::u16string name = core::Trim(names.substr(pos, end - pos));
        if (!name.empty())
            list.push_back(FieldByName(name));
        pos = end + 1;
    }
    return list;
}

core::Variant TDataSet::FieldValues(std::u16string_view names) const
{
    // Without a ';' the single field's value is returned as is, not wrapped; with one, each value
    // is boxed into an array in list order.
    if (names.find(u';') == std::u16string_view::npos)
        return FieldByName(core::Trim(names))->AsVariant();
    core::VariantArray values;
    for (TField* f : GetFieldList(names))
        values.push_back(core::VariantBox{f->AsVariant()});
    return values;
}

void TDataSet::SetFieldValues(std::u16string_view names, const core::Variant& value)
{
    if (names.find(u';') == std::u16string_view::npos) {
        FieldByName(core::Trim(names))->SetAsVariant(value);
        return;
    }
    // One value per field, checked before any field changes: a scalar or a
    // short array would otherwise leave the other fields emptied.
    const std::vector<TField*> list = GetFieldList(names);
    const auto* array = std::get_if<core::VariantArray>(&value);
    if (!array)
        DatabaseError(u"Variant is not an array", this);
    // Array elements beyond the field count are ignored.
    if (array->size() < list.size())
        DatabaseErrorFmt(this, "List index out of bounds ({})", array->size());
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->SetAsVariant((*array)[i].Value);
}

} // namespace data
