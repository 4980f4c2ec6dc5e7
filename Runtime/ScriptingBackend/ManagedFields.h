#pragma once
// Writes into named instance fields of a managed object, at the field's offset in its class, for
// records the engine fills in place; a field the class does not have is left out.
#include <cstring>
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace managed_fields
{
// The named field's address in object, or null when klass has no such field.
inline char* FieldAddress(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
    return field != nullptr ? reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field) : nullptr;
}

template<typename T>
void SetValue(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (char* at = FieldAddress(object, klass, name))
        std::memcpy(at, &value, sizeof(T));
}

// A reference field, stored through the runtime's write barrier.
inline void SetReference(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, ScriptingObjectPtr value)
{
    if (char* at = FieldAddress(object, klass, name))
        ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(at), value);
}
}
