/*
 * Finds and calls the script methods that answer state machine messages. At start-up each message
 * method gets a script cache slot and a resolver that picks an acceptable method from the class
 * chain. At run time the two message functions prepare the arguments and a key, and
 * FireStateMachineBehaviours looks up the key's range, turns each index into a live behaviour and
 * invokes the method in the message's slot. The names table, the slot switch and the registration
 * loop share one order and must change together.
 */
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The message methods in slot order, from slot 21 on: five state messages, then two state
// machine messages.
constexpr const char* kMethodNames[] = {
    "OnStateEnter",
    "OnStateExit",
    "OnStateUpdate",
    "OnStateMove",
    "OnStateIK",
    "OnStateMachineEnter",
    "OnStateMachineExit",
};
constexpr int32_t kStateMethodCount = 5;

// Orders by state first and by layer only within a state, so {5, 2} comes before {7, 0}. The
// binary search in FindRange relies on the description's pairs being sorted this way.
bool KeyLess(const StateKey& a, const StateKey& b)
{
    if (a.m_StateID != b.m_StateID)
        return a.m_StateID < b.m_StateID;
    return a.m_LayerIndex < b.m_LayerIndex;
}

// The range of behaviour indices of a key; empty for a key without one.
StateRange FindRange(const StateMachineBehaviourVectorDescription& description, const StateKey& key)
{
    const dynamic_array<std::pair<StateKey, StateRange>>& pairs = description.m_StateMachineBehaviourRanges.m_Pairs;
    const auto found = std::lower_bound(pairs.begin(), pairs.end(), key, [](const std::pair<StateKey, StateRange>& pair, const StateKey& wanted) {
        return KeyLess(pair.first, wanted);
    });
    // The search yields the first pair that is not less than the key, which may belong to another
    // key, so both parts are compared before the range is used. With pairs {5, 0} and {7, 0},
    // looking for {5, 1} lands on {7, 0} and gives an empty range.
    if (found == pairs.end() || found->first.m_StateID != key.m_StateID || found->first.m_LayerIndex != key.m_LayerIndex)
        return StateRange();
    return found->second;
}

// Compares from the first parameter on and reads as many as are expected, so the caller must have
// checked the parameter count. An expected class that could not be looked up is null and rejects
// the method.
bool ParametersAre(ScriptingMethodPtr method, std::initializer_list<ScriptingClassPtr> expected)
{
    int32_t i = 0;
    for (ScriptingClassPtr klass : expected)
    {
        if (klass == nullptr || ScriptingClassFromType(ScriptingMethodGetParamType(method, i)) != klass)
            return false;
        ++i;
    }
    return true;
}

// Whether a found method of the name can be called: the two known forms must take the message's
// parameter classes; a method with another parameter count is taken as it is.
bool AcceptsMessage(ScriptingMethodPtr method, bool stateMessage)
{
    ScriptingClassPtr animator = AnimationModuleScriptingClass("VuzadEngine", "Animator");
    ScriptingClassPtr stateInfo = AnimationModuleScriptingClass("VuzadEngine", "AnimatorStateInfo");
    ScriptingClassPtr playable = AnimationModuleScriptingClass("VuzadEngine.Animations", "AnimatorControllerPlayable");
    ScriptingClassPtr int32 = GetCommonScriptingClasses().int32;
    const int32_t count = ScriptingMethodGetParamCount(method);
    if (stateMessage && count == 4)
        return ParametersAre(method, {animator, stateInfo, int32, playable});
    if (stateMessage && count == 3)
        return ParametersAre(method, {animator, stateInfo, int32});
    if (!stateMessage && count == 3)
        return ParametersAre(method, {animator, int32, playable});
    if (!stateMessage && count == 2)
        return ParametersAre(method, {animator, int32});
    return true;
}

// The resolver of a slot: the first acceptable instance method of the name on the script class
// or a base, up to (not including) StateMachineBehaviour, whose own methods do nothing. Script
// caches may be built on the loading thread, so the classes are looked up by name.
ScriptingMethodPtr ResolveMessageMethod(ScriptingMethodPtr found, ScriptingClassPtr klass, bool stateMessage)
{
    ScriptingClassPtr base = AnimationModuleScriptingClass("VuzadEngine", "StateMachineBehaviour");
    // The method passed in serves only for its name; the one to call is searched for again below.
    // A class that does not derive from the base gets null, which leaves its slot without a
    // method.
    if (base == nullptr || found == nullptr || !ScriptingClassIsSubclassOf(klass, base))
        return nullptr;
    const char* name = ScriptingMethodGetName(found);
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    // Goes from the most derived class upwards, so an override wins over the version it overrides.
    // An overload with unsuitable parameters is passed over and the search continues, even into
    // the parent classes.
    for (ScriptingClassPtr current = klass; current != nullptr && current != base; current = ScriptingClassGetParent(current))
    {
        methods.clear();
        ScriptingClassGetMethods(current, methods);
        for (ScriptingMethodPtr method : methods)
            if (ScriptingMethodIsInstance(method) && strcmp(ScriptingMethodGetName(method), name) == 0 && AcceptsMessage(method, stateMessage))
                return method;
    }
    return nullptr;
}

ScriptingMethodPtr ResolveStateMessage(ScriptingMethodPtr found, ScriptingClassPtr klass, Object*)
{
    return ResolveMessageMethod(found, klass, true);
}

ScriptingMethodPtr ResolveStateMachineMessage(ScriptingMethodPtr found, ScriptingClassPtr klass, Object*)
{
    return ResolveMessageMethod(found, klass, false);
}

ScriptingObjectPtr OwnerObject(const StateMachineBehaviourPlayer& player)
{
    return player.m_Owner != nullptr ? ScriptingWrapperFor(player.m_Owner) : nullptr;
}
}

int32_t GetStateMachineBehaviourMethodSlot(int32_t message)
{
    switch (message)
    {
        case kStateMessageEnter: return kStateBehaviourFirstMethodSlot;
        case kStateMessageExit: return kStateBehaviourFirstMethodSlot + 1;
        case kStateMessageUpdate: return kStateBehaviourFirstMethodSlot + 2;
        case kStateMessageMove: return kStateBehaviourFirstMethodSlot + 3;
        case kStateMessageIK: return kStateBehaviourFirstMethodSlot + 4;
        case kStateMachineMessageEnter: return kStateBehaviourFirstMethodSlot + 5;
        case kStateMachineMessageExit: return kStateBehaviourFirstMethodSlot + 6;
        // The ids are single bits, but combinations are not split up: 3, enter and exit together,
        // ends here as well.
        default: return -1;
    }
}

void RegisterStateMachineBehaviourMethods()
{
    // Indices 0 to 4 take the state resolver and 5 and 6 the state machine one, so
    // "OnStateMachineEnter" at index 5 lands in slot 26. A new state message has to go before the
    // state machine names and raise kStateMethodCount.
    for (int32_t i = 0; i < int32_t(std::size(kMethodNames)); ++i)
        RegisterEngineMethod(
            kStateBehaviourFirstMethodSlot + i, i < kStateMethodCount ? &ResolveStateMessage : &ResolveStateMachineMessage, kMethodNames[i]);
}

bool IsStateMachineBehaviourSenderBound(const StateMachineBehaviourPlayer& player)
{
    return player.m_Sender != nullptr && player.m_Sender->IsBound();
}

bool FireStateMachineBehaviours(const StateMachineBehaviourPlayer& player, const StateKey& key, const ScriptingArguments& arguments, int32_t message,
                                bool stateForm)
{
    IStateMachineBehaviourSender* sender = player.m_Sender;
    const StateMachineBehaviourVectorDescription* description = sender != nullptr ? sender->GetBehaviourDescription() : nullptr;
    if (description == nullptr)
        return false;
    const StateRange range = FindRange(*description, key);
    // The parameter count of the longer form: owner, state information, layer and playable for a
    // state, or owner, path hash and playable for a state machine.
    const int32_t withPlayable = stateForm ? 4 : 3;
    bool called = false;
    // The range selects entries of the index table, not behaviours directly: start 4 and count 3
    // read entries 4, 5 and 6. The size check ends the loop early if the range reaches past the
    // table.
    for (uint32_t i = range.m_StartIndex; i < range.m_StartIndex + range.m_Count && i < description->m_StateMachineBehaviourIndices.size(); ++i)
    {
        // A called behaviour may have taken the controller away.
        if (!sender->IsBound())
            break;
        const uint32_t index = description->m_StateMachineBehaviourIndices[i];
        // Fetched again in each pass, after the bound check, so no reference to the list is kept
        // across a script call.
        const dynamic_array<InstanceID>& instances = sender->GetBehaviourInstances();
        if (index >= instances.size())
            continue;
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>(instances[index]).Get();
        // Destroyed, instance-less and disabled behaviours are skipped one by one; the rest of the
        // range still gets the message.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const int32_t slot = GetStateMachineBehaviourMethodSlot(message);
        if (slot < 0)
        {
            WarningStringObject(Format("Unknown Message ID: %x", message).c_str(), player.m_Owner != nullptr ? player.m_Owner->GetInstanceID() : 0);
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetScriptReference().GetMethod(slot);
        // Null is the normal case for a behaviour whose script does not implement this message.
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        // Each call gets its own copy, so a playable added for one method does not show up in the
        // arguments of the next behaviour.
        invocation.CopyFrom(arguments);
        HPlayable playable = player.m_Playable;
        if (ScriptingMethodGetParamCount(method) == withPlayable)
            invocation.AddStruct(&playable);
        invocation.m_LogContextInstanceID = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // An exception does not end the loop, and one completed call is enough for a true result
        // even if others throw.
        called |= exception == nullptr;
    }
    return called;
}

bool FireStateBehaviourMessage(const StateMachineBehaviourPlayer& player, const AnimatorStateInfo& info, int32_t layer, int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(OwnerObject(player));
    arguments.AddStruct(const_cast<AnimatorStateInfo*>(&info));
    arguments.AddInt(layer);
    // The layer is used twice, as an argument for the script and as part of the key that selects
    // the behaviours.
    return FireStateMachineBehaviours(player, StateKey{info.m_FullPathID, layer}, arguments, message, true);
}

bool FireStateMachineBehaviourMessage(const StateMachineBehaviourPlayer& player, uint32_t pathHash, int32_t layer, int32_t message)
{
    ScriptingArguments arguments;
    arguments.AddObject(OwnerObject(player));
    arguments.AddInt(int32_t(pathHash));
    // Here the layer only selects the behaviours and is not passed on, which is why the state
    // machine forms have one parameter fewer.
    return FireStateMachineBehaviours(player, StateKey{pathHash, layer}, arguments, message, false);
}
