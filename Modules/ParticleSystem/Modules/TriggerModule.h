#pragma once
// The trigger module: particles against up to six collider volumes of the scene (3D or 2D), with
// an action for each of four conditions (inside, outside, just entered, just left): ignore, kill,
// or record the particle in the condition's list for the scripts' trigger callback; recorded and
// killed particles fire the system's trigger sub-emitters.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

struct ParticleSystemUpdateData;

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "TriggerModule";
    static constexpr int32_t kSerializedVersion = 1;
    static constexpr int kShapeCount = 6;

    enum Action : int32_t
    {
        kIgnore = 0,
        kKill = 1,
        kCallback = 2,
    };
    // The particles' event lists, in their order.
    enum List
    {
        kInsideList = 0,
        kOutsideList = 1,
        kEnterList = 2,
        kExitList = 3,
    };

    explicit TriggerModule(MemLabelId) { ResetToDefaults(); }
    // The defaults; the shape references stay.
    void ResetToDefaults() override;

    // Tests [from, to) against the colliders and applies the actions (after the collision module).
    void Update(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, float deltaTime);

    // Appends the particle to the list when one is given, then fires the trigger sub-emitters for it.
    void RecordEvent(ParticleSystemParticles::IntArray* list, size_t index, ParticleSystemUpdateData& data,
                     const ParticleSystemParticles& particles) const;

    bool QueriesPhysics() const { return m_Enabled; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        TransferEnabled(transfer);
        static const char* const kNames[kShapeCount] = {
            "collisionShape0", "collisionShape1", "collisionShape2", "collisionShape3", "collisionShape4", "collisionShape5"};
        for (int i = 0; i < kShapeCount; ++i)
            transfer.Transfer(m_CollisionShapes[i], kNames[i]);
        TransferAction(transfer, m_Inside, "inside");
        TransferAction(transfer, m_Outside, "outside");
        TransferAction(transfer, m_Enter, "enter");
        TransferAction(transfer, m_Exit, "exit");
        TransferClampedMinimum(transfer, m_RadiusScale, "radiusScale");
    }

    int32_t m_Inside = kKill;
    int32_t m_Outside = kIgnore;
    int32_t m_Enter = kIgnore;
    int32_t m_Exit = kIgnore;
    float m_RadiusScale = 1.0f;
    PPtr<Vuzad::Component> m_CollisionShapes[kShapeCount];

private:
    template<typename TransferFunction>
    static void TransferAction(TransferFunction& transfer, int32_t& action, const char* name)
    {
        transfer.Transfer(action, name);
        action = action < kIgnore ? kIgnore : (action > kCallback ? kCallback : action);
    }
};
