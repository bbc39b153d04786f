// TReader: property values by kind, collections, variants and defined properties.
#include <bit>

#include "components/collection.h"
#include "components/reader.h"
#include "components/reader_fixups.h"
#include "core/exception.h"

namespace components {

namespace {

[[noreturn]] void ReadOnly() { throw core::EReadError(std::string_view("Property is read-only")); }

// True only for a class property with a getter whose current object is a component flagged
// csSubComponent.
bool HoldsSubComponent(TPersistent* instance, const PropInfo& prop)
{
    if (prop.Kind != TTypeKind::tkClass || !prop.GetObj)
        return false;
    TComponent* c = ComponentOrNull(prop.GetObj(instance));
    return c && c->ComponentStyle().Contains(TComponentStyle::csSubComponent);
}

} // namespace

void TReader::ReadPropValue(TPersistent* instance, const PropInfo& prop)
{
    // A property without a setter is accepted only when it holds a sub-component or the next value
    // is a collection; otherwise its value is skipped and the read-only error is raised.
    const bool writable = prop.Writable();
    // A class property without a setter is read into the object it holds:
    // a sub-component, or a collection refilled from a collection value.
    if (!writable && !HoldsSubComponent(instance, prop) &&
        !(prop.Kind == TTypeKind::tkClass && NextValue() == TValueType::vaCollection)) {
        SkipValue();
        ReadOnly();
    }
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
        // An identifier for an integer property goes through the property's Idents table, such as
        // a colour name; without a table or a match it is a value error.
        if (NextValue() == TValueType::vaIdent) {
            const std::u16string ident = ReadIdent();
            const auto v = prop.Idents ? prop.Idents->ToInt(ident) : std::nullopt;
            if (!v)
                PropValueError();
            prop.SetOrd(instance, *v);
        } else {
            prop.SetOrd(instance, ReadInteger());
        }
        return;
    case TTypeKind::tkInt64: prop.SetOrd(instance, ReadInt64()); return;
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar: {
        const char16_t c = ReadChar();
        // A narrow character must fit in 0 to 0xFF.
        if (prop.Kind == TTypeKind::tkChar && c > 0xFF)
            PropValueError();
        prop.SetOrd(instance, c);
        return;
    }
    case TTypeKind::tkEnumeration: {
        // The identifier's index in the enumeration is the stored ordinal; an unknown name gives
        // -1 and the value error.
        const int v = prop.Enum ? prop.Enum->IndexOf(ReadIdent()) : -1;
        if (v < 0)
            PropValueError();
        prop.SetOrd(instance, v);
        return;
    }
    case TTypeKind::tkSet:
        if (!prop.Enum)
            PropValueError();
        prop.SetOrd(instance, ReadSet(*prop.Enum));
        return;
    case TTypeKind::tkFloat: prop.SetFloat(instance, ReadFloat()); return;
    case TTypeKind::tkString: prop.SetStr(instance, ReadString()); return;
    case TTypeKind::tkVariant: prop.SetVar(instance, ReadVariant()); return;
    case TTypeKind::tkMethod:
        if (!prop.SetMethodByName) {
            SkipValue();
            ReadOnly();
        }
        // A nil value clears the handler by passing an empty name; names are resolved against
        // FRoot.
        if (NextValue() == TValueType::vaNil) {
            ReadValue();
            prop.SetMethodByName(instance, FRoot, u"");
        } else {
            prop.SetMethodByName(instance, FRoot, ReadIdent());
        }
        return;
    case TTypeKind::tkClass:
        // Nil clears the reference, a collection refills the object the property holds, and any
        // other value is a component name queued for the reference pass with FRoot as lookup root.
        // Without a current fix-up list the name is read and dropped.
        switch (NextValue()) {
        case TValueType::vaNil:
            ReadValue();
            if (!prop.SetObj)
                ReadOnly();
            prop.SetObj(instance, nullptr);
            return;
        case TValueType::vaCollection: {
            auto* coll = dynamic_cast<TCollection*>(prop.GetObj ? prop.GetObj(instance) : nullptr);
            if (!coll) {
                SkipValue();
                PropValueError();
            }
            ReadValue();
            ReadCollection(coll);
            return;
        }
        default: {
            std::u16string name = ReadIdent();
            if (!prop.SetObj)
                ReadOnly();
            if (FFixups)
                FFixups->push_back(TPropFixup{instance, FRoot, &prop, u"", std::move(name)});
            return;
        }
        }
    case TTypeKind::tkUnknown: break;
    }
    SkipValue();
    PropValueError();
}

// Existing items are cleared only when at least one stored item follows. EndUpdate is called on
// both the normal and the failing path, so update calls stay balanced.
void TReader::ReadCollection(TCollection* collection)
{
    DepthGuard depth(*this);
    collection->BeginUpdate();
    try {
        if (!EndOfList())
            collection->Clear();
        while (!EndOfList()) {
            // Each item may start with an integer index.
            if (IsIntegerTag(NextValue()))
                ReadInteger(); // the stored index is not used
            TCollectionItem* item = collection->Add();
            ReadListBegin();
            while (!EndOfList())
                ReadProperty(item);
            ReadValue();
        }
        ReadValue();
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}

core::Variant TReader::ReadVariant()
{
    // The top bit is masked off before the tag is matched.
    const auto t = static_cast<TValueType>(static_cast<uint8_t>(ReadValue()) & 0x7F);
    // The variant type has no 8- or 16-bit integers and no currency: small
    // integers come back as 32-bit ones (the value is the same), a currency as
    // the double nearest to it. No variant property of the framework carries
    // amounts of money.
    switch (t) {
    case TValueType::vaNull: return core::Null();
    case TValueType::vaNil: return core::Variant();
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32: return static_cast<int32_t>(ReadIntegerPayload(t));
    case TValueType::vaInt64: return ReadIntegerPayload(t);
    case TValueType::vaExtended: return ReadExtendedPayload();
    case TValueType::vaSingle: return static_cast<double>(std::bit_cast<float>(ReadInt32Raw()));
    case TValueType::vaDouble: return std::bit_cast<double>(ReadInt64Raw());
    // The stored integer is the amount times 10000: 125000 becomes 12.5.
    case TValueType::vaCurrency: return static_cast<double>(ReadInt64Raw()) / 10000.0;
    case TValueType::vaDate: return core::VarDate{std::bit_cast<double>(ReadInt64Raw())};
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String: return ReadStringPayload(t);
    case TValueType::vaFalse: return false;
    case TValueType::vaTrue: return true;
    case TValueType::vaBinary:
        // A custom variant: no custom variant type is registered in this system.
        SkipBytes(ReadLength());
        ReadError();
    default: ReadError();
    }
}

// The writer callback and the flag are ignored. Clearing FPropName after the callback tells
// ReadProperty the entry was handled.
void TReader::DefineProperty(const std::u16string& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>&, bool)
{
    if (readData && SameName(name, FPropName)) {
        readData(*this);
        FPropName.clear();
    }
}

void TReader::DefineBinaryProperty(const std::u16string& name, const std::function<void(core::TStream&)>& readData,
                                   const std::function<void(core::TStream&)>&, bool)
{
    if (!readData || !SameName(name, FPropName))
        return;
    // StepBack returns to the tag so SkipValue can skip the whole value, whatever its kind. Errors
    // from here on may be offered to OnError.
    if (ReadValue() != TValueType::vaBinary) {
        StepBack();
        SkipValue();
        FCanHandleExcepts = true;
        PropValueError();
    }
    // The whole payload is copied into a memory stream, so the callback cannot read past the
    // value.
    std::vector<uint8_t> bytes(ReadLength());
    Read(bytes.data(), bytes.size());
    core::TMemoryStream stream(std::move(bytes));
    FCanHandleExcepts = true;
    readData(stream);
    FPropName.clear();
}

} // namespace components
