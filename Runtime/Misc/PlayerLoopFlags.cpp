/*
 * Plain process-wide storage for the frame flags: the setters store and the getters read, with no
 * other effect and no locking. Both present flags start out true, so the present steps find work
 * before a first frame has been drawn.
 */
#include "Runtime/Misc/PlayerLoopFlags.h"

namespace
{
bool s_IsWorldPlaying = false;
bool s_IsPlayerRendering = true;
bool s_PresentPending = true;
bool s_FirstPresent = true;
int32_t s_PlayerPause = 0;
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing;
}

bool IsPlayerRendering()
{
    return s_IsPlayerRendering;
}

void SetPlayerRendering(bool rendering)
{
    s_IsPlayerRendering = rendering;
}

bool IsPresentPending()
{
    return s_PresentPending;
}

void SetPresentPending(bool pending)
{
    s_PresentPending = pending;
}

bool IsFirstPresent()
{
    return s_FirstPresent;
}

void SetFirstPresent(bool first)
{
    s_FirstPresent = first;
}

int32_t GetPlayerPause()
{
    return s_PlayerPause;
}

void SetPlayerPauseState(int32_t state)
{
    s_PlayerPause = state;
}
