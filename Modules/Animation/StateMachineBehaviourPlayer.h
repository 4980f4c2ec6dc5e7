#pragma once
// Turns the state machine's reports (state entries, exits, updates, root-motion and IK passes,
// state machine entries and exits) into calls of the matching methods of the state machine
// behaviours the controller attaches to that state and layer. The controller playable owns the
// player and lists the behaviour instances; the controller asset maps states to behaviours.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct AnimatorStateInfo;
struct StateMachineBehaviourVectorDescription;

// What the player asks of its controller playable.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<InstanceID>& GetBehaviourInstances() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineBehaviourPlayer
{
    // The Animator: its managed object is every call's first argument.
    Object* m_Owner = nullptr;
    // The controller playable, handed to methods that declare one more parameter.
    HPlayable m_Playable = kNullPlayableHandle;
    IStateMachineBehaviourSender* m_Sender = nullptr;
};

// The method of a message bit ("OnStateEnter" for 1 ... "OnStateMachineExit" for 64); null for
// any other value.
const char* GetStateMachineBehaviourMethodName(int32_t message);

// Calls the message's method of the behaviours of the state (its full path id) in the layer with
// the owner, the state information and the layer; true when a call completed without exception.
bool SendStateMessage(const StateMachineBehaviourPlayer& player, const AnimatorStateInfo& info, int32_t layer, int32_t message);
// The same for a state machine (its full path id), called with the owner and the id.
bool SendStateMachineMessage(const StateMachineBehaviourPlayer& player, uint32_t fullPathID, int32_t layer, int32_t message);
