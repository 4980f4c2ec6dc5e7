#include "Runtime/Misc/PlayerLoopFlags.h"

namespace
{
bool s_IsWorldPlaying = false;
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing;
}
