/*
 * Implements the lookups behind the run-time class information that object.h declares. Name
 * searches are case-insensitive and walk a ClassInfo's Parent chain from the class itself up to
 * the root, returning pointers into the class's own Props, Fields or Methods vectors. AllProps
 * merges that chain root-first into one list in which redeclared properties replace their
 * ancestors' entries. The file also supplies the root TObject and Boolean metadata, the colour and
 * character-set identifier tables, and the owner-chain search that names the published method an
 * event property is bound to.
 */
#include "components/object.h"

#include <algorithm>

#include "components/component.h"
#include "components/persistent.h"
#include "components/props.h"
#include "core/color.h"

namespace components {

namespace {
bool SameName(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) == 0; }
} // namespace

// Returns the first matching position, so with duplicate names the earlier one wins.
int TypeInfo::IndexOf(std::u16string_view name) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameName(Names[i], name))
            return static_cast<int>(i);
    return -1;
}

// Each ordinal kind is written through SetOrd, and tkUnknown is never writable. A class property
// without SetObj counts as read-only here.
bool PropInfo::Writable() const
{
    switch (Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet: return static_cast<bool>(SetOrd);
    case TTypeKind::tkFloat: return static_cast<bool>(SetFloat);
    case TTypeKind::tkString: return static_cast<bool>(SetStr);
    case TTypeKind::tkClass: return static_cast<bool>(SetObj);
    case TTypeKind::tkMethod: return static_cast<bool>(SetMethodByName);
    case TTypeKind::tkVariant: return static_cast<bool>(SetVar);
    case TTypeKind::tkUnknown: break;
    }
    return false;
}

// Compares addresses and includes the class itself, so a class inherits from its own ClassInfo
// instance.
bool ClassInfo::InheritsFrom(const ClassInfo& other) const
{
    for (const ClassInfo* c = this; c; c = c->Parent)
        if (c == &other)
            return true;
    return false;
}

const PropInfo* ClassInfo::FindProp(std::u16string_view name) const
{
    // The class's own entries are searched before its ancestors', so a descendant's redeclaration
    // shadows the ancestor's.
    for (const ClassInfo* c = this; c; c = c->Parent)
        for (const PropInfo& p : c->Props)
            if (SameName(p.Name, name))
                return &p;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::u16string_view name) const
{
    for (const ClassInfo* c = this; c; c = c->Parent)
        for (const FieldInfo& f : c->Fields)
            if (SameName(f.Name, name))
                return &f;
    return nullptr;
}

const MethodInfo* ClassInfo::FindMethod(std::u16string_view name) const
{
    for (const ClassInfo* c = this; c; c = c->Parent)
        for (const MethodInfo& m : c->Methods)
            if (SameName(m.Name, name))
                return &m;
    return nullptr;
}

std::vector<const PropInfo*> ClassInfo::AllProps() const
{
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->Parent)
        chain.push_back(c);
    // A property a descendant publishes again (to give it another default,
    // say) replaces the ancestor's entry where the ancestor listed it.
    std::vector<const PropInfo*> out;
    // The chain is walked root-first so that ancestors' properties come first. Example: TBase
    // publishes A and B, and TDerived publishes B again plus C. The result is A, TDerived's B in
    // TBase's slot, then C.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const PropInfo& p : (*it)->Props) {
            auto same = std::find_if(out.begin(), out.end(),
                                     [&](const PropInfo* q) { return core::SameText(q->Name, p.Name); });
            if (same != out.end())
                *same = &p;
            else
                out.push_back(&p);
        }
    return out;
}

const ClassInfo& TObject::StaticClass()
{
    // Has no Parent and no Factory. Every Parent walk ends at this class or earlier.
    static const ClassInfo info = [] {
        ClassInfo c;
        c.Name = u"TObject";
        return c;
    }();
    return info;
}

const TypeInfo& BooleanTypeInfo()
{
    // Positions give False = 0 and True = 1. GetPropValue recognises Boolean properties by this
    // instance's address.
    static const TypeInfo info{u"Boolean", {u"False", u"True"}};
    return info;
}

// Null when o is null or is not a TComponent.
TComponent* ComponentOrNull(TObject* o) { return dynamic_cast<TComponent*>(o); }

namespace {
std::optional<int64_t> ColorFromIdent(std::u16string_view ident)
{
    if (auto c = core::IdentToColor(core::ToUtf8(ident)))
        return *c;
    return std::nullopt;
}
// Values outside 32 bits are rejected before the narrowing cast to core::TColor.
std::optional<std::u16string> ColorToIdentText(int64_t value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    if (auto s = core::ColorToIdent(static_cast<core::TColor>(value)))
        return core::FromAscii(*s);
    return std::nullopt;
}
std::optional<int64_t> CharsetFromIdent(std::u16string_view ident)
{
    if (auto c = core::IdentToCharset(core::ToUtf8(ident)))
        return *c;
    return std::nullopt;
}
std::optional<std::u16string> CharsetToIdentText(int64_t value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    if (auto s = core::CharsetToIdent(static_cast<int>(value)))
        return core::FromAscii(*s);
    return std::nullopt;
}
} // namespace

// Tables an integer property can point to through PropInfo::Idents.
const IdentMapping ColorIdents{&ColorFromIdent, &ColorToIdentText};
const IdentMapping CharsetIdents{&CharsetFromIdent, &CharsetToIdentText};

namespace detail {

void RaiseInvalidMethod() { throw EPropertyError(std::u16string(u"Invalid property value")); }

std::u16string FindMethodName(const TObject* target, const std::function<bool(const std::any&)>& matches)
{
    // Event handlers live on the object itself or on an object that owns it
    // (the form that holds a component, the component that holds a collection).
    auto* holder = const_cast<TObject*>(target);
    // The closure of every published method of the holder's class and its ancestors is offered to
    // matches, and the first accepted name is returned. The depth cap of 64 ends the walk on an
    // owner chain that loops or runs too long, and a holder that is not a TPersistent ends it too.
    // The const_cast is needed because MakeClosure takes a non-const instance.
    for (int depth = 0; holder && depth < 64; ++depth) {
        for (const ClassInfo* c = &holder->ClassType(); c; c = c->Parent)
            for (const MethodInfo& m : c->Methods)
                if (m.MakeClosure && matches(m.MakeClosure(holder)))
                    return m.Name;
        auto* p = dynamic_cast<TPersistent*>(holder);
        holder = p ? p->GetOwner() : nullptr;
    }
    return {};
}

} // namespace detail

} // namespace components
