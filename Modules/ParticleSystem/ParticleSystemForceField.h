#pragma once
// The parameter block of one force field, shared by reference count between the force-field
// component and the records of running particle updates. A block seen by an update job is never
// changed: a writer on the main thread first calls MakeUnique and writes to what it returns.
#include <atomic>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;

enum ForceFieldShape : int32_t
{
    kForceFieldSphere = 0,
    kForceFieldHemisphere = 1,
    kForceFieldCylinder = 2,
    kForceFieldBox = 3,
};

struct ForceFieldParameters
{
    explicit ForceFieldParameters(MemLabelId label);
    // Every member copied (curves deep, the cached voxels under their label); count 1.
    ForceFieldParameters(const ForceFieldParameters& other);
    ForceFieldParameters& operator=(const ForceFieldParameters&) = delete;

    // A block with count 1 and defaults, allocated under the label.
    static ForceFieldParameters* Create(MemLabelId label);
    // The same block when its count is 1; otherwise a copy with count 1, the old block's count
    // dropped (and the old block destroyed when that made it 0). The caller stores the result in
    // place of its pointer before writing.
    static ForceFieldParameters* MakeUnique(ForceFieldParameters* block);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys and frees the block.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t shape = kForceFieldSphere;
    float startRange = 0.0f;
    float endRange = 1.0f;
    float length = 1.0f;
    float gravityFocus = 0.0f;
    Vector2f rotationRandomness = Vector2f(0.0f, 0.0f);
    MinMaxCurve directionX;
    MinMaxCurve directionY;
    MinMaxCurve directionZ;
    MinMaxCurve gravity;
    MinMaxCurve rotationSpeed;
    MinMaxCurve rotationAttraction;
    MinMaxCurve drag;
    bool multiplyDragByParticleSize = true;
    bool multiplyDragByParticleVelocity = true;
    uint32_t vectorField = 0;
    MinMaxCurve vectorFieldSpeed;
    MinMaxCurve vectorFieldAttraction;
    uint32_t cachedVectorFieldID = 0;
    dynamic_array<ColorRGBAf> vectorFieldSamples;
    int32_t vectorFieldWidth = 0;
    int32_t vectorFieldHeight = 0;
    int32_t vectorFieldDepth = 0;
};

// What the external-forces module reads of a force field: its game object (layer, activity and
// transform), whether it is enabled, its instance ID (what influence lists name) and its shared
// parameter block, which the module may replace by a private copy. No component of this build
// is a force field; the list stays empty unless something registers one.
class ForceFieldSource
{
public:
    explicit ForceFieldSource(MemLabelId label = kMemParticles);
    ForceFieldSource(const ForceFieldSource&) = delete;
    ForceFieldSource& operator=(const ForceFieldSource&) = delete;
    virtual ~ForceFieldSource();
    virtual bool IsEnabled() const { return true; }

    GameObject* m_GameObject = nullptr;
    InstanceID m_InstanceID = kInstanceIDNone;
    ForceFieldParameters* m_Parameters = nullptr;
};

// The registered force fields, in registration order (main thread).
dynamic_array<ForceFieldSource*>& GetForceFieldList();
