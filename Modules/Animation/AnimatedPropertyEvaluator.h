#pragma once
// Drives plain float, double and bool fields of a managed object from animation curves: each entry
// pairs a field resolved once through its dotted path (its type code and byte offset inside the
// object) with a copy of its curve, and one evaluation writes every curve's value at a time into
// the object's data.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Director/Core/ManagedFieldBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

// A dotted field path ("m_Inner.value") and the curve that animates it.
struct AnimatedPropertyDescriptor
{
    core::string path{kMemString};
    AnimationCurve curve{kMemAnimation};
};

class AnimatedPropertyEvaluator
{
public:
    AnimatedPropertyEvaluator() = default;
    AnimatedPropertyEvaluator(const AnimatedPropertyEvaluator&) = delete;
    AnimatedPropertyEvaluator& operator=(const AnimatedPropertyEvaluator&) = delete;
    virtual ~AnimatedPropertyEvaluator() { Clear(); }

    // Writes every entry's value at time into the object data at data; nothing for null data.
    virtual void Evaluate(void* data, double time) const;

    // Adds each descriptor in order; a null list adds nothing.
    void AddProperties(const dynamic_array<AnimatedPropertyDescriptor>* descriptors, ScriptingObjectPtr target);
    // False without target or when the path names no field of the target (a field of a type
    // that takes no values is added and never written).
    bool AddProperty(const AnimatedPropertyDescriptor& descriptor, ScriptingObjectPtr target);
    // Destroys every entry.
    void Clear();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        ManagedFieldBinding field;
        AnimationCurve curve;
    };
    dynamic_array<Entry*> m_Entries{kMemDynamicArray};
};
