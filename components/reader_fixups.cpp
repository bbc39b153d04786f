// Reference fix-ups, global component finders, the loading context and the
// reading of a form's class chain.
#include "components/reader_fixups.h"

#include <algorithm>
#include <map>

#include "components/reader.h"
#include "core/exception.h"
#include "platform/resources.h"

namespace components {

namespace {

// Global holds pending references to components under another top-level root; Locals points at
// each running reader's own list so that RemoveFixups can purge those as well. The mutex is
// re-entrant, so RemoveFixups, reached through the destroy hook while a fix-up is resolved under
// this lock, can take it again on the same thread.
struct FixupState {
    std::recursive_mutex Lock;
    std::vector<TPropFixup> Global;
    std::vector<std::vector<TPropFixup>*> Locals;
};

FixupState& State()
{
    static FixupState* s = new FixupState; // outlives every static destructor
    return *s;
}

// Each registration gets its own id, starting at 1, as the handle for unregistering it.
struct Finders {
    std::mutex Lock;
    int NextId = 1;
    std::vector<std::pair<int, TFindGlobalComponent>> Procs;
};

Finders& TheFinders()
{
    static Finders f;
    return f;
}

// A stack per thread; ReadRootComponent adds its components to the list on top instead of calling
// Loaded itself.
thread_local std::vector<std::vector<TComponent*>*> tLoading;

void OnPersistentDestroyed(TPersistent* instance) { RemoveFixups(instance); }

// The destroy hook is installed once, on the first registered local list or global fix-up, so
// persistents destroyed from then on purge their fix-ups.
void InstallDestroyHook()
{
    static std::once_flag once;
    std::call_once(once, [] { SetPersistentDestroyHook(&OnPersistentDestroyed); });
}

} // namespace

bool SameName(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) == 0; }

std::recursive_mutex& GlobalNameSpace()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// Only the pointer is kept: the list must be unregistered before it is destroyed.
void RegisterLocalFixups(std::vector<TPropFixup>* list)
{
    InstallDestroyHook();
    auto& s = State();
    std::lock_guard lock(s.Lock);
    s.Locals.push_back(list);
}

void UnregisterLocalFixups(std::vector<TPropFixup>* list)
{
    auto& s = State();
    std::lock_guard lock(s.Lock);
    std::erase(s.Locals, list);
}

void RemoveGlobalFixupsFor(TPersistent* instance, const PropInfo* prop)
{
    auto& s = State();
    std::lock_guard lock(s.Lock);
    std::erase_if(s.Global, [&](const TPropFixup& f) { return f.Instance == instance && f.Prop == prop; });
}

void AddGlobalFixup(TPropFixup fixup)
{
    InstallDestroyHook();
    auto& s = State();
    std::lock_guard lock(s.Lock);
    s.Global.push_back(std::move(fixup));
}

void RemoveFixups(TPersistent* instance)
{
    auto& s = State();
    std::lock_guard lock(s.Lock);
    // A destroyed object is neither the target nor the lookup root of any fix-up any more.
    auto gone = [&](const TPropFixup& f) {
        return f.Instance == instance || static_cast<TPersistent*>(f.InstanceRoot) == instance;
    };
    std::erase_if(s.Global, gone);
    for (auto* local : s.Locals)
        std::erase_if(*local, gone);
}

// A null root or an empty root name matches every fix-up. The walk goes backwards so that each
// erase leaves the entries still to visit in place.
void RemoveFixupReferences(TComponent* root, std::u16string_view rootName)
{
    auto& s = State();
    std::lock_guard lock(s.Lock);
    for (size_t i = s.Global.size(); i-- > 0;) {
        const auto& f = s.Global[i];
        if ((root == nullptr || f.InstanceRoot == root) && (rootName.empty() || SameName(f.RootName, rootName)))
            s.Global.erase(s.Global.begin() + static_cast<long>(i));
    }
}

size_t GlobalFixupCount()
{
    auto& s = State();
    std::lock_guard lock(s.Lock);
    return s.Global.size();
}

// The name-space lock is taken before the state lock, in the same order as ReadRootComponent. A
// fix-up whose root is still being read is kept; a found root resolves it (to nullptr when the
// path is not found); with no root it is dropped only if the property already holds an object, and
// kept otherwise.
void GlobalFixupReferences()
{
    std::lock_guard ns(GlobalNameSpace());
    auto& s = State();
    std::lock_guard lock(s.Lock);
    size_t i = 0;
    while (i < s.Global.size()) {
        // Copied, because the entry is erased before it is used.
        TPropFixup f = s.Global[i];
        TComponent* root = FindGlobalComponent(f.RootName);
        if (root && root->InState(TComponentState::csReading)) {
            ++i;
        } else if (root) {
            // Removed before it is resolved: a failing resolution is not retried.
            s.Global.erase(s.Global.begin() + static_cast<long>(i));
            TComponent* ref = FindNestedComponent(root, f.Name);
            if (f.Prop->SetObj)
                f.Prop->SetObj(f.Instance, ref);
        } else if (f.Prop->GetObj && f.Prop->GetObj(f.Instance) != nullptr) {
            s.Global.erase(s.Global.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

int RegisterFindGlobalComponentProc(TFindGlobalComponent proc)
{
    auto& f = TheFinders();
    std::lock_guard lock(f.Lock);
    const int id = f.NextId++;
    f.Procs.emplace_back(id, std::move(proc));
    return id;
}

void UnregisterFindGlobalComponentProc(int id)
{
    auto& f = TheFinders();
    std::lock_guard lock(f.Lock);
    std::erase_if(f.Procs, [id](const auto& p) { return p.first == id; });
}

// The finders are copied under the lock and called without it, so a finder may register or
// unregister finders without a deadlock; the newest one is asked first.
TComponent* FindGlobalComponent(std::u16string_view name)
{
    std::vector<TFindGlobalComponent> procs;
    {
        auto& f = TheFinders();
        std::lock_guard lock(f.Lock);
        for (auto it = f.Procs.rbegin(); it != f.Procs.rend(); ++it)
            procs.push_back(it->second);
    }
    for (const auto& p : procs)
        if (TComponent* c = p(name))
            return c;
    return nullptr;
}

// A replaceable function, so the uniqueness test used by FindUniqueName can be changed.
std::function<bool(std::u16string_view)> IsUniqueGlobalComponentName = [](std::u16string_view name) {
    return FindGlobalComponent(name) == nullptr;
};

// Path parts are separated by "." or "->": "Frame1->Label1" looks up "Frame1" and then "Label1" in
// it, with the two-character separator skipped. A part named "Owner" that is not a child stays on
// the current component. Any failing step returns nullptr.
TComponent* FindNestedComponent(TComponent* root, std::u16string_view path)
{
    TComponent* cur = root;
    size_t start = 0;
    while (cur) {
        size_t end = start;
        while (end < path.size() && path[end] != u'.' &&
               !(path[end] == u'-' && end + 1 < path.size() && path[end + 1] == u'>'))
            ++end;
        const std::u16string_view name = path.substr(start, end - start);
        TComponent* next = cur->FindComponent(name);
        if (!next && SameName(name, u"Owner"))
            next = cur;
        cur = next;
        if (end >= path.size())
            break;
        start = end + (path[end] == u'.' ? 1 : 2);
    }
    return cur;
}

std::vector<TComponent*>* TopLoadedList() { return tLoading.empty() ? nullptr : tLoading.back(); }

void PushLoadedList(std::vector<TComponent*>* list) { tLoading.push_back(list); }

void PopLoadedList()
{
    if (!tLoading.empty())
        tLoading.pop_back();
}

TComponent* ReadComponentFromStream(core::TStream& stream, TComponent* instance)
{
    // The reader is local, so its destructor runs whether reading succeeds or throws.
    TReader reader(stream, 4096);
    return reader.ReadRootComponent(instance);
}

TComponent* ReadComponentRes(std::u16string_view name, TComponent* instance)
{
    const auto bytes = platform::LoadResource(platform::RT_RCDATA, name);
    core::TBytesView stream(bytes.data(), bytes.size());
    return ReadComponentFromStream(stream, instance);
}

namespace {
// Recurses into the parent class first, so ancestor streams are read before descendant ones, all
// into the same instance. TComponent and rootAncestor stop the recursion and are not read; the
// result is true if any class in between had a resource.
bool InitComponent(TComponent* instance, const ClassInfo* cls, const ClassInfo& rootAncestor)
{
    if (!cls || cls == &TComponent::StaticClass() || cls == &rootAncestor)
        return false;
    bool result = InitComponent(instance, cls->Parent, rootAncestor);
    if (auto res = platform::FindResource(platform::RT_RCDATA, cls->Name)) {
        core::TBytesView stream(res->data(), res->size());
        ReadComponentFromStream(stream, instance);
        result = true;
    }
    return result;
}
} // namespace

bool InitInheritedComponent(TComponent* instance, const ClassInfo& rootAncestor)
{
    std::lock_guard ns(GlobalNameSpace());
    // Only a component that is not already inline or loading gets its own Loaded list; the
    // ReadRootComponent calls below add to it, so Loaded runs once after all class streams and
    // delta streams are read.
    const bool localize =
        !instance->InState(TComponentState::csInline) && !instance->InState(TComponentState::csLoading);
    std::vector<TComponent*> loaded;
    if (localize)
        PushLoadedList(&loaded);
    bool result = false;
    try {
        result = InitComponent(instance, &instance->ClassType(), rootAncestor);
        // Delta streams are applied only when a class stream was found and the instance is not in
        // design state.
        if (result && !instance->InState(TComponentState::csDesigning))
            instance->ReadDeltaStreams(
                [instance](core::TStream& stream) { ReadComponentFromStream(stream, instance); });
        if (localize) {
            const size_t count = loaded.size();
            for (size_t i = 0; i < count; ++i)
                loaded[i]->Loaded();
        }
    } catch (...) {
        if (localize)
            PopLoadedList();
        throw;
    }
    if (localize)
        PopLoadedList();
    return result;
}

} // namespace components
