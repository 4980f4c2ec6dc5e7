#pragma once
// The base of every controller asset: the users that play it (animators and override
// controllers), the links to the user lists of the clips it uses (so clip changes reach it), its
// dependent list, and "OnDidModifyAnimatorController" for its users when it changes. Its stored
// fields are the named object's.
#include "Modules/Animation/AnimationDependentList.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class MonoBehaviour;
struct AnimationSetBindings;
struct StateMachineBehaviourVectorDescription;
namespace zezazor
{
namespace animation
{
struct ControllerConstant;
}
}

class RuntimeAnimatorController : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

    explicit RuntimeAnimatorController(MemLabelId label);

    // Tells the users first, then drops the clip links and the users, then empties the dependent
    // list with the destroyed message.
    void Teardown() override;

    // The compiled controller to evaluate; null when there is none.
    virtual const zezazor::animation::ControllerConstant* GetAsset() const = 0;
    // The merged bindings of the controller's clips, and the clips they are built from (appended,
    // one entry per use, null for a reference that does not resolve).
    virtual const AnimationSetBindings* GetAnimationSetBindings() const = 0;
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const = 0;
    // The name stored under id; empty when the controller has none.
    virtual core::string StringFromID(uint32_t id) const = 0;
    // The state machine behaviours and which states they belong to.
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    // Whether the state machines may run on worker threads.
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // The override clip pairs: none but for an override controller.
    virtual const void* GetOverrideClips() const { return nullptr; }
    // Links the controller into the user list of every clip it depends on that resolves.
    virtual void RebuildClipLinks();
    // The clips the controller depends on.
    virtual void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const = 0;

    // The length of each clip of the bindings (stop minus start of its muscle clip, 0 for a
    // missing one), in clip order: the clip table the blend trees weigh durations by.
    void GetClipLengths(dynamic_array<float>& lengths) const;

    UserList& GetUserList() { return m_Users; }
    UserList& GetClipLinks() { return m_ClipLinks; }
    AnimationDependentList& GetDependentList() { return m_DependentList; }

protected:
    // Left to the derived controllers.
    void* m_DerivedData0 = nullptr;
    void* m_DerivedData1 = nullptr;

private:
    UserList m_Users;
    UserList m_ClipLinks;
    AnimationDependentList m_DependentList;
};

// Sends the message to every user of the controller.
void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message);

extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyOverrideClip;
