/*
 * Keeps a list of separately allocated entries, each resolved against a target when it is added,
 * so that evaluation needs only the bindings and a pointer to the object data. That data must
 * belong to an object laid out like the target, because nothing checks it again.
 */
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Runtime/Allocator/MemoryManager.h"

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
    ManagedFieldBinding field;
    ResolveManagedFieldPath(descriptor.path.c_str(), target, field);
    // Type code 0 means the path led to no field, so nothing has been allocated yet when this
    // returns.
    if (field.m_TypeCode == 0)
        return false;
    Entry* entry = new (VZ_MALLOC_ALIGNED(kMemAnimation, sizeof(Entry), 8)) Entry{field, AnimationCurve(kMemAnimation)};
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
        // A curve with one key gives that key's value at any time, without going through the curve
        // evaluation.
        const float value = entry->curve.GetKeyCount() == 1 ? entry->curve.GetKey(0).value : entry->curve.Evaluate(float(time));
        ManagedFieldBinding::WriteValue(entry->field, data, value);
    }
}

void AnimatedPropertyEvaluator::Clear()
{
    for (Entry* entry : m_Entries)
    {
        // The entry was built by placement new in labelled memory, so it is destroyed by hand and
        // freed under the same label.
        entry->~Entry();
        VZ_FREE(kMemAnimation, entry);
    }
    m_Entries.clear();
}
