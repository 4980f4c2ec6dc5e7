#include "Runtime/Director/Core/ManagedFieldBinding.h"
#include <cstring>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Managed element type codes of the fields that take animated values.
constexpr int32_t kManagedBoolean = 0x02;
constexpr int32_t kManagedSingle = 0x0c;
constexpr int32_t kManagedDouble = 0x0d;
// The runtime reports the offsets of a struct's fields as if the struct were boxed, with the
// object header before them.
constexpr int32_t kManagedObjectHeaderSize = 16;
constexpr float kBooleanThreshold = 0.001f;

// The field of the class or of its nearest base that has it, walking up to (not into) the first
// of the stop classes met.
ScriptingFieldPtr FindFieldBeforeStops(ScriptingClassPtr klass, const char* name)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    const ScriptingClassPtr playableBehaviour = classes.Class(kCore_PlayableBehaviour);
    const ScriptingClassPtr scriptableObject = classes.Class(kCore_ScriptableObject);
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
    {
        if (klass == playableBehaviour || klass == scriptableObject)
            return nullptr;
        if (ScriptingFieldPtr field = ScriptingClassGetField(klass, name))
            return field;
    }
    return nullptr;
}
}

void ManagedFieldBinding::WriteValue(const ManagedFieldBinding& binding, void* objectData, float value)
{
    char* field = static_cast<char*>(objectData) + binding.m_Offset;
    switch (binding.m_TypeCode)
    {
        case kManagedSingle: std::memcpy(field, &value, sizeof(float)); break;
        case kManagedDouble:
        {
            const double wide = value;
            std::memcpy(field, &wide, sizeof(double));
            break;
        }
        case kManagedBoolean: *reinterpret_cast<uint8_t*>(field) = (value > kBooleanThreshold || value < -kBooleanThreshold) ? 1 : 0; break;
        default: break;
    }
}

void ManagedFieldBinding::Reset(ManagedFieldBinding& binding)
{
    binding.m_Offset = 0;
    binding.m_Reserved = 0;
}

bool ResolveManagedFieldPath(const char* path, ScriptingObjectPtr scriptObject, ManagedFieldBinding& outBinding)
{
    outBinding = ManagedFieldBinding();
    if (path == nullptr || scriptObject == nullptr)
        return false;
    ScriptingClassPtr klass = ScriptingObjectGetClass(scriptObject);
    int32_t offset = 0;
    const char* component = path;
    for (bool first = true;; first = false)
    {
        const char* dot = std::strchr(component, '.');
        const core::string name =
            dot != nullptr ? core::string(component, size_t(dot - component), kMemTempAlloc) : core::string(component, kMemTempAlloc);
        ScriptingFieldPtr field = FindFieldBeforeStops(klass, name.c_str());
        if (field == nullptr)
            return false;
        offset += ScriptingFieldGetOffset(field) - (first ? 0 : kManagedObjectHeaderSize);
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (dot == nullptr)
        {
            outBinding.m_TypeCode = ScriptingTypeGetTypeCode(type);
            outBinding.m_Offset = offset;
            return outBinding.m_TypeCode == kManagedBoolean || outBinding.m_TypeCode == kManagedSingle || outBinding.m_TypeCode == kManagedDouble;
        }
        // Only a struct lies inside the object: the offsets of a referenced object's fields say
        // nothing about this object's memory.
        klass = ScriptingTypeGetClassOrElementClass(type);
        if (klass == nullptr || !ScriptingClassIsValueType(klass))
            return false;
        component = dot + 1;
    }
}
