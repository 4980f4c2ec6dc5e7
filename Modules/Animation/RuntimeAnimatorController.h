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
struct AnimationSetBindings;

class RuntimeAnimatorController : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

    explicit RuntimeAnimatorController(MemLabelId label);

    // Tells the users first, then drops the clip links and the users, then empties the dependent
    // list with the destroyed message.
    void Teardown() override;

    // The merged bindings of the controller's clips, and the clips they are built from.
    virtual const AnimationSetBindings* GetAnimationSetBindings() const = 0;
    virtual void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const = 0;
    // The override clip pairs: none but for an override controller.
    virtual const void* GetOverrideClips() const { return nullptr; }
    // Links the controller into the user list of every clip it depends on that resolves.
    virtual void RebuildClipLinks();
    // The clips the controller depends on.
    virtual void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const = 0;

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
