/*
 * Takes one AVFoundation asset from opening to closing: it loads the asset's keys, builds a player
 * item and a player, and attaches a video output and audio taps once both the item and the track
 * facts are in. Asynchronous completions post their work with UpdateQueueAdd, and it takes effect
 * when UpdateQueueFlush runs the queue. High playback rates are reached by shortening a
 * composition, so positions exist in asset time and in item time, which differ by the composition
 * rate multiplier. Tapped audio goes to sample providers, while tracks without a consumer play
 * directly and take their volume from the item's audio mix. Close puts the fields back so that
 * another asset can be opened.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationFileRange.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationPlayerPriv.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationReadPool.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
const char kPitchTimeDomain[] = "TimeDomain";
const char kPitchVarispeed[] = "Varispeed";
constexpr uint32_t kFourCCBGRA = 0x42475241;   // 'BGRA'
constexpr uint32_t kFourCCProRes = 0x61703468; // 'ap4h'
constexpr uint32_t kPixelFormat32ARGB = 32;
constexpr int64_t kRouteOldDeviceUnavailable = 2;
constexpr int32_t kMostTracksReopenings = 3;
// Lowest finite double, which stands for no frame yet. Play, a finished seek and each new frame
// replace it with the clock before elapsed time matters.
constexpr double kDistantPast = -std::numeric_limits<double>::max();

bool IsNetworkURL(const std::string& url)
{
    std::string scheme = avf::URLScheme(url);
    // Lowercasing makes "HTTP" match as well. The cast to unsigned char is needed because tolower
    // is undefined for negative char values.
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// Asset time to item time: the division of a media time by the composition multiplier.
avf::Time DivideTime(const avf::Time& time, int32_t m)
{
    // Dividing is done by enlarging the timescale, which loses nothing: 300/600 divided by 2
    // becomes 300/1200, or 0.25 s. The product is formed in 64 bits so that the range check sees
    // the true value instead of an overflowed one.
    const int64_t timescale = int64_t(time.timescale) * m;
    if (time.IsNumeric() && timescale > 0 && timescale <= std::numeric_limits<int32_t>::max())
        return avf::TimeMake(time.value, static_cast<int32_t>(timescale));
    // Falls back to floating point when the enlarged timescale does not fit 32 bits, when the time
    // is not numeric or when the multiplier is negative.
    if (m != 0)
        return avf::TimeMultiplyByFloat64(time, 1.0 / m);
    // From here the multiplier is zero, the value Close leaves behind. The results follow ordinary
    // division: zero over zero is invalid, anything else is an infinity with the sign of the time.
    if (!time.IsNumeric())
        return time;
    if (time.value == 0)
        return avf::kTimeInvalid;
    return (time.value > 0) == (time.timescale > 0) ? avf::kTimePositiveInfinity : avf::kTimeNegativeInfinity;
}

// Audio tap callbacks: the client information is the playback's record.
void TapInit(avf::AudioTap*, void* clientInfo, void** storage)
{
    // Creation knows only the player record, so the track index starts at 0 and
    // ConfigureAudioOutput writes the real one as soon as the tap exists.
    PlayerPriv* priv = static_cast<PlayerPriv*>(clientInfo);
    // The record lives until this tap is finalized.
    priv->Retain();
    *storage = VZ_NEW(AVFoundationMediaLoader::TapStorage,
                      kMemVideo)(AVFoundationMediaLoader::TapStorage{priv, dynamic_array<float>(kMemVideo), 0, false, AudioSampleProviderHandle()});
}

void TapFinalize(avf::AudioTap* tap)
{
    AVFoundationMediaLoader::TapStorage* storage = static_cast<AVFoundationMediaLoader::TapStorage*>(tap->GetStorage());
    // The record pointer is read before the storage that holds it is deleted. The release comes
    // last because it may delete the record; it balances the retain in TapInit.
    PlayerPriv* priv = storage->priv;
    VZ_DELETE(storage, kMemVideo);
    priv->Release();
}

// Copies what it needs from the format and leaves the actual setup to the update queue, since that
// setup talks to the playback and changes loader state.
void TapPrepare(avf::AudioTap* tap, int64_t maxFrames, const avf::AudioStreamDescription* format)
{
    AVFoundationMediaLoader::TapStorage* storage = static_cast<AVFoundationMediaLoader::TapStorage*>(tap->GetStorage());
    std::shared_ptr<AVFoundationMediaLoader> loader = storage->priv->GetLoader();
    if (!loader)
        return;
    const uint16_t channels = static_cast<uint16_t>(format->channelsPerFrame);
    const uint32_t sampleRate = static_cast<uint32_t>(format->sampleRate);
    // The queued block owns a reference to the tap, dropped by the deleter whether the block runs
    // or is discarded. The storage is deleted when the tap is finalized, so without this reference
    // the block could find it gone.
    tap->Retain();
    std::shared_ptr<avf::AudioTap> held(tap, [](avf::AudioTap* t) { t->Release(); });
    AVFoundationMediaLoader* target = loader.get();
    loader->UpdateQueueAdd([target, held, storage, maxFrames, channels, sampleRate] {
        PlayerPriv* priv = storage->priv;
        AVFoundationVideoPlayback* playback = priv->m_Playback;
        if (playback == nullptr || !playback->SetupAudioTrack(storage->track, channels, sampleRate))
            return;
        // The provider and the buffer are put in place before the tap is counted as prepared, so a
        // ready loader has both for each tap it waited for.
        AcquireSampleProvider(playback->GetAudioSampleProviderId(storage->track), storage->provider);
        // Room for interleaved samples: 4096 frames of stereo need 8192 floats.
        storage->samples.resize_initialized(size_t(maxFrames) * channels);
        target->OnTapPrepared();
        // A Play that came too early left the state at kStartRequested, and this is where it is
        // taken up again. The check runs for each prepared tap, not just for the last.
        if (target->GetPlayState() == AVFoundationMediaLoader::kStartRequested)
            playback->PlayImpl();
    });
}

void TapProcess(avf::AudioTap* tap, int64_t frames, uint32_t, avf::AudioBufferList* buffers, int64_t* framesOut, uint32_t*)
{
    // The device receives silence from this track, always.
    *framesOut = 0;
    AVFoundationMediaLoader::TapStorage* storage = static_cast<AVFoundationMediaLoader::TapStorage*>(tap->GetStorage());
    // Source audio arrives with one buffer per channel and is copied to the storage interleaved,
    // then handed to the provider.
    uint32_t flags = 0;
    avf::TimeRange range;
    int64_t got = 0;
    if (avf::AudioTapGetSourceAudio(tap, frames, buffers, &flags, &range, &got) != avf::kReturnSuccess)
        return;
    const uint32_t c = buffers->count;
    if (c == 0)
        return;
    // Capacity in frames, so 8192 floats and 2 buffers allow 4096. Before the block queued by
    // TapPrepare has run, the sample buffer is empty, the capacity is 0 and nothing is copied.
    const int64_t capacity = int64_t(storage->samples.size()) / c;
    got = std::min(got, capacity);
    for (uint32_t i = 0; i < c; ++i)
    {
        // With 2 channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
        const float* channel = static_cast<const float*>(buffers->buffers[i].data);
        for (int64_t j = 0; j < got; ++j)
            storage->samples[size_t(j * c + i)] = channel[j];
        // Emptying each buffer goes with the zero frame count above, so the samples do not also
        // reach the output device.
        buffers->buffers[i].byteSize = 0;
    }
    AVFoundationVideoPlayback* playback = storage->priv->m_Playback;
    // StopOutput sets the stopped flag. The test comes after the buffers are emptied, so a stopped
    // or disabled track stays silent too.
    if (storage->stopped || playback == nullptr || !playback->IsAudioTrackEnabled(storage->track))
        return;
    // A range that is invalid or has no length carries no continuous audio, so the providers are
    // flushed rather than fed.
    const bool validRange = range.start.IsValid() && range.duration.IsValid() && range.duration.epoch == 0 && range.duration.value >= 0;
    if (!validRange || range.duration.value == 0)
    {
        playback->FlushAudioProviders();
        return;
    }
    if (storage->provider)
        storage->provider->QueueSampleFrames(storage->samples.data(), static_cast<uint32_t>(got));
}
}

void PlayerPriv::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' writes visible before the delete.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        PlayerPriv* self = this;
        VZ_DELETE(self, kMemVideo);
    }
}

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* priv, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha)
    , m_LastProducedPixelBufferTime(kDistantPast)
    , m_PlayerPriv(priv)
{
}

// Loaders must be owned by a shared_ptr: the observers take weak_from_this, and UpdateQueueFlush
// calls shared_from_this, which throws on an object without such an owner.
std::shared_ptr<AVFoundationMediaLoader> AVFoundationMediaLoader::InitWithPlayerPriv(PlayerPriv* priv, bool hasSplitAlpha)
{
    return std::shared_ptr<AVFoundationMediaLoader>(new AVFoundationMediaLoader(priv, hasSplitAlpha));
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    // By now the weak pointers held by observers no longer lock, so late callbacks return without
    // touching the object while Close takes things apart.
    Close();
}

// Wraps a member function so that it runs only while the loader is alive, and holds a strong
// reference for the length of the call. The method must accept the arguments the observer passes;
// PlayerReachedEnd and HandleStallNotification take none, so Prepare wraps those two by hand.
template<typename Method>
auto AVFoundationMediaLoader::Weak(Method method)
{
    return [weak = weak_from_this(), method](auto&&... arguments) {
        if (std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock())
            ((*loader).*method)(std::forward<decltype(arguments)>(arguments)...);
    };
}

void AVFoundationMediaLoader::OnTapPrepared()
{
    // Balances the increment made in ConfigureAudioOutput for each created tap. IsReady stays
    // false until the count is back at zero.
    --m_PendingAudioTaps;
}

// --- Opening ---

void AVFoundationMediaLoader::ResetFacts()
{
    // Shared by Open and Close. The count of failed track loads is left out on purpose of the
    // reopening in Prepare, which goes through Open and must not lose it.
    m_PlayerReady = false;
    m_PendingAudioTaps = 0;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_ReadChunkSize = 0;
    m_TrackWidth = 0.0;
    m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
}

// True means that loading has started, not that the asset is usable. Later failures arrive through
// the error callback or m_Status.
bool AVFoundationMediaLoader::Open(const std::string& url)
{
    // One asset at a time. The public open methods answer false with Close, so opening over a live
    // asset also tears that asset down.
    if (m_Asset)
        return false;
    m_Asset = avf::Asset::Create(url, true);
    if (!m_Asset)
        return false;
    // Needed only when the bytes come from a file provider, which must therefore be set before
    // Open is called.
    if (m_DataProvider)
        m_Asset->SetResourceLoaderDelegate([weak = weak_from_this()](avf::ResourceLoadingRequest& request) {
            std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock();
            return loader && loader->ShouldWaitForLoadingOfRequestedResource(request);
        });
    ResetFacts();
    m_Initialized = true;
    std::vector<std::string> keys = {"tracks", "playable"};
    // A network asset is prepared without waiting for its duration. For other assets a duration
    // that fails to load fails the opening.
    if (!IsNetworkURL(url))
        keys.push_back("duration");
    std::weak_ptr<AVFoundationMediaLoader> weak = weak_from_this();
    m_Asset->LoadValuesAsynchronously(keys, [weak, keys] {
        std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock();
        if (!loader)
            return;
        // The block carries a plain pointer, because a shared_ptr kept in the loader's own queue
        // would keep the loader alive in a cycle. UpdateQueueFlush holds a strong reference while
        // blocks run.
        AVFoundationMediaLoader* target = loader.get();
        // The asset is read when the block runs, so if Close came in between, Prepare receives
        // null and returns.
        loader->UpdateQueueAdd([target, keys] { target->Prepare(target->m_Asset, keys); });
    });
    return true;
}

// Plays a byte range of a file: the asset gets a special URL, and its loading requests are
// answered from the provider by ShouldWaitForLoadingOfRequestedResource.
bool AVFoundationMediaLoader::OpenWithFile(const char* path, uint64_t offset, uint64_t size)
{
    bool opened = false;
    if (!m_DataProvider && path != nullptr && path[0] != '\0')
    {
        std::shared_ptr<VideoDataFileProvider> provider(VZ_NEW(VideoDataFileProvider, kMemVideo)(),
                                                        [](VideoDataFileProvider* p) { VZ_DELETE(p, kMemVideo); });
        // Stored before Open, which installs the loading delegate only if it finds a provider
        // here.
        m_DataProvider = provider;
        if (provider->Open(path, offset, size))
            opened = Open(AVFoundationFileRangeURL(path).c_str());
    }
    if (!opened)
    {
        // Close sets m_Status to 0, so the failure value has to be written after it.
        Close();
        m_Status = 2;
    }
    return opened;
}

bool AVFoundationMediaLoader::OpenWithURL(const char* url)
{
    bool opened = false;
    if (url != nullptr && url[0] != '\0')
    {
        // Only this copy is corrected. The slashes are replaced before the scheme is examined, so
        // the network test sees the corrected text.
        std::string text = url;
        if (text.find('\\') != std::string::npos)
        {
            VZ_REPORT(kModeWarning,
                      "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n",
                      url);
            std::replace(text.begin(), text.end(), '\\', '/');
        }
        // Anything but a network URL opens as a file, from the string as passed.
        if (!IsNetworkURL(text))
            text = std::string("file://") + avf::AddPercentEscapes(VideoDataProvider::ResolveFileUrl(url).c_str());
        opened = Open(text);
    }
    if (!opened)
    {
        // Close also drops the registered callbacks, so after a failed opening they have to be set
        // again.
        Close();
        m_Status = 2;
    }
    return opened;
}

// Second stage of opening, run from the update queue. It checks each key, builds the item and the
// player and registers observers; the output follows later, from ConfigureOutput.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys)
{
    if (!asset)
        return;
    for (const std::string& key : keys)
    {
        if (asset->StatusOfValueForKey(key) == avf::kKeyLoaded)
            continue;
        // Only a failure of the tracks key is retried. The counter survives each reopening and so
        // bounds their number, and it is cleared once all keys have loaded.
        if (key == "tracks" && m_FailedLoadTracksAttempts++ <= kMostTracksReopenings)
        {
            // The URL is copied first because Open refuses to run while an asset is held. A
            // successful reopening queues a new Prepare, so this pass ends here.
            const std::string url = m_Asset ? m_Asset->GetURL() : asset->GetURL();
            m_Asset.reset();
            if (Open(url))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", asset->GetURL().c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    const bool playable = asset->IsPlayable();
    if (!playable)
        WarningString("Video unsupported by hardware: may not play smoothly or play at all.");
    if (playable)
    {
        // The composition starts at half the asset's duration, so 10 s become 5 s. ReadTrackFacts
        // later scales it to full length and sets the multiplier to 1 to match.
        m_Composition = std::make_shared<avf::Composition>(asset);
        m_Composition->InsertAsset(asset->GetDuration());
        m_Composition->ScaleTo(DivideTime(asset->GetDuration(), 2));
        m_PlayerItem = std::make_shared<avf::PlayerItem>(asset, m_Composition);
        m_PlayerItem->SetAudioTimePitchAlgorithm(kPitchTimeDomain);
    }
    else
    {
        // An asset reported as not playable is still tried, but without a composition.
        // SetEffectivePlayerRate then sets the rate directly, and a multiplier of 1 leaves times
        // unchanged.
        m_Composition.reset();
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = std::make_shared<avf::PlayerItem>(asset, nullptr);
    }
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", asset->GetURL().c_str());
        return;
    }
    m_StatusObservation = m_PlayerItem->ObserveStatus(Weak(&AVFoundationMediaLoader::ObserveItemStatus));
    avf::NotificationCenter& center = avf::NotificationCenter::Default();
    const void* item = m_PlayerItem.get();
    // The tokens are collected in m_Notifications so that Close can remove each observer.
    m_Notifications.push_back(center.AddObserver(avf::kPlayerItemDidPlayToEndTime, item, [weak = weak_from_this()](const avf::Notification&) {
        if (std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock())
            loader->PlayerReachedEnd();
    }));
    m_Notifications.push_back(
        center.AddObserver(avf::kPlayerItemFailedToPlayToEndTime, item, Weak(&AVFoundationMediaLoader::PlayerItemFailedToPlayToEndTime)));
    m_Notifications.push_back(center.AddObserver(avf::kPlayerItemPlaybackStalled, item, [weak = weak_from_this()](const avf::Notification&) {
        if (std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock())
            loader->HandleStallNotification();
    }));
    // Route changes belong to the audio session and not to an item, hence the null object.
    m_Notifications.push_back(
        center.AddObserver(avf::kAudioSessionRouteChange, nullptr, Weak(&AVFoundationMediaLoader::HandleAudioHardwareRouteChanged)));
    m_Player = avf::Player::Create(m_PlayerItem);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", asset->GetURL().c_str());
        return;
    }
    m_CurrentItemObservation = m_Player->ObserveCurrentItem(Weak(&AVFoundationMediaLoader::ObserveCurrentItem));
    // The observer is registered before this call, so that a change of item made here can reach
    // ObserveCurrentItem.
    m_Player->ReplaceCurrentItem(m_PlayerItem);
}

// --- Key-value observing ---

void AVFoundationMediaLoader::ObserveItemStatus()
{
    // Taken before anything changes, so that QueueConfigureWhenBothReady can tell the step to
    // ready from a state that was ready already.
    const bool before = m_PlayerItemReady && m_AssetTracksReady;
    std::shared_ptr<avf::PlayerItem> item = m_PlayerItem;
    if (!item)
        return;
    const avf::PlayerItem::Status status = item->GetStatus();
    if (status == avf::PlayerItem::kFailed)
        ReportError("Error decoding %s\n%s", GetAssetURL().c_str(), item->GetErrorDescription().c_str());
    else if (status == avf::PlayerItem::kReadyToPlay && !m_AssetTracksReady)
        ReadTrackFacts();
    QueueConfigureWhenBothReady(before);
}

// Supplies the item half of readiness. Audio tracks are all switched off here, and
// ConfigureAudioOutput later enables just those that the playback wants.
void AVFoundationMediaLoader::ObserveCurrentItem(avf::PlayerItem* item)
{
    const bool before = m_PlayerItemReady && m_AssetTracksReady;
    if (item != nullptr)
    {
        m_PlayerItemReady = true;
        std::vector<avf::PlayerItemTrack>& tracks = item->GetTracks();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].assetTrack->mediaType == avf::kMediaTypeAudio)
                item->SetTrackEnabled(i, false);
    }
    QueueConfigureWhenBothReady(before);
}

void AVFoundationMediaLoader::QueueConfigureWhenBothReady(bool before)
{
    // The two observers may fire in either order. Configuration is queued only by the one that
    // completes the pair, so further status changes do not queue it again.
    if (m_PlayerItemReady && m_AssetTracksReady && !before)
        UpdateQueueAdd([this] { ConfigureOutput(); });
}

// Takes size, rate and alpha from the first video track. Without one, m_AssetTracksReady stays
// false and the output is never configured.
void AVFoundationMediaLoader::ReadTrackFacts()
{
    std::vector<std::shared_ptr<avf::AssetTrack>> video =
        m_Asset ? m_Asset->TracksWithMediaType(avf::kMediaTypeVideo) : std::vector<std::shared_ptr<avf::AssetTrack>>();
    if (video.empty())
    {
        ReportError("No video tracks found in %s", GetAssetURL().c_str());
        return;
    }
    const avf::AssetTrack& track = *video[0];
    m_TrackWidth = track.width;
    m_TrackHeight = track.height;
    m_TimeScale = track.naturalTimeScale;
    m_Duration = avf::TimeGetSeconds(track.duration);
    m_FrameRate = track.nominalFrameRate;
    // ProRes counts as having alpha only at a depth of 32; the same subtype at 24 is treated as
    // opaque.
    m_SourceHasAlpha = track.hasFormatDescription && (track.mediaSubType == kPixelFormat32ARGB || track.mediaSubType == kFourCCBGRA ||
                                                      (track.mediaSubType == kFourCCProRes && track.depth == 32));
    // File range requests are served with this chunk size; requests that arrive earlier are passed
    // 0.
    m_ReadChunkSize = AVFoundationReadChunkSize(track.estimatedDataRate, m_FrameRate);
    m_AssetTracksReady = true;
    m_CompositionRateMultiplier = 1;
    if (m_Composition)
        m_Composition->ScaleTo(DivideTime(m_Asset->GetDuration(), 1));
    if (m_PlayerItem)
    {
        // The algorithm ends where it was, but the detour makes each assignment a change of value.
        // SetEffectivePlayerRate does the same after it rescales the composition.
        m_PlayerItem->SetAudioTimePitchAlgorithm(kPitchVarispeed);
        m_PlayerItem->SetAudioTimePitchAlgorithm(kPitchTimeDomain);
    }
}

// --- Outputs ---

void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_VideoOutput)
        return;
    m_VideoOutput = avf::VideoOutput::Create(kFourCCBGRA);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput);
    ConfigureAudioOutput();
    std::vector<avf::PlayerItemTrack>& tracks = m_PlayerItem->GetTracks();
    // Only the first video track stays enabled, in keeping with ReadTrackFacts, which describes
    // the first one.
    bool first = true;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].assetTrack->mediaType == avf::kMediaTypeVideo)
        {
            m_PlayerItem->SetTrackEnabled(i, first);
            first = false;
        }
    // Set before the ready callback, so that code called from it already sees the flag. IsReady
    // can still be false while taps are pending.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // If taps are still pending, Play just leaves the state at kStartRequested, and the block
    // queued by TapPrepare takes it up.
    if (m_PlayState == kStartRequested)
        Play();
}

bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    std::vector<std::shared_ptr<avf::AssetTrack>> audio = m_PlayerItem->GetAsset()->TracksWithMediaType(avf::kMediaTypeAudio);
    const size_t n = audio.size();
    // An asset without audio is not a failure.
    if (n < 1)
        return true;
    // Indexed by audio track number, with null for tracks that have no tap. Each entry holds the
    // reference from creation, which Close releases.
    m_AudioTaps.resize(n, nullptr);
    m_PendingAudioTaps = 0;
    std::shared_ptr<avf::AudioMix> mix = std::make_shared<avf::AudioMix>();
    bool direct = false;
    AVFoundationVideoPlayback* playback = m_PlayerPriv != nullptr ? m_PlayerPriv->m_Playback : nullptr;
    for (size_t i = 0; i < n; ++i)
    {
        const uint16_t track = static_cast<uint16_t>(i);
        avf::AudioStreamDescription format;
        const bool enable = audio[i]->playable && GetAudioFormat(track, &format) && playback != nullptr && playback->IsAudioTrackEnabled(track);
        std::vector<avf::PlayerItemTrack>& itemTracks = m_PlayerItem->GetTracks();
        // Item tracks include video, so their indices differ from audio track numbers: with video
        // at 0, audio track 0 is item track 1. The asset track pointer is what links the two.
        for (size_t t = 0; t < itemTracks.size(); ++t)
            if (itemTracks[t].assetTrack == audio[i])
            {
                m_PlayerItem->SetTrackEnabled(t, enable);
                break;
            }
        if (!enable)
            continue;
        // A track with a consumer gets a tap, which silences it on the device; other enabled
        // tracks are played by the player itself.
        if (playback->HasAudioTrackConsumer(track))
        {
            avf::AudioTapCallbacks callbacks;
            callbacks.version = 0;
            callbacks.clientInfo = m_PlayerPriv;
            callbacks.init = &TapInit;
            callbacks.finalize = &TapFinalize;
            callbacks.prepare = &TapPrepare;
            callbacks.process = &TapProcess;
            avf::AudioTap* tap = nullptr;
            if (avf::AudioTapCreate(&callbacks, 2, &tap) != avf::kReturnSuccess || tap == nullptr)
                return false;
            m_AudioTaps[i] = tap;
            ++m_PendingAudioTaps;
            // The storage is made by TapInit, which has to have run inside AudioTapCreate for this
            // write to be possible.
            static_cast<TapStorage*>(tap->GetStorage())->track = track;
            avf::AudioMixInputParameters parameters;
            parameters.track = static_cast<int32_t>(i);
            parameters.tap = tap;
            mix->Add(parameters);
        }
        else
            direct = true;
    }
    // Sized for all audio tracks so that it can be indexed by track number. While it is empty, the
    // direct volume and mute setters do nothing.
    if (direct)
        m_DirectAudioInfos.resize(n);
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// --- Facts ---

bool AVFoundationMediaLoader::IsReady() const
{
    // With two taps the count starts at 2, so the loader becomes ready only after both have been
    // prepared.
    return m_Player && m_PlayerReady && m_PendingAudioTaps == 0;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    const uint32_t width = m_AssetTracksReady ? static_cast<uint32_t>(m_TrackWidth) : 0;
    // With split alpha half of the coded width is reported, so 3840 becomes 1920, while the height
    // is left whole.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackHeight) : 0;
}

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    // Split alpha decides the answer even before the tracks have been read.
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

avf::Time AVFoundationMediaLoader::GetCurrentTime()
{
    if (!IsReady())
        return avf::kTimeZero;
    // During a multiplier change the item's clock is on a timeline being replaced, so the position
    // being sought, already in asset time, is reported instead.
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    // Item time back to asset time: 2.5 s at a multiplier of 4 is 10 s.
    return avf::TimeMultiply(m_PlayerItem->GetCurrentTime(), m_CompositionRateMultiplier);
}

std::string AVFoundationMediaLoader::GetAssetURL() const
{
    return m_Asset ? m_Asset->GetURL() : std::string();
}

bool AVFoundationMediaLoader::IsNetworkAsset() const
{
    return m_Asset && IsNetworkURL(m_Asset->GetURL());
}

// --- Control ---

void AVFoundationMediaLoader::Play()
{
    // Before the loader is ready the request is only remembered; ConfigureOutput and the tap setup
    // look for it.
    if (IsReady())
    {
        SetEffectivePlayerRate(m_PlaybackRate);
        m_PlayState = kPlaying;
        // Starts the wait for frames now, so time spent stopped does not count as a connectivity
        // problem.
        m_LastProducedPixelBufferTime = avf::ClockNow();
    }
    else
        m_PlayState = kStartRequested;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->Pause();
    // Also cancels a start that was requested but has not happened yet.
    m_PlayState = kStopped;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Passing true with a null callback replaces any stored seek callback, so an earlier
        // seek's completion is not called after a stop.
        SeekTo(avf::kTimeZero, true, nullptr, nullptr, avf::kTimeZero, avf::kTimeZero);
    }
    m_PlayState = kStopped;
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    // Before readiness the setting is not remembered, so it has to be made once the loader is
    // ready.
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->SetActionAtItemEnd(loop ? 2 : 1);
}

void AVFoundationMediaLoader::SeekTo(const avf::Time& time)
{
    SeekTo(time, false, nullptr, nullptr, avf::kTimeZero, avf::kTimeZero);
}

void AVFoundationMediaLoader::SeekTo(const avf::Time& time, bool doCallbacks, Callback completion, void* target, const avf::Time& toleranceBefore,
                                     const avf::Time& toleranceAfter)
{
    if (doCallbacks)
    {
        // A single callback is stored, so a newer seek with callbacks replaces that of an older
        // one. Internal seeks pass false and leave it in place.
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = target;
    }
    // Kept in asset time, so that it stays meaningful if the multiplier changes before the seek
    // ends.
    m_PendingSeekTime = time;
    if (!m_Player)
        return;
    m_Player->SeekToTime(
        DivideTime(time, m_CompositionRateMultiplier), toleranceBefore, toleranceAfter, [weak = weak_from_this(), doCallbacks](bool finished) {
            std::shared_ptr<AVFoundationMediaLoader> loader = weak.lock();
            // An interrupted seek changes nothing and calls nobody, so the pending time stays
            // until a seek finishes.
            if (!finished || !loader)
                return;
            AVFoundationMediaLoader* self = loader.get();
            loader->UpdateQueueAdd([self, doCallbacks] {
                self->m_PendingSeekTime = avf::kTimeInvalid;
                self->m_LastProducedPixelBufferTime = avf::ClockNow();
                if (self->m_ChangingCompositionRateMultiplier)
                {
                    // The flag is cleared first, so that the call below may choose a new
                    // multiplier. That picks up any rate set during the change, when only the
                    // player's share of the rate could move.
                    self->m_ChangingCompositionRateMultiplier = false;
                    self->SetEffectivePlayerRate(self->m_PlaybackRate);
                }
                if (doCallbacks && self->m_SeekCompletedCallback != nullptr)
                    self->m_SeekCompletedCallback(self->m_SeekCompletedCallbackTarget);
            });
        });
}

bool AVFoundationMediaLoader::CanStep()
{
    return m_PlayerItem && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForward()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    // When not playing the rate is just stored, and Play applies it later.
    if (m_PlayState == kPlaying)
        SetEffectivePlayerRate(rate);
}

// Splits the rate into a power-of-two multiplier, applied by shortening the composition, and a
// remainder for the player. With a multiplier of 1, a rate of 3 gives multiplier 4 and player rate
// 0.75.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->SetRate(rate);
        return;
    }
    const int32_t c = m_CompositionRateMultiplier;
    const float a = std::fabs(rate);
    int32_t m = c;
    if (!m_ChangingCompositionRateMultiplier)
    {
        // The current multiplier is kept while the rate lies above half of it and at most at twice
        // it, so small changes cause no rescaling: at 4, a rate of 3 stays and 1.5 moves to 2.
        // Below 2 there is no lower limit.
        const bool aboveLower = c < 2 || float(c / 2) < a;
        // Rounds the base-2 logarithm to the nearest whole number: for 3 it is 1.58, rounded to 2,
        // hence 4. The maximum with 0 keeps rates under 1, including 0, at a multiplier of 1.
        if (!(aboveLower && a <= 2.0f * c))
            m = static_cast<int32_t>(std::pow(2.0, std::floor(std::max(double(std::log2(a)), 0.0) + 0.5)));
    }
    const float p = rate / m;
    // Nothing would change, so the pause and the seek below are avoided.
    if (m == c && m_Player->GetRate() == p)
        return;
    m_Player->Pause();
    // The position has to be read with the old multiplier, before the timeline is rescaled. A seek
    // still under way wins, since its target is where playback is heading.
    if (!m_PendingSeekTime.IsValid())
        m_PendingSeekTime = avf::TimeMultiply(m_PlayerItem->GetCurrentTime(), c);
    if (m != c)
    {
        // Updated before SeekTo, which divides by it. An asset of 10 s at 4 becomes 2.5 s of item
        // time.
        m_CompositionRateMultiplier = m;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->ScaleTo(DivideTime(m_Asset->GetDuration(), m));
        m_PlayerItem->SetAudioTimePitchAlgorithm(kPitchVarispeed);
        m_PlayerItem->SetAudioTimePitchAlgorithm(kPitchTimeDomain);
    }
    // Half a second of playback at the requested rate, in item time: rate 3 and multiplier 4 give
    // 0.375 s, which is 1.5 s of the asset.
    const avf::Time tolerance = avf::TimeMakeWithSeconds(a * 0.5 / m, GetTimeScale());
    // Tolerance is allowed only in the direction of play, so changing the rate does not make
    // playback jump back.
    const avf::Time before = rate > 0.0f ? avf::kTimeZero : tolerance;
    const avf::Time after = rate < 0.0f ? avf::kTimeZero : tolerance;
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, before, after);
    m_Player->Play();
    // Set after Play, because Play by itself starts the player at its normal rate.
    m_Player->SetRate(p);
}

// --- Frames ---

avf::PixelBuffer* AVFoundationMediaLoader::CopyPixelBufferForItemTime(const avf::Time& assetTime)
{
    const avf::Time itemTime = DivideTime(assetTime, m_CompositionRateMultiplier);
    // Null means that there is no new frame for this time, not that something failed.
    if (m_VideoOutput && m_VideoOutput->HasNewPixelBufferForItemTime(itemTime))
        if (avf::PixelBuffer* buffer = m_VideoOutput->CopyPixelBufferForItemTime(itemTime))
        {
            m_LastProducedPixelBufferTime = avf::ClockNow();
            // Rearms the report, so that a later interruption is announced again.
            m_HaveReportedConnectivityError = false;
            return buffer;
        }
    // Missing frames are suspicious only for a network asset that is playing with no seek
    // outstanding, and each interruption is reported once.
    if (!m_HaveReportedConnectivityError && m_PlayState == kPlaying && !m_PendingSeekTime.IsValid() && IsNetworkAsset())
    {
        const double elapsed = avf::ClockNow() - m_LastProducedPixelBufferTime;
        // Two frame periods, but at least 5 s. At 24 frames per second the first term is about
        // 0.08, so 5 applies; at 0.1 it is 20 s. A player rate of 0 makes the limit infinite.
        const double limit = std::max(2.0 / (m_FrameRate * m_Player->GetRate()), 5.0);
        if (elapsed > limit)
        {
            m_HaveReportedConnectivityError = true;
            ReportError("Player having difficulty streaming video \"%s\"", GetAssetURL().c_str());
        }
    }
    return nullptr;
}

// --- End, stalls, routes ---

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // Rescaling moves the end of the timeline, so an end seen during it neither loops, stops nor
    // calls back.
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(avf::kTimeZero);
    else
        m_PlayState = kStopped;
    // Runs at the end of each loop as well. The callback is read when the block runs, so one
    // cleared in the meantime is not called.
    UpdateQueueAdd([this] {
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::PlayerItemFailedToPlayToEndTime(const avf::Notification& notification)
{
    ReportError("Player failed to play to end \"%s\"\n%s", GetAssetURL().c_str(), notification.errorDescription.c_str());
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const avf::Time t = GetCurrentTime();
    VZ_REPORT(
        kModeWarning, "Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", avf::TimeGetSeconds(t));
    // The time is in asset units, as SeekTo expects; seeking to the current position is what
    // restarts playback.
    SeekTo(t);
}

void AVFoundationMediaLoader::HandleAudioHardwareRouteChanged(const avf::Notification& notification)
{
    if (m_PlayState != kPlaying)
        return;
    auto reason = notification.userInfo.find(avf::kAudioSessionRouteChangeReasonKey);
    if (reason == notification.userInfo.end() || reason->second != kRouteOldDeviceUnavailable)
        return;
    LogString("Restarting video playback after audio device change");
    // Pausing drops the player's rate to 0, so SetEffectivePlayerRate does not take its early
    // return and really starts playback again.
    m_Player->Pause();
    SetEffectivePlayerRate(m_PlaybackRate);
}

// --- Audio ---

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track)
{
    std::vector<std::shared_ptr<avf::AssetTrack>> audio =
        m_Asset ? m_Asset->TracksWithMediaType(avf::kMediaTypeAudio) : std::vector<std::shared_ptr<avf::AssetTrack>>();
    if (track >= audio.size() || audio[track]->languageCode.empty())
        return core::string(kMemVideo);
    return core::string(audio[track]->languageCode.c_str(), kMemVideo);
}

// On false the caller's format is left untouched, so it must not be read.
bool AVFoundationMediaLoader::GetAudioFormat(uint16_t track, avf::AudioStreamDescription* format)
{
    std::vector<std::shared_ptr<avf::AssetTrack>> audio =
        m_Asset ? m_Asset->TracksWithMediaType(avf::kMediaTypeAudio) : std::vector<std::shared_ptr<avf::AssetTrack>>();
    if (track >= audio.size() || audio[track]->channels <= 0)
        return false;
    format->channelsPerFrame = static_cast<uint32_t>(audio[track]->channels);
    format->sampleRate = audio[track]->sampleRate;
    return true;
}

AudioSampleProviderHandle AVFoundationMediaLoader::GetSampleProvider(uint16_t track)
{
    if (track >= m_AudioTaps.size() || m_AudioTaps[track] == nullptr)
        return AudioSampleProviderHandle();
    // The handle can still be empty, because the provider is acquired only when the tap has been
    // prepared.
    return static_cast<TapStorage*>(m_AudioTaps[track]->GetStorage())->provider;
}

bool AVFoundationMediaLoader::HasEnabledAudioSource(uint16_t track)
{
    // StopOutput clears the record pointer, after which no track counts as an enabled source.
    AVFoundationVideoPlayback* playback = m_PlayerPriv != nullptr ? m_PlayerPriv->m_Playback : nullptr;
    return track < m_AudioTaps.size() && m_AudioTaps[track] != nullptr && playback != nullptr && playback->IsAudioTrackEnabled(track) &&
           playback->HasAudioTrackConsumer(track);
}

// Picks the source of an audio fact: the provider for a tapped track, the asset's own format for
// others, and 0 when neither can answer.
template<typename Fact>
Fact AVFoundationMediaLoader::AudioFact(uint16_t track, Fact (*fromProvider)(const AudioSampleProvider&),
                                        Fact (*fromFormat)(const avf::AudioStreamDescription&))
{
    if (!IsReady())
        return 0;
    if (HasEnabledAudioSource(track))
    {
        // A tapped track with no provider yet gives 0 and does not fall back to the asset's
        // format.
        AudioSampleProviderHandle provider = GetSampleProvider(track);
        return provider ? fromProvider(*provider.Get()) : 0;
    }
    avf::AudioStreamDescription format;
    return GetAudioFormat(track, &format) ? fromFormat(format) : 0;
}

uint16_t AVFoundationMediaLoader::GetAudioChannelCount(uint16_t track)
{
    // The template argument is spelled out because a lambda converts to a function pointer only
    // when the parameter type is already known.
    return AudioFact<uint16_t>(
        track,
        [](const AudioSampleProvider& provider) { return provider.GetChannelCount(); },
        [](const avf::AudioStreamDescription& format) { return static_cast<uint16_t>(format.channelsPerFrame); });
}

uint32_t AVFoundationMediaLoader::GetAudioSampleRate(uint16_t track)
{
    return AudioFact<uint32_t>(
        track,
        [](const AudioSampleProvider& provider) { return provider.GetSampleRate(); },
        [](const avf::AudioStreamDescription& format) { return static_cast<uint32_t>(format.sampleRate); });
}

void AVFoundationMediaLoader::ApplyDirectAudioMix(uint16_t track, float volume)
{
    if (!m_PlayerItem)
        return;
    std::shared_ptr<avf::AudioMix> mix = std::make_shared<avf::AudioMix>();
    avf::AudioMixInputParameters parameters;
    parameters.track = track;
    parameters.volume = volume;
    mix->Add(parameters);
    m_PlayerItem->SetAudioMix(mix);
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // While muted the volume is only stored, and unmuting applies it.
    if (m_DirectAudioInfos[track].mute != 0.0f)
        return;
    ApplyDirectAudioMix(track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    const float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    // A track at 0.4 goes to 0 when muted and back to 0.4 afterwards, since muting leaves the
    // stored volume alone.
    ApplyDirectAudioMix(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

// --- Callbacks and the main-thread queue ---

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

void AVFoundationMediaLoader::UpdateQueueAdd(std::function<void()> block)
{
    // Callbacks on other threads add here while the queue is being flushed, hence the lock. Once
    // the loader is terminated, new blocks are dropped.
    AutoLockT<ReadWriteSpinLock> lock(m_UpdateQueueLock);
    if (!IsTerminated())
        m_UpdateQueue.push_back(std::move(block));
}

void AVFoundationMediaLoader::UpdateQueueFlush()
{
    std::vector<std::function<void()>> taken;
    {
        // The queue is emptied under the lock but run outside it, so blocks may add further blocks
        // without deadlock. Those wait for the next flush.
        AutoLockT<ReadWriteSpinLock> lock(m_UpdateQueueLock);
        taken.swap(m_UpdateQueue);
    }
    // The loader may lose its last other reference in a block.
    std::shared_ptr<AVFoundationMediaLoader> self = shared_from_this();
    for (std::function<void()>& block : taken)
        if (!IsTerminated())
            block();
}

void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to fit, and the result is still terminated.
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    if (CurrentThreadIsMainThread())
    {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    // The text is copied into the block because the local buffer is gone by the time the queue
    // runs.
    UpdateQueueAdd([this, text = std::string(message)] {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, text.c_str());
    });
}

// --- File ranges ---

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(avf::ResourceLoadingRequest& request)
{
    std::shared_ptr<VideoDataFileProvider> provider;
    {
        // The lock covers only the copy of the pointer. The copy keeps the provider alive if Close
        // resets the member while the request is being served.
        AutoLockT<LightLock> lock(m_DataProviderLock);
        provider = m_DataProvider;
    }
    if (!provider)
        return false;
    return AVFoundationServeFileRange(request, *provider, m_DataProviderLock, m_ReadChunkSize, AVFoundationReadPool::Get());
}

bool AVFoundationMediaLoader::SchemeSupported(const char* scheme)
{
    return AVFoundationSchemeSupported(scheme);
}

// --- Closing ---

void AVFoundationMediaLoader::Close()
{
    if (m_Player)
        m_Player->Pause();
    // The observers go before the item is replaced by null below, so that the teardown does not
    // call back into the loader.
    if (m_PlayerItem && m_StatusObservation != 0)
        m_PlayerItem->RemoveObserver(m_StatusObservation);
    if (m_Player && m_CurrentItemObservation != 0)
        m_Player->RemoveObserver(m_CurrentItemObservation);
    m_StatusObservation = 0;
    m_CurrentItemObservation = 0;
    for (uint64_t token : m_Notifications)
        avf::NotificationCenter::Default().RemoveObserver(token);
    m_Notifications.clear();
    if (m_Asset)
        m_Asset->SetResourceLoaderDelegate(nullptr);
    if (m_PlayerItem)
        m_PlayerItem->RemoveOutput(m_VideoOutput);
    if (m_Player)
        m_Player->ReplaceCurrentItem(nullptr);
    // Gives up the references from creation. A tap still held elsewhere, as by a queued block, is
    // finalized when its last holder lets go.
    for (avf::AudioTap* tap : m_AudioTaps)
        avf::Release(tap);
    m_AudioTaps.clear();
    m_VideoOutput.reset();
    m_Asset.reset();
    m_PlayerItem.reset();
    m_Composition.reset();
    // Zero until ReadTrackFacts or Prepare sets it again; DivideTime has its own answers for this
    // value.
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = avf::kTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player.reset();
    {
        // A request still being served keeps its own reference to the provider.
        AutoLockT<LightLock> lock(m_DataProviderLock);
        m_DataProvider.reset();
    }
    ResetFacts();
    m_DirectAudioInfos.clear();
    m_TimeScale = 0;
    m_PlaybackRate = 1.0f;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = kStopped;
    m_Status = 0;
    m_LastProducedPixelBufferTime = kDistantPast;
    m_HaveReportedConnectivityError = false;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}

// Cuts the link to the playback without closing the asset: pending blocks are discarded, and the
// taps stop delivering samples.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    {
        AutoLockT<ReadWriteSpinLock> lock(m_UpdateQueueLock);
        m_UpdateQueue.clear();
    }
    if (!m_PlayerItem)
        return;
    // Taps run on their own callbacks, so each is told through its storage; TapProcess then still
    // silences the track but queues nothing.
    if (std::shared_ptr<avf::AudioMix> mix = m_PlayerItem->GetAudioMix())
        for (const avf::AudioMixInputParameters& parameters : mix->GetInputParameters())
            if (parameters.tap != nullptr)
                static_cast<TapStorage*>(parameters.tap->GetStorage())->stopped = true;
}
