/*
 * Feeds the scene's listening point to the audio manager. Enabling a listener seeds its last
 * position, links it into the manager's list, applies its filters and updates once. After that the
 * manager calls both Update and FixedUpdate on a listed listener, and the phase settled on the
 * first such call lets one of them through to DoUpdate. DoUpdate reads the transform, derives the
 * velocity from the last position and passes the result to the manager.
 */
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(AudioListener)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

namespace
{
// A direction of the transform, normalised; the zero vector when it is (nearly) zero.
Vector3f Direction(Transform& transform, const Vector3f& local)
{
    const Vector3f direction = transform.TransformDirection(local);
    const float length = Magnitude(direction);
    return length > 0.00001f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
}
}

AudioListener::AudioListener(MemLabelId label)
    : AudioBehaviour(label)
    , m_ManagerNode(this)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_UpdatePhase(kPhaseUndecided)
{
    m_WorldToLocal.SetIdentity();
}

AudioListener::~AudioListener()
{
    // Unlinks the node so that the manager's list does not keep a pointer into a destroyed
    // listener.
    m_ManagerNode.RemoveFromList();
}

// The walk starts at the object itself and climbs towards the root, stopping at the first rigid
// body. The result is kept, so a body or parent added after the first update does not change the
// phase.
void AudioListener::DecidePhase()
{
    if (m_UpdatePhase != kPhaseUndecided)
        return;
    m_UpdatePhase = kPhaseFrame;
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    for (; transform != nullptr; transform = transform->GetParent())
        if (transform->GetGameObject() != nullptr && FindRigidbody(*transform->GetGameObject()) != nullptr)
        {
            m_UpdatePhase = kPhaseFixedStep;
            return;
        }
}

void AudioListener::Update()
{
    DecidePhase();
    if (m_UpdatePhase == kPhaseFrame)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    DecidePhase();
    if (m_UpdatePhase == kPhaseFixedStep)
        DoUpdate();
}

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (manager == nullptr || transform == nullptr)
        return;
    // Seeding the last position before DoUpdate makes the first velocity zero; otherwise a
    // listener enabled far from its old place would report a huge jump.
    m_LastPosition = transform->GetPosition();
    manager->AddListener(this);
    ApplyAudioListenerFilters(*this);
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(this);
}

void AudioListener::DoUpdate()
{
    AudioManager* manager = GetAudioManagerPtr();
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (manager == nullptr || transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManagerPtr();
    // Moving 0.5 units with an inverse delta of 50 gives 25 units per second. Without a time
    // manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f up = Direction(*transform, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f forward = Direction(*transform, Vector3f(0.0f, 0.0f, 1.0f));
    manager->UpdateListener(position, m_Velocity, up, forward, m_WorldToLocal);
    m_LastPosition = position;
}

void AudioListener::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AudioListener>(row, false);
    registration.initializeClass = [] {
        // Applies the listener's filters again when a component is added, since AddToManager does
        // so just at the moment of enabling.
        GetMessageHandler().RegisterMessageCallback(
            AudioListener::GetClassTypeStatic(),
            kDidAddComponent,
            [](Object* receiver, int32_t, MessageData&) { ApplyAudioListenerFilters(*static_cast<AudioListener*>(receiver)); },
            &Vuzad::Component::GetClassTypeStatic());
    };
    RegisterClassType(registration);
}
