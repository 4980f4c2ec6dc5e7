#pragma once
// Audio driven from a playable graph: audio nodes (playables of kind 1) may own a kit channel
// group; the graph is walked from an audio output through its inputs with the effective weight of
// each path, and when the sound system shuts down every audio output of the manager's list
// releases the channel groups of its graph.
#include <cstdint>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"

namespace FMOD
{
class System;
class ChannelGroup;
}

// The node fields the walk needs of an audio playable: its channel group, whether it owns it, and
// the operation that hands it the kit system on the way down.
class AudioPlayable : public Playable
{
public:
    AudioPlayable()
        : Playable(kPlayableKindAudio)
    {
    }
    virtual void SetAudioSystem(FMOD::System* system) {}

    FMOD::ChannelGroup* m_ChannelGroup = nullptr;
    bool m_OwnsChannelGroup = false;
    bool m_ChannelGroupShared = false; // cleared with the owns flag
};

// What the walk carries to each node; every visited input gets its own copy.
struct AudioPlayableTraversal
{
    uint64_t reserved = 0;
    FMOD::System* system = nullptr;
    Playable* playable = nullptr;
    Playable* audioParent = nullptr; // the nearest audio node above
    int32_t port = -1;               // this node's index among its outputs that leads to the parent
    float weight = 1.0f;             // the product of input weights since the nearest audio node
    float chainWeight = 1.0f;        // the product of input weights through single-input nodes
    bool mixing = true;              // a node with more than one input lies on the path
    bool unused = false;
    bool playing[2] = {false, false}; // and-ed at each step with the node's play state being 1
    uint64_t further[2] = {0, 0};
};

// Called for audio nodes only, on the way in and out.
struct AudioPlayableTraverser
{
    void (*enter)(const AudioPlayableTraversal& traversal, void* user) = nullptr;
    void (*exit)(const AudioPlayableTraversal& traversal, void* user) = nullptr;
    void* user = nullptr;
};

void WalkAudioPlayables(const AudioPlayableTraverser& traverser, const AudioPlayableTraversal& traversal);

// An output of audio nodes, on the audio manager's list while it lives.
class AudioPlayableOutput : public PlayableOutput
{
public:
    explicit AudioPlayableOutput(PlayableGraph& graph);
    ~AudioPlayableOutput() override;
    void GetProcessCallbacks(dynamic_array<PlayableOutputCallback>&) const override {}
    void OnSourceChanged() override {}

    ListNode<AudioPlayableOutput> m_ManagerLink;
    bool m_ChannelGroupsReleased = false;
};

// Hands the kit system to every audio node of the output's graph and releases their channel
// groups (an owned one through the kit); nothing when the output has no valid source.
void ReleaseAudioChannelGroups(AudioPlayableOutput& output);
