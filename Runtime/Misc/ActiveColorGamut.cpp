/*
 * Picks the first listed gamut that can be shown and keeps the answer for the current frame. The
 * getter compares the frame count with a stored stamp and recomputes when they differ. All state
 * is static and is cleared by the reset.
 */
#include "Runtime/Misc/ActiveColorGamut.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int32_t kGamutSRGB = 0;
constexpr int32_t kGamutDisplayP3 = 3;

WideGamutScreenQuery s_WideGamutScreen = nullptr;
dynamic_array<int32_t> s_CachedList(kMemDynamicArray);
int32_t s_CachedAnswer = 0;
int32_t s_CachedStamp = -1;

bool IsUsable(int32_t gamut)
{
    if (gamut == kGamutSRGB)
        return true;
    // The query is called only after the device check and the null check have passed.
    if (gamut == kGamutDisplayP3)
        return GetGraphicsCaps().hasWideColor && s_WideGamutScreen != nullptr && s_WideGamutScreen();
    return false;
}
}

void SetWideGamutScreenQuery(WideGamutScreenQuery query)
{
    s_WideGamutScreen = query;
}

int32_t ComputeActiveColorGamut()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return kGamutSRGB;
    for (int32_t gamut : settings->m_ColorGamuts)
        if (IsUsable(gamut))
            return gamut;
    return kGamutSRGB;
}

int32_t GetActiveColorGamut()
{
    if (s_CachedList.empty())
    {
        if (const PlayerSettings* settings = GetPlayerSettingsPtr())
            s_CachedList.assign(settings->m_ColorGamuts.begin(), settings->m_ColorGamuts.end());
        // Seeds the answer with the first entry, unchecked.
        s_CachedAnswer = s_CachedList.empty() ? kGamutSRGB : s_CachedList[0];
    }
    const TimeManager* time = GetTimeManagerPtr();
    const int32_t stamp = time != nullptr ? time->GetFrameCount() : -1;
    // Without a time manager the stamp is -1, which equals the initial value, so the seeded answer
    // is returned.
    if (stamp == s_CachedStamp)
        return s_CachedAnswer;
    s_CachedAnswer = ComputeActiveColorGamut();
    s_CachedStamp = stamp;
    return s_CachedAnswer;
}

void ResetActiveColorGamut()
{
    s_CachedList.clear();
    s_CachedAnswer = kGamutSRGB;
    s_CachedStamp = -1;
}
