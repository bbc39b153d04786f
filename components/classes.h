#pragma once
// The class registry: form descriptions create components by class name.
#include <string_view>

#include "components/object.h"

namespace components {

// Registers a class and its streamable ancestors up to the first one known
// already. Registering a class twice is harmless; two different classes with
// one name raise EFilerError "A class named %s already exists" (also for an
// ancestor).
void RegisterClass(const ClassInfo& cls);
void RegisterClasses(std::initializer_list<const ClassInfo*> classes);
// Another name a class is found by (when no class has that name).
void RegisterClassAlias(const ClassInfo& cls, std::u16string_view alias);
// Removes the class and its aliases.
void UnRegisterClass(const ClassInfo& cls);
// Case-insensitive, by class name and then by alias; nullptr when unknown.
const ClassInfo* GetClass(std::u16string_view name);
// Raises EClassNotFound "Class %s not found".
const ClassInfo& FindClass(std::u16string_view name);

} // namespace components
