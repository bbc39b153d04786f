/*
 * Turns a component tree into a form stream, storing only properties that differ from the ancestor
 * or from defaults. WriteDescendent sets the roots and ancestor, then hands the root to
 * WriteComponent. WriteComponent picks the child's ancestor by name from the current ancestor list
 * and calls the component's WriteState, which calls back into WriteData. WriteData writes the
 * record header, the properties through WriteProperties and WriteProperty, and then each child in
 * turn. Per-level state (ancestor list, positions, roots, property path) is saved and restored by
 * scope guards, so a nested write never leaks state into its siblings.
 */
#include "components/writer.h"

#include "components/collection.h"
#include "components/props.h"
#include "components/reader_fixups.h"
#include "core/exception.h"
#include "core/stream.h"

namespace components {

namespace {

// Null counts as not a sub-component, so callers may pass a possibly-null pointer.
bool IsSubComponent(const TComponent* c) { return c && c->ComponentStyle().Contains(TComponentStyle::csSubComponent); }

// Copies a field on construction and writes the copy back on destruction, so the field is restored
// on every exit from the scope, including exceptions thrown by nested writes.
template <class T>
class Restore {
public:
    explicit Restore(T& field) : FField(field), FSaved(field) {}
    ~Restore() { FField = FSaved; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& FField;
    T FSaved;
};

// Sets the filer's ancestor for a scope.
class AncestorScope {
public:
    AncestorScope(TFiler& filer, TPersistent* ancestor) : FFiler(filer), FSaved(filer.Ancestor())
    {
        filer.SetAncestor(ancestor);
    }
    ~AncestorScope() { FFiler.SetAncestor(FSaved); }
    AncestorScope(const AncestorScope&) = delete;
    AncestorScope& operator=(const AncestorScope&) = delete;

private:
    TFiler& FFiler;
    TPersistent* FSaved;
};

// Marks the component and only its direct csSubComponent children, since sub-components are
// written with their owner rather than as records of their own.
void SetWriting(TComponent* c, bool on)
{
    c->SetState(TComponentState::csWriting, on);
    for (int i = 0; i < c->ComponentCount(); ++i)
        if (IsSubComponent(c->Components(i)))
            c->Components(i)->SetState(TComponentState::csWriting, on);
}

} // namespace

TWriter::TWriter(core::TStream& stream, size_t bufSize) : TBinaryWriter(stream, bufSize) {}

TWriter::~TWriter() = default;

// A nullptr ancestor writes every stored property. At the top level there is no ancestor list yet,
// so the root's ancestor comes from this SetAncestor call, not from the name match in
// WriteComponent.
void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor)
{
    FRootAncestor = ancestor;
    SetAncestor(ancestor);
    FRoot = FLookupRoot = root;
    WriteSignature();
    WriteComponent(root);
    FlushBuffer(); // a refusing stream is reported here, not lost in the destructor
}

void TWriter::WriteComponent(TComponent* component)
{
    // A component being destroyed at design time leaves no record at all.
    if (component->InState(TComponentState::csDestroying) && component->InState(TComponentState::csDesigning))
        return;
    // WriteComponent may replace the filer's ancestor below, so these guards make each sibling
    // start again from the parent's ancestor and root ancestor.
    AncestorScope keepAncestor(*this, Ancestor());
    Restore<TComponent*> keepRootAncestor(FRootAncestor);
    SetWriting(component, true);
    try {
        // When several ancestor children share the name, the last one wins. When none matches, the
        // ancestor becomes null, so the child is written in full as a new component.
        if (FHasAncestorList) {
            TComponent* match = nullptr;
            for (TComponent* a : FAncestorList)
                if (SameName(a->Name(), component->Name()))
                    match = a;
            SetAncestor(match);
        }
        component->WriteState(*this);
    } catch (...) {
        SetWriting(component, false);
        throw;
    }
    SetWriting(component, false);
}

// start is where the whole record begins, so a record that turns out empty can be rewound away.
void TWriter::WriteData(TComponent* instance)
{
    const int64_t start = Position();
    TComponent* ancestor = ComponentOrNull(Ancestor());
    TFilerFlags flags;
    // An inline component counts as inherited only when it has an ancestor, carries csAncestor and
    // an ancestor list is active; otherwise it is written as inline.
    if (instance->InState(TComponentState::csInline)) {
        if (ancestor && instance->InState(TComponentState::csAncestor) && FHasAncestorList)
            flags.Include(TFilerFlag::ffInherited);
        else
            flags.Include(TFilerFlag::ffInline);
    } else if (ancestor) {
        flags.Include(TFilerFlag::ffInherited);
    }
    // ffChildPos records a changed order. For example, with an ancestor list [A, B] and
    // FAncestorPos 0, a child whose ancestor is B (or which has none) gets the flag, along with
    // FChildPos.
    if (FHasAncestorList && FAncestorPos < FAncestorList.size() &&
        (!ancestor || FAncestorList[FAncestorPos] != ancestor))
        flags.Include(TFilerFlag::ffChildPos);
    WriteRecordHeader(flags, FChildPos, instance->ClassName(), instance->Name());
    const int64_t afterName = Position();
    // Positions advance only while children remain to match. FAncestorPos moves only for children
    // that have an ancestor, while FChildPos moves for every child.
    if (FHasAncestorList && FAncestorPos < FAncestorList.size()) {
        if (ancestor)
            ++FAncestorPos;
        ++FChildPos;
    }
    WriteProperties(instance);
    WriteListEnd();
    {
        // Children start a fresh level; these guards hand the parent's list, positions and roots
        // back after the last child.
        Restore<std::vector<TComponent*>> keepList(FAncestorList);
        Restore<bool> keepHasList(FHasAncestorList);
        Restore<size_t> keepPos(FAncestorPos);
        Restore<int> keepChildPos(FChildPos);
        Restore<TComponent*> keepRoot(FRoot);
        Restore<TComponent*> keepRootAncestor(FRootAncestor);
        FAncestorList.clear();
        FHasAncestorList = false;
        FAncestorPos = 0;
        FChildPos = 0;
        if (!IgnoreChildren) {
            if (ancestor) {
                // The ancestor's children, enumerated relative to the root ancestor, become the
                // list that WriteComponent matches each child against by name.
                ancestor->GetChildren([this](TComponent* c) { FAncestorList.push_back(c); }, FRootAncestor);
                FHasAncestorList = true;
                // An inline ancestor becomes the root ancestor for its children, and an inline
                // instance becomes FRoot, so lookups and AncestorValid work relative to it.
                if (ancestor->InState(TComponentState::csInline))
                    FRootAncestor = ancestor;
            }
            if (instance->InState(TComponentState::csInline))
                FRoot = instance;
            instance->GetChildren([this](TComponent* c) { WriteComponent(c); }, FRoot);
        }
    }
    // This closes the children list. The check below rewinds the record when only these two list
    // ends, two bytes in all, follow the name.
    WriteListEnd();
    // An inherited component that changed nothing is left out.
    if (instance != FRoot && flags == TFilerFlags{TFilerFlag::ffInherited} && Position() == afterName + 2)
        Rewind(start);
}

// This is true when there is an ancestor and, if a root ancestor is set, the current root's class
// inherits from the root ancestor's class. When it is false, WriteProperty compares properties
// against their defaults instead.
bool TWriter::AncestorValid() const
{
    return Ancestor() && (!FRootAncestor || (FRoot && FRoot->InheritsFrom(FRootAncestor->ClassType())));
}

// Published properties come first, in AllProps order. DefineProperties then calls back into
// DefineProperty and DefineBinaryProperty for custom data.
void TWriter::WriteProperties(TPersistent* instance)
{
    for (const PropInfo* prop : instance->ClassType().AllProps())
        WriteProperty(instance, *prop);
    instance->DefineProperties(*this);
}

// Ordinal kinds compare by ordinal, and floats by exact equality. For class properties, two nulls
// are equal and one null is a difference. Non-components and sub-components return false, so
// WriteProperty descends into them, and plain component references compare by name.
bool TWriter::SameAsAncestor(TPersistent* instance, TPersistent* ancestor, const PropInfo& prop) const
{
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet: return prop.GetOrd(instance) == prop.GetOrd(ancestor);
    case TTypeKind::tkFloat: return prop.GetFloat(instance) == prop.GetFloat(ancestor);
    case TTypeKind::tkString: return prop.GetStr(instance) == prop.GetStr(ancestor);
    case TTypeKind::tkVariant: return prop.GetVar(instance) == prop.GetVar(ancestor);
    case TTypeKind::tkMethod: return prop.GetMethodName(instance) == prop.GetMethodName(ancestor);
    case TTypeKind::tkClass: {
        TObject* a = prop.GetObj(instance);
        TObject* b = prop.GetObj(ancestor);
        if (!a || !b)
            return a == b;
        TComponent* ca = ComponentOrNull(a);
        TComponent* cb = ComponentOrNull(b);
        if (!ca || !cb || IsSubComponent(ca))
            return false; // sub-objects are compared property by property
        return SameName(ca->Name(), cb->Name());
    }
    case TTypeKind::tkUnknown: break;
    }
    return false;
}

void TWriter::WriteProperty(TPersistent* instance, const PropInfo& prop)
{
    if (prop.Kind == TTypeKind::tkUnknown)
        return;
    // A class property without a setter holds a sub-object that is written
    // through it; any other property needs write access.
    if (!prop.Writable() && prop.Kind != TTypeKind::tkClass)
        return;
    // A Stored callback can exclude a property regardless of its value.
    if (prop.Stored && !prop.Stored(instance))
        return;
    // The ancestor is used only if its class resolves the same PropInfo by name. Otherwise the
    // property is compared with its default through IsStoredProp.
    auto* ancestor = AncestorValid() ? dynamic_cast<TPersistent*>(Ancestor()) : nullptr;
    if (ancestor && ancestor->ClassType().FindProp(prop.Name) != &prop)
        ancestor = nullptr; // not of the class that declares the property
    if (ancestor ? SameAsAncestor(instance, ancestor, prop) : !IsStoredProp(instance, prop))
        return;
    // Inside a sub-object the path prefixes the name; for example, property Height of sub-object
    // Font is written as "Font.Height".
    const std::u16string name = FPropPath + prop.Name;
    switch (prop.Kind) {
    case TTypeKind::tkInteger: {
        const int64_t v = prop.GetOrd(instance);
        WriteStr(name);
        // When the property's ident map names the value, the identifier is written instead of the
        // number.
        if (auto ident = prop.Idents ? prop.Idents->ToIdent(v) : std::nullopt)
            WriteIdent(*ident);
        else
            // A 32-bit property is stored in 32 bits: an unsigned value of
            // 2^31 or more goes as its negative twin, which reads back equal.
            WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(v)));
        return;
    }
    case TTypeKind::tkInt64:
        WriteStr(name);
        WriteInteger(prop.GetOrd(instance));
        return;
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
        WriteStr(name);
        WriteString(std::u16string(1, static_cast<char16_t>(prop.GetOrd(instance))));
        return;
    case TTypeKind::tkEnumeration:
        WriteStr(name);
        // Without enum type information, the ordinal is written as identifier text, for example
        // "3".
        WriteIdent(prop.Enum ? GetEnumName(*prop.Enum, prop.GetOrd(instance)) : core::IntToStr(prop.GetOrd(instance)));
        return;
    case TTypeKind::tkSet: {
        const auto bits = static_cast<uint64_t>(prop.GetOrd(instance));
        std::vector<std::u16string> names;
        // Only the first 32 bits are read, and no more bits than there are enum names. With bits
        // 0b101 and names [a, b, c], the set written is {a, c}.
        for (size_t i = 0; i < 32 && prop.Enum && i < prop.Enum->Names.size(); ++i)
            if (bits >> i & 1u)
                names.push_back(prop.Enum->Names[i]);
        WriteStr(name);
        WriteSet(names);
        return;
    }
    case TTypeKind::tkFloat:
        WriteStr(name);
        WriteFloat(prop.GetFloat(instance));
        return;
    case TTypeKind::tkString:
        WriteStr(name);
        WriteString(prop.GetStr(instance));
        return;
    case TTypeKind::tkVariant:
        WriteStr(name);
        WriteVariant(prop.GetVar(instance));
        return;
    case TTypeKind::tkMethod: {
        // No method name is written as vaNil, which clears an inherited handler.
        const std::u16string method = prop.GetMethodName ? prop.GetMethodName(instance) : u"";
        WriteStr(name);
        if (method.empty())
            WriteValue(TValueType::vaNil);
        else
            WriteIdent(method);
        return;
    }
    case TTypeKind::tkClass: {
        TObject* obj = prop.GetObj(instance);
        // A null value is written as nil only for a writable property; a read-only sub-object
        // property writes nothing.
        if (!obj) {
            if (prop.Writable()) {
                WriteStr(name);
                WriteValue(TValueType::vaNil);
            }
            return;
        }
        TComponent* comp = ComponentOrNull(obj);
        // A reference to another component is written as a name from GetComponentValue. Read-only
        // properties and components that cannot be named write nothing.
        if (comp && !IsSubComponent(comp)) {
            const std::u16string ref = prop.Writable() ? GetComponentValue(comp) : u"";
            if (!ref.empty()) {
                WriteStr(name);
                WriteIdent(ref);
            }
            return;
        }
        auto* sub = dynamic_cast<TPersistent*>(obj);
        if (!sub)
            return;
        // The sub-object is compared with the same property on the ancestor. The guards restore
        // the path and the ancestor once its properties are written.
        TPersistent* subAncestor = ancestor ? dynamic_cast<TPersistent*>(prop.GetObj(ancestor)) : nullptr;
        {
            Restore<std::u16string> keepPath(FPropPath);
            AncestorScope scope(*this, subAncestor);
            FPropPath = name + u".";
            WriteProperties(sub);
        }
        // After the collection's own properties, its items are written unless the ancestor's
        // collection serializes identically.
        if (auto* coll = dynamic_cast<TCollection*>(sub)) {
            auto* ancColl = dynamic_cast<TCollection*>(subAncestor);
            if (!ancColl || !CollectionsEqual(coll, ancColl)) {
                WriteStr(name);
                WriteCollection(coll);
            }
        }
        return;
    }
    case TTypeKind::tkUnknown: return;
    }
}

// Serializes the collection into a throwaway memory writer that has no ancestor. References are
// named relative to root, so two collections can be compared byte for byte.
std::vector<uint8_t> TWriter::CollectionBytes(TCollection* collection, TComponent* root) const
{
    core::TMemoryStream bytes;
    TWriter writer(bytes);
    writer.FRoot = writer.FLookupRoot = root;
    writer.WriteCollection(collection);
    writer.FlushBuffer();
    return bytes.Bytes();
}

bool TWriter::CollectionsEqual(TCollection* collection, TCollection* ancestor) const
{
    // Equal when both write the same bytes, each naming its references from
    // its own root (the descendant's from the root being written, the
    // ancestor's from the root ancestor).
    if (collection->Count() != ancestor->Count())
        return false;
    // Two empty collections are equal without serializing either.
    if (collection->Count() == 0)
        return true;
    return CollectionBytes(collection, FLookupRoot) ==
           CollectionBytes(ancestor, FRootAncestor ? FRootAncestor : FLookupRoot);
}

// Writes a vaCollection marker, then each item between list begin and list end, then a closing
// list end; a null collection writes an empty one. Items have no ancestor and an empty path, so
// their properties are compared with defaults and named bare.
void TWriter::WriteCollection(TCollection* collection)
{
    WriteValue(TValueType::vaCollection);
    if (collection) {
        Restore<std::u16string> keepPath(FPropPath);
        AncestorScope scope(*this, nullptr);
        FPropPath.clear();
        for (int i = 0; i < collection->Count(); ++i) {
            WriteListBegin();
            WriteProperties(collection->Items(i));
            WriteListEnd();
        }
    }
    WriteListEnd();
}

void TWriter::WriteVariant(const core::Variant& value)
{
    // Both integer widths go through WriteInteger. Bytes become a string through VarToStr, and a
    // conversion failure is raised as EWriteError. Arrays always raise EWriteError.
    struct Visitor {
        TWriter& W;
        void operator()(std::monostate) const { W.WriteValue(TValueType::vaNil); }
        void operator()(core::VarNull) const { W.WriteValue(TValueType::vaNull); }
        void operator()(bool b) const { W.WriteBoolean(b); }
        void operator()(int32_t v) const { W.WriteInteger(v); }
        void operator()(int64_t v) const { W.WriteInteger(v); }
        void operator()(double v) const { W.WriteFloat(v); }
        void operator()(core::VarDate d) const { W.WriteDate(d.Value); }
        void operator()(const std::u16string& s) const { W.WriteString(s); }
        void operator()(const core::Bytes& b) const
        {
            std::u16string text;
            try {
                text = core::VarToStr(b);
            } catch (const core::Exception&) {
                throw core::EWriteError(SWriteError);
            }
            W.WriteString(text);
        }
        void operator()(const core::VariantArray&) const { throw core::EWriteError(SWriteError); }
    };
    std::visit(Visitor{*this}, value);
}

// The read callback is ignored when writing. The name is written only when there is data and a
// writer, and writeData then appends the value after the name.
void TWriter::DefineProperty(const std::u16string& name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& writeData, bool hasData)
{
    if (hasData && writeData) {
        WriteStr(FPropPath + name);
        writeData(*this);
    }
}

void TWriter::DefineBinaryProperty(const std::u16string& name, const std::function<void(core::TStream&)>&,
                                   const std::function<void(core::TStream&)>& writeData, bool hasData)
{
    // The data is buffered first so its length is known for WriteBinary. Because the name is
    // written only after the callback, a callback that throws leaves nothing in the stream.
    if (hasData && writeData) {
        core::TMemoryStream data;
        writeData(data);
        WriteStr(FPropPath + name);
        WriteBinary(data.Bytes().data(), data.Bytes().size());
    }
}

// With lookup root Form1, Form1 itself is named "Owner", and Button1 owned by Form1 is named
// "Button1". For Panel owned by Frame1 owned by Form1, the owner is named recursively, giving
// "Frame1.Panel", or "" if any link is unnamed. When no owner in the chain is owned by the root,
// the result is "Form2.Button1"; with no named owner, it is "Name.Owner".
std::u16string TWriter::GetComponentValue(TComponent* component) const
{
    if (!component || component->Name().empty())
        return u"";
    if (component == FLookupRoot)
        return u"Owner";
    TComponent* owner = component->Owner();
    if (owner == FLookupRoot)
        return component->Name();
    if (owner && !owner->Name().empty()) {
        for (TComponent* o = owner; o; o = o->Owner())
            if (o->Owner() == FLookupRoot) {
                const std::u16string ownerRef = GetComponentValue(owner);
                return ownerRef.empty() ? u"" : ownerRef + u"." + component->Name();
            }
        return owner->Name() + u"." + component->Name();
    }
    return component->Name() + u".Owner";
}

void WriteComponentToStream(core::TStream& stream, TComponent* instance)
{
    WriteDescendentToStream(stream, instance, nullptr);
}

void WriteDescendentToStream(core::TStream& stream, TComponent* instance, TComponent* ancestor)
{
    // The flush inside WriteDescendent makes stream errors surface from this call, before the
    // writer is destroyed.
    TWriter writer(stream, 4096);
    writer.WriteDescendent(instance, ancestor);
}

} // namespace components
