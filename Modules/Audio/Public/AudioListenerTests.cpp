// The audio listener over the manager on the kit's manual clock: its update phase (fixed step
// under a rigid body, else every frame), the velocity of its first update, the manager's list.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// A stand-in of the physics module's rigid body: its own name, the engine class's number.
class AudioTestRigidbody : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(AudioTestRigidbody, Vuzad::Component)
    explicit AudioTestRigidbody(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};
VZ_DEFINE_OBJECT_CLASS(AudioTestRigidbody)
void AudioTestRigidbody::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioTestRigidbody>(row, false));
}

namespace
{
// Registers the test class during static initialisation, so that Make can find it by name once the
// tests run.
StaticInitCleanupRegistration s_RigidbodyRegistration(
    [](void*) {
        AudioTestRigidbody::RegisterClass({"AudioTests", "AudioTestRigidbody", 54, ""});
    },
    nullptr, 1);

class AudioListenerTest : public ManualClockAudioTest
{
protected:
    static Transform& TransformOf(GameObject& object) { return *object.QueryTransform(); }
    static AudioListener& ListenerOf(GameObject& object) { return *object.QueryComponent<AudioListener>(); }
};
}

// The phase is observed through the cached world-to-local matrix, which changes only when DoUpdate
// runs. A listener that ignores a phase keeps the matrix of its earlier update.
TEST_F(AudioListenerTest, UnderARigidBodyTheListenerUpdatesInTheFixedStepOnlyAndOtherwiseEveryFrame)
{
    GameObject& body = Make("Body", {"Transform", "AudioTestRigidbody"});
    GameObject& riding = Make("Riding", {"Transform", "AudioListener"});
    // Parenting after creation still counts: enabling calls DoUpdate directly and leaves the phase
    // undecided until the first Update or FixedUpdate.
    TransformOf(riding).SetParent(&TransformOf(body));
    GameObject& free = Make("Free", {"Transform", "AudioListener"});
    ASSERT_EQ(2u, m_Manager->GetListeners().size());

    struct Case
    {
        GameObject* object;
        int32_t phase;
        bool movesOnFrame;
        bool movesOnFixedStep;
    };
    const Case cases[] = {{&riding, AudioListener::kPhaseFixedStep, false, true}, {&free, AudioListener::kPhaseFrame, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.object->GetName());
        Transform& transform = TransformOf(*c.object);
        AudioListener& listener = ListenerOf(*c.object);
        transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        m_Manager->Update();
        EXPECT_EQ(c.phase, listener.GetUpdatePhase());
        // The matrix holds the inverse translation, so at x = 1 the free listener shows -1 here,
        // while the riding one still shows the 0 from when it was enabled at the origin.
        EXPECT_EQ(c.movesOnFrame, listener.GetWorldToLocalMatrix().GetPosition().x != 0.0f);
        transform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        m_Manager->FixedUpdate();
        // Back at the origin, the free listener keeps its -1 because the fixed step passes it by;
        // the riding one refreshes and reads 0.
        EXPECT_EQ(c.movesOnFixedStep, listener.GetWorldToLocalMatrix().GetPosition().x == 0.0f);
    }
}

TEST_F(AudioListenerTest, EnablingGivesAZeroVelocityAndTheNewestListenerFrontsTheList)
{
    GameObject& first = Make("First", {"Transform", "AudioListener"});
    GameObject& second = Make("Second", {"Transform", "AudioListener"});
    AudioListener& listener = ListenerOf(second);
    listener.SetEnabled(false);
    EXPECT_EQ(1u, m_Manager->GetListeners().size());
    // The move happens while the listener is disabled, so no update sees it. Enabling must take
    // this place as the last position, or the 10 units would turn up as velocity.
    TransformOf(second).SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    listener.SetEnabled(true);
    EXPECT_EQ(0.0f, Magnitude(listener.GetVelocity()));
    ASSERT_NE(nullptr, m_Manager->GetListeners().first());
    EXPECT_EQ(&listener, m_Manager->GetListeners().first()->GetOwner());
    // The manager caches the matrix of the front listener, and a listener at x = 10 has an inverse
    // translation of -10.
    EXPECT_EQ(-10.0f, m_Manager->GetListenerMatrix().GetPosition().x);
    // Disabling both, the older one first, checks that a node can leave the list from behind the
    // front as well as from the front.
    ListenerOf(first).SetEnabled(false);
    listener.SetEnabled(false);
    EXPECT_TRUE(m_Manager->GetListeners().empty());
}
