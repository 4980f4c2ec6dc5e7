#pragma once
// Drives plain float and bool fields of a managed object from animation curves: each entry pairs
// a field resolved once (its value kind and byte offset inside the object) with a copy of its
// curve, and one evaluation writes every curve's value at a time into the object's data.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

// A dotted field path ("m_Inner.value") and the curve that animates it.
struct AnimatedPropertyDescriptor
{
    core::string path{kMemString};
    AnimationCurve curve{kMemAnimation};
};

// A field path resolved on a managed class: the final field's managed type code and its byte
// offset inside the object (counting the object header); type code 0 when the path does not
// resolve.
struct ResolvedManagedProperty
{
    int32_t typeCode = 0;
    int32_t offset = 0;
};
// Splits the path at "." and looks each part up among the fields of the current class and its
// bases; false when a part is missing.
bool ResolveManagedPropertyPath(ScriptingClassPtr klass, const char* path, ResolvedManagedProperty& out);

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
    // False without target or when the path does not resolve on the target's class.
    bool AddProperty(const AnimatedPropertyDescriptor& descriptor, ScriptingObjectPtr target);
    // Destroys every entry.
    void Clear();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        ResolvedManagedProperty property;
        AnimationCurve curve;
    };
    dynamic_array<Entry*> m_Entries{kMemDynamicArray};
};
