/*
 * Implements the base field, which reads and writes one column of the current record through its
 * dataset. Values flow through GetData and SetData, which delegate to the dataset's GetFieldData
 * and SetFieldData. SetData first copies the value into the field's own zero-padded buffer, and
 * while OnValidate runs, GetData serves that pending value instead of the record. Typed accessors
 * in this base either convert through string, float or date forms or report an access error.
 * Attaching to a dataset or to a parent object field goes through the owning field list and
 * requires the datasets involved to be inactive.
 */
#include "data/field.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/datetime.h"
#include "core/edit_mask.h"

#include "components/reader.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/field_bcd.h"
#include "data/field_defs.h"
#include "data/field_object.h"
#include "data/fields.h"

namespace data {

using components::TComponent;

TField::TField(TComponent* owner) : TComponent(owner) {}

// Closes an active dataset when the field is destroyed, except while the dataset itself is being
// destroyed.
TField::~TField()
{
    // A destructor must not throw: a failing close (a BeforeClose or
    // AfterClose handler, a save to the dataset's file) is reported instead.
    if (FDataSet && FDataSet->Active() && !FDataSet->InState(components::TComponentState::csDestroying)) {
        try {
            FDataSet->Close();
        } catch (...) {
            components::HandleException(std::current_exception());
        }
    }
    // Also a child of an object field that has no dataset leaves its list.
    if (FFields)
        FFields->Remove(this);
}

// Sets the dataset pointer. For an object field it also pushes the pointer down to every child,
// recursing through nested object fields.
void TField::SetDataSetInternal(TDataSet* value)
{
    FDataSet = value;
    if (auto* object = dynamic_cast<TObjectField*>(this))
        for (int i = 0; i < object->FieldCount(); ++i)
            object->Fields().Fields(i)->SetDataSetInternal(value);
}

// Builds a dot-joined path from the top parent down; for example, child C of object O gives "O.C".
std::u16string TField::FullName() const
{
    if (!FParentField)
        return FFieldName;
    // An array element's name already carries the array's name.
    if (FParentField->DataType() == TFieldType::ftArray) {
        // For element E of array A inside object O, the result is "O.E". An array with no parent
        // yields just E.
        TObjectField* outer = FParentField->ParentField();
        return outer ? outer->FullName() + u"." + FFieldName : FFieldName;
    }
    return FParentField->FullName() + u"." + FFieldName;
}

// All checks run before anything changes: both datasets must be inactive, and the name must be
// free in the new parent's list. A failing check therefore leaves the field where it was.
void TField::SetParentField(TObjectField* value)
{
    if (value == FParentField)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    if (value) {
        if (value->DataSet())
            value->DataSet()->CheckInactive();
        value->Fields().CheckFieldName(FFieldName);
    }
    if (FFields)
        FFields->Remove(this);
    // Detaches fully first, then inherits the parent's life cycle and dataset. The dataset
    // assignment also reaches this field's own children.
    SetDataSetInternal(nullptr);
    FParentField = value;
    if (value) {
        FLifeCycle = value->LifeCycle();
        value->Fields().Add(this);
        SetDataSetInternal(value->DataSet());
    }
}

// Renames the entry inside the owning list before storing the name. A clash raised by
// CheckFieldName therefore leaves the old name in place.
void TField::SetFieldName(const std::u16string& value)
{
    if (FDataSet)
        FDataSet->CheckInactive();
    // The clash check runs only when the name changes other than by case. In either case the
    // list's entry is renamed.
    if (FFields && !core::SameText(value, FFieldName)) {
        FFields->CheckFieldName(value);
        FFields->Rename(this, value);
    } else if (FFields) {
        FFields->Rename(this, value);
    }
    FFieldName = value;
    // A label equal to the new name is dropped, matching SetDisplayLabel, which never stores a
    // label that repeats the name.
    if (FDisplayLabel == value)
        FDisplayLabel.clear();
    if (FFields)
        FFields->Changed();
}

// Returns -1 when the field belongs to no list.
int TField::Index() const { return FFields ? FFields->IndexOf(this) : -1; }

void TField::SetIndex(int value)
{
    if (FFields)
        FFields->SetFieldIndex(this, value);
}

// Like the other display setters below, this returns early on an unchanged value, so listeners get
// no spurious layout event.
void TField::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    PropertyChanged(true);
}

void TField::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    PropertyChanged(true);
}

void TField::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    PropertyChanged(true);
}

void TField::SetDisplayLabel(const std::u16string& value)
{
    // A label equal to the field name is stored as empty; for example, field "Qty" given the label
    // "Qty" stores "".
    const std::u16string label = value == FFieldName ? std::u16string() : value;
    if (label == FDisplayLabel)
        return;
    FDisplayLabel = label;
    PropertyChanged(true);
}

void TField::SetDisplayWidth(int value)
{
    if (value == FDisplayWidth)
        return;
    FDisplayWidth = value;
    PropertyChanged(true);
}

// Nothing is sent while the dataset is closed. Layout-affecting changes send deLayoutChange, and
// all other changes send deDataSetChange.
void TField::PropertyChanged(bool layoutAffected)
{
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(layoutAffected ? TDataEvent::deLayoutChange : TDataEvent::deDataSetChange, 0);
}

std::u16string TField::Text() const
{
    std::u16string text;
    // An OnGetText handler fully replaces GetText. The false flag asks for edit text, whereas
    // DisplayText passes true.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        GetText(text, false);
    return text;
}

void TField::SetText(const std::u16string& value)
{
    // An OnSetText handler takes over the whole store, and the field does nothing else.
    if (OnSetText) {
        OnSetText(this, value);
        return;
    }
    // The edit mask shapes what is shown and what an editor lets through;
    // text written here is stored as given.
    SetTextImpl(value);
}

void TField::SetEditMask(const std::u16string& value)
{
    if (value == FEditMask)
        return;
    FEditMask = value;
    // A mask change sends deDataSetChange, not a layout change.
    PropertyChanged(false);
}

std::u16string TField::EditMaskText() const
{
    const core::EditMask mask(FEditMask);
    // With no mask, the result is Text, including any handlers. With a mask, the raw GetAsString
    // value is formatted and OnGetText is not consulted.
    return mask.Empty() ? Text() : mask.EditText(GetAsString());
}

std::u16string TField::DisplayText() const
{
    std::u16string text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        GetText(text, true);
    return text;
}

// Reads the field under the dsOldValue state through the dataset. CurValue and NewValue below do
// the same with their own states, and each raises a database error when no dataset is attached.
core::Variant TField::OldValue() const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    return FDataSet->GetStateFieldValue(TDataSetState::dsOldValue, const_cast<TField*>(this));
}

core::Variant TField::CurValue() const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    return FDataSet->GetStateFieldValue(TDataSetState::dsCurValue, const_cast<TField*>(this));
}

core::Variant TField::NewValue() const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    return FDataSet->GetStateFieldValue(TDataSetState::dsNewValue, const_cast<TField*>(this));
}

void TField::FocusControl()
{
    if (FDataSet && FDataSet->Active()) {
        // The info passed is the address of a local field pointer. Handlers must use it during
        // DataEvent and must not keep it.
        TField* ref = this;
        FDataSet->DataEvent(TDataEvent::deFocusControl, reinterpret_cast<intptr_t>(&ref));
    }
}

void TField::Assign(components::TPersistent* source)
{
    // A null source clears the value, and another field copies across as a variant. Any other
    // source goes to the inherited Assign.
    if (!source) {
        Clear();
        return;
    }
    if (auto* f = dynamic_cast<TField*>(source)) {
        SetAsVariant(f->AsVariant());
        return;
    }
    inherited::Assign(source);
}

// Answers whether the field has a value and, when buffer is non-null, also copies the value out.
bool TField::GetData(void* buffer, bool nativeFormat) const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    const TDataSetState st = FDataSet->State();
    // During OnValidate, the pending value from SetData is served instead of the record, except
    // while old or current values are being read.
    if (FValidating && st != TDataSetState::dsOldValue && st != TDataSetState::dsCurValue) {
        // A pending null, from SetData(nullptr), reads as no value.
        if (!FValueBuffer)
            return false;
        // A pending value held in the other format is converted. Otherwise it is copied using the
        // size of the requested format.
        if (buffer && FValueNative != nativeFormat)
            FDataSet->DataConvert(const_cast<TField*>(this), FValueBuffer, buffer, nativeFormat);
        else if (buffer)
            std::memcpy(
                buffer, FValueBuffer,
                static_cast<size_t>(nativeFormat ? GetDataSize() : TDataSet::FieldFormSize(const_cast<TField*>(this))));
        return true;
    }
    return FDataSet->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

void TField::SetData(const void* buffer, bool nativeFormat)
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    // The value travels in the field's own copy: the dataset's shared
    // conversion buffer may be reused (by an OnValidate or OnChange handler
    // reading another field) before the value is stored.
    // The copy is zero-padded past the field's own bytes: the storage may
    // take more bytes than the field holds (a 1-byte integer kept in a
    // 2-byte slot, a field bound to a wider definition of its base type).
    const void* value = nullptr;
    // A null buffer skips the copy and passes null on, which stores a null value.
    if (buffer) {
        // A value in the field's own form may differ in size from the stored one.
        const int valueSize = nativeFormat ? GetDataSize() : TDataSet::FieldFormSize(this);
        // A negative size copies nothing, leaving a block of zeros.
        const size_t size = static_cast<size_t>(std::max(valueSize, 0));
        // For example, a 4-byte native value with FWriteSize 0 gets a 20-byte copy with bytes 4 to
        // 19 zeroed. After Bind gives FWriteSize 40, the copy is 40 bytes.
        const size_t padded = std::max(size + 16, static_cast<size_t>(FWriteSize));
        FWriteBuffer.assign(padded, 0);
        std::memcpy(FWriteBuffer.data(), buffer, size);
        value = FWriteBuffer.data();
    }
    StoreThroughDataSet(value, nativeFormat);
}

void TField::StoreThroughDataSet(const void* value, bool nativeFormat)
{
    // Publishes the pending value in FValueBuffer for the duration of SetFieldData, so a Validate
    // call reached from there lets GetData see it. The previous pointer and format are restored on
    // success and on exception, which keeps nested stores consistent.
    const void* saved = FValueBuffer;
    const bool savedNative = FValueNative;
    FValueBuffer = value;
    FValueNative = nativeFormat;
    try {
        FDataSet->SetFieldData(this, value, nativeFormat);
    } catch (...) {
        FValueBuffer = saved;
        FValueNative = savedNative;
        throw;
    }
    FValueBuffer = saved;
    FValueNative = savedNative;
}

void TField::Validate(const void* buffer)
{
    // Runs OnValidate with FValidating set, so GetData answers from the pending value.
    if (!OnValidate)
        return;
    const void* saved = FValueBuffer;
    // Keeps a value already published by StoreThroughDataSet. The buffer argument is used only
    // when no store is in progress.
    if (!FValueBuffer)
        FValueBuffer = buffer;
    FValidating = true;
    try {
        OnValidate(this);
    } catch (...) {
        // The flag and pointer are restored before rethrowing, as on the normal path.
        FValidating = false;
        FValueBuffer = saved;
        throw;
    }
    FValidating = false;
    FValueBuffer = saved;
}

void TField::Bind(bool binding)
{
    // Prepares the field when its dataset opens (binding is true) or closes. The write size is
    // reset on every call, so an unbound field pads only by 16 bytes in SetData.
    FWriteSize = 0;
    // Lookup fields: closing drops the cached list. Opening refreshes that list when caching is
    // on, and otherwise only validates the lookup settings.
    if (FFieldKind == TFieldKind::fkLookup) {
        if (!binding)
            FLookupList.clear();
        else if (FLookupCache)
            RefreshLookupList();
        else
            ValidateLookupInfo(true);
        return;
    }
    // Only data-backed fields, with a positive field number, get a write size.
    if (!binding || !FDataSet || FFieldNo <= 0)
        return;
    // A definition larger than the field (kept so by the compatibility
    // rules) may be stored in up to two bytes per unit plus a length.
    if (const TFieldDef* def = FDataSet->FindFieldDef(FullName()))
        FWriteSize = GetDataSize() + 2 * std::max(def->Size(), 0) + 16;
}

void TField::CheckTypeSize(int value)
{
    // The base field accepts only size zero, and SetSize relies on this check.
    if (value != 0)
        DatabaseError(msg::InvalidFieldSize);
}

void TField::Change() { OnChange(this); }

void TField::AccessError(const char16_t* typeName) const
{
    // Raises a database error naming the field and the requested type. The base typed accessors
    // below end here.
    DatabaseErrorFmt(nullptr, "Cannot access field '{}' as type {}", core::ToUtf8(DisplayName()),
                     core::ToUtf8(typeName));
}

void TField::InvalidValueError() const
{
    DatabaseErrorFmt(nullptr, "Invalid value for field '{}'", core::ToUtf8(DisplayName()));
}

void TField::SetBytesOrText(const core::Variant& value)
{
    // Accepts a bytes or string variant; anything else is an invalid value.
    if (const auto* b = std::get_if<core::Bytes>(&value))
        SetAsBytes(*b);
    else if (const auto* s = std::get_if<std::u16string>(&value))
        SetAsString(*s);
    else
        InvalidValueError();
}

void TField::RangeErrorFmt(double value, double min, double max) const
{
    // Values are shown with up to 15 significant digits.
    DatabaseErrorFmt(nullptr, "{:.15g} is not a valid value for field '{}'. The allowed range is {:.15g} to {:.15g}",
                     value, core::ToUtf8(DisplayName()), min, max);
}

namespace {

// Classifiers that decide which typed conversions the base accessors allow. ftLargeint and
// ftLongWord count as integers here, although BaseFieldType keeps them as their own classes.
bool IsIntegerType(TFieldType t)
{
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint || t == ftLongWord ||
           t == ftShortint || t == ftByte;
}

bool IsFloatType(TFieldType t)
{
    using enum TFieldType;
    return t == ftFloat || t == ftCurrency || t == ftExtended || t == ftSingle;
}

bool IsDateTimeType(TFieldType t)
{
    using enum TFieldType;
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftOraTimeStamp ||
           t == ftTimeStampOffset;
}

} // namespace

// Builds decimal text from the field and parses it into a BCD. A null integer or float field
// yields a default TBcd, as does a decimal field whose text is unavailable.
TBcd TField::GetAsBCD() const
{
    TBcd bcd;
    std::string text;
    if (const auto* decimal = dynamic_cast<const TBCDField*>(this)) {
        if (!decimal->GetDecimalText(text))
            return bcd;
    } else if (IsIntegerType(FDataType) || IsFloatType(FDataType)) {
        if (IsNull())
            return bcd;
        if (IsIntegerType(FDataType)) {
            text = std::to_string(GetAsLargeInt());
        } else {
            const double v = GetAsFloat();
            if (!std::isfinite(v))
                InvalidValueError();
            // Formats with six decimals, then trims trailing zeros and a bare point. For example,
            // 2.5 gives "2.500000" and then "2.5", 3.0 gives "3", and 0.1234567 gives "0.123457".
            text = fmt::format("{:.6f}", v);
            while (text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
        }
    } else {
        AccessError(u"BCD");
    }
    if (!TryTextToBcd(text, bcd))
        InvalidValueError();
    return bcd;
}

void TField::SetAsBCD(const TBcd& value)
{
    // Decimal fields receive the text form. Integer and float fields receive the text parsed with
    // strtod and go through SetAsFloat.
    const bool decimal = dynamic_cast<const TBCDField*>(this) != nullptr;
    if (!decimal && !IsIntegerType(FDataType) && !IsFloatType(FDataType))
        AccessError(u"BCD");
    std::string text;
    if (!TryBcdToText(value, text))
        InvalidValueError();
    if (decimal)
        SetAsString(core::FromAscii(text));
    else
        SetAsFloat(std::strtod(text.c_str(), nullptr));
}

TGuid TField::GetAsGuid() const
{
    if (FDataType != TFieldType::ftGuid)
        AccessError(u"Guid");
    TGuid guid;
    const std::u16string text = GetAsString();
    // Empty text gives a default-constructed guid rather than an error. Malformed non-empty text
    // is an invalid value.
    if (!text.empty() && !TryStringToGuid(text, guid))
        InvalidValueError();
    return guid;
}

void TField::SetAsGuid(const TGuid& value)
{
    if (FDataType != TFieldType::ftGuid)
        AccessError(u"Guid");
    SetAsString(GuidToString(value));
}

TSQLTimeStamp TField::GetAsSQLTimeStamp() const
{
    if (!IsDateTimeType(FDataType))
        AccessError(u"SQLTimeStamp");
    TSQLTimeStamp ts{};
    // A null field gives the all-zero stamp, which SetAsSQLTimeStamp in turn reads as a clear.
    if (IsNull())
        return ts;
    const core::TDateTime value = GetAsDateTime();
    core::DateParts d;
    core::TimeParts t;
    if (!core::TryDecodeDate(value, d) || !core::TryDecodeTime(value, t))
        InvalidValueError();
    ts.Year = static_cast<int16_t>(d.Year);
    ts.Month = static_cast<uint16_t>(d.Month);
    ts.Day = static_cast<uint16_t>(d.Day);
    ts.Hour = static_cast<uint16_t>(t.Hour);
    ts.Minute = static_cast<uint16_t>(t.Min);
    ts.Second = static_cast<uint16_t>(t.Sec);
    // Fractions carry milliseconds, matching the setter's limit of 999.
    ts.Fractions = static_cast<uint32_t>(t.MSec);
    return ts;
}

void TField::SetAsSQLTimeStamp(const TSQLTimeStamp& value)
{
    if (!IsDateTimeType(FDataType))
        AccessError(u"SQLTimeStamp");
    // The all-zero time stamp stands for no value.
    if (value.Year == 0 && value.Month == 0 && value.Day == 0 && value.Hour == 0 && value.Minute == 0 &&
        value.Second == 0 && value.Fractions == 0) {
        Clear();
        return;
    }
    core::TDateTime date = 0, time = 0;
    // Fractions above 999, or a date or time that will not encode, are rejected.
    if (value.Fractions > 999 || !core::TryEncodeDate(value.Year, value.Month, value.Day, date) ||
        !core::TryEncodeTime(value.Hour, value.Minute, value.Second, static_cast<int>(value.Fractions), time))
        InvalidValueError();
    // For negative dates, the time fraction moves away from zero: date -1 with time 0.25 gives
    // -1.25, while date 1 gives 1.25.
    SetAsDateTime(date < 0 ? date - time : date + time);
}

TSQLTimeStampOffset TField::GetAsSQLTimeStampOffset() const
{
    if (!IsDateTimeType(FDataType))
        AccessError(u"SQLTimeStampOffset");
    const TSQLTimeStamp ts = GetAsSQLTimeStamp();
    // The offset parts are always zero, and the setter below drops them.
    return TSQLTimeStampOffset{ts.Year, ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second, ts.Fractions, 0, 0};
}

void TField::SetAsSQLTimeStampOffset(const TSQLTimeStampOffset& value)
{
    if (!IsDateTimeType(FDataType))
        AccessError(u"SQLTimeStampOffset");
    SetAsSQLTimeStamp(
        TSQLTimeStamp{value.Year, value.Month, value.Day, value.Hour, value.Minute, value.Second, value.Fractions});
}

void TField::AssignValue(const TVarRec& value)
{
    struct Visitor {
        TField* field;
        void operator()(int32_t v) const { field->SetAsInteger(v); }
        void operator()(bool v) const { field->SetAsBoolean(v); }
        void operator()(char16_t v) const { field->SetAsString(std::u16string(1, v)); }
        void operator()(double v) const { field->SetAsFloat(v); }
        void operator()(const std::u16string& v) const { field->SetAsString(v); }
        void operator()(TCurrencyValue v) const { field->SetAsCurrency(v.Value); }
        void operator()(const core::Variant& v) const { field->SetAsVariant(v); }
        void operator()(int64_t v) const { field->SetAsLargeInt(v); }
        void operator()(components::TPersistent* v) const { field->Assign(v); }
        void operator()(TPointerValue) const { field->InvalidValueError(); }
    };
    // Dispatches on the held alternative to the matching typed setter. A persistent object goes
    // through Assign, and a raw pointer is rejected as an invalid value.
    std::visit(Visitor{this}, value);
}

// The base field supports none of these typed reads or writes. Each one reports an access error
// naming the type that was asked for.
bool TField::GetAsBoolean() const { AccessError(u"Boolean"); }
core::TDateTime TField::GetAsDateTime() const { AccessError(u"DateTime"); }
float TField::GetAsSingle() const { AccessError(u"Single"); }
uint32_t TField::GetAsLongWord() const { AccessError(u"LongWord"); }
void TField::SetAsDateTime(core::TDateTime) { AccessError(u"DateTime"); }
void TField::SetAsSingle(float) { AccessError(u"Single"); }
void TField::SetAsLongWord(uint32_t) { AccessError(u"LongWord"); }

core::Bytes TField::GetAsBytes() const
{
    // A zero size or a null value gives empty bytes.
    const int size = GetDataSize();
    if (size <= 0)
        return {};
    // The I/O buffer is sized to the larger of the data size and the I/O size, but only the data
    // size is returned.
    uint8_t* buf = IOBuffer(static_cast<size_t>(std::max(size, GetIOSize())));
    if (!GetData(buf))
        return {};
    return core::Bytes(buf, buf + size);
}

void TField::SetAsBytes(const core::Bytes& value)
{
    // Empty bytes clear the field. Any other length must equal the data size exactly.
    if (value.empty()) {
        Clear();
        return;
    }
    if (static_cast<int>(value.size()) != GetDataSize())
        InvalidValueError();
    SetData(value.data());
}
double TField::GetAsFloat() const { AccessError(u"Float"); }
int32_t TField::GetAsInteger() const { AccessError(u"Integer"); }
int64_t TField::GetAsLargeInt() const { AccessError(u"Int64"); }
// The default string form is the class description, for example "(Integer)".
std::u16string TField::GetAsString() const { return GetClassDesc(); }
core::Variant TField::GetAsVariant() const { AccessError(u"Variant"); }
void TField::SetAsBoolean(bool) { AccessError(u"Boolean"); }
void TField::SetAsFloat(double) { AccessError(u"Float"); }
void TField::SetAsInteger(int32_t) { AccessError(u"Integer"); }
void TField::SetAsLargeInt(int64_t) { AccessError(u"Int64"); }
void TField::SetAsString(const std::u16string&) { AccessError(u"String"); }
void TField::SetVarValue(const core::Variant&) { AccessError(u"Variant"); }

void TField::SetAsVariant(const core::Variant& value)
{
    // A clear variant stores a null, and other variants go to SetVarValue.
    if (core::VarIsClear(value))
        Clear();
    else
        SetVarValue(value);
}

bool TField::GetCanModify() const
{
    // Fields without a positive field number, meaning no backing column, are never modifiable.
    if (FFieldNo <= 0 || !FDataSet)
        return false;
    // While keys are being set, only index fields accept input, whatever ReadOnly says.
    if (FDataSet->State() == TDataSetState::dsSetKey)
        return FDataSet->GetIsIndexField(const_cast<TField*>(this));
    // A field nested in an object field is no more modifiable than its parent.
    return !FReadOnly && FDataSet->CanModify() && (!FParentField || FParentField->CanModify());
}

std::u16string TField::GetClassDesc() const
{
    // For example, TIntegerField gives "Integer" and then "(Integer)". It is shown in upper case
    // as "(INTEGER)" when the field holds a value. The suffix test ignores case.
    std::u16string name = ClassName();
    if (!name.empty() && name[0] == u'T')
        name.erase(0, 1);
    if (name.size() >= 5 && core::SameText(name.substr(name.size() - 5), u"FIELD"))
        name.erase(name.size() - 5);
    std::u16string desc = u"(" + name + u")";
    return IsNull() ? desc : core::UpperCase(desc);
}

// A presence check only: GetData with no buffer copies nothing.
bool TField::GetIsNull() const { return !GetData(nullptr); }

void TField::GetText(std::u16string& text, bool) const { text = GetAsString(); }

void TField::SetParentComponent(TComponent* value)
{
    // While loading, the field's name is not read yet: ReadState attaches it.
    if (InState(components::TComponentState::csLoading))
        return;
    // A dataset parent attaches the field at top level, and an object field parent attaches it as
    // a child. Other components are ignored.
    if (auto* dataSet = dynamic_cast<TDataSet*>(value))
        SetDataSet(dataSet);
    else if (auto* object = dynamic_cast<TObjectField*>(value))
        SetParentField(object);
}

void TField::ReadState(components::TReader& reader)
{
    TComponent::ReadState(reader);
    // Once the streamed properties, including the name, have been read, attaches to the reader's
    // parent in the same way.
    if (auto* dataSet = dynamic_cast<TDataSet*>(reader.Parent()))
        SetDataSet(dataSet);
    else if (auto* object = dynamic_cast<TObjectField*>(reader.Parent()))
        SetParentField(object);
}

TComponent* TField::GetParentComponent() const
{
    // The parent object field takes precedence over the dataset.
    if (FParentField)
        return FParentField;
    return FDataSet;
}

void TField::SetDataSet(TDataSet* value)
{
    // Both datasets must be inactive and the name must be free in the target list before the field
    // leaves its current list.
    if (value == FDataSet)
        return;
    if (FDataSet)
        FDataSet->CheckInactive();
    if (value) {
        value->CheckInactive();
        // Aggregate fields live in the dataset's aggregate list, and all others in its main list.
        TFields& target = FFieldKind == TFieldKind::fkAggregate ? value->AggFields() : value->Fields();
        target.CheckFieldName(FFieldName);
    }
    if (FFields)
        FFields->Remove(this);
    FDataSet = nullptr;
    if (value) {
        // The life cycle is fixed at attach time from the dataset's automatic-fields scope.
        FLifeCycle = value->AutomaticFieldsScope() ? TFieldLifeCycle::lcAutomatic : TFieldLifeCycle::lcPersistent;
        TFields& target = FFieldKind == TFieldKind::fkAggregate ? value->AggFields() : value->Fields();
        target.Add(this);
    }
}

void TField::SetFieldKind(TFieldKind value)
{
    if (value == FFieldKind)
        return;
    // The owning list vets the new kind before the active check and the store.
    if (FFields)
        FFields->CheckFieldKind(value, this);
    if (FDataSet)
        FDataSet->CheckInactive();
    FFieldKind = value;
}

void TField::SetSize(int value)
{
    // A size change requires an inactive dataset and must pass CheckTypeSize.
    if (FDataSet)
        FDataSet->CheckInactive();
    CheckTypeSize(value);
    FSize = value;
}

// The default text store parses nothing itself and hands the string to SetAsString.
void TField::SetTextImpl(const std::u16string& value) { SetAsString(value); }

void TField::Clear()
{
    // Only data and internal-calculated fields store a null; other kinds do nothing.
    if (FFieldKind == TFieldKind::fkData || FFieldKind == TFieldKind::fkInternalCalc)
        SetData(nullptr);
}

bool TField::IsValidChar(char16_t ch) const
{
    // FValidChars is a 256-bit set held in four 64-bit words. An empty set allows every character;
    // otherwise, characters above 255 are refused.
    if (!(FValidChars[0] | FValidChars[1] | FValidChars[2] | FValidChars[3]))
        return true;
    if (ch > 255)
        return false;
    // For example, 'A' (65) lands in word 1, bit 1.
    return (FValidChars[ch / 64] >> (ch % 64)) & 1u;
}

// Replaces the set with the bytes of a null-terminated string. An empty string leaves the set
// empty, which allows every character.
void TField::SetValidChars(const char* chars)
{
    for (int i = 0; i < 4; ++i)
        FValidChars[i] = 0;
    for (; *chars; ++chars) {
        const auto c = static_cast<unsigned char>(*chars);
        FValidChars[c / 64] |= uint64_t{1} << (c % 64);
    }
}

uint8_t* TField::IOBuffer(size_t size) const
{
    if (!FDataSet)
        DatabaseErrorFmt(nullptr, "Field '{}' has no dataset", core::ToUtf8(DisplayName()));
    // Hands out the dataset's shared buffer, whose contents a later read of another field may
    // overwrite.
    return FDataSet->IOBuffer(size);
}

// clang-format off
// clang-format off
DEFINE_CLASS(TField)
    .Property(u"Alignment", &TField::Alignment, &TField::SetAlignment).Default(0)
    .Property(u"AutoGenerateValue", &TField::AutoGenerateValue, &TField::SetAutoGenerateValue).Default(0)
    .Property(u"ConstraintErrorMessage", &TField::ConstraintErrorMessage, &TField::SetConstraintErrorMessage)
    .Property(u"CustomConstraint", &TField::CustomConstraint, &TField::SetCustomConstraint)
    .Property(u"DefaultExpression", &TField::DefaultExpression, &TField::SetDefaultExpression)
    .Property(u"ImportedConstraint", &TField::ImportedConstraint, &TField::SetImportedConstraint)
    .Property(u"DisplayLabel", &TField::DisplayLabelValue, &TField::SetDisplayLabel)
        .Stored(&TField::HasDisplayLabel)
    .Property(u"DisplayWidth", &TField::FDisplayWidth, &TField::SetDisplayWidth).Stored(&TField::HasDisplayWidth)
    .Property(u"FieldKind", &TField::FieldKind, &TField::SetFieldKind).Default(0)
    .Property(u"FieldName", &TField::FieldName, &TField::SetFieldName)
    .Property(u"KeyFields", &TField::KeyFields, &TField::SetKeyFields)
    .Property(u"LookupCache", &TField::LookupCache, &TField::SetLookupCache).Default(0)
    .Property(u"LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet)
    .Property(u"LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields)
    .Property(u"LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField)
    .Property(u"Origin", &TField::Origin, &TField::SetOrigin)
    .Property(u"ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags).Default(3)
    .Property(u"ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).Default(0)
    .Property(u"Required", &TField::Required, &TField::SetRequired).Default(0)
    .Property(u"Visible", &TField::Visible, &TField::SetVisible).Default(1)
    .Property(u"OnChange", &TField::OnChange, &TField::OnChange)
    .Property(u"OnGetText", &TField::OnGetText, &TField::OnGetText)
    .Property(u"OnSetText", &TField::OnSetText, &TField::OnSetText)
    .Property(u"OnValidate", &TField::OnValidate, &TField::OnValidate)
END_CLASS
// clang-format on
// clang-format on

} // namespace data
