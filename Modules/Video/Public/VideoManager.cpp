/*
 * Keeps the list of video players and drives them through one process-wide manager. An update
 * advances the shared clock first, then syncs the media, updates the players and finally updates
 * the media; output textures are filled in a separate pass. The static hooks forward to the
 * manager and do nothing while there is none.
 */
#include "Modules/Video/Public/VideoManager.h"
#include <algorithm>
#include <new>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"

namespace
{
VideoManager* s_VideoManager = nullptr;
}

VideoManager* GetVideoManagerPtr()
{
    return s_VideoManager;
}

VideoManager::VideoManager()
    : m_Players(kMemVideo)
{
}

VideoManager::~VideoManager() = default;

void VideoManager::Create()
{
    // A second call keeps the existing manager and its players.
    if (s_VideoManager != nullptr)
        return;
    void* memory = NewWithLabel(sizeof(VideoManager), kMemVideo, 16, VZ_SOURCE_UNIT, __LINE__);
    s_VideoManager = new (memory) VideoManager();
}

void VideoManager::Destroy()
{
    // The global is cleared before the destructor runs, so code reached from there already sees no
    // manager.
    VideoManager* manager = std::exchange(s_VideoManager, nullptr);
    if (manager != nullptr)
    {
        // Built with placement new in labelled memory, so it is destroyed by hand and freed under
        // the same label. The players are not deleted; the list only points to them.
        manager->~VideoManager();
        FreeWithLabel(manager, kMemVideo);
    }
    MediaComponent::DestroyManager();
}

void VideoManager::AddVideoPlayer(VideoPlayer* player)
{
    if (player == nullptr || std::find(m_Players.begin(), m_Players.end(), player) != m_Players.end())
    {
        WarningString("VideoManager::AddVideoPlayer() : Invalid VideoPlayer");
        return;
    }
    // A player added during a pause missed OnPlayerPause, so it is given the current state here.
    player->SetPlayCondition(VideoPlayer::kConditionApplicationNotPaused, !m_Paused);
    m_Players.push_back(player);
}

void VideoManager::RemoveVideoPlayer(VideoPlayer* player)
{
    // A player that is not listed is ignored without a warning.
    auto found = std::find(m_Players.begin(), m_Players.end(), player);
    if (found != m_Players.end())
        m_Players.erase(found);
}

void VideoManager::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
    // A negative last time means none was taken yet. With -1 stored and now at 12.5, the first
    // step is 0 instead of 13.5.
    if (m_LastRealTime < 0.0)
        m_LastRealTime = now;
    if (m_Clock.state != ReferenceTimeSource::kPaused)
        m_Clock.seconds += now - m_LastRealTime;
    // Moves on even while the clock is paused; otherwise the first step after resuming would add
    // the whole pause.
    m_LastRealTime = now;
    MediaComponent::SyncAll();
    // A player's update may add or remove players: the size is read again every turn.
    for (size_t i = 0; i < m_Players.size(); ++i)
        m_Players[i]->Update();
    MediaComponent::UpdateAll();
}

void VideoManager::UpdateVideoTextures()
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        m_Players[i]->UpdateTargetTexture();
}

void VideoManager::OnPlayerPause(bool paused)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (paused)
            m_Players[i]->Pause(VideoPlayer::kConditionApplicationNotPaused);
        else
            m_Players[i]->Play(VideoPlayer::kConditionApplicationNotPaused);
    }
    // Remembered for players added later.
    m_Paused = paused;
}

void VideoManager::UpdateHook()
{
    if (s_VideoManager != nullptr)
        s_VideoManager->Update();
}

void VideoManager::UpdateVideoTextureHook()
{
    // Textures are left alone unless the player is rendering and the device is in a valid state.
    if (s_VideoManager == nullptr || !IsPlayerRendering())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device->IsValidState())
        s_VideoManager->UpdateVideoTextures();
}

void VideoManager::OnPlayerPauseHook(bool paused)
{
    if (s_VideoManager != nullptr)
        s_VideoManager->OnPlayerPause(paused);
}
