/*
 * Reads a component tree from a binary stream into live components. ReadRootComponent prepares the
 * root and its Loaded list, then hands the stream to the root's ReadState. ReadData reads one
 * object's properties through ReadProperty and then its child records through ReadComponent, which
 * nests back into ReadState for each child. The reader's fields (FRoot, FLookupRoot, FOwner,
 * FParent, FLoaded, FFixups, FPropName, FCanHandleExcepts) are shared by all these steps, and
 * Restore puts the per-record ones back after each record. Component references are collected
 * during the outermost ReadData and resolved at its end, and qualified ones that remain go to the
 * global list that ReadRootComponent resolves last.
 */
#include "components/reader.h"

#include <algorithm>

#include "components/classes.h"
#include "components/collection.h"
#include "components/reader_fixups.h"
#include "core/exception.h"

namespace components {

namespace {

// Callers skip the property's value before calling this, so the stream is already past the bad
// entry when the EReadError is raised.
[[noreturn]] void PropertyNotFound(const std::u16string& name)
{
    core::Raise<core::EReadError>("Property {} does not exist", core::ToUtf8(name));
}

// Restores a reader field when the scope ends, also on failure.
template <class T>
class Restore {
public:
    explicit Restore(T& field) : FField(field), FSaved(field) {}
    ~Restore() { FField = FSaved; }
    // Copying is disabled so that exactly one destructor writes the saved value back.
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& FField;
    T FSaved;
};

// Sub-components are owned components flagged csSubComponent; ReadComponent gives them the same
// loading and reading states as their owner and adds them to the Loaded list.
std::vector<TComponent*> SubComponents(TComponent* c)
{
    std::vector<TComponent*> subs;
    for (int i = 0; i < c->ComponentCount(); ++i) {
        TComponent* owned = c->Components(i);
        if (owned->ComponentStyle().Contains(TComponentStyle::csSubComponent))
            subs.push_back(owned);
    }
    return subs;
}

// Linear search, used to keep a component from being put in the Loaded list twice.
bool Listed(const std::vector<TComponent*>& list, TComponent* c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

TReader::TReader(core::TStream& stream, size_t bufSize) : TBinaryReader(stream, bufSize) {}

// A fix-up list still held here is taken out of the registry, so RemoveFixups never writes to it
// after this reader is gone.
TReader::~TReader()
{
    if (FFixups)
        UnregisterLocalFixups(FFixups.get());
}

// With no OnError handler every error is fatal; a handler that returns true tells the caller to
// drop the failing part and go on reading.
bool TReader::Error(const std::u16string& message) { return OnError ? OnError(message) : false; }

// Otherwise "_1", "_2" and so on are appended until IsUniqueGlobalComponentName accepts the name:
// with "Form1" and "Form1_1" taken, the result is "Form1_2". An empty name is returned unchanged,
// because the loop condition fails at once.
std::u16string TReader::FindUniqueName(TComponent* root, const std::u16string& name)
{
    // The root itself (read again for a second class of its chain) keeps its name.
    if (!name.empty() && SameName(name, root->Name()) && FindGlobalComponent(name) == root)
        return name;
    std::u16string candidate = name;
    for (int i = 1; !name.empty() && !IsUniqueGlobalComponentName(candidate); ++i)
        candidate = core::Format("{}_{}", core::ToUtf8(name), i);
    return candidate;
}

// The global name-space lock is held for the whole read, so names and global fix-ups stay
// consistent while the tree is built. With a given root the stream's class name is ignored;
// without one, the class is created through its factory with no owner.
TComponent* TReader::ReadRootComponent(TComponent* root)
{
    ReadSignature();
    std::lock_guard ns(GlobalNameSpace());
    bool created = false;
    try {
        int32_t childPos = 0;
        ReadPrefix(childPos);
        if (root) {
            ReadStr(); // class name: the root's own class is used
            root->SetState(TComponentState::csLoading, true);
            root->SetState(TComponentState::csReading, true);
            root->SetName(FindUniqueName(root, ReadStr()));
        } else {
            const ClassInfo& cls = FindClass(ReadStr());
            TComponent* made = cls.Factory && cls.InheritsFrom(TComponent::StaticClass())
                                   ? ComponentOrNull(cls.Factory(nullptr))
                                   : nullptr;
            if (!made)
                core::Raise<core::EClassNotFound>("Class {} not found", core::ToUtf8(cls.Name));
            root = made;
            created = true;
            root->SetName(ReadStr());
        }
        FRoot = FLookupRoot = root;
        // Inside an outer loading context (such as InitInheritedComponent) components are added to
        // that context's list, and it calls Loaded; only when reading alone does this reader use
        // FOwnLoaded and call Loaded itself.
        FLoaded = TopLoadedList();
        if (!FLoaded)
            FLoaded = &FOwnLoaded;
        if (!Listed(*FLoaded, root))
            FLoaded->push_back(root);
        FOwner = root;
        root->SetState(TComponentState::csLoading, true);
        root->SetState(TComponentState::csReading, true);
        root->ReadState(*this);
        root->SetState(TComponentState::csReading, false);
        if (FLoaded == &FOwnLoaded) {
            // The count is taken once and indexed, so components added to FOwnLoaded by a Loaded
            // call are not called and are dropped by the clear that follows.
            const size_t count = FOwnLoaded.size();
            for (size_t i = 0; i < count; ++i)
                FOwnLoaded[i]->Loaded();
            FOwnLoaded.clear();
        }
        for (;;) {
            try {
                GlobalFixupReferences();
                break;
            } catch (const core::Exception& e) {
                // The failing fix-up is gone, so a retry makes progress.
                if (!Error(e.Message()))
                    throw;
            }
        }
    } catch (...) {
        // Global fix-ups whose lookup root is this root are dropped (the empty name matches every
        // root name), as their root is half-read or about to be freed.
        if (root) {
            RemoveFixupReferences(root, u"");
            root->SetState(TComponentState::csReading, false);
        }
        // Only a root created here is freed; a root passed in by the caller stays with the caller.
        if (created)
            root->Free();
        throw;
    }
    return root;
}

// Looks first among the classes of published fields declared along the lookup root's class chain,
// stopping before TPersistent, then among registered classes. FLookupRoot is tried only when it
// differs from FRoot, as inside an inline component. OnFindComponentClass may replace the result,
// which must still derive from TComponent.
const ClassInfo& TReader::FindComponentClass(const std::u16string& className)
{
    auto inRoot = [&](TComponent* lookupRoot) -> const ClassInfo* {
        for (const ClassInfo* c = &lookupRoot->ClassType(); c && c != &TPersistent::StaticClass(); c = c->Parent)
            for (const auto& field : c->Fields)
                if (field.FieldClass && SameName(field.FieldClass->Name, className))
                    return field.FieldClass;
        return GetClass(className);
    };
    const ClassInfo* cls = FRoot ? inRoot(FRoot) : GetClass(className);
    if (!cls && FLookupRoot && FLookupRoot != FRoot)
        cls = inRoot(FLookupRoot);
    if (OnFindComponentClass)
        OnFindComponentClass(*this, className, cls);
    if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
        core::Raise<core::EClassNotFound>("Class {} not found", core::ToUtf8(className));
    return *cls;
}

// OnSetName may change the name before it is assigned.
void TReader::SetName(TComponent* component, std::u16string name)
{
    if (OnSetName)
        OnSetName(*this, component, name);
    component->SetName(name);
}

// A record names either a component passed in, an inherited one found by name in the lookup root
// (its parent becomes the reader's parent, or the root), or a new one made by OnCreateComponent or
// by the class factory with FOwner as owner.
TComponent* TReader::ReadComponent(TComponent* component)
{
    DepthGuard depth(*this);
    int32_t childPos = 0;
    const TFilerFlags flags = ReadPrefix(childPos);
    const std::u16string className = ReadStr();
    const std::u16string name = ReadStr();
    // Both are put back when this record ends, so a parent or inline lookup root set for this
    // record never leaks to the next sibling.
    Restore<TComponent*> saveParent(FParent);
    Restore<TComponent*> saveLookupRoot(FLookupRoot);
    const bool inherited = flags.Contains(TFilerFlag::ffInherited);
    TComponent* result = component;
    bool created = false;

    // Creating, finding or naming failed: drop the record and ask Error.
    auto recover = [&](const core::Exception& e) -> TComponent* {
        // Only a component made by this call is freed. SkipComponent leaves the stream after the
        // whole record, so a handler that accepts the error can let reading go on with the next
        // record.
        if (created && result)
            result->Free();
        result = nullptr;
        SkipComponent(false);
        if (!Error(e.Message()))
            throw;
        return nullptr;
    };

    if (!result) {
        try {
            const ClassInfo& cls = FindComponentClass(className);
            if (inherited) {
                result = FLookupRoot ? FLookupRoot->FindComponent(name) : nullptr;
                if (!result)
                    core::Raise<core::EReadError>("Ancestor for '{}' not found", core::ToUtf8(name));
                FParent = result->GetParentComponent();
                if (!FParent)
                    FParent = FRoot;
            } else {
                if (OnCreateComponent)
                    result = OnCreateComponent(*this, cls);
                if (!result) {
                    // A factory may return an object that is not a component; it is deleted and
                    // the class is reported as not found.
                    TObject* made = cls.Factory ? cls.Factory(FOwner) : nullptr;
                    result = ComponentOrNull(made);
                    if (!result) {
                        delete made;
                        core::Raise<core::EClassNotFound>("Class {} not found", core::ToUtf8(className));
                    }
                    created = true;
                    // An inline component is marked csInline, which later makes it the lookup root
                    // for the records nested in it.
                    if (flags.Contains(TFilerFlag::ffInline)) {
                        result->SetState(TComponentState::csLoading, true);
                        result->SetState(TComponentState::csInline, true);
                    }
                }
                result->SetState(TComponentState::csLoading, true);
            }
        } catch (const core::Exception& e) {
            return recover(e);
        }
    }

    try {
        // Sub-components are gathered once, before reading, so the same set gets the states set
        // and cleared.
        const std::vector<TComponent*> subs = SubComponents(result);
        result->SetState(TComponentState::csLoading, true);
        for (auto* s : subs)
            s->SetState(TComponentState::csLoading, true);
        if (!inherited) {
            try {
                result->SetParentComponent(FParent);
                SetName(result, name);
            } catch (const core::Exception& e) {
                return recover(e);
            }
        }
        // Ancestor lookups of inherited children within an inline component search that component;
        // saveLookupRoot restores the outer root afterwards.
        if (result->InState(TComponentState::csInline))
            FLookupRoot = result;
        result->SetState(TComponentState::csReading, true);
        for (auto* s : subs)
            s->SetState(TComponentState::csReading, true);
        result->ReadState(*this);
        result->SetState(TComponentState::csReading, false);
        for (auto* s : subs)
            s->SetState(TComponentState::csReading, false);
        // The child position from the prefix applies only when the ffChildPos flag is set and
        // there is a parent.
        if (flags.Contains(TFilerFlag::ffChildPos) && FParent)
            FParent->SetChildOrder(result, childPos);
        // Inherited and inline components may already be listed from an earlier stream read into
        // the same tree, so they are added only if absent; other components are always appended.
        const bool once = inherited || result->InState(TComponentState::csInline);
        if (FLoaded) {
            for (auto* s : subs)
                if (!once || !Listed(*FLoaded, s))
                    FLoaded->push_back(s);
            if (!once || !Listed(*FLoaded, result))
                FLoaded->push_back(result);
        }
    } catch (...) {
        // Errors while reading a component's state are not offered to OnError here: a component
        // created here is freed and the error passes to the caller.
        if (created && result)
            result->Free();
        throw;
    }
    return result;
}

// The outermost call owns the fix-up list and registers it, so objects destroyed during the read
// take their entries out; nested calls for child components append to the same list. References
// are resolved only after every child is read, so a property may name a component that comes later
// in the stream.
void TReader::ReadData(TComponent* instance)
{
    const bool outermost = !FFixups;
    if (outermost) {
        FFixups = std::make_unique<std::vector<TPropFixup>>();
        RegisterLocalFixups(FFixups.get());
    }
    auto dropFixups = [&] {
        if (outermost) {
            UnregisterLocalFixups(FFixups.get());
            FFixups.reset();
        }
    };
    try {
        while (!EndOfList())
            ReadProperty(instance);
        ReadValue();
        {
            Restore<TComponent*> saveParent(FParent);
            Restore<TComponent*> saveOwner(FOwner);
            // Children get the parent and owner the instance chooses; a missing owner falls back
            // to the root.
            FParent = instance->GetChildParent();
            FOwner = instance->GetChildOwner();
            if (!FOwner)
                FOwner = FRoot;
            while (!EndOfList())
                ReadComponent(nullptr);
            ReadValue();
        }
        if (outermost)
            DoFixupReferences();
    } catch (...) {
        dropFixups();
        throw;
    }
    dropFixups();
}

// OnReferenceName may rewrite each name before it is looked up in the fix-up's InstanceRoot.
// Earlier global fix-ups for the same instance and property are dropped, so the latest value wins.
void TReader::DoFixupReferences()
{
    // Each is taken out of the list before it is resolved: resolving may
    // destroy objects, whose fix-ups RemoveFixups then takes out of what is
    // left, so none is skipped and none of a destroyed object is touched.
    while (!FFixups->empty()) {
        TPropFixup f = std::move(FFixups->front());
        FFixups->erase(FFixups->begin());
        std::u16string name = f.Name;
        if (OnReferenceName)
            OnReferenceName(*this, name);
        TComponent* ref = FindNestedComponent(f.InstanceRoot, name);
        RemoveGlobalFixupsFor(f.Instance, f.Prop);
        const size_t dot = name.find(u'.');
        // A found component, or an unqualified name that was not found (which assigns nullptr), is
        // set at once. A dotted name not found locally, such as "Form2.Button1", becomes a global
        // fix-up with RootName "Form2" and Name "Button1".
        if (ref || dot == std::u16string::npos) {
            if (f.Prop->SetObj)
                f.Prop->SetObj(f.Instance, ref);
        } else {
            f.RootName = name.substr(0, dot);
            f.Name = name.substr(dot + 1);
            AddGlobalFixup(std::move(f));
        }
    }
    FFixups->clear();
}

// While DefineProperties runs, errors are not offered to OnError; DefineBinaryProperty turns the
// offer back on before its own checks. A handler that takes the name clears FPropName, which is
// how ReadProperty knows the name was taken.
void TReader::OfferDefineProperties(TPersistent* instance)
{
    FCanHandleExcepts = false;
    instance->DefineProperties(*this);
    FCanHandleExcepts = true;
}

// Walks a dotted path through class properties: for "Font.Name", "Font" must be a class property
// holding a TPersistent and "Name" is read from that object. An unknown last part is offered to
// DefineProperties; an unknown inner part offers the whole path, so a defined property may have a
// dotted name. Every error is wrapped as "Error reading Owner.Path: message".
void TReader::ReadProperty(TPersistent* instance)
{
    const std::u16string path = ReadStr();
    try {
        FCanHandleExcepts = true;
        TPersistent* current = instance;
        size_t start = 0;
        for (;;) {
            const size_t dot = path.find(u'.', start);
            // The segment runs from start to the next dot or to the end: for "Font.Name" the first
            // pass takes "Font" (dot at 4) and the second, from 5, takes "Name".
            FPropName = path.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
            const PropInfo* prop = current->ClassType().FindProp(FPropName);
            if (dot == std::u16string::npos) {
                if (prop) {
                    ReadPropValue(current, *prop);
                } else if (FPropName.empty()) {
                    // "", "Font.": a name no handler can take; its value is
                    // skipped so the error is about this entry, not the next
                    SkipValue();
                    PropertyNotFound(path);
                } else {
                    OfferDefineProperties(current);
                    if (!FPropName.empty()) {
                        SkipValue();
                        PropertyNotFound(FPropName);
                    }
                }
                break;
            }
            if (!prop) {
                FPropName = path;
                OfferDefineProperties(current);
                if (FPropName.empty())
                    break;
                SkipValue();
                PropertyNotFound(path);
            }
            TObject* obj = prop->Kind == TTypeKind::tkClass && prop->GetObj ? prop->GetObj(current) : nullptr;
            auto* next = dynamic_cast<TPersistent*>(obj);
            if (!next) {
                SkipValue();
                throw core::EReadError(std::string_view("Invalid property path"));
            }
            current = next;
            start = dot + 1;
        }
    } catch (const core::Exception& e) {
        auto* comp = dynamic_cast<TComponent*>(instance);
        // The wrapped message names the component, or the class name when the instance is not a
        // component or has no name.
        const std::u16string who = comp && !comp->Name().empty() ? comp->Name() : instance->ClassName();
        core::EReadError wrapped(core::Format("Error reading {}{}{}: {}", core::ToUtf8(who), ".", core::ToUtf8(path),
                                              core::ToUtf8(e.Message())));
        if (FCanHandleExcepts && Error(wrapped.Message()))
            return;
        throw wrapped;
    }
}

// Element names follow one another until an empty name ends the set; each known name sets the bit
// at its index, so indices 0 and 2 give 5. An unknown name raises the value error.
int64_t TReader::ReadSet(const TypeInfo& type)
{
    CheckValue(TValueType::vaSet);
    int64_t bits = 0;
    try {
        for (std::u16string name = ReadStr(); !name.empty(); name = ReadStr()) {
            const int i = type.IndexOf(name);
            if (i < 0)
                PropValueError();
            if (i <= 31)
                bits |= int64_t{1} << i;
        }
    } catch (const core::Exception&) {
        // Leave the stream after the set so that reading can go on.
        try {
            // The remaining names are length-prefixed, and a zero length ends the set, so skipping
            // each length's bytes reaches the end of the value.
            for (uint8_t n = ReadByte(); n != 0; n = ReadByte())
                SkipBytes(n);
        } catch (const core::Exception&) { // NOLINT: the first error is the one reported
        }
        throw;
    }
    return bits;
}

} // namespace components
