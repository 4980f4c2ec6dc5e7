// The director's internal calls: handle validity and type, and the least a script needs to build,
// play and destroy a graph of scripted playables feeding a script output.
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/ScriptPlayableOutput.h"
#include "Runtime/Scripting/Bindings/InternalCallsDirector.gen.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The graph of a valid handle; otherwise null, with the managed exception raised.
PlayableGraph* ResolveGraph(const HPlayableGraph* handle)
{
    PlayableGraph* graph = handle != nullptr ? handle->Get() : nullptr;
    if (graph == nullptr)
        RaiseArgumentException("The PlayableGraph is invalid. It has either been destroyed or was never created.");
    return graph;
}
}

bool PlayableHandle_IsValid_Injected(HPlayable* handle)
{
    return handle != nullptr && handle->IsValid();
}

ScriptingObjectPtr PlayableHandle_GetPlayableType_Injected(HPlayable* handle)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr type = PlayableHandleChecks::GetPlayableType(handle != nullptr ? *handle : kNullPlayableHandle, &exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
    return type;
}

void PlayableGraph_Create_Injected(ScriptingStringPtr name, HPlayableGraph* ret)
{
    const core::string text = ScriptingStringToCoreString(name);
    *ret = GetDirectorManager().CreateGraph(text.c_str())->GetHandle();
}

bool PlayableGraph_IsValid_Injected(HPlayableGraph* self)
{
    return self != nullptr && self->IsValid();
}

void PlayableGraph_Play_Injected(HPlayableGraph* self)
{
    if (PlayableGraph* graph = ResolveGraph(self))
        graph->Play();
}

void PlayableGraph_Stop_Injected(HPlayableGraph* self)
{
    if (PlayableGraph* graph = ResolveGraph(self))
        graph->Stop();
}

void PlayableGraph_Destroy_Injected(HPlayableGraph* self)
{
    if (ResolveGraph(self) != nullptr)
        GetDirectorManager().DestroyGraph(*self);
}

void PlayableGraph_CreateScriptPlayable_Injected(HPlayableGraph* graphHandle, ScriptingObjectPtr behaviour, HPlayable* ret)
{
    *ret = kNullPlayableHandle;
    PlayableGraph* graph = ResolveGraph(graphHandle);
    if (graph == nullptr)
        return;
    Playable* playable = graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny));
    playable->SetScriptObject(behaviour);
    *ret = playable->GetHandle();
}

void PlayableGraph_CreateScriptOutput_Injected(HPlayableGraph* graphHandle, ScriptingStringPtr name, HPlayableOutput* ret)
{
    *ret = HPlayableOutput{nullptr, 0};
    PlayableGraph* graph = ResolveGraph(graphHandle);
    if (graph == nullptr)
        return;
    const core::string text = ScriptingStringToCoreString(name);
    *ret = ScriptPlayableOutput::Create(*graph, text.c_str())->GetHandle();
}

void PlayableOutputHandle_SetSourcePlayable_Injected(HPlayableOutput* output, HPlayable* source)
{
    PlayableOutput* target = output != nullptr ? output->Get() : nullptr;
    if (target == nullptr)
    {
        RaiseArgumentException("The PlayableOutput is invalid. It has either been destroyed or was never created.");
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    const HPlayable handle = source != nullptr ? *source : kNullPlayableHandle;
    if (!PlayableHandleChecks::Validate(handle, &exception))
    {
        ScriptingRaiseException(exception);
        return;
    }
    target->SetSourcePlayable(handle.Get());
}
