/*
 * Keeps one process-wide registry of streamable classes, so a class can be found by its name when
 * a form description names it. One mutex guards two name maps: the real class names and the
 * aliases. RegisterClass fills the first map with a class and its unknown ancestors.
 * RegisterClassAlias fills the second, and UnRegisterClass clears both. GetClass looks in class
 * names before aliases, and FindClass turns a miss into EClassNotFound.
 */
#include "components/classes.h"

#include <map>
#include <mutex>
#include <vector>

#include "components/component.h"
#include "components/persistent.h"
#include "core/exception.h"

namespace components {

namespace {
// Keys are ordered and matched by CompareNames, not by exact code units, so two names it calls
// equal share one map entry.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const { return CompareNames(a, b) < 0; }
};

// Aliases live in their own map so that a real class name always wins over an alias with the same
// text; Lock serialises every read and write of both maps.
struct Registry {
    std::mutex Lock;
    std::map<std::u16string, const ClassInfo*, NameLess> Classes;
    std::map<std::u16string, const ClassInfo*, NameLess> Aliases;
};

Registry& TheRegistry()
{
    // A function-local static is built on first use, so registrations that run during the static
    // initialisation of other files still find it constructed.
    static Registry r;
    return r;
}

} // namespace

void RegisterClass(const ClassInfo& cls)
{
    // The one registration group holds the streamable classes.
    if (!cls.InheritsFrom(TPersistent::StaticClass()))
        core::Raise<core::EFilerError>("{} not in a class registration group", core::ToUtf8(cls.Name));
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // Streamable ancestors become known with their descendant, up to the
    // first one known already. A name taken by another class refuses the
    // whole registration.
    std::vector<const ClassInfo*> adding;
    // The walk stops at the first ancestor that is not streamable or is already known: registering
    // C with parent B (unknown) and grandparent A (known) adds C and B and stops at A.
    for (const ClassInfo* c = &cls; c && c->InheritsFrom(TPersistent::StaticClass()); c = c->Parent) {
        auto it = r.Classes.find(c->Name);
        if (it == r.Classes.end()) {
            adding.push_back(c);
            continue;
        }
        if (it->second != c)
            core::Raise<core::EFilerError>("A class named {} already exists", core::ToUtf8(c->Name));
        break;
    }
    // Nothing is inserted until the whole chain has been checked, so a name clash that raises
    // leaves the registry unchanged.
    for (const ClassInfo* c : adding)
        r.Classes.emplace(c->Name, c);
}

void RegisterClassAlias(const ClassInfo& cls, std::u16string_view alias)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    // operator[] overwrites, so a later alias with the same name replaces the earlier one.
    r.Aliases[std::u16string(alias)] = &cls;
}

void RegisterClasses(std::initializer_list<const ClassInfo*> classes)
{
    for (const ClassInfo* c : classes)
        if (c)
            RegisterClass(*c);
}

void UnRegisterClass(const ClassInfo& cls)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    auto it = r.Classes.find(cls.Name);
    // The entry is erased only if it points at this exact ClassInfo, so another class holding the
    // same name keeps its entry.
    if (it != r.Classes.end() && it->second == &cls)
        r.Classes.erase(it);
    std::erase_if(r.Aliases, [&cls](const auto& alias) { return alias.second == &cls; });
}

const ClassInfo* GetClass(std::u16string_view name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    const std::u16string key(name);
    if (auto it = r.Classes.find(key); it != r.Classes.end())
        return it->second;
    auto alias = r.Aliases.find(key);
    return alias == r.Aliases.end() ? nullptr : alias->second;
}

const ClassInfo& FindClass(std::u16string_view name)
{
    if (const ClassInfo* c = GetClass(name))
        return *c;
    core::Raise<core::EClassNotFound>("Class {} not found", core::ToUtf8(name));
}

} // namespace components
