/*
 * Walks a playable graph depth first from an output's source through its inputs, handing each node
 * a by-value record of weights, port and play state, so sibling branches cannot affect one
 * another. The walk and the per-input step call each other recursively, with callbacks around an
 * audio node's inputs. Releasing channel groups is one such walk: the kit system is handed out on
 * the way down, and groups are dropped on the way up, inputs before the nodes they feed.
 */
#include "Modules/Audio/Public/playables/AudioPlayables.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// The last index of node among playable's outputs when it has at least two, else -1.
int32_t PortTowards(const Playable& playable, const Playable* node)
{
    int32_t port = -1;
    if (playable.GetOutputCount() >= 2)
        for (int32_t i = 0; i < playable.GetOutputCount(); ++i)
            if (playable.GetOutput(i) == node)
                port = i;
    return port;
}

void VisitInput(const AudioPlayableTraverser& traverser, const AudioPlayableTraversal& current, int32_t index)
{
    const Playable& node = *current.playable;
    const PlayableInput& input = node.GetInput(index);
    const bool audio = node.m_Kind == kPlayableKindAudio;
    const bool several = node.GetInputCount() > 1;
    AudioPlayableTraversal child = current;
    child.playable = input.source;
    child.port = input.source != nullptr ? PortTowards(*input.source, &node) : -1;
    if (audio)
        child.audioParent = current.playable;
    child.weight = audio ? input.weight : current.weight * input.weight;
    // At a node with several inputs the chain restarts from this input's own weight. For an audio
    // node with one input of 0.5 leading to another with one input of 0.4, weight ends at 0.4 but
    // chainWeight at 0.2.
    child.chainWeight = several ? child.weight : current.chainWeight * input.weight;
    // An audio node starts the flag afresh; other nodes can only turn it on.
    child.mixing = audio ? several : (several || current.mixing);
    const bool playing = input.source != nullptr && input.source->GetPlayState() == kPlayStatePlaying;
    child.playing[0] = current.playing[0] && playing;
    child.playing[1] = current.playing[1] && playing;
    WalkAudioPlayables(traverser, child);
}
}

// No visited set is kept, so the graph must be acyclic, and a node reachable by two paths gets its
// callbacks twice.
void WalkAudioPlayables(const AudioPlayableTraverser& traverser, const AudioPlayableTraversal& traversal)
{
    Playable* node = traversal.playable;
    if (node == nullptr)
        return;
    const bool audio = node->m_Kind == kPlayableKindAudio;
    if (audio && traverser.enter != nullptr)
        traverser.enter(traversal, traverser.user);
    if (node->HasFlag(kPlayablePassthrough))
    {
        // The output port selects the input of the same index; at port -1 the walk goes no deeper
        // here.
        if (traversal.port >= 0 && traversal.port < node->GetInputCount())
            VisitInput(traverser, traversal, traversal.port);
    }
    else
        for (int32_t i = 0; i < node->GetInputCount(); ++i)
            VisitInput(traverser, traversal, i);
    if (audio && traverser.exit != nullptr)
        traverser.exit(traversal, traverser.user);
}

AudioPlayableOutput::AudioPlayableOutput(PlayableGraph& graph)
    : PlayableOutput(graph, kPlayableKindAudio)
{
    m_ManagerLink.SetOwner(this);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetAudioPlayableOutputs().push_back(m_ManagerLink);
}

AudioPlayableOutput::~AudioPlayableOutput()
{
    m_ManagerLink.RemoveFromList();
}

void ReleaseAudioChannelGroups(AudioPlayableOutput& output)
{
    Playable* source = output.GetSourcePlayable();
    if (source == nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    AudioPlayableTraversal start;
    start.system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    start.playable = source;
    AudioPlayableTraverser traverser;
    traverser.enter = [](const AudioPlayableTraversal& at, void*) { static_cast<AudioPlayable*>(at.playable)->SetAudioSystem(at.system); };
    traverser.exit = [](const AudioPlayableTraversal& at, void*) {
        AudioPlayable& node = *static_cast<AudioPlayable*>(at.playable);
        // Without a manager the pointer is only dropped. Clearing it below also keeps a second
        // visit from releasing the group again.
        if (node.m_OwnsChannelGroup && node.m_ChannelGroup != nullptr && GetAudioManagerPtr() != nullptr)
            VZ_AUDIO_CHECK(node.m_ChannelGroup->release());
        node.m_ChannelGroup = nullptr;
        node.m_OwnsChannelGroup = false;
        node.m_ChannelGroupShared = false;
    };
    WalkAudioPlayables(traverser, start);
    output.m_ChannelGroupsReleased = true;
}
