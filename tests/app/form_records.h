#pragma once
// Form descriptions built in memory for the application tests: raw values,
// a form record with a client size and a density, and the registration of a
// description as its class's resource.
#include <cstdint>
#include <string>
#include <vector>

#include "components/form_format_tree.h"
#include "platform/resources.h"

namespace form_records {

using components::TRawComponent;
using components::TRawProp;
using components::TRawValue;
using components::TValueType;

inline TRawValue Int(int64_t v)
{
    TRawValue r;
    r.Type = v >= -128 && v <= 127       ? TValueType::vaInt8
             : v >= -32768 && v <= 32767 ? TValueType::vaInt16
                                         : TValueType::vaInt32;
    r.Int = v;
    return r;
}

inline TRawValue Ident(std::u16string s)
{
    TRawValue r;
    r.Type = TValueType::vaIdent;
    r.Str = std::move(s);
    return r;
}

inline TRawValue Bool(bool b)
{
    TRawValue r;
    r.Type = b ? TValueType::vaTrue : TValueType::vaFalse;
    return r;
}

inline TRawValue Set(std::vector<std::u16string> names)
{
    TRawValue r;
    r.Type = TValueType::vaSet;
    r.Names = std::move(names);
    return r;
}

inline TRawValue List(std::vector<TRawValue> items)
{
    TRawValue r;
    r.Type = TValueType::vaList;
    r.List = std::move(items);
    return r;
}

// Registers a form class's description; the bytes stay for the whole run.
inline void Describe(const TRawComponent& root)
{
    static std::vector<std::vector<uint8_t>> kept;
    kept.push_back(components::RawTreeToBytes(root));
    platform::RegisterResource(platform::RT_RCDATA, root.ClassName, kept.back());
}

inline TRawComponent FormRecord(const char16_t* cls, const char16_t* name, std::vector<TRawProp> props)
{
    TRawComponent c;
    c.ClassName = cls;
    c.Name = name;
    c.Props = {{u"ClientHeight", Int(200)}, {u"ClientWidth", Int(300)}, {u"PixelsPerInch", Int(96)}};
    for (auto& p : props)
        c.Props.push_back(std::move(p));
    return c;
}

} // namespace form_records
