#pragma once
// Turns the state machine's reports (state entries, exits, updates, root-motion and IK passes,
// state machine entries and exits) into calls of the matching methods of the state machine
// behaviours the controller attaches to that state and layer. The controller playable owns the
// player and lists the behaviour instances; the controller asset maps states to behaviours.
// The methods come from the script caches' slots 21 to 27, which the Animator's class start-up
// claims (RegisterStateMachineBehaviourMethods). Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class ScriptingArguments;
struct AnimatorStateInfo;
struct StateKey;
struct StateMachineBehaviourVectorDescription;

// What the player asks of its controller playable.
class IStateMachineBehaviourSender
{
public:
    // True while the playable has its controller (a playable whose Animator let it go, waiting to
    // be destroyed, has none).
    virtual bool IsBound() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<InstanceID>& GetBehaviourInstances() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineBehaviourPlayer
{
    // The Animator: its managed object is every call's first argument, its instance ID the
    // context of the player's warnings.
    Object* m_Owner = nullptr;
    // The controller playable, handed to methods that declare one more parameter.
    HPlayable m_Playable = kNullPlayableHandle;
    IStateMachineBehaviourSender* m_Sender = nullptr;
};

// The message ids and the script cache slots of their methods.
enum StateMachineBehaviourMessage : int32_t
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMachineMessageEnter = 32,
    kStateMachineMessageExit = 64,
};
constexpr int32_t kStateBehaviourFirstMethodSlot = 21;

// The method slot of a message id ("OnStateEnter" in 21 ... "OnStateMachineExit" in 27); -1 for
// any other value.
int32_t GetStateMachineBehaviourMethodSlot(int32_t message);

// Claims the script cache's slots 21 to 27 for the seven message methods, each with the resolver
// that finds the method among the classes derived from StateMachineBehaviour and checks its
// parameters.
void RegisterStateMachineBehaviourMethods();

// Whether the sender still has its controller; the state machine asks before reporting.
bool IsStateMachineBehaviourSenderBound(const StateMachineBehaviourPlayer& player);

// The message's method of the behaviours of the state (key {full path hash, layer}), called with
// the owner, the state information and the layer, and the controller playable when the method
// declares four parameters; true when a call completed without exception.
bool FireStateBehaviourMessage(const StateMachineBehaviourPlayer& player, const AnimatorStateInfo& info, int32_t layer, int32_t message);
// The same for a state machine (key {path hash, layer}), called with the owner and the path hash,
// and the controller playable when the method declares three parameters.
bool FireStateMachineBehaviourMessage(const StateMachineBehaviourPlayer& player, uint32_t pathHash, int32_t layer, int32_t message);
// The common step: each behaviour of the key's range, in index order, gets the prepared arguments
// (plus the playable for the longer form); the loop stops once the sender is no longer bound.
bool FireStateMachineBehaviours(const StateMachineBehaviourPlayer& player, const StateKey& key, const ScriptingArguments& arguments, int32_t message,
                                bool stateForm);
