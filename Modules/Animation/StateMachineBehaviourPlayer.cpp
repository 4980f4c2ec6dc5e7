#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include <algorithm>
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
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
    if (found == pairs.end() || found->first.m_StateID != key.m_StateID || found->first.m_LayerIndex != key.m_LayerIndex)
        return StateRange();
    return found->second;
}

// The message's method of the class: the form with the controller playable when the script
// declares it, else the form without (each form's base does nothing).
ScriptingMethodPtr FindMessageMethod(ScriptingClassPtr klass, const char* name, int32_t withPlayable)
{
    static const ScriptingClassPtr base = AnimationModuleScriptingClass("VuzadEngine", "StateMachineBehaviour");
    ScriptingMethodPtr playableForm = ScriptingClassFindMethod(klass, name, withPlayable);
    if (playableForm != nullptr && ScriptingMethodGetDeclaringClass(playableForm) != base)
        return playableForm;
    ScriptingMethodPtr plainForm = ScriptingClassFindMethod(klass, name, withPlayable - 1);
    return plainForm != nullptr ? plainForm : playableForm;
}

// The arguments of one message before the optional playable.
struct MessageArguments
{
    const AnimatorStateInfo* m_State = nullptr; // null for a state machine message
    uint32_t m_FullPathID = 0;
    int32_t m_Layer = 0;
};

bool Send(const StateMachineBehaviourPlayer& player, const StateKey& key, const MessageArguments& arguments, int32_t message)
{
    IStateMachineBehaviourSender* sender = player.m_Sender;
    const StateMachineBehaviourVectorDescription* description = sender != nullptr ? sender->GetBehaviourDescription() : nullptr;
    if (description == nullptr)
        return false;
    const StateRange range = FindRange(*description, key);
    const int32_t withPlayable = arguments.m_State != nullptr ? 4 : 3;
    bool called = false;
    for (uint32_t i = range.m_StartIndex; i < range.m_StartIndex + range.m_Count && i < description->m_StateMachineBehaviourIndices.size(); ++i)
    {
        // A behaviour may have destroyed the graph.
        if (!sender->IsValid())
            break;
        const uint32_t index = description->m_StateMachineBehaviourIndices[i];
        const dynamic_array<InstanceID>& instances = sender->GetBehaviourInstances();
        if (index >= instances.size())
            continue;
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>(instances[index]).Get();
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        const char* name = GetStateMachineBehaviourMethodName(message);
        if (name == nullptr)
        {
            ErrorStringObject(Format("Unknown Message ID: %x", message).c_str(), player.m_Owner != nullptr ? player.m_Owner->GetInstanceID() : 0);
            continue;
        }
        ScriptingClassPtr klass = behaviour->GetScriptReference().GetScriptClass();
        ScriptingMethodPtr method = klass != nullptr ? FindMessageMethod(klass, name, withPlayable) : nullptr;
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.AddObject(player.m_Owner != nullptr ? ScriptingWrapperFor(player.m_Owner) : nullptr);
        if (arguments.m_State != nullptr)
            invocation.AddStruct(const_cast<AnimatorStateInfo*>(arguments.m_State));
        else
            invocation.AddInt(int32_t(arguments.m_FullPathID));
        if (arguments.m_State != nullptr)
            invocation.AddInt(arguments.m_Layer);
        HPlayable playable = player.m_Playable;
        if (ScriptingMethodGetParamCount(method) == withPlayable)
            invocation.AddStruct(&playable);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        called |= exception == nullptr;
    }
    return called;
}
}

const char* GetStateMachineBehaviourMethodName(int32_t message)
{
    switch (message)
    {
        case 1: return "OnStateEnter";
        case 2: return "OnStateExit";
        case 4: return "OnStateUpdate";
        case 8: return "OnStateMove";
        case 16: return "OnStateIK";
        case 32: return "OnStateMachineEnter";
        case 64: return "OnStateMachineExit";
        default: return nullptr;
    }
}

bool SendStateMessage(const StateMachineBehaviourPlayer& player, const AnimatorStateInfo& info, int32_t layer, int32_t message)
{
    MessageArguments arguments;
    arguments.m_State = &info;
    arguments.m_Layer = layer;
    return Send(player, StateKey{info.m_FullPathID, layer}, arguments, message);
}

bool SendStateMachineMessage(const StateMachineBehaviourPlayer& player, uint32_t fullPathID, int32_t layer, int32_t message)
{
    MessageArguments arguments;
    arguments.m_FullPathID = fullPathID;
    arguments.m_Layer = layer;
    return Send(player, StateKey{fullPathID, layer}, arguments, message);
}
