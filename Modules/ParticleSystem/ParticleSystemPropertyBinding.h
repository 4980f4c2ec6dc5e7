#pragma once
// The animation binding of particle settings: clips name a setting by its serialized path
// ("EmissionModule.rateOverTime.scalar", "ColorBySpeedModule.range.x", "looping") and the curve
// keeps the CRC-32 of that path. One adaptor for the program holds a registry of every
// animatable path, sorted once by key, and one module binding per module that reads and writes
// its rows with the row's rule (bool threshold, integer truncation, clamps, the curve's
// two-segment form rebuilt). Writes first wait for the system's update job; reads never wait.
// Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/Animation/IAnimation.h"

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// The binding kind under which the animation module knows particle-system curves.
inline constexpr int32_t kParticleSystemAnimationBindingKind = 27;

// One registered path: its CRC-32 (compared as a signed number), the module binding that owns it,
// its value type ("bool" or "float") and its row in that binding.
struct PropertyBindingEntry
{
    int32_t hash;
    IParticleSystemModulePropertyBindings* bindings;
    const ClassType* valueType;
    int32_t index;
};

// One row of a module binding's table; the index equals the row's position.
struct PropertyBindingInfo
{
    const char* path;
    bool isBool;
    int32_t index;
};

class IParticleSystemModulePropertyBindings
{
public:
    // Appends one entry per table row, in table order.
    virtual void RegisterBindings(std::vector<PropertyBindingEntry>& registry) = 0;
    // The row's value; 0 for an index outside the table.
    virtual float GetFloatValue(ParticleSystem& system, int32_t index) const = 0;
    // Writes the row by its rule; nothing for an index outside the table.
    virtual void SetFloatValue(ParticleSystem& system, int32_t index, float value) const = 0;

protected:
    ~IParticleSystemModulePropertyBindings() = default;
};

// The CRC-32 of a path's bytes (without the terminating zero), as registry keys hold it.
int32_t ParticleSystemPropertyHash(const char* path);

class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    ParticleSystemPropertyBinding();
    ~ParticleSystemPropertyBinding() override;
    ParticleSystemPropertyBinding(const ParticleSystemPropertyBinding&) = delete;
    ParticleSystemPropertyBinding& operator=(const ParticleSystemPropertyBinding&) = delete;

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    // Stores the path's hash in the binding's attribute (found or not); true when registered.
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // Keeps the hash in the curve; the row's value type, or null (object references, unknown).
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return core::string(kMemString); }
    core::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return core::string(kMemString); }

    // The entry of the key, or null.
    const PropertyBindingEntry* Find(int32_t hash) const;
    const std::vector<PropertyBindingEntry>& GetRegistry() const { return m_Registry; }

private:
    std::vector<PropertyBindingEntry> m_Registry;
};

// Created and registered under kParticleSystemAnimationBindingKind for the particle system class
// when an animation module is present (the class start-up); the clean-up frees it.
void InitializeParticleSystemAnimationBinding();
void CleanupParticleSystemAnimationBinding();
ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding();
