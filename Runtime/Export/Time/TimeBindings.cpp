// The managed Time class's clock readings: one field of the time manager's active clock each, the
// 64-bit clocks rounded to the 32-bit result.
#include "Runtime/Export/Time/TimeBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

int32_t Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}

float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}

float Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}

float Time_get_realtimeSinceStartup()
{
    return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup());
}

float Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetActiveClock().smoothDelta;
}

float Time_get_time()
{
    return static_cast<float>(GetTimeManager().GetCurTime());
}

float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}

float Time_get_unscaledDeltaTime()
{
    return GetTimeManager().GetActiveClock().unscaledDelta;
}

float Time_get_unscaledTime()
{
    return static_cast<float>(GetTimeManager().GetActiveClock().unscaledTime);
}
