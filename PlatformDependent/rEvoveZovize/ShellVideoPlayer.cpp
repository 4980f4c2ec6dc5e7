/*
 * Drives one movie from its URL to playback. LoadVideo starts an asynchronous load whose
 * completion hops to PrepareAsset on the main run loop; that makes the player item and its
 * observers. StatusChanged and CurrentItemChanged then each set one flag, and the later of the two
 * marks the player ready, before which PlayWith refuses to start. For textures the player supplies
 * the time, while CurFrameTexture pulls frames up to that time from a separate reader that only
 * moves forward. UnloadPlayer takes all of this down and raises the generation, which invalidates
 * hops made earlier.
 */
#include "PlatformDependent/rEvoveZovize/ShellVideoPlayer.h"
#include <atomic>
#include <cmath>
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// An audio route change was seen: a pause it caused is undone by the next texture update.
std::atomic<bool> s_AudioRouteChanged{false};

// Compares seconds, not raw fields, so one instant written in two timescales counts as the same
// player time; validity must agree too.
bool TimesEqual(const avf::Time& a, const avf::Time& b)
{
    return avf::TimeGetSeconds(a) == avf::TimeGetSeconds(b) && a.IsValid() == b.IsValid();
}
}

ShellVideoPlayerView::~ShellVideoPlayerView()
{
    m_Player.reset();
}

ShellVideoPlayer::ShellVideoPlayer()
    : m_Duration(avf::kTimeZero)
    , m_CurTime(avf::kTimeZero)
    , m_CurFrameTimestamp(avf::kTimeZero)
    , m_LastFrameTimestamp(avf::kTimeZero)
    , m_Self(std::make_shared<ShellVideoPlayer*>(this))
{
}

// Hops hold the cell weakly, but a running block keeps it alive for its own length. The pointer is
// therefore nulled as well: a lock that still succeeds then finds no player.
ShellVideoPlayer::~ShellVideoPlayer()
{
    UnloadPlayer();
    *m_Self = nullptr;
}

bool ShellVideoPlayer::CanPlayToTexture(const std::string& url)
{
    return avf::URLScheme(url) == "file";
}

// Scales the video's size by the ratio of the two aspects, rounds up and expects the same size
// back. The tolerance is one-sided: a slightly wider screen passes, a slightly taller one does
// not. For 1280x720 on 1281x720 the products are about 1279.001 and 719.4, which round up to 1280
// and 720 again.
bool ShellVideoPlayer::CheckScalingModeAspectFill(ShellVideoSize videoSize, ShellVideoSize screenSize)
{
    const double videoAspect = videoSize.width / videoSize.height;
    const double screenAspect = screenSize.width / screenSize.height;
    // Narrowing to float drops the tiny excess a double division can leave, which ceil would
    // otherwise turn into a whole extra pixel.
    const double width = std::ceil(float(videoSize.width * videoAspect / screenAspect));
    const double height = std::ceil(float(videoSize.height * videoAspect / screenAspect));
    return videoSize.width == width && videoSize.height == height;
}

void ShellVideoPlayer::ResetAudioRouteChangedForTests()
{
    s_AudioRouteChanged.store(false);
}

float ShellVideoPlayer::DurationSeconds() const
{
    return m_Duration.IsValid() ? float(avf::TimeGetSeconds(m_Duration)) : 0.0f;
}

// The generation is captured when the hop is made, not when it is used, so a late callback through
// an old hop is still recognised: one made at generation 0 is dropped once an unload has raised it
// to 1. Make the hop on the main thread, since it reads a plain member; only the returned function
// may travel.
ShellVideoPlayer::MainHop ShellVideoPlayer::HopToMain() const
{
    std::weak_ptr<ShellVideoPlayer*> self = m_Self;
    const uint64_t generation = m_Generation;
    return [self, generation](std::function<void(ShellVideoPlayer&)> work) {
        // Both checks run inside the block, on the thread that also unloads and destroys the
        // player, so neither answer can change before the work starts.
        RunLoop::Main().Schedule([self, generation, work = std::move(work)] {
            std::shared_ptr<ShellVideoPlayer*> cell = self.lock();
            if (cell != nullptr && *cell != nullptr && (*cell)->m_Generation == generation)
                work(**cell);
        });
    };
}

// True means only that loading began: content that is no movie fails later, through the delegate.
// The hop is made here, before the kit calls back, so it carries the generation of this load.
bool ShellVideoPlayer::LoadVideo(const std::string& url)
{
    std::shared_ptr<avf::Asset> asset = avf::Asset::Create(url, false);
    if (asset == nullptr)
        return false;
    m_Asset = asset;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // The completion runs on the kit's thread and only hops to the main run loop.
    asset->LoadValuesAsynchronously(
        keys, [hop = HopToMain(), asset, keys] { hop([asset, keys](ShellVideoPlayer& player) { player.PrepareAsset(asset, keys); }); });
    return true;
}

// Runs once the keys have finished loading, whether they succeeded or not, which is why each
// status is checked before the asset is used.
void ShellVideoPlayer::PrepareAsset(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        if (asset->StatusOfValueForKey(key) == avf::kKeyFailed)
        {
            ReportError("The operation could not be completed", "", "prepareAsset");
            return;
        }
    if (!asset->IsPlayable())
    {
        ReportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // The old status token must be given back while m_PlayerItem still points at the item that
    // issued it.
    RemoveItemObservers();
    m_PlayerItem = std::make_shared<avf::PlayerItem>(asset, nullptr);
    avf::PlayerItem* item = m_PlayerItem.get();
    const MainHop hop = HopToMain();
    // The observers run on the kit's thread: only the hop to the main run loop happens there.
    m_StatusToken = item->ObserveStatus([hop, item] {
        // The captured item is a bare pointer, so it is compared with the current item before it
        // is used. The generation does not cover this case: a second load without an unload
        // replaces the item but keeps the generation.
        hop([item](ShellVideoPlayer& player) {
            if (player.m_PlayerItem.get() == item)
                player.StatusChanged(item);
        });
    });
    m_EndToken = avf::NotificationCenter::Default().AddObserver(avf::kPlayerItemDidPlayToEndTime, item, [hop](const avf::Notification&) {
        hop([](ShellVideoPlayer& player) {
            if (std::shared_ptr<ShellVideoPlayerDelegate> delegate = player.m_Delegate)
                delegate->OnPlayerDidFinishPlayingVideo();
        });
    });
    // One player serves successive items until an unload, so its two observers are added only when
    // it is created.
    if (m_Player == nullptr)
    {
        m_Player = avf::Player::Create(m_PlayerItem);
        m_CurrentItemToken = m_Player->ObserveCurrentItem([hop](avf::PlayerItem* current) {
            // Only a bool crosses to the main run loop, so the item's lifetime does not matter
            // there.
            const bool hasItem = current != nullptr;
            hop([hasItem](ShellVideoPlayer& player) { player.CurrentItemChanged(hasItem); });
        });
        m_RouteToken = avf::NotificationCenter::Default().AddObserver(
            avf::kAudioSessionRouteChange, nullptr, [](const avf::Notification&) { s_AudioRouteChanged.store(true); });
    }
    // A player just created already holds the item and is only put at its start; a reused one has
    // its item swapped.
    if (m_Player->GetCurrentItem() == m_PlayerItem)
        m_Player->SeekToTime(avf::kTimeZero, avf::kTimeZero, avf::kTimeZero, nullptr);
    else
        m_Player->ReplaceCurrentItem(m_PlayerItem);
}

// Item status and current item may arrive in either order. If the status comes first, m_AssetReady
// is set and nothing is announced until CurrentItemChanged finds it; in the other order the
// announcement is made here.
void ShellVideoPlayer::StatusChanged(avf::PlayerItem* item)
{
    const avf::PlayerItem::Status status = item->GetStatus();
    if (status == avf::PlayerItem::kReadyToPlay)
    {
        // A repeated ready status stops here, so the delegate is not told twice.
        if (m_AssetReady)
            return;
        const std::vector<std::shared_ptr<avf::AssetTrack>> video = m_Asset->TracksWithMediaType(avf::kMediaTypeVideo);
        // Without a video track the size stays as it was, 0 by 0 after an unload.
        if (!video.empty())
            m_VideoSize = ShellVideoSize{video[0]->width, video[0]->height};
        m_Duration = m_Asset->GetDuration();
        m_AssetReady = true;
        if (m_ItemReady)
        {
            m_PlayerReady = true;
            if (std::shared_ptr<ShellVideoPlayerDelegate> delegate = m_Delegate)
                delegate->OnPlayerReady();
        }
    }
    else if (status == avf::PlayerItem::kFailed)
        ReportError(item->GetErrorDescription(), "", "prepareAsset");
}

// The first non-null item sets the flag; later changes are ignored until an unload clears it.
void ShellVideoPlayer::CurrentItemChanged(bool hasItem)
{
    if (!hasItem || m_ItemReady)
        return;
    m_ItemReady = true;
    if (m_AssetReady)
    {
        m_PlayerReady = true;
        // The local shared pointer keeps the delegate alive through the call, even if the call
        // itself installs another one.
        if (std::shared_ptr<ShellVideoPlayerDelegate> delegate = m_Delegate)
            delegate->OnPlayerReady();
    }
}

// Common start of the three play methods. prepare runs only when the player is ready, and if it
// returns false neither the rate nor the frame timestamps are touched.
template<typename Prepare>
bool ShellVideoPlayer::PlayWith(Prepare prepare)
{
    if (!m_PlayerReady || !prepare())
        return false;
    m_CurFrameTimestamp = avf::kTimeZero;
    m_LastFrameTimestamp = avf::kTimeZero;
    m_Player->Play();
    return true;
}

bool ShellVideoPlayer::PlayToView(ShellVideoPlayerView* view)
{
    return PlayWith([&] {
        if (view != nullptr)
            view->SetPlayer(m_Player);
        return true;
    });
}

bool ShellVideoPlayer::PlayToTexture()
{
    return PlayWith([&] { return PrepareReader(); });
}

bool ShellVideoPlayer::PlayVideoPlayer()
{
    return PlayWith([] { return true; });
}

bool ShellVideoPlayer::IsPlaying()
{
    return m_PlayerReady && m_Player != nullptr && m_Player->GetRate() != 0.0f;
}

void ShellVideoPlayer::Pause()
{
    if (IsPlaying())
        m_Player->Pause();
}

void ShellVideoPlayer::Resume()
{
    if (!m_PlayerReady || m_Player == nullptr || m_Player->GetRate() != 0.0f)
        return;
    // Seeking to the item's own current time is not meant to move the movie; it lines the frame
    // timestamps up with it before playback goes on.
    avf::Time now = m_PlayerItem != nullptr ? m_PlayerItem->GetCurrentTime() : avf::kTimeZero;
    SeekToTimestamp(now);
    m_Player->Play();
}

void ShellVideoPlayer::Rewind()
{
    SeekToTimestamp(avf::kTimeZero);
}

void ShellVideoPlayer::SeekTo(float seconds)
{
    SeekToTimestamp(avf::TimeMakeWithSeconds(seconds, 1));
}

void ShellVideoPlayer::SeekToTimestamp(const avf::Time& time)
{
    // Zero tolerance on both sides asks for the exact time instead of a nearby one that is cheaper
    // to decode.
    if (m_Player != nullptr)
        m_Player->SeekToTime(time, avf::kTimeZero, avf::kTimeZero, nullptr);
    m_CurFrameTimestamp = time;
    m_LastFrameTimestamp = time;
}

void ShellVideoPlayer::ReleaseReader()
{
    if (m_Reader != nullptr)
        m_Reader->CancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

// Gives back the reference CopyNextSampleBuffer handed out. A player that never read a frame gets
// here with null, so Release has to accept it.
void ShellVideoPlayer::ReleaseSample()
{
    avf::Release(m_SampleBuffer);
    m_SampleBuffer = nullptr;
}

// Makes a new reader for each texture playback, because a reader runs through its range once and
// cannot be started again.
bool ShellVideoPlayer::PrepareReader()
{
    if (!m_PlayerReady)
        return false;
    ReleaseReader();
    if (!CanPlayToTexture(m_Asset->GetURL()))
    {
        ReportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    std::string error;
    m_Reader = avf::AssetReader::Create(m_Asset, &error);
    if (m_Reader == nullptr)
        ReportError(error, "", "prepareReader");
    else
        m_Reader->SetTimeRange({avf::kTimeZero, m_Duration});
    const std::vector<std::shared_ptr<avf::AssetTrack>> video = m_Asset->TracksWithMediaType(avf::kMediaTypeVideo);
    if (!video.empty())
    {
        m_VideoOut = std::make_shared<avf::AssetReaderTrackOutput>(video[0], avf::kPixelFormat32BGRA);
        m_VideoOut->SetAlwaysCopiesSampleData(false);
    }
    if (m_Reader == nullptr || !m_Reader->CanAddOutput(m_VideoOut))
    {
        ReportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->AddOutput(m_VideoOut);
    if (!m_Reader->StartReading())
    {
        ReportError(m_Reader->GetErrorDescription(), "", "prepareReader");
        return false;
    }
    // Reached only after reading has started; the earlier returns leave the previous sample and
    // sampling state in place.
    ReleaseSample();
    CMVideoSampling_Uninitialize(&m_VideoSampling);
    CMVideoSampling_Initialize(&m_VideoSampling);
    return true;
}

// Returns the first frame past the player's time. With frames every 0.1 s and the player at 0.25,
// the loop reads 0.0, 0.1, 0.2 and 0.3 and keeps 0.3. At 0.28 nothing is read and the handle
// stays; at 0.75 the loop goes on from 0.4 to 0.8.
uint64_t ShellVideoPlayer::CurFrameTexture()
{
    if (m_Reader == nullptr)
        return 0;
    uint64_t handle = CMVideoSampling_LastSampledTexture(&m_VideoSampling);
    const avf::Time now = m_PlayerItem != nullptr ? m_PlayerItem->GetCurrentTime() : avf::kTimeZero;
    if (s_AudioRouteChanged.load() && m_Player != nullptr && m_Player->GetRate() == 0.0f)
        m_Player->SetRate(1.0f);
    if (TimesEqual(now, m_CurTime) || m_Reader->GetStatus() != avf::AssetReader::kReading)
        return handle;
    m_CurTime = now;
    // Frames passed over are read and released unseen, which is how the texture catches up after a
    // slow repaint or a forward seek.
    while (m_Reader->GetStatus() == avf::AssetReader::kReading && avf::TimeGetSeconds(m_CurFrameTimestamp) <= avf::TimeGetSeconds(m_CurTime))
    {
        // Released before the next copy, so at most one frame is held at a time.
        ReleaseSample();
        m_SampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        if (m_SampleBuffer == nullptr)
        {
            CMVideoSampling_Uninitialize(&m_VideoSampling);
            return 0;
        }
        m_CurFrameTimestamp = m_SampleBuffer->GetPresentationTime();
    }
    // The loop brought no later frame, so the last texture still fits.
    if (avf::TimeGetSeconds(m_LastFrameTimestamp) >= avf::TimeGetSeconds(m_CurFrameTimestamp))
        return handle;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    int32_t width = 0, height = 0;
    handle = CMVideoSampling_SampleBuffer(&m_VideoSampling, m_SampleBuffer->GetImageBuffer(), &width, &height);
    m_VideoSize = ShellVideoSize{double(width), double(height)};
    return handle;
}

// Builds a mix with one entry for each audio track and replaces the item's whole mix. The mix
// belongs to the item, so the volume has to be set again after another load. Without audio tracks
// the mix is empty and the answer is still true.
bool ShellVideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    auto mix = std::make_shared<avf::AudioMix>();
    for (const std::shared_ptr<avf::AssetTrack>& track : m_Asset->TracksWithMediaType(avf::kMediaTypeAudio))
    {
        avf::AudioMixInputParameters parameters;
        parameters.track = track->index;
        parameters.volume = volume;
        mix->Add(parameters);
    }
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// A token of 0 means no observer; zeroing both makes a second call do nothing.
void ShellVideoPlayer::RemoveItemObservers()
{
    if (m_PlayerItem != nullptr && m_StatusToken != 0)
        m_PlayerItem->RemoveObserver(m_StatusToken);
    if (m_EndToken != 0)
        avf::NotificationCenter::Default().RemoveObserver(m_EndToken);
    m_StatusToken = 0;
    m_EndToken = 0;
}

// Also runs from the destructor after an explicit unload, so each step tolerates having been done.
// Observers go before the player and item they belong to are dropped. The delegate stays, and the
// object can load another movie.
void ShellVideoPlayer::UnloadPlayer()
{
    ReleaseSample();
    CMVideoSampling_Uninitialize(&m_VideoSampling);
    ReleaseReader();
    if (m_RouteToken != 0)
        avf::NotificationCenter::Default().RemoveObserver(m_RouteToken);
    m_RouteToken = 0;
    RemoveItemObservers();
    if (m_Player != nullptr)
    {
        if (m_CurrentItemToken != 0)
            m_Player->RemoveObserver(m_CurrentItemToken);
        // A view given this player shares its ownership, so dropping the reference alone would let
        // the movie play on there.
        m_Player->Pause();
    }
    m_CurrentItemToken = 0;
    m_Player.reset();
    m_PlayerItem.reset();
    // Callbacks still queued for the unloaded movie are dropped.
    ++m_Generation;
    m_VideoSize = ShellVideoSize();
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = avf::kTimeZero;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

// The delegate gets a pointer into description, valid only during the call; it must copy the text
// to keep it.
void ShellVideoPlayer::ReportError(const std::string& description, const std::string& failureReason, const char* category)
{
    PrintConsoleMessage("[%s]Error: %s\n", category, description.c_str());
    if (!failureReason.empty())
        PrintConsoleMessage("%s\n", failureReason.c_str());
    if (std::shared_ptr<ShellVideoPlayerDelegate> delegate = m_Delegate)
        delegate->OnPlayerError(description.c_str());
}

// The text goes to the console only; the delegate receives null.
void ShellVideoPlayer::ReportErrorWithString(const char* error, const char* category)
{
    PrintConsoleMessage("[%s]Error: %s\n", category, error);
    if (std::shared_ptr<ShellVideoPlayerDelegate> delegate = m_Delegate)
        delegate->OnPlayerError(nullptr);
}
