#include "Runtime/Director/Core/Playable.h"
#include <cfloat>
#include <cmath>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The frame record of a script callback: the visit's delta, the frame data's weights, speeds and
// states, the playable's time flags and the running output's handle.
ScriptFrameData MakeScriptFrameData(const Playable& playable, const PlayableFrameData& frame, double delta)
{
    ScriptFrameData data = {};
    data.frameId = frame.m_FrameId;
    data.deltaTime = delta;
    data.weight = frame.m_Weight;
    data.effectiveWeight = frame.m_EffectiveWeight;
    data.effectiveParentDelay = frame.m_EffectiveParentDelay;
    data.effectiveParentSpeed = frame.m_EffectiveParentSpeed;
    data.effectiveSpeed = frame.m_EffectiveSpeed;
    int32_t flags = 0;
    if (frame.m_EvaluationType == kEvaluateManual)
        flags |= 1;
    if (!playable.HasFlag(kPlayableTimeAdvanced))
        flags |= 2;
    if (playable.HasFlag(kPlayableLooped))
        flags |= 4;
    if (playable.HasFlag(kPlayableHeld))
        flags |= 8;
    if (frame.m_EffectiveState == kPlayStateDelayed)
        flags |= 16;
    if (frame.m_EffectiveState == kPlayStatePlaying)
        flags |= 32;
    data.flags = flags;
    if (frame.m_Output != nullptr)
        data.output = frame.m_Output->GetHandle();
    return data;
}

ScriptFrameData MakeVisitFrameData(const Playable& playable, const PlayableVisit& visit)
{
    return MakeScriptFrameData(playable, *visit.m_FrameData, visit.m_DeltaTime);
}

ScriptFrameData MakeProcessFrameData(const Playable& playable, const PlayableFrameData& frame)
{
    return MakeScriptFrameData(playable, frame, frame.m_DeltaTime);
}
}

PlayableConnections::PlayableConnections(int32_t sizeClass)
    : m_Inputs(kMemDynamicArray)
    , m_Outputs(kMemDynamicArray)
    , m_SizeClass(sizeClass)
{
    m_Inputs.reserve(size_t(4) << sizeClass);
    m_Outputs.reserve(size_t(4) << sizeClass);
}

Playable::Playable(int32_t kind)
    : ListNode<Playable>(this)
    , m_Kind(kind)
    , m_Connections(GetDirectorManager().AcquireConnections(0))
    , m_Flags(kPlayableThreadSafe | kPlayableChanged)
    , m_Duration(DBL_MAX)
{
    m_Connections->m_Outputs.push_back(nullptr);
}

Playable::~Playable()
{
    RemoveFromList();
    GetDirectorManager().ReleaseConnections(m_Connections);
    ReleaseHandleNode();
}

void Playable::ReleaseHandleNode()
{
    if (m_HandleNode == nullptr)
        return;
    GetDirectorManager().ReleasePlayableNode(m_HandleNode);
    m_HandleNode = nullptr;
}

void Playable::MarkChanged()
{
    m_Flags |= kPlayableChanged;
    if (m_Graph != nullptr)
        m_Graph->MarkTopologyDirty();
}

void Playable::NoteStateChange()
{
    if (m_Graph != nullptr)
        m_Graph->NoteChange();
}

void Playable::SetInputCount(int32_t count)
{
    if (count < 0)
        return;
    NoteStateChange();
    m_Connections->m_Inputs.resize_initialized(size_t(count), PlayableInput{nullptr, 0.0f, 0}, true);
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    if (weight >= 0.0f && index >= 0 && index < GetInputCount() && m_Connections->m_Inputs[index].weight != weight)
    {
        m_Connections->m_Inputs[index].weight = weight;
        NoteStateChange();
    }
}

void Playable::PrepareFrame(const PlayableVisit& visit)
{
    if (m_ScriptCallbacks == 0)
        return;
    if (m_AnimatedProperties != nullptr)
        m_AnimatedProperties->Apply(m_ScriptObject.Resolve(), float(m_Time));
    const ScriptFrameData data = MakeVisitFrameData(*this, visit);
    GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kPrepareFrame, &data);
}

void Playable::SetTime(double time)
{
    if ((m_Flags & kPlayableTimeSet) == 0)
        m_PreviousTime = m_Time;
    m_Time = time;
    m_Flags |= kPlayableTimeSet;
    NoteStateChange();
    if ((m_Flags & kPlayablePropagateSetTime) == 0)
        return;
    for (const PlayableInput& input : m_Connections->m_Inputs)
        if (input.source != nullptr)
            input.source->SetTime(time);
}

void Playable::ProcessFrame(const PlayableFrameData& frameData)
{
    if (m_ScriptCallbacks == 0)
        return;
    const ScriptFrameData data = MakeProcessFrameData(*this, frameData);
    GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kProcessFrame, &data, static_cast<ScriptingObjectPtr>(frameData.m_PlayerData));
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    if (ScriptingObjectPtr object = m_ScriptObject.Resolve())
        return ScriptingObjectGetClass(object);
    return GetCoreScriptingClasses().Class(kCore_Playable);
}

void Playable::Destroy()
{
    SendGraphStop();
    if (m_ScriptCallbacks != 0)
        GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kOnPlayableDestroy, nullptr);
    if (m_AnimatedProperties != nullptr)
    {
        m_AnimatedProperties->Destroy();
        m_AnimatedProperties = nullptr;
    }
    m_ScriptObject.Release();
    m_ScriptObject = ManagedGCHandle();
    m_ScriptCallbacks = 0;
    ReleaseHandleNode();
}

void Playable::AdvanceTime(double delta)
{
    m_Flags &= ~(kPlayableLooped | kPlayableHeld);
    if ((m_Flags & kPlayableTimeSet) == 0)
    {
        m_PreviousTime = m_Time;
        const double t = m_Time + delta;
        switch (m_WrapMode)
        {
            case kWrapOnce:
                m_Time = t < m_Duration ? t : m_Duration;
                if (std::fabs(m_Time - m_Duration) <= 1e-30)
                    m_Flags |= kPlayableDone;
                break;
            case kWrapLoop:
                if (t >= m_Duration)
                {
                    m_Flags |= kPlayableLooped;
                    m_Time = std::fabs(m_Duration) <= 1e-6 ? 0.0 : std::fmod(t, m_Duration);
                }
                else
                    m_Time = t;
                break;
            case kWrapHold:
                m_Time = t > m_Duration ? m_Duration : t;
                if (m_Time == m_Duration)
                    m_Flags |= kPlayableHeld;
                break;
            default: m_Time = t; break;
        }
    }
    SetFlag(kPlayableTimeAdvanced, (m_Flags & kPlayableTimeSet) == 0);
    m_Flags &= ~kPlayableTimeSet;
}

bool Playable::ConnectInput(Playable* source, int32_t index, int32_t sourcePort)
{
    const int32_t port = sourcePort == -1 ? 0 : sourcePort;
    if (index >= 0)
    {
        if (index >= GetInputCount())
            return false;
        m_Connections->m_Inputs[index].source = source;
        m_Connections->m_Inputs[index].sourcePort = port;
    }
    else if (index == -1)
    {
        if (m_Connections->m_Inputs.size() + 1 >= m_Connections->m_Inputs.capacity())
            m_Connections = GetDirectorManager().GrowConnections(m_Connections);
        m_Connections->m_Inputs.push_back(PlayableInput{source, 1.0f, port});
    }
    else
        return false;
    MarkChanged();
    return true;
}

void Playable::DisconnectOutput(int32_t port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        VZ_REPORT(kModeError, "Attempt to disconnect invalid output (%d)", port);
        return;
    }
    m_Connections->m_Outputs[port] = nullptr;
    MarkChanged();
}

bool Playable::Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationInput)
{
    if (destination == nullptr)
        return true;
    int32_t port = sourcePort;
    if (source != nullptr)
    {
        if (!source->ConnectOutput(destination, sourcePort))
            return false;
        if (port == -1)
            port = source->GetOutputCount() - 1;
    }
    if (destination->ConnectInput(source, destinationInput, port))
        return true;
    if (source != nullptr)
        source->m_Connections->m_Outputs[port < 0 ? 0 : port] = nullptr;
    return false;
}

bool Playable::ConnectOutput(Playable* destination, int32_t port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        VZ_REPORT(kModeError, "attempting to explicitly set an output connection to a non-existing port");
        return false;
    }
    if (m_Connections->m_Outputs[port] != nullptr)
    {
        VZ_REPORT(kModeError, "Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port);
        return false;
    }
    m_Connections->m_Outputs[port] = destination;
    MarkChanged();
    return true;
}

void Playable::ClearInput(int32_t index)
{
    if (index < 0 || index >= GetInputCount())
    {
        VZ_REPORT(kModeError, "Attempt to disconnect invalid input (%d)", index);
        return;
    }
    m_Connections->m_Inputs[index] = PlayableInput{nullptr, 1.0f, -1};
    MarkChanged();
}

void Playable::DisconnectInput(Playable* playable, int32_t index)
{
    if (playable == nullptr)
        return;
    if (index < 0 || index >= playable->GetInputCount())
    {
        VZ_REPORT(kModeError, "Attempt to disconnect invalid input (%d)", index);
        return;
    }
    const PlayableInput input = playable->m_Connections->m_Inputs[index];
    playable->ClearInput(index);
    if (input.source != nullptr && input.sourcePort != -1)
        input.source->DisconnectOutput(input.sourcePort);
}

void Playable::DisconnectAllInputs()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (m_Connections->m_Inputs[i].source != nullptr)
            DisconnectInput(this, i);
}

void Playable::DisconnectFromConsumers()
{
    for (int32_t port = 0; port < GetOutputCount(); ++port)
    {
        Playable* consumer = m_Connections->m_Outputs[port];
        if (consumer == nullptr)
            continue;
        for (int32_t i = 0; i < consumer->GetInputCount(); ++i)
            if (consumer->m_Connections->m_Inputs[i].source == this)
            {
                DisconnectInput(consumer, i);
                break;
            }
    }
}

float Playable::GetInputWeight(int32_t index) const
{
    return index >= 0 && index < GetInputCount() ? m_Connections->m_Inputs[index].weight : -1.0f;
}

void Playable::Play()
{
    if (m_PlayState != kPlayStatePlaying || m_Delay != 0.0)
        NoteStateChange();
    m_PlayState = kPlayStatePlaying;
    m_Delay = 0.0;
}

void Playable::Pause()
{
    if (m_PlayState != kPlayStatePaused || m_Delay != 0.0)
        NoteStateChange();
    m_PlayState = kPlayStatePaused;
    m_Delay = 0.0;
}

void Playable::SetDelay(double delay)
{
    if (m_Delay != delay)
        NoteStateChange();
    m_Delay = delay;
}

void Playable::SetThreadSafe(bool threadSafe)
{
    const bool before = IsEffectivelyThreadSafe();
    SetFlag(kPlayableThreadSafe, threadSafe);
    NoteStateChange();
    if (before != IsEffectivelyThreadSafe() && m_Graph != nullptr)
        m_Graph->RequestThreadSafetyUpdate();
}

HPlayable Playable::GetHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorManager().AcquirePlayableNode();
    m_HandleNode->m_Target = this;
    return HPlayable{m_HandleNode, m_HandleNode->m_Version};
}

ScriptingObjectPtr Playable::GetScriptType() const
{
    ScriptingClassPtr klass = GetScriptClass();
    return klass != nullptr ? ScriptingClassGetSystemTypeObject(klass) : nullptr;
}

void Playable::SetScriptObject(ScriptingObjectPtr object)
{
    const bool before = IsEffectivelyThreadSafe();
    NoteStateChange();
    m_ScriptObject.Release();
    m_ScriptObject = ManagedGCHandle();
    m_ScriptCallbacks = 0;
    if (object != nullptr)
    {
        m_ScriptObject.AcquireStrong(object);
        const int32_t index = GetDirectorManager().ResolveScriptCallbacks(ScriptingObjectGetClass(object));
        m_ScriptCallbacks = index < 0 ? 0 : uint16_t(index);
    }
    if (before != IsEffectivelyThreadSafe() && m_Graph != nullptr)
    {
        if (IsEffectivelyThreadSafe())
            m_Graph->RequestThreadSafetyUpdate();
        else
            m_Graph->MarkNotThreadSafe();
    }
}

void Playable::UpdatePlayState(const PlayableVisit& visit)
{
    const PlayableFrameData& frame = *visit.m_FrameData;
    if (frame.m_EvaluationType == kEvaluatePlay || frame.m_EvaluationType == kEvaluateManual)
        SendGraphStart();
    const int32_t effective = frame.m_EffectiveState;
    const int32_t reported =
        frame.m_EvaluationType == kEvaluateStop || frame.m_EvaluationType == kEvaluateDestroy ? int32_t(kPlayStatePaused) : effective;
    if (effective != m_LastEffectiveState || reported != m_LastReportedState)
    {
        m_LastEffectiveState = int8_t(effective);
        m_LastReportedState = int8_t(reported);
        OnPlayStateChanged(reported);
        if (m_ScriptCallbacks != 0)
        {
            static const int32_t kMethods[] = {
                ScriptCallbacks::kOnBehaviourPause, ScriptCallbacks::kOnBehaviourPlay, ScriptCallbacks::kOnBehaviourDelay};
            if (reported >= 0 && reported <= 2)
            {
                const ScriptFrameData data = MakeVisitFrameData(*this, visit);
                GetDirectorManager().InvokeScriptCallback(*this, kMethods[reported], &data);
            }
        }
    }
    if (frame.m_EvaluationType == kEvaluateStop)
        SendGraphStop();
}

void Playable::SendGraphStart()
{
    if ((m_Flags & kPlayableGraphStartSent) != 0)
        return;
    m_Flags = (m_Flags | kPlayableGraphStartSent) & ~(kPlayableGraphStopSent | kPlayableDone);
    if (m_ScriptCallbacks != 0)
        GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kOnGraphStart, nullptr);
}

void Playable::SendGraphStop()
{
    if ((m_Flags & kPlayableGraphStartSent) == 0 || (m_Flags & kPlayableGraphStopSent) != 0)
        return;
    m_Flags = (m_Flags | kPlayableGraphStopSent) & ~kPlayableGraphStartSent;
    if (m_ScriptCallbacks != 0)
        GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kOnGraphStop, nullptr);
}

void Playable::SendPrepareData(const PlayableVisit& visit)
{
    if (m_ScriptCallbacks == 0)
        return;
    const ScriptFrameData data = MakeVisitFrameData(*this, visit);
    GetDirectorManager().InvokeScriptCallback(*this, ScriptCallbacks::kPrepareData, &data);
}

namespace PlayableHandleChecks
{
bool Validate(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (handle.IsValid() || handle.IsNull())
        return true;
    if (exception != nullptr)
        *exception = CreateArgumentException("The Playable is invalid. It has either been Disposed or was never created.");
    return false;
}

bool ValidateNotNull(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (!Validate(handle, exception))
        return false;
    if (!handle.IsNull())
        return true;
    if (exception != nullptr)
        *exception = CreateArgumentNullException("The Playable is null.");
    return false;
}

ScriptingObjectPtr GetPlayableType(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (!ValidateNotNull(handle, exception))
        return nullptr;
    return handle.Get()->GetScriptType();
}
}
