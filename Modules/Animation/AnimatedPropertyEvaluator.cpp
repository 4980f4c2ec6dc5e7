#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include <cstring>
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// Managed type codes of the fields an evaluator writes.
constexpr int32_t kManagedBoolean = 0x02;
constexpr int32_t kManagedSingle = 0x0c;
// Offsets of fields inside a value type count the object header a boxed value would have.
constexpr int32_t kManagedObjectHeaderSize = 16;
}

bool ResolveManagedPropertyPath(ScriptingClassPtr klass, const char* path, ResolvedManagedProperty& out)
{
    out = ResolvedManagedProperty();
    int32_t offset = 0;
    bool insideValueType = false;
    const char* part = path;
    while (klass != nullptr)
    {
        const char* dot = std::strchr(part, '.');
        const core::string name = dot != nullptr ? core::string(part, size_t(dot - part), kMemTempAlloc) : core::string(part, kMemTempAlloc);
        ScriptingFieldPtr field = FindManagedFieldInHierarchy(klass, name.c_str());
        if (field == nullptr)
            return false;
        offset += ScriptingFieldGetOffset(field) - (insideValueType ? kManagedObjectHeaderSize : 0);
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (dot == nullptr)
        {
            out.typeCode = ScriptingTypeGetTypeCode(type);
            out.offset = offset;
            return true;
        }
        // Only fields stored inline (structs) continue the path inside the object.
        klass = ScriptingTypeGetClassOrElementClass(type);
        if (klass == nullptr || !ScriptingClassIsValueType(klass))
            return false;
        insideValueType = true;
        part = dot + 1;
    }
    return false;
}

void AnimatedPropertyEvaluator::AddProperties(const dynamic_array<AnimatedPropertyDescriptor>* descriptors, ScriptingObjectPtr target)
{
    if (descriptors == nullptr)
        return;
    for (const AnimatedPropertyDescriptor& descriptor : *descriptors)
        AddProperty(descriptor, target);
}

bool AnimatedPropertyEvaluator::AddProperty(const AnimatedPropertyDescriptor& descriptor, ScriptingObjectPtr target)
{
    if (target == nullptr)
        return false;
    ResolvedManagedProperty property;
    if (!ResolveManagedPropertyPath(ScriptingObjectGetClass(target), descriptor.path.c_str(), property))
        return false;
    Entry* entry = new (VZ_MALLOC_ALIGNED(kMemAnimation, sizeof(Entry), 8)) Entry{property, AnimationCurve(kMemAnimation)};
    entry->curve = descriptor.curve;
    m_Entries.push_back(entry);
    return true;
}

void AnimatedPropertyEvaluator::Evaluate(void* data, double time) const
{
    if (data == nullptr)
        return;
    for (const Entry* entry : m_Entries)
    {
        const float value = entry->curve.GetKeyCount() == 1 ? entry->curve.GetKey(0).value : entry->curve.Evaluate(float(time));
        char* field = static_cast<char*>(data) + entry->property.offset;
        if (entry->property.typeCode == kManagedSingle)
            std::memcpy(field, &value, sizeof(float));
        else if (entry->property.typeCode == kManagedBoolean)
            *reinterpret_cast<uint8_t*>(field) = (value < -0.001f || value > 0.001f) ? 1 : 0;
    }
}

void AnimatedPropertyEvaluator::Clear()
{
    for (Entry* entry : m_Entries)
    {
        entry->~Entry();
        VZ_FREE(kMemAnimation, entry);
    }
    m_Entries.clear();
}
