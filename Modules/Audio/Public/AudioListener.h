#pragma once
// The audio listener: the ear of the scene. Each frame, or each fixed step when it rides on a
// rigid body, it hands its position, velocity and orientation to the audio manager; its serialized
// form is the behaviour part alone.
#include <cstdint>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    VZ_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum UpdatePhase : int32_t
    {
        kPhaseUndecided = 0,
        kPhaseFixedStep = 1,
        kPhaseFrame = 2,
    };

    explicit AudioListener(MemLabelId label);
    ~AudioListener() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    void Reset() override {}
    // Each runs the listener's update in its own phase only (the phase is decided on the first
    // call: the fixed step when the object or an ancestor has a rigid body, else every frame).
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void DoUpdate();
    int32_t GetUpdatePhase() const { return m_UpdatePhase; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The world position of the last update.
    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }

    ListNode<AudioListener> m_ManagerNode;

private:
    void DecidePhase();

    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    int32_t m_UpdatePhase;
    Matrix4x4f m_WorldToLocal;
};
