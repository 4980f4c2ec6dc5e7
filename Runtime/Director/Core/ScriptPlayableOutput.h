#pragma once
// The output a script builds a graph to: it accepts any playable and, in its graph's stage, calls
// ProcessFrame of its source after the prepare passes.
#include "Runtime/Director/Core/PlayableOutput.h"

class ScriptPlayableOutput final : public PlayableOutput
{
public:
    ScriptPlayableOutput(PlayableGraph& graph, const char* name);

    void GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const override;
    void OnSourceChanged() override {}

    // Creates the output in the graph and links it into the graph's outputs.
    static ScriptPlayableOutput* Create(PlayableGraph& graph, const char* name);
    // The processing callback: every output's source receives ProcessFrame with its graph's frame.
    static void ProcessOutputs(const dynamic_array<PlayableOutput*>& outputs);

    core::string m_Name;
};
