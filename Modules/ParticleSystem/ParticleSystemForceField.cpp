/*
 * Creates, copies on demand and frees the parameter blocks, and keeps the list of registered
 * sources. Create and MakeUnique construct in place in raw memory from Allocate, and Release
 * undoes both steps by hand when the last reference goes. A ForceFieldSource holds a reference
 * until its destructor, which also takes it out of the list; its constructor does not enter it
 * there.
 */
#include "Modules/ParticleSystem/ParticleSystemForceField.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<dynamic_array<ForceFieldSource*>> s_ForceFieldList(kMemParticles);

// The source of every block allocation, as allocation reports show it.
constexpr const char* kForceFieldSource = "Modules/ParticleSystem/ParticleSystemForceField";
constexpr int kForceFieldSourceLine = 55;

ForceFieldParameters* Allocate(MemLabelId label)
{
    // Raw memory: the caller constructs into it, and Release frees it under the label stored in
    // the block.
    return static_cast<ForceFieldParameters*>(
        NewWithLabel(sizeof(ForceFieldParameters), label, alignof(ForceFieldParameters), kForceFieldSource, kForceFieldSourceLine));
}
}

ForceFieldParameters::ForceFieldParameters(MemLabelId label)
    : m_Label(label)
    , directionX(label)
    , directionY(label)
    , directionZ(label)
    , gravity(label)
    , rotationSpeed(label)
    , rotationAttraction(label)
    , drag(label)
    , vectorFieldSpeed(label)
    , vectorFieldAttraction(label)
    , vectorFieldSamples(label)
{
    for (MinMaxCurve* curve : {&directionX, &directionY, &directionZ, &gravity, &rotationSpeed, &rotationAttraction, &drag, &vectorFieldAttraction})
        curve->Reset(kMinMaxConstant, 0.0f);
    vectorFieldSpeed.Reset(kMinMaxConstant, 1.0f);
}

// m_RefCount is absent from this list, so its initializer gives the copy 1 whatever the source's
// count. A new member has to be added here, or copies silently take its default.
ForceFieldParameters::ForceFieldParameters(const ForceFieldParameters& other)
    : m_Label(other.m_Label)
    , shape(other.shape)
    , startRange(other.startRange)
    , endRange(other.endRange)
    , length(other.length)
    , gravityFocus(other.gravityFocus)
    , rotationRandomness(other.rotationRandomness)
    , directionX(other.directionX)
    , directionY(other.directionY)
    , directionZ(other.directionZ)
    , gravity(other.gravity)
    , rotationSpeed(other.rotationSpeed)
    , rotationAttraction(other.rotationAttraction)
    , drag(other.drag)
    , multiplyDragByParticleSize(other.multiplyDragByParticleSize)
    , multiplyDragByParticleVelocity(other.multiplyDragByParticleVelocity)
    , vectorField(other.vectorField)
    , vectorFieldSpeed(other.vectorFieldSpeed)
    , vectorFieldAttraction(other.vectorFieldAttraction)
    , cachedVectorFieldID(other.cachedVectorFieldID)
    , vectorFieldSamples(other.vectorFieldSamples, other.vectorFieldSamples.get_memory_label())
    , vectorFieldWidth(other.vectorFieldWidth)
    , vectorFieldHeight(other.vectorFieldHeight)
    , vectorFieldDepth(other.vectorFieldDepth)
{
}

ForceFieldParameters* ForceFieldParameters::Create(MemLabelId label)
{
    return new (Allocate(label)) ForceFieldParameters(label);
}

ForceFieldParameters* ForceFieldParameters::MakeUnique(ForceFieldParameters* block)
{
    if (block == nullptr || block->GetRefCount() == 1)
        return block;
    ForceFieldParameters* copy = new (Allocate(block->m_Label)) ForceFieldParameters(*block);
    // Dropped after the copy has read the block, as this may be the last reference by now.
    block->Release();
    return copy;
}

void ForceFieldParameters::Release()
{
    // fetch_sub returns the count before the drop, so 1 marks the last holder. Acquire-release
    // ordering puts the other holders' accesses before the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Read before the destructor runs, since the label lives in the block itself.
    const MemLabelId label = m_Label;
    this->~ForceFieldParameters();
    FreeWithLabel(this, label);
}

ForceFieldSource::ForceFieldSource(MemLabelId label)
    : m_Parameters(ForceFieldParameters::Create(label))
{
}

ForceFieldSource::~ForceFieldSource()
{
    dynamic_array<ForceFieldSource*>& list = GetForceFieldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this)
        {
            list.erase(list.begin() + i);
            break;
        }
    if (m_Parameters != nullptr)
        m_Parameters->Release();
}

dynamic_array<ForceFieldSource*>& GetForceFieldList()
{
    return *s_ForceFieldList.Get();
}
