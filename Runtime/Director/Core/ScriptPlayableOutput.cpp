/*
 * Passes ProcessFrame to the sources of script outputs with data taken from their graphs. Create
 * builds an output and links it into its graph, GetProcessCallbacks names ProcessOutputs for the
 * graph's stage, and ProcessOutputs then works through a whole list of outputs.
 */
#include "Runtime/Director/Core/ScriptPlayableOutput.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"

ScriptPlayableOutput::ScriptPlayableOutput(PlayableGraph& graph, const char* name)
    : PlayableOutput(graph, kPlayableKindAny)
    , m_Name(name != nullptr ? name : "", kMemDirector)
{
}

ScriptPlayableOutput* ScriptPlayableOutput::Create(PlayableGraph& graph, const char* name)
{
    ScriptPlayableOutput* output = new (AllocateDirectorRecord(sizeof(ScriptPlayableOutput))) ScriptPlayableOutput(graph, name);
    graph.AddOutput(*output);
    return output;
}

void ScriptPlayableOutput::GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const
{
    callbacks.push_back(PlayableOutputCallback{&ProcessOutputs, m_Graph->m_Stage});
}

void ScriptPlayableOutput::ProcessOutputs(const dynamic_array<PlayableOutput*>& outputs)
{
    for (PlayableOutput* output : outputs)
    {
        Playable* source = output->GetSourcePlayable();
        // An output with no source, or with a destroyed one, is passed over and the rest still
        // run.
        if (source == nullptr)
            continue;
        PlayableFrameData frame;
        // Read through each output, since a static callback has no graph of its own.
        frame.m_FrameId = output->m_Graph->m_FrameId;
        frame.m_DeltaTime = output->m_Graph->m_LastDeltaTime;
        frame.m_EffectiveState = source->GetPlayState();
        // The source's own speed, narrowed to float.
        frame.m_EffectiveSpeed = float(source->m_Speed);
        frame.m_Output = output;
        source->ProcessFrame(frame);
    }
}
