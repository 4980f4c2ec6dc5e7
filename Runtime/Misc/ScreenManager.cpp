#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

ScreenManager::ScreenManager()
    : m_RequestedWidth(-1)
    , m_RequestedHeight(-1)
    , m_RequestedFullScreenMode(-1)
    , m_RequestedRefreshRate(-1)
    , m_OrientationEnabledMask(0)
    , m_ScreenOrientation(kOrientationPortrait)
    , m_RequestedOrientation(kOrientationUnknown)
{
}

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreenMode, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreenMode = fullScreenMode;
    m_RequestedRefreshRate = refreshRate;
}

Rectf ScreenManager::GetSafeArea() const
{
    return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight()));
}

void ScreenManager::SetOrientationEnabled(uint32_t bits, bool enabled)
{
    if (enabled)
        m_OrientationEnabledMask |= bits;
    else
        m_OrientationEnabledMask &= ~bits;
}

void SetScreenManager(ScreenManager* manager)
{
    s_ScreenManager = manager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

ScreenManager& GetScreenManager()
{
    if (s_ScreenManager == nullptr)
        FatalErrorString("The screen manager does not exist");
    return *s_ScreenManager;
}
