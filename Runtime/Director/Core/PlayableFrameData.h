#pragma once
// The records a prepare pass hands down a playable graph: the frame data of one output's
// traversal (each traversal works on its own copy and rewrites it as it descends) and the visit
// record of one node, both on the stack.
#include <cstdint>

class Playable;
class PlayableOutput;

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
    kPlayStateDelayed = 2,
};

enum PlayableEvaluationType : int32_t
{
    kEvaluateFrame = 0,
    kEvaluatePlay = 1,
    kEvaluateStop = 2,
    kEvaluateManual = 3,
    kEvaluateDestroy = 4,
};

struct PlayableFrameData
{
    uint64_t m_FrameId = 0;
    double m_DeltaTime = 0.0;
    uint64_t m_ClockPosition = 0;
    int32_t m_SampleRate = 0;
    void* m_PlayerData = nullptr;
    float m_EffectiveWeight = 1.0f;
    float m_Weight = 1.0f;
    double m_EffectiveParentDelay = 0.0;
    float m_EffectiveParentSpeed = 1.0f;
    int32_t m_ParentState = kPlayStatePlaying;
    float m_EffectiveSpeed = 1.0f;
    int32_t m_EffectiveState = kPlayStatePlaying;
    int32_t m_EvaluationType = kEvaluateFrame;
    int32_t m_OnWorker = 0;
    PlayableOutput* m_Output = nullptr;
};

struct PlayableVisit
{
    PlayableFrameData* m_FrameData;
    Playable* m_Node;
    Playable* m_Parent;
    int32_t m_Port;
    double m_DeltaTime;
    float m_InputWeight;
    bool m_Changed;
};
