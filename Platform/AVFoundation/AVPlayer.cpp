/*
 * Plays synthetic movies in memory behind an asset, item and player interface, with a text header
 * in place of real media and computed pixels and tones in place of decoding. Asynchronous work
 * goes through DispatchPlatform to one background thread, which runs callbacks in order and
 * between them ticks the live players. An asset loads its header and tracks first; an item then
 * copies those tracks, and a player gives the item a rate. Position is not accumulated but
 * computed from an anchor and the clock, so whatever alters rate or position must re-anchor. State
 * sits behind separate mutexes, and user callbacks mostly run after these are released.
 */
#include "Platform/AVFoundation/AVPlayer.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <thread>
#include "Platform/AVFoundation/AVFoundation.h"

namespace avf
{
const char kPlayerItemDidPlayToEndTime[] = "AVPlayerItemDidPlayToEndTimeNotification";
const char kPlayerItemFailedToPlayToEndTime[] = "AVPlayerItemFailedToPlayToEndTimeNotification";
const char kPlayerItemPlaybackStalled[] = "AVPlayerItemPlaybackStalledNotification";
const char kAudioSessionRouteChange[] = "AVAudioSessionRouteChangeNotification";
const char kAudioSessionRouteChangeReasonKey[] = "AVAudioSessionRouteChangeReasonKey";

namespace
{
constexpr uint32_t kFourCCBGRA = 0x42475241; // 'BGRA'
// Largest block of frames a tap gets in one process call; the same number is announced to its
// prepare callback, so a tap may size its buffers by it.
constexpr int64_t kTapMostFrames = 4096;
// For files and delegate-served assets the whole header line, newline included, has to fit in this
// many bytes, or ParseMovieHeader finds no line end and the load fails.
constexpr size_t kHeaderBytes = 4096;

// --- The platform thread ---
struct PlatformThread
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    std::thread thread;

    PlatformThread()
    {
        // The thread starts inside the constructor, which works because mutex, wake and work are
        // declared before it and so already exist when Run begins.
        thread = std::thread([this] { Run(); });
        thread.detach();
    }
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // The timeout is what drives playback: with an empty queue the loop still falls
            // through to TickAll about every 2 ms. Queued work ends the wait early.
            wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return !work.empty(); });
            while (!work.empty())
            {
                std::function<void()> next = std::move(work.front());
                work.pop_front();
                // Released while the callback runs, since callbacks often call DispatchPlatform,
                // which takes this same non-recursive mutex and would otherwise deadlock.
                lock.unlock();
                next();
                lock.lock();
            }
            lock.unlock();
            // Ticking also happens unlocked, because a tick can post notifications whose handlers
            // queue more work.
            Player::TickAll();
            lock.lock();
        }
    }
};

PlatformThread& GetPlatformThread()
{
    // Lives for the whole process: platform callbacks may still be queued at exit.
    static PlatformThread* const platform = new PlatformThread();
    // The first call starts the thread, so no ticking happens until something has been dispatched.
    return *platform;
}

// Atomic because the platform thread reads the clock on each tick while another thread may switch
// or advance it.
std::atomic<bool> s_ManualClock{false};
std::atomic<double> s_ManualNow{0.0};

// Guards the table below, which is keyed by the exact URL text.
std::mutex s_NetworkMutex;
std::map<std::string, MovieDescription>& NetworkMovies()
{
    static std::map<std::string, MovieDescription> movies;
    return movies;
}

// Guards the count of forced failures left for each key name. The table is shared by all assets.
std::mutex s_FailMutex;
std::map<std::string, int32_t>& FailingKeys()
{
    static std::map<std::string, int32_t> keys;
    return keys;
}
std::atomic<int32_t> s_CreatedAssets{0};

// Guards the list of players to tick. The entries are weak, so being listed does not keep a player
// alive.
std::mutex s_PlayersMutex;
std::vector<std::weak_ptr<Player>>& LivePlayers()
{
    static std::vector<std::weak_ptr<Player>> players;
    return players;
}

// %XX escapes decoded.
std::string PercentDecoded(const std::string& text)
{
    // Example: in "a%20b" the digits "20" are read as hexadecimal 32, a space, giving "a b". A
    // percent sign with fewer than two characters after it is copied as it stands.
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}

// --- The synthetic movie ---

std::string MovieHeader(const MovieDescription& d)
{
    std::ostringstream out;
    // Seventeen significant digits let a double survive the trip through text and back unchanged.
    out.precision(17);
    out << "vzmovie 1 width=" << d.width << " height=" << d.height << " rate=" << d.frameRate << " duration=" << d.duration
        << " datarate=" << d.estimatedDataRate << " alpha=" << (d.alpha ? 1 : 0) << " playable=" << (d.playable ? 1 : 0)
        << " video=" << d.videoTracks;
    // An empty language is written as "-", because the parser's sscanf needs at least one
    // character there to count the fourth field.
    for (const MovieDescription::Audio& a : d.audio)
        out << " audio=" << a.channels << ',' << a.sampleRate << ',' << a.tone << ',' << (a.language.empty() ? "-" : a.language);
    out << '\n';
    return out.str();
}

bool ParseMovieHeader(const void* bytes, size_t length, MovieDescription* description)
{
    const char* text = static_cast<const char*>(bytes);
    // The search is bounded by length, since the bytes are not necessarily terminated by a zero.
    const char* end = static_cast<const char*>(std::memchr(text, '\n', length));
    // Length is tested before strncmp reads ten bytes. Once the prefix matches, the newline must
    // lie at or after text + 10, so the range taken below is valid.
    if (end == nullptr || length < 10 || std::strncmp(text, "vzmovie 1 ", 10) != 0)
        return false;
    MovieDescription d;
    std::istringstream in(std::string(text + 10, end));
    std::string field;
    // Fields may come in any order. An unknown key is skipped, a missing one keeps its default,
    // and a field without '=' rejects the whole header.
    while (in >> field)
    {
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = field.substr(0, equals);
        const std::string value = field.substr(equals + 1);
        if (key == "width")
            d.width = std::stoi(value);
        else if (key == "height")
            d.height = std::stoi(value);
        else if (key == "rate")
            d.frameRate = std::stod(value);
        else if (key == "duration")
            d.duration = std::stod(value);
        else if (key == "datarate")
            d.estimatedDataRate = std::stod(value);
        else if (key == "alpha")
            d.alpha = value == "1";
        else if (key == "playable")
            d.playable = value == "1";
        else if (key == "video")
            d.videoTracks = std::stoi(value);
        else if (key == "audio")
        {
            MovieDescription::Audio a;
            char language[32] = {};
            // Example: "2,48000,440,en" gives 2 channels, 48000 samples a second, a 440 Hz tone
            // and language "en". All four parts are required, and the width of 31 leaves room for
            // the terminator in language.
            if (std::sscanf(value.c_str(), "%d,%lf,%lf,%31s", &a.channels, &a.sampleRate, &a.tone, language) != 4)
                return false;
            a.language = std::strcmp(language, "-") == 0 ? std::string() : std::string(language);
            d.audio.push_back(a);
        }
    }
    *description = d;
    return true;
}

void DescribeNetworkMovie(const std::string& url, const MovieDescription& description)
{
    std::lock_guard<std::mutex> lock(s_NetworkMutex);
    // Describing the same URL again replaces the earlier description. Assets that have already
    // loaded keep the one they copied.
    NetworkMovies()[url] = description;
}

void ClearNetworkMovies()
{
    std::lock_guard<std::mutex> lock(s_NetworkMutex);
    NetworkMovies().clear();
}

void MovieFramePixel(int64_t frame, uint8_t bgra[4])
{
    // The colour encodes the frame number modulo 256: frame 300 gives low = 44, so blue is 44 and
    // green 211. Frames 256 apart look the same.
    const uint8_t low = static_cast<uint8_t>(frame & 255);
    bgra[0] = low;
    bgra[1] = static_cast<uint8_t>(255 - low);
    bgra[2] = 128;
    bgra[3] = 255;
}

// --- The platform thread and clock ---

void DispatchPlatform(std::function<void()> work)
{
    // Callable from any thread, platform callbacks included. Work runs in the order it was queued,
    // and nothing runs inside this call.
    PlatformThread& platform = GetPlatformThread();
    std::lock_guard<std::mutex> lock(platform.mutex);
    platform.work.push_back(std::move(work));
    platform.wake.notify_one();
}

// Blocks until the platform thread has caught up. It must not be called on that thread, which
// would then wait for work that only it can run.
void WaitForPlatform()
{
    // Two rounds: the work queued by the first round's callbacks runs too, then a tick.
    for (int round = 0; round < 2; ++round)
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        DispatchPlatform([&] {
            // Ticks before reporting, so a clock advance made before the wait has taken effect on
            // the players when the caller resumes.
            Player::TickAll();
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            // Notified with the mutex held: the waiter cannot return and destroy done, a local of
            // its stack frame, before this call has been made.
            done.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
}

double ClockNow()
{
    if (s_ManualClock.load())
        return s_ManualNow.load();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SetManualClock(bool manual)
{
    // The value is stored before the flag, so a thread that sees the manual clock switched on
    // reads 1000 and not a leftover. Each switch to manual restarts at 1000, discarding earlier
    // advances.
    s_ManualNow.store(manual ? 1000.0 : 0.0);
    s_ManualClock.store(manual);
}

void AdvanceClock(double seconds)
{
    // Has an effect on ClockNow only in manual mode: after SetManualClock(true), advancing by 0.5
    // makes it return 1000.5.
    s_ManualNow.store(s_ManualNow.load() + seconds);
}

// --- Notifications ---

NotificationCenter& NotificationCenter::Default()
{
    // Created on first use and never destroyed, so the platform thread can still post while the
    // process is exiting.
    static NotificationCenter* const center = new NotificationCenter();
    return *center;
}

// A null object subscribes to the name from every sender; otherwise only posts carrying that same
// pointer match. The returned token is what RemoveObserver needs.
uint64_t NotificationCenter::AddObserver(const std::string& name, const void* object, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint64_t token = m_NextToken++;
    // The handler is held by shared pointer so that Post can keep it alive after letting go of the
    // lock.
    m_Registrations.push_back(Registration{token, name, object, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::RemoveObserver(uint64_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An unknown or already removed token matches nothing and is ignored.
    m_Registrations.erase(std::remove_if(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& r) { return r.token == token; }),
                          m_Registrations.end());
}

void NotificationCenter::Post(const Notification& notification)
{
    // Handlers are collected under the lock but called after it, so a handler may add or remove
    // observers. One removed in between can therefore still get this notification.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Registration& r : m_Registrations)
            if (r.name == notification.name && (r.object == nullptr || r.object == notification.object))
                handlers.push_back(r.handler);
    }
    for (const std::shared_ptr<Handler>& handler : handlers)
        (*handler)(notification);
}

void PostAudioRouteChange(int64_t reason)
{
    // Posted from the platform thread, like the item notifications, so the caller returns before
    // any handler need have run.
    DispatchPlatform([reason] {
        Notification notification;
        notification.name = kAudioSessionRouteChange;
        notification.userInfo[kAudioSessionRouteChangeReasonKey] = reason;
        NotificationCenter::Default().Post(notification);
    });
}

// --- Assets ---

Asset::Asset(std::string url)
    : m_URL(std::move(url))
{
    s_CreatedAssets.fetch_add(1);
}

// An empty URL gives null; any other is accepted here, and a bad one shows up only when keys are
// loaded. The asset must be owned by a shared pointer because loading calls shared_from_this.
std::shared_ptr<Asset> Asset::Create(const std::string& url, bool)
{
    if (url.empty())
        return nullptr;
    return std::shared_ptr<Asset>(new Asset(url));
}

void Asset::SetResourceLoaderDelegate(ResourceLoaderDelegate delegate)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = std::move(delegate);
}

void Asset::FailNextKeyLoads(const std::string& key, int32_t count)
{
    std::lock_guard<std::mutex> lock(s_FailMutex);
    // Sets the count and does not add to it. With 2, the next two loads of the key fail on
    // whichever assets ask, and the third can succeed; 0 cancels.
    FailingKeys()[key] = count;
}

int32_t Asset::GetCreatedCount()
{
    return s_CreatedAssets.load();
}

// Picks the source by scheme: the described table for http and https, the disk for file, the
// delegate for the rest. It takes m_Mutex itself, so it must be called without that lock.
bool Asset::ReadDescription(MovieDescription* description)
{
    const std::string scheme = LowerCase(URLScheme(m_URL));
    if (scheme == "http" || scheme == "https")
    {
        std::lock_guard<std::mutex> lock(s_NetworkMutex);
        // The lookup uses the URL as given. Only the scheme test ignores case.
        auto found = NetworkMovies().find(m_URL);
        if (found == NetworkMovies().end())
            return false;
        *description = found->second;
        return true;
    }
    std::vector<uint8_t> header;
    if (scheme == "file")
    {
        std::string path = PercentDecoded(m_URL.substr(5));
        if (path.compare(0, 2, "//") == 0)
            path = path.substr(2);
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return false;
        header.resize(kHeaderBytes);
        // Shrinks the buffer to what was really read, so a short file does not leave zero bytes
        // behind its text.
        header.resize(std::fread(header.data(), 1, header.size(), file));
        std::fclose(file);
    }
    else
    {
        // A scheme the kit does not serve: the bytes come from the resource loader's delegate.
        ResourceLoaderDelegate delegate;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Copied out so that the delegate runs without the asset's lock and may call back into
            // the asset.
            delegate = m_Delegate;
        }
        if (!delegate)
            return false;
        ResourceLoadingRequest request(m_URL, true, true, 0, kHeaderBytes);
        // The delegate has to finish the request before returning; a request it leaves pending
        // counts as a failed load.
        if (!delegate(request) || !request.IsFinished())
            return false;
        const int64_t length = request.GetContentInformationRequest()->contentLength;
        for (const std::shared_ptr<Data>& data : request.GetResponses())
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data->GetBytes());
            header.insert(header.end(), bytes, bytes + data->GetLength());
        }
        // The delegate may answer with more than the resource holds: if it reports a length of 120
        // but supplies 4096 bytes, only the first 120 are parsed.
        if (int64_t(header.size()) > length)
            header.resize(size_t(length));
    }
    return ParseMovieHeader(header.data(), header.size(), description);
}

// Marks the keys as loading before returning and settles them later on the platform thread. The
// completion is called on success and on failure alike, so callers must check each key's status.
void Asset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& key : keys)
            m_Keys[key] = kKeyLoading;
    }
    // Holding self keeps the asset alive until the load has run, even if the caller drops it.
    DispatchPlatform([self = shared_from_this(), this, keys, completion = std::move(completion)] {
        MovieDescription description;
        // Read before m_Mutex is taken, since ReadDescription locks it for a delegate-served asset
        // and the mutex is not recursive.
        const bool described = ReadDescription(&description);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Tracks are built by the first successful read only. Without this test a second load
            // would append them all again.
            if (described && !m_Described)
            {
                m_Described = true;
                m_Description = description;
                const Time duration = TimeMakeWithSeconds(description.duration, 600);
                for (int32_t i = 0; i < description.videoTracks; ++i)
                {
                    std::shared_ptr<AssetTrack> track = std::make_shared<AssetTrack>();
                    track->mediaType = kMediaTypeVideo;
                    // Indices count within one media type, so the first audio track is also 0.
                    track->index = i;
                    track->width = description.width;
                    track->height = description.height;
                    track->duration = duration;
                    track->nominalFrameRate = static_cast<float>(description.frameRate);
                    track->estimatedDataRate = static_cast<float>(description.estimatedDataRate);
                    track->mediaSubType = description.alpha ? kFourCCBGRA : 0x61766331; // 'avc1'
                    m_Tracks.push_back(track);
                }
                for (size_t i = 0; i < description.audio.size(); ++i)
                {
                    std::shared_ptr<AssetTrack> track = std::make_shared<AssetTrack>();
                    track->mediaType = kMediaTypeAudio;
                    track->index = static_cast<int32_t>(i);
                    track->duration = duration;
                    track->naturalTimeScale = static_cast<int32_t>(description.audio[i].sampleRate);
                    track->mediaSubType = 0x6C70636D; // 'lpcm'
                    track->languageCode = description.audio[i].language;
                    track->channels = description.audio[i].channels;
                    track->sampleRate = description.audio[i].sampleRate;
                    track->tone = description.audio[i].tone;
                    m_Tracks.push_back(track);
                }
            }
            for (const std::string& key : keys)
            {
                bool fails = !described;
                // Locked inside m_Mutex; any other code needing both must keep this order.
                std::lock_guard<std::mutex> failLock(s_FailMutex);
                auto failing = FailingKeys().find(key);
                if (failing != FailingKeys().end() && failing->second > 0)
                {
                    // The count drops even if the load had failed anyway, and a key listed twice
                    // in one call uses up two. A forced failure affects only the key's status:
                    // tracks that were read stay in place.
                    --failing->second;
                    fails = true;
                }
                m_Keys[key] = fails ? kKeyFailed : kKeyLoaded;
            }
        }
        // Called with both locks released, so that it can query the asset.
        completion();
    });
}

KeyStatus Asset::StatusOfValueForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Keys.find(key);
    // A key that was not requested reports unknown, as distinct from loading or failed.
    return found != m_Keys.end() ? found->second : kKeyUnknown;
}

bool Asset::IsPlayable()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Described && m_Description.playable;
}

Time Asset::GetDuration()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Zero until a description has been read, which makes the item's duration zero as well.
    return m_Described ? TimeMakeWithSeconds(m_Description.duration, 600) : kTimeZero;
}

std::vector<std::shared_ptr<AssetTrack>> Asset::TracksWithMediaType(uint32_t mediaType)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::shared_ptr<AssetTrack>> tracks;
    for (const std::shared_ptr<AssetTrack>& track : m_Tracks)
        if (track->mediaType == mediaType)
            tracks.push_back(track);
    // An empty list can mean either that the asset has no such track or that it has not loaded
    // yet.
    return tracks;
}

std::vector<std::shared_ptr<AssetTrack>> Asset::GetTracks()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

// --- Compositions ---

Composition::Composition(std::shared_ptr<Asset> asset)
    : m_Asset(std::move(asset))
{
}

bool Composition::InsertAsset(const Time& duration)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AssetSeconds = TimeGetSeconds(duration);
    // Composed and asset lengths start equal, giving a scale of 1 until ScaleTo stretches the
    // first of them.
    m_Seconds = m_AssetSeconds;
    return duration.IsNumeric();
}

Time Composition::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return TimeMakeWithSeconds(m_Seconds, 1000000000);
}

void Composition::ScaleTo(const Time& duration)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (duration.IsNumeric())
        m_Seconds = TimeGetSeconds(duration);
}

double Composition::GetScale() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Item seconds per asset second: 10 seconds of asset stretched to 20 gives 2.0, half speed.
    // Dividing an item time by it gives the asset time. With no inserted length it is 1.0,
    // avoiding a division by zero.
    return m_AssetSeconds > 0.0 ? m_Seconds / m_AssetSeconds : 1.0;
}

// --- Audio taps ---

AudioTap::AudioTap(const AudioTapCallbacks& callbacks)
    : m_Callbacks(callbacks)
{
    if (m_Callbacks.init != nullptr)
        m_Callbacks.init(this, m_Callbacks.clientInfo, &m_Storage);
}

AudioTap::~AudioTap()
{
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

int32_t AudioTapCreate(const AudioTapCallbacks* callbacks, uint32_t, AudioTap** tap)
{
    // A missing process callback is refused here because Tick calls it without testing it. The
    // other callbacks may be null.
    if (callbacks == nullptr || tap == nullptr || callbacks->version != 0 || callbacks->process == nullptr)
        return kReturnInvalidArgument;
    *tap = new AudioTap(*callbacks);
    return kReturnSuccess;
}

// Meant to be called from within a tap's process callback: Tick sets the source just before that
// call and clears it right after, so at other times this returns the invalid-argument code.
int32_t AudioTapGetSourceAudio(AudioTap* tap, int64_t frames, AudioBufferList* buffers, uint32_t* flagsOut, TimeRange* range, int64_t* framesOut)
{
    const AudioTap::Source* source = tap != nullptr ? tap->GetSource() : nullptr;
    if (source == nullptr || buffers == nullptr)
        return kReturnInvalidArgument;
    const std::vector<std::vector<float>>& channels = *source->channels;
    const int64_t available = channels.empty() ? 0 : int64_t(channels[0].size());
    // Gives no more than the current block holds: asking for 1024 frames of a 480-frame block
    // copies 480, or 1920 bytes per channel.
    const int64_t count = std::min(frames, available);
    // One buffer per channel, not interleaved. Channels beyond the list's capacity are left out.
    buffers->count = static_cast<uint32_t>(std::min<size_t>(channels.size(), AudioBufferList::kMostBuffers));
    for (uint32_t i = 0; i < buffers->count; ++i)
    {
        AudioBuffer& buffer = buffers->buffers[i];
        const uint32_t bytes = static_cast<uint32_t>(count * sizeof(float));
        // On entry byteSize is the capacity, on return the bytes written. A buffer that is null or
        // too small stops the copy, with earlier buffers already filled and the outputs below not
        // set.
        if (buffer.data == nullptr || buffer.byteSize < bytes)
            return kReturnInvalidArgument;
        std::memcpy(buffer.data, channels[i].data(), bytes);
        buffer.channels = 1;
        buffer.byteSize = bytes;
    }
    if (flagsOut != nullptr)
        *flagsOut = 0;
    // The range describes the whole block, even when fewer frames were copied.
    if (range != nullptr)
        *range = source->range;
    if (framesOut != nullptr)
        *framesOut = count;
    return kReturnSuccess;
}

AudioMix::~AudioMix()
{
    for (const AudioMixInputParameters& parameters : m_Parameters)
        Release(parameters.tap);
}

void AudioMix::Add(const AudioMixInputParameters& parameters)
{
    if (parameters.tap != nullptr)
        parameters.tap->Retain();
    m_Parameters.push_back(parameters);
}

// --- Asset readers ---
SampleBuffer::SampleBuffer(PixelBuffer* image, const Time& presentationTime)
    : m_Image(image)
    , m_PresentationTime(presentationTime)
{
    if (m_Image != nullptr)
        m_Image->Retain();
}

SampleBuffer::~SampleBuffer()
{
    avf::Release(m_Image);
}

AssetReaderTrackOutput::AssetReaderTrackOutput(std::shared_ptr<AssetTrack> track, uint32_t pixelFormat)
    : m_Track(std::move(track))
    , m_PixelFormat(pixelFormat)
{
}

// Makes the next frame of the track within the reader's range, or returns null when there is none.
// The caller owns the returned sample. A cancelled, unstarted or destroyed reader also gives null.
SampleBuffer* AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr || m_Reader->m_Status != AssetReader::kReading || m_Track == nullptr || m_Track->nominalFrameRate <= 0.0f)
        return nullptr;
    const double rate = m_Track->nominalFrameRate;
    const double trackEnd = TimeGetSeconds(m_Track->duration);
    const TimeRange& range = m_Reader->m_Range;
    const double start = range.start.IsNumeric() ? TimeGetSeconds(range.start) : 0.0;
    // A duration that is not numeric, such as the default positive infinity, means up to the end
    // of the track.
    const double end = range.duration.IsNumeric() ? std::min(trackEnd, start + TimeGetSeconds(range.duration)) : trackEnd;
    // Takes the first frame starting at or after the range start: 0.5 s at 25 frames a second is
    // 12.5, so frame 13. The small subtraction stops rounding noise just above a whole number from
    // skipping a frame, and the max keeps reading moving forward.
    m_NextFrame = std::max<int64_t>(m_NextFrame, static_cast<int64_t>(std::ceil(start * rate - 1e-6)));
    const double seconds = double(m_NextFrame) / rate;
    // The end is exclusive: with 2 seconds at 30 frames a second the last frame is 59, as frame 60
    // would start exactly at 2.0.
    if (seconds >= end - 1e-9)
    {
        // The status belongs to the reader, so reaching the end here ends reading for its other
        // outputs too.
        m_Reader->m_Status = AssetReader::kCompleted;
        return nullptr;
    }
    PixelBuffer* image = new PixelBuffer(static_cast<int32_t>(m_Track->width), static_cast<int32_t>(m_Track->height), m_PixelFormat);
    // Only BGRA buffers are painted; for other formats the contents stay as PixelBuffer created
    // them.
    if (m_PixelFormat == kPixelFormat32BGRA)
    {
        uint8_t pixel[4];
        MovieFramePixel(m_NextFrame, pixel);
        uint8_t* bytes = image->GetBaseAddress();
        for (size_t i = 0; i < image->GetBytesPerRow() * size_t(image->GetHeight()); i += 4)
            std::memcpy(bytes + i, pixel, 4);
    }
    // The fallback of 600 divides evenly by 24, 25 and 30 frames a second, so such frame times
    // need no rounding.
    const int32_t timescale = m_Track->naturalTimeScale > 0 ? m_Track->naturalTimeScale : 600;
    SampleBuffer* sample = new SampleBuffer(image, TimeMakeWithSeconds(seconds, timescale));
    // Drops the creation reference. The sample took its own, so the image now lives as long as the
    // sample.
    image->Release();
    ++m_NextFrame;
    return sample;
}

AssetReader::AssetReader(std::shared_ptr<Asset> asset)
    : m_Asset(std::move(asset))
{
    m_Range.start = kTimeZero;
    m_Range.duration = kTimePositiveInfinity;
}

AssetReader::~AssetReader()
{
    // Outputs may outlive the reader and hold a plain pointer to it; clearing it makes their next
    // copy return null.
    for (const std::shared_ptr<AssetReaderTrackOutput>& output : m_Outputs)
        output->m_Reader = nullptr;
}

std::shared_ptr<AssetReader> AssetReader::Create(std::shared_ptr<Asset> asset, std::string* error)
{
    // The "tracks" key must have loaded first, since outputs are checked against the asset's track
    // list.
    if (asset == nullptr || asset->StatusOfValueForKey("tracks") != kKeyLoaded)
    {
        if (error != nullptr)
            *error = "Cannot Open";
        return nullptr;
    }
    return std::shared_ptr<AssetReader>(new AssetReader(std::move(asset)));
}

bool AssetReader::CanAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const
{
    // An output belongs to one reader at most, and outputs can be added only before reading
    // starts.
    if (output == nullptr || output->m_Reader != nullptr || m_Status != kUnknown)
        return false;
    for (const std::shared_ptr<AssetTrack>& track : m_Asset->GetTracks())
        if (track == output->GetTrack())
            return true;
    return false;
}

void AssetReader::AddOutput(std::shared_ptr<AssetReaderTrackOutput> output)
{
    if (!CanAddOutput(output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(std::move(output));
}

bool AssetReader::StartReading()
{
    // A reader starts once. Starting it again, or with no outputs, marks it failed, even if it was
    // reading until then.
    if (m_Status != kUnknown || m_Outputs.empty())
    {
        m_Status = kFailed;
        m_Error = "Cannot Decode";
        return false;
    }
    m_Status = kReading;
    return true;
}

void AssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status, so a late cancel does not hide the
    // result.
    if (m_Status == kReading || m_Status == kUnknown)
        m_Status = kCancelled;
}

// --- Video output ---

std::shared_ptr<VideoOutput> VideoOutput::Create(uint32_t pixelFormat)
{
    if (pixelFormat != kFourCCBGRA)
        return nullptr;
    return std::shared_ptr<VideoOutput>(new VideoOutput());
}

// Turns an item time into a frame number, or -1 without an item, a numeric time or a video track.
// Callers hold m_Mutex, which keeps m_Item from being detached and its item destroyed meanwhile.
int64_t VideoOutput::FrameAt(const Time& itemTime)
{
    if (m_Item == nullptr || !itemTime.IsNumeric())
        return -1;
    std::vector<std::shared_ptr<AssetTrack>> video = m_Item->GetAsset()->TracksWithMediaType(kMediaTypeVideo);
    if (video.empty())
        return -1;
    // Example: with scale 2, item time 3.0 is asset time 1.5, which at 30 frames a second is frame
    // 45.
    const double assetSeconds = TimeGetSeconds(itemTime) / m_Item->GetScale();
    const double duration = TimeGetSeconds(video[0]->duration);
    // Ten seconds at 30 frames a second end with frame 299. The max keeps the upper bound of the
    // clamp from falling below the lower one.
    const int64_t last = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(duration * video[0]->nominalFrameRate)) - 1);
    // The small addition keeps a product such as 44.9999999 from being floored to the frame
    // before.
    const int64_t frame = static_cast<int64_t>(std::floor(assetSeconds * video[0]->nominalFrameRate + 1e-6));
    return std::clamp<int64_t>(frame, 0, last);
}

bool VideoOutput::HasNewPixelBufferForItemTime(const Time& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int64_t frame = FrameAt(itemTime);
    // Compares with the last frame copied and records nothing, so it keeps answering true until
    // the frame is copied.
    return frame >= 0 && frame != m_LastFrame;
}

PixelBuffer* VideoOutput::CopyPixelBufferForItemTime(const Time& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int64_t frame = FrameAt(itemTime);
    if (frame < 0)
        return nullptr;
    // Indexing is valid because FrameAt returns -1 when there is no video track.
    std::shared_ptr<AssetTrack> track = m_Item->GetAsset()->TracksWithMediaType(kMediaTypeVideo)[0];
    PixelBuffer* buffer = new PixelBuffer(static_cast<int32_t>(track->width), static_cast<int32_t>(track->height));
    uint8_t pixel[4];
    MovieFramePixel(frame, pixel);
    uint8_t* bytes = buffer->GetBaseAddress();
    for (size_t i = 0; i < buffer->GetBytesPerRow() * size_t(buffer->GetHeight()); i += 4)
        std::memcpy(bytes + i, pixel, 4);
    // Copying the same frame again is allowed; this only affects what HasNewPixelBufferForItemTime
    // answers. The caller owns the returned buffer.
    m_LastFrame = frame;
    return buffer;
}

// --- Player items ---

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset, std::shared_ptr<Composition> composition)
    : m_Asset(std::move(asset))
    , m_Composition(std::move(composition))
{
    // The track list is taken once, here, so the asset's tracks have to be loaded before the item
    // is made.
    for (const std::shared_ptr<AssetTrack>& track : m_Asset->GetTracks())
        m_Tracks.push_back(PlayerItemTrack{track, true});
}

PlayerItem::~PlayerItem()
{
    for (const std::shared_ptr<VideoOutput>& output : m_Outputs)
    {
        // Waits for any copy in progress on another thread, which uses the plain pointer to this
        // item under the same lock.
        std::lock_guard<std::mutex> lock(output->m_Mutex);
        output->m_Item = nullptr;
    }
    for (AudioTap* tap : m_PreparedTaps)
        tap->Release();
}

PlayerItem::Status PlayerItem::GetStatus()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Status;
}

std::string PlayerItem::GetErrorDescription()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Error;
}

uint64_t PlayerItem::ObserveStatus(std::function<void()> observer)
{
    static std::atomic<uint64_t> s_Tokens{1};
    const uint64_t token = s_Tokens.fetch_add(1);
    auto shared = std::make_shared<std::function<void()>>(std::move(observer));
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_StatusObservers.emplace_back(token, shared);
    }
    // Each new observer gets one call even if the status does not change, so it can pick up the
    // present state. Removing it does not cancel a call already queued.
    DispatchPlatform([shared] { (*shared)(); });
    return token;
}

void PlayerItem::RemoveObserver(uint64_t token)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_StatusObservers.erase(
        std::remove_if(m_StatusObservers.begin(), m_StatusObservers.end(), [&](const auto& entry) { return entry.first == token; }),
        m_StatusObservers.end());
}

void PlayerItem::PostToObservers()
{
    // Copied first, because an observer may remove itself. The recursive mutex would let it in,
    // and the erase would invalidate a loop over the live list.
    std::vector<std::shared_ptr<std::function<void()>>> observers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        for (const auto& entry : m_StatusObservers)
            observers.push_back(entry.second);
    }
    for (const auto& observer : observers)
        (*observer)();
}

void PlayerItem::SetTrackEnabled(size_t index, bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (index < m_Tracks.size())
        m_Tracks[index].enabled = enabled;
}

double PlayerItem::GetScale()
{
    return m_Composition ? m_Composition->GetScale() : 1.0;
}

double PlayerItem::GetDurationSeconds()
{
    // Length in item time: a 10 second asset at scale 2 lasts 20 seconds.
    return TimeGetSeconds(m_Asset->GetDuration()) * GetScale();
}

// Position at clock time now, with m_Mutex held by the caller. Anchored at 5 s when the clock read
// 1000, with rate 2, it gives 8 s at 1001.5. A stall acts as rate 0, and the result stays between
// zero and the duration.
double PlayerItem::TimeAtLocked(double now)
{
    const double rate = m_Stalled ? 0.0 : m_Rate;
    const double t = m_AnchorSeconds + (now - m_AnchorClock) * rate;
    return std::clamp(t, 0.0, std::max(0.0, GetDurationSeconds()));
}

// Makes the present position the new anchor. Must run before rate or stall changes: otherwise the
// time already played would be recomputed with the new rate, and pausing would jump back to the
// old anchor.
void PlayerItem::AnchorLocked(double now)
{
    const double seconds = TimeAtLocked(now);
    // If the position has not moved, the exact Time from a seek is kept and not replaced by one
    // rebuilt from a double.
    if (seconds != m_AnchorSeconds)
        m_AnchorTime = TimeMakeWithSeconds(seconds, 1000000000);
    m_AnchorSeconds = seconds;
    m_AnchorClock = now;
}

Time PlayerItem::GetCurrentTime()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    const double seconds = TimeAtLocked(ClockNow());
    // After a seek with no movement since, this returns the very Time that was sought, with its
    // own timescale.
    if (seconds == m_AnchorSeconds && m_AnchorTime.IsNumeric())
        return m_AnchorTime;
    return TimeMakeWithSeconds(seconds, 1000000000);
}

void PlayerItem::AddOutput(std::shared_ptr<VideoOutput> output)
{
    if (!output)
        return;
    {
        // The output's lock is released before the item's is taken, so the two are not nested
        // here.
        std::lock_guard<std::mutex> outputLock(output->m_Mutex);
        output->m_Item = this;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Outputs.push_back(std::move(output));
}

void PlayerItem::RemoveOutput(const std::shared_ptr<VideoOutput>& output)
{
    if (!output)
        return;
    {
        std::lock_guard<std::mutex> outputLock(output->m_Mutex);
        output->m_Item = nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Outputs.erase(std::remove(m_Outputs.begin(), m_Outputs.end(), output), m_Outputs.end());
}

void PlayerItem::SetAudioMix(std::shared_ptr<AudioMix> mix)
{
    std::vector<std::pair<AudioTap*, AudioStreamDescription>> toPrepare;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Mix = mix;
        if (!mix)
            return;
        std::vector<std::shared_ptr<AssetTrack>> audio = m_Asset->TracksWithMediaType(kMediaTypeAudio);
        for (const AudioMixInputParameters& parameters : mix->GetInputParameters())
        {
            // A tap is prepared once per item, even if it appears twice or returns in a later mix.
            // The reference kept in m_PreparedTaps lasts until the item is destroyed, so the
            // pointer comparison cannot meet a reused address.
            if (parameters.tap == nullptr || parameters.track < 0 || size_t(parameters.track) >= audio.size() ||
                std::find(m_PreparedTaps.begin(), m_PreparedTaps.end(), parameters.tap) != m_PreparedTaps.end())
                continue;
            parameters.tap->Retain();
            m_PreparedTaps.push_back(parameters.tap);
            AudioStreamDescription format;
            format.sampleRate = audio[parameters.track]->sampleRate;
            format.channelsPerFrame = static_cast<uint32_t>(audio[parameters.track]->channels);
            toPrepare.emplace_back(parameters.tap, format);
        }
    }
    for (const auto& [tap, format] : toPrepare)
    {
        // A separate reference for the queued call, which may run after the item has released its
        // own.
        tap->Retain();
        // The captures are spelled out because C++17 lambdas cannot capture structured bindings by
        // name alone.
        DispatchPlatform([tap = tap, format = format] {
            if (tap->GetCallbacks().prepare != nullptr)
                tap->GetCallbacks().prepare(tap, kTapMostFrames, &format);
            tap->Release();
        });
    }
}

std::shared_ptr<AudioMix> PlayerItem::GetAudioMix()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Mix;
}

void PlayerItem::SetAudioTimePitchAlgorithm(const std::string& algorithm)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_PitchAlgorithm = algorithm;
}

bool PlayerItem::CanStepForward()
{
    return !m_Asset->TracksWithMediaType(kMediaTypeVideo).empty();
}

void PlayerItem::StepByCount(int32_t count)
{
    std::vector<std::shared_ptr<AssetTrack>> video = m_Asset->TracksWithMediaType(kMediaTypeVideo);
    if (video.empty() || video[0]->nominalFrameRate <= 0.0f)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    AnchorLocked(ClockNow());
    // Steps count asset frames, so the item time moved grows with the scale: one step at 25 frames
    // a second and scale 2 is 0.08 s. A negative count steps back.
    m_AnchorSeconds = std::clamp(m_AnchorSeconds + count * GetScale() / video[0]->nominalFrameRate, 0.0, GetDurationSeconds());
    m_AnchorTime = TimeMakeWithSeconds(m_AnchorSeconds, 1000000000);
    // Keeps the next tick from feeding the taps the sound of the stretch that was stepped over.
    m_FedSeconds = m_AnchorSeconds;
}

void PlayerItem::InjectStall()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // Anchoring comes before the flag so that the position freezes where playback had got to.
        // The rate is left alone, and a seek clears the stall.
        AnchorLocked(ClockNow());
        m_Stalled = true;
    }
    DispatchPlatform([self = shared_from_this()] {
        Notification notification;
        notification.name = kPlayerItemPlaybackStalled;
        notification.object = self.get();
        NotificationCenter::Default().Post(notification);
    });
}

bool PlayerItem::IsStalled()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Stalled;
}

void PlayerItem::InjectFailedToPlayToEnd(const std::string& error)
{
    // Only the notification is sent; the item's status, rate and position do not change.
    DispatchPlatform([self = shared_from_this(), error] {
        Notification notification;
        notification.name = kPlayerItemFailedToPlayToEndTime;
        notification.object = self.get();
        notification.errorDescription = error;
        NotificationCenter::Default().Post(notification);
    });
}

// Brings one item up to clock time now: feeds its taps the sound played since the last tick, then
// detects the end. Runs on the platform thread through Player::TickAll.
void PlayerItem::Tick(Player& player, double now)
{
    bool reachedEnd = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        const double t = TimeAtLocked(now);
        // Sound: each tap gets the tone of its track from where the last tick left off.
        const double playedSeconds = (t - m_FedSeconds) / GetScale();
        // A position that has gone back or stood still gives no sound, but m_FedSeconds is still
        // updated below.
        if (m_Mix && playedSeconds > 0.0 && m_Rate > 0.0)
        {
            std::vector<std::shared_ptr<AssetTrack>> audio = m_Asset->TracksWithMediaType(kMediaTypeAudio);
            for (const AudioMixInputParameters& parameters : m_Mix->GetInputParameters())
            {
                // The cast turns a negative track index into a huge one, so this single test
                // rejects both ends.
                if (parameters.tap == nullptr || size_t(parameters.track) >= audio.size())
                    continue;
                const AssetTrack& track = *audio[parameters.track];
                const double start = m_FedSeconds / GetScale();
                const int64_t first = static_cast<int64_t>(std::llround(start * track.sampleRate));
                // Both ends are rounded as absolute positions, not the length, so ticks join
                // without gaps or overlaps. At 44100, ticks ending at 2, 4 and 6 ms end on samples
                // 88, 176 and 265, giving blocks of 88 and then 89.
                const int64_t total = static_cast<int64_t>(std::llround((start + playedSeconds) * track.sampleRate)) - first;
                for (int64_t done = 0; done < total;)
                {
                    // A large clock advance is split up: one second at 48000 becomes eleven blocks
                    // of 4096 and one of 2944.
                    const int64_t frames = std::min(kTapMostFrames, total - done);
                    std::vector<std::vector<float>> channels(size_t(track.channels), std::vector<float>(size_t(frames)));
                    for (int64_t i = 0; i < frames; ++i)
                    {
                        // Computed from the absolute sample number, so the wave continues smoothly
                        // from one block to the next.
                        const double seconds = double(first + done + i) / track.sampleRate;
                        const float sample = static_cast<float>(0.5 * std::sin(2.0 * M_PI * track.tone * seconds));
                        for (std::vector<float>& channel : channels)
                            channel[size_t(i)] = sample;
                    }
                    AudioTap::Source source;
                    source.channels = &channels;
                    source.range.start = TimeMake(first + done, static_cast<int32_t>(track.sampleRate));
                    source.range.duration = TimeMake(frames, static_cast<int32_t>(track.sampleRate));
                    // The buffers start silent; the callback must fetch the source itself through
                    // AudioTapGetSourceAudio. What it leaves here is discarded.
                    std::vector<std::vector<float>> output(size_t(track.channels), std::vector<float>(size_t(frames)));
                    AudioBufferList list;
                    list.count = static_cast<uint32_t>(std::min<size_t>(output.size(), AudioBufferList::kMostBuffers));
                    for (uint32_t i = 0; i < list.count; ++i)
                    {
                        list.buffers[i].data = output[i].data();
                        list.buffers[i].byteSize = static_cast<uint32_t>(frames * sizeof(float));
                    }
                    parameters.tap->SetSource(&source);
                    int64_t framesOut = 0;
                    uint32_t flagsOut = 0;
                    parameters.tap->GetCallbacks().process(parameters.tap, frames, 0, &list, &framesOut, &flagsOut);
                    // The source points at locals of this loop, so it must not stay set after the
                    // callback.
                    parameters.tap->SetSource(nullptr);
                    done += frames;
                }
            }
        }
        m_FedSeconds = t;
        const double duration = GetDurationSeconds();
        // m_AtEnd makes the end count once until a seek resets it. The time is clamped to the
        // duration, so it does reach it exactly, and an asset of zero length has no end.
        if (!m_AtEnd && m_Rate > 0.0 && duration > 0.0 && t >= duration)
        {
            m_AtEnd = true;
            reachedEnd = true;
            if (m_ActionAtEnd == 1)
            {
                // Action 1 stops playback at the end. With other values the rate stays and the
                // clamp holds the position there.
                AnchorLocked(now);
                m_Rate = 0.0;
            }
        }
    }
    // Handled after the item's lock is released, as handlers may call into the player and the
    // item.
    if (reachedEnd)
    {
        if (m_ActionAtEnd == 1)
        {
            std::lock_guard<std::mutex> lock(player.m_Mutex);
            // Set before posting, so a handler that asks the player for its rate already sees 0.
            player.m_Rate = 0.0f;
        }
        Notification notification;
        notification.name = kPlayerItemDidPlayToEndTime;
        notification.object = this;
        NotificationCenter::Default().Post(notification);
    }
}

// --- The player ---

std::shared_ptr<Player> Player::Create(std::shared_ptr<PlayerItem> item)
{
    if (!item)
        return nullptr;
    std::shared_ptr<Player> player(new Player());
    {
        std::lock_guard<std::mutex> lock(s_PlayersMutex);
        // Registered before the item is set; from then on TickAll can find the player, which until
        // then has no item to tick.
        LivePlayers().push_back(player);
    }
    player->ReplaceCurrentItem(std::move(item));
    return player;
}

Player::~Player()
{
    std::lock_guard<std::mutex> lock(s_PlayersMutex);
    std::vector<std::weak_ptr<Player>>& players = LivePlayers();
    // By the time a destructor runs, the weak pointers to this player have expired, so this
    // removes its own entry.
    players.erase(std::remove_if(players.begin(), players.end(), [](const std::weak_ptr<Player>& p) { return p.expired(); }), players.end());
}

void Player::TickAll()
{
    // The strong references outlive the lock below. Dropping a last one inside it would run
    // ~Player, which takes the same mutex.
    std::vector<std::shared_ptr<Player>> players;
    {
        std::lock_guard<std::mutex> lock(s_PlayersMutex);
        for (const std::weak_ptr<Player>& weak : LivePlayers())
            if (std::shared_ptr<Player> player = weak.lock())
                players.push_back(player);
    }
    // Read once, so that all players are moved to the same instant.
    const double now = ClockNow();
    for (const std::shared_ptr<Player>& player : players)
        if (std::shared_ptr<PlayerItem> item = player->GetCurrentItem())
            item->Tick(*player, now);
}

uint64_t Player::ObserveCurrentItem(std::function<void(PlayerItem*)> observer)
{
    auto shared = std::make_shared<std::function<void(PlayerItem*)>>(std::move(observer));
    uint64_t token;
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        token = m_NextToken++;
        m_ItemObservers.emplace_back(token, shared);
        // Taken under the same lock as the registration: a concurrent replacement either finds
        // this observer or is already visible in item.
        item = m_Item;
    }
    DispatchPlatform([shared, item] { (*shared)(item.get()); });
    return token;
}

void Player::RemoveObserver(uint64_t token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ItemObservers.erase(std::remove_if(m_ItemObservers.begin(), m_ItemObservers.end(), [&](const auto& entry) { return entry.first == token; }),
                          m_ItemObservers.end());
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    std::vector<std::shared_ptr<std::function<void(PlayerItem*)>>> observers;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Item = item;
        for (const auto& entry : m_ItemObservers)
            observers.push_back(entry.second);
    }
    if (item)
    {
        std::lock_guard<std::recursive_mutex> lock(item->m_Mutex);
        item->m_ActionAtEnd = m_ActionAtEnd;
        // Anchored before the rate is set, so that playback starts from now and clock time from
        // before the item was attached does not count.
        item->AnchorLocked(ClockNow());
        item->m_Rate = m_Rate;
    }
    DispatchPlatform([observers, item] {
        if (item)
        {
            {
                std::lock_guard<std::recursive_mutex> lock(item->m_Mutex);
                // Status is decided on the platform thread by whether the tracks are loaded at
                // that moment. The item's own observers hear of it before the player's.
                const bool loaded = item->m_Asset->StatusOfValueForKey("tracks") == kKeyLoaded;
                item->m_Status = loaded ? PlayerItem::kReadyToPlay : PlayerItem::kFailed;
                if (!loaded)
                    item->m_Error = "The operation could not be completed";
            }
            item->PostToObservers();
        }
        for (const auto& observer : observers)
            (*observer)(item.get());
    });
}

std::shared_ptr<PlayerItem> Player::GetCurrentItem()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Item;
}

// Changes the player under its own lock, then the current item under the item's. The player's lock
// is released first, so the two are not held together and their order cannot deadlock.
template<typename SetOwn, typename SetItem>
void Player::Apply(SetOwn setOwn, SetItem setItem)
{
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        setOwn();
        item = m_Item;
    }
    if (item)
    {
        std::lock_guard<std::recursive_mutex> lock(item->m_Mutex);
        setItem(*item);
    }
}

void Player::SetRate(float rate)
{
    Apply([&] { m_Rate = rate; },
          [&](PlayerItem& item) {
              // Time played so far is settled at the old rate before the new one applies.
              item.AnchorLocked(ClockNow());
              item.m_Rate = rate;
          });
}

float Player::GetRate()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Rate;
}

void Player::SetActionAtItemEnd(int32_t action)
{
    Apply([&] { m_ActionAtEnd = action; }, [&](PlayerItem& item) { item.m_ActionAtEnd = action; });
}

Player::SeekRecord Player::GetLastSeek()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastSeek;
}

// Moves the position at once, on the calling thread, and lands on the clamped time itself; the
// tolerances are only recorded for GetLastSeek. The completion follows later on the platform
// thread.
void Player::SeekToTime(const Time& time, const Time& toleranceBefore, const Time& toleranceAfter, std::function<void(bool finished)> completion)
{
    std::shared_ptr<PlayerItem> item;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Counts every seek, including one whose time is not numeric and so moves nothing.
        generation = ++m_SeekGeneration;
        m_LastSeek = SeekRecord{time, toleranceBefore, toleranceAfter};
        item = m_Item;
    }
    if (item && time.IsNumeric())
    {
        std::lock_guard<std::recursive_mutex> lock(item->m_Mutex);
        const double duration = std::max(0.0, item->GetDurationSeconds());
        const double seconds = TimeGetSeconds(time);
        item->m_AnchorSeconds = std::clamp(seconds, 0.0, duration);
        // Keeps the caller's exact Time unless clamping changed it: seeking to 12 s in a 10 s item
        // stores a new Time for 10 s.
        item->m_AnchorTime = item->m_AnchorSeconds == seconds ? time : TimeMakeWithSeconds(item->m_AnchorSeconds, 1000000000);
        item->m_AnchorClock = ClockNow();
        // The skipped stretch is not fed to the taps, and the flags below let the item play on and
        // report its end again.
        item->m_FedSeconds = item->m_AnchorSeconds;
        item->m_AtEnd = false;
        item->m_Stalled = false;
    }
    if (!completion)
        return;
    DispatchPlatform([weak = weak_from_this(), generation, completion = std::move(completion)] {
        bool finished = false;
        if (std::shared_ptr<Player> player = weak.lock())
        {
            std::lock_guard<std::mutex> lock(player->m_Mutex);
            // True only if no later seek was made: for two seeks in quick succession, numbered 4
            // and 5, the first completion can find 5 and report false, while the second reports
            // true. A destroyed player also gives false.
            finished = generation == player->m_SeekGeneration;
        }
        completion(finished);
    });
}
}
