#pragma once
// The platform player's stand-in: assets opened by URL (files, network URLs a test describes, or
// a custom scheme served by a resource-loader delegate), asynchronous key loading, compositions
// that scale time, player items with their tracks, outputs and audio mixes, the player with rate,
// seeks and the action at the item's end, a pixel-buffer output, audio processing taps, and the
// notifications of the end, stalls and audio-route changes.
//
// Pictures and sound are synthetic: a movie is described by a one-line header at the start of its
// bytes ("vzmovie 1 width=… rate=…"), read through the same path a real decoder would take (the
// file, or the resource loader for a custom scheme); frame n is a flat BGRA picture whose blue is
// n mod 256 and green 255 − (n mod 256), and each audio track is a sine tone. Platform callbacks
// run on the kit's own platform thread, which also advances playback on the kit's clock (the
// steady clock, or a manual clock a test moves).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/AVFoundation/CoreMedia.h"

namespace avf
{
class ResourceLoadingRequest;

// --- The synthetic movie ---------------------------------------------------------------------
struct MovieDescription
{
    int32_t width = 64;
    int32_t height = 36;
    double frameRate = 30.0;
    double duration = 10.0;
    double estimatedDataRate = 0.0; // bytes per second of the video track
    bool alpha = false;
    bool playable = true;
    int32_t videoTracks = 1;
    // Audio tracks, each a tone.
    struct Audio
    {
        int32_t channels = 2;
        double sampleRate = 48000.0;
        double tone = 440.0;
        std::string language;
    };
    std::vector<Audio> audio;
};

// The header line of a movie (ends in a newline).
std::string MovieHeader(const MovieDescription& description);
// False when the bytes do not start with a movie header.
bool ParseMovieHeader(const void* bytes, size_t length, MovieDescription* description);
// Tests: the movie a network URL answers (the stand-in has no network); empty removes them all.
void DescribeNetworkMovie(const std::string& url, const MovieDescription& description);
void ClearNetworkMovies();

// Frame n's BGRA pixel.
void MovieFramePixel(int64_t frame, uint8_t bgra[4]);

// --- The platform thread and clock -----------------------------------------------------------
// Runs work on the platform thread, in order.
void DispatchPlatform(std::function<void()> work);
// Waits until every piece of platform work queued before the call has run, and one playback tick
// after it.
void WaitForPlatform();
// The clock playback runs on: seconds, steady unless a test made it manual.
double ClockNow();
void SetManualClock(bool manual);
// Moves the manual clock on; playback follows at the next tick.
void AdvanceClock(double seconds);

// --- Notifications ---------------------------------------------------------------------------
extern const char kPlayerItemDidPlayToEndTime[];
extern const char kPlayerItemFailedToPlayToEndTime[];
extern const char kPlayerItemPlaybackStalled[];
extern const char kAudioSessionRouteChange[];
extern const char kAudioSessionRouteChangeReasonKey[];

struct Notification
{
    std::string name;
    const void* object = nullptr;
    std::map<std::string, int64_t> userInfo;
    std::string errorDescription;
};

class NotificationCenter
{
public:
    typedef std::function<void(const Notification&)> Handler;
    static NotificationCenter& Default();
    // object null: from any sender. The token removes the registration.
    uint64_t AddObserver(const std::string& name, const void* object, Handler handler);
    void RemoveObserver(uint64_t token);
    // Runs the handlers on the calling thread.
    void Post(const Notification& notification);

private:
    struct Registration
    {
        uint64_t token;
        std::string name;
        const void* object;
        std::shared_ptr<Handler> handler;
    };
    std::mutex m_Mutex;
    std::vector<Registration> m_Registrations;
    uint64_t m_NextToken = 1;
};

// Tests: posts a route change with the reason on the platform thread.
void PostAudioRouteChange(int64_t reason);

// --- Assets ----------------------------------------------------------------------------------
constexpr uint32_t kMediaTypeVideo = 0x76696465; // 'vide'
constexpr uint32_t kMediaTypeAudio = 0x736F756E; // 'soun'

class AssetTrack
{
public:
    uint32_t mediaType = 0;
    int32_t index = 0; // among the tracks of its media type
    double width = 0.0, height = 0.0;
    int32_t naturalTimeScale = 600;
    Time duration;
    float nominalFrameRate = 0.0f;
    float estimatedDataRate = 0.0f;
    bool hasFormatDescription = true;
    uint32_t mediaSubType = 0;
    int32_t depth = 0;
    bool playable = true;
    std::string languageCode; // empty: none
    int32_t channels = 0;
    double sampleRate = 0.0;
    double tone = 0.0;
};

// Key load status.
enum KeyStatus : int32_t
{
    kKeyUnknown = 0,
    kKeyLoading = 1,
    kKeyLoaded = 2,
    kKeyFailed = 3,
};

// The resource loader: for a scheme the kit does not know, the delegate is asked for bytes.
typedef std::function<bool(ResourceLoadingRequest&)> ResourceLoaderDelegate;

class Asset : public std::enable_shared_from_this<Asset>
{
public:
    // Null for an empty URL.
    static std::shared_ptr<Asset> Create(const std::string& url, bool preciseTiming);

    const std::string& GetURL() const { return m_URL; }
    // Null delegate: none.
    void SetResourceLoaderDelegate(ResourceLoaderDelegate delegate);
    // Loads the keys on the platform thread, then calls completion there.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    KeyStatus StatusOfValueForKey(const std::string& key);
    bool IsPlayable();
    Time GetDuration();
    std::vector<std::shared_ptr<AssetTrack>> TracksWithMediaType(uint32_t mediaType);
    std::vector<std::shared_ptr<AssetTrack>> GetTracks();

    // Tests: the next count loads of the key fail.
    static void FailNextKeyLoads(const std::string& key, int32_t count);
    // Tests: assets created so far.
    static int32_t GetCreatedCount();

private:
    explicit Asset(std::string url);
    bool ReadDescription(MovieDescription* description);

    std::mutex m_Mutex;
    std::string m_URL;
    ResourceLoaderDelegate m_Delegate;
    std::map<std::string, KeyStatus> m_Keys;
    bool m_Described = false;
    MovieDescription m_Description;
    std::vector<std::shared_ptr<AssetTrack>> m_Tracks;
};

// The asset inserted once and time-scaled: item time = asset time × GetScale().
class Composition
{
public:
    explicit Composition(std::shared_ptr<Asset> asset);
    bool InsertAsset(const Time& duration);
    Time GetDuration() const;
    // Scales the whole range to duration.
    void ScaleTo(const Time& duration);
    double GetScale() const;
    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }

private:
    std::shared_ptr<Asset> m_Asset;
    double m_AssetSeconds = 0.0;
    double m_Seconds = 0.0;
    mutable std::mutex m_Mutex;
};

// --- Audio taps --------------------------------------------------------------------------------
struct AudioStreamDescription
{
    double sampleRate = 0.0;
    uint32_t channelsPerFrame = 0;
};

struct AudioBuffer
{
    uint32_t channels = 1;
    uint32_t byteSize = 0;
    void* data = nullptr;
};

struct AudioBufferList
{
    static constexpr uint32_t kMostBuffers = 8;
    uint32_t count = 0;
    AudioBuffer buffers[kMostBuffers];
};

class AudioTap;
struct AudioTapCallbacks
{
    int32_t version = 0;
    void* clientInfo = nullptr;
    void (*init)(AudioTap* tap, void* clientInfo, void** storage) = nullptr;
    void (*finalize)(AudioTap* tap) = nullptr;
    void (*prepare)(AudioTap* tap, int64_t maxFrames, const AudioStreamDescription* format) = nullptr;
    void (*unprepare)(AudioTap* tap) = nullptr;
    void (*process)(AudioTap* tap, int64_t frames, uint32_t flags, AudioBufferList* buffers, int64_t* framesOut, uint32_t* flagsOut) = nullptr;
};

class AudioTap : public Object
{
public:
    AudioTap(const AudioTapCallbacks& callbacks);
    ~AudioTap() override;
    void* GetStorage() const { return m_Storage; }
    const AudioTapCallbacks& GetCallbacks() const { return m_Callbacks; }

    // The player's side: the source the process callback reads through TapGetSourceAudio.
    struct Source
    {
        const std::vector<std::vector<float>>* channels = nullptr; // one vector per channel
        TimeRange range;
    };
    void SetSource(const Source* source) { m_Source = source; }
    const Source* GetSource() const { return m_Source; }

private:
    AudioTapCallbacks m_Callbacks;
    void* m_Storage = nullptr;
    const Source* m_Source = nullptr;
};

// flags 2: after the item's effects. Calls init before answering.
int32_t AudioTapCreate(const AudioTapCallbacks* callbacks, uint32_t flags, AudioTap** tap);
// The source audio of the running process call, one channel per buffer of floats.
int32_t AudioTapGetSourceAudio(AudioTap* tap, int64_t frames, AudioBufferList* buffers, uint32_t* flagsOut, TimeRange* range, int64_t* framesOut);

struct AudioMixInputParameters
{
    int32_t track = 0; // audio track index
    float volume = 1.0f;
    AudioTap* tap = nullptr; // retained by the parameters' owner (the mix)
};

class AudioMix
{
public:
    AudioMix() = default;
    ~AudioMix();
    AudioMix(const AudioMix&) = delete;
    AudioMix& operator=(const AudioMix&) = delete;
    // The tap is retained.
    void Add(const AudioMixInputParameters& parameters);
    const std::vector<AudioMixInputParameters>& GetInputParameters() const { return m_Parameters; }

private:
    std::vector<AudioMixInputParameters> m_Parameters;
};

// --- Reading an asset's samples ----------------------------------------------------------------
// A decoded sample: the frame's image (retained) and its presentation time.
class SampleBuffer : public Object
{
public:
    SampleBuffer(PixelBuffer* image, const Time& presentationTime);
    ~SampleBuffer() override;
    PixelBuffer* GetImageBuffer() const { return m_Image; }
    const Time& GetPresentationTime() const { return m_PresentationTime; }

private:
    PixelBuffer* m_Image;
    Time m_PresentationTime;
};

class AssetReader;

// The frames of one video track in presentation order, decoded to the pixel format the output
// settings ask for (frame n's BGRA colour; other formats are left zero).
class AssetReaderTrackOutput
{
public:
    AssetReaderTrackOutput(std::shared_ptr<AssetTrack> track, uint32_t pixelFormat);
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    bool GetAlwaysCopiesSampleData() const { return m_AlwaysCopies; }
    const std::shared_ptr<AssetTrack>& GetTrack() const { return m_Track; }
    // The next frame within the reader's time range (one reference for the caller); null when
    // the reader is not reading or past the last frame, which completes the reader.
    SampleBuffer* CopyNextSampleBuffer();

private:
    friend class AssetReader;
    std::shared_ptr<AssetTrack> m_Track;
    uint32_t m_PixelFormat;
    bool m_AlwaysCopies = true;
    AssetReader* m_Reader = nullptr;
    int64_t m_NextFrame = 0;
};

class AssetReader
{
public:
    enum Status : int32_t
    {
        kUnknown = 0,
        kReading = 1,
        kCompleted = 2,
        kFailed = 3,
        kCancelled = 4,
    };
    // Null, with the error's description, when the asset's tracks were not loaded.
    static std::shared_ptr<AssetReader> Create(std::shared_ptr<Asset> asset, std::string* error);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    void SetTimeRange(const TimeRange& range) { m_Range = range; }
    // An output of one of the asset's tracks, not yet added, before reading starts.
    bool CanAddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output) const;
    void AddOutput(std::shared_ptr<AssetReaderTrackOutput> output);
    // False (and failed) without an output.
    bool StartReading();
    void CancelReading();
    Status GetStatus() const { return m_Status; }
    const std::string& GetErrorDescription() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    explicit AssetReader(std::shared_ptr<Asset> asset);
    std::shared_ptr<Asset> m_Asset;
    std::vector<std::shared_ptr<AssetReaderTrackOutput>> m_Outputs;
    TimeRange m_Range;
    Status m_Status = kUnknown;
    std::string m_Error;
};

// --- Items, outputs, the player ----------------------------------------------------------------
class PlayerItem;

class VideoOutput
{
public:
    // Attributes must ask for 'BGRA'.
    static std::shared_ptr<VideoOutput> Create(uint32_t pixelFormat);
    bool HasNewPixelBufferForItemTime(const Time& itemTime);
    // A buffer the caller owns (one reference), or null.
    PixelBuffer* CopyPixelBufferForItemTime(const Time& itemTime);

private:
    friend class PlayerItem;
    int64_t FrameAt(const Time& itemTime);
    std::mutex m_Mutex;
    PlayerItem* m_Item = nullptr;
    int64_t m_LastFrame = -1;
};

struct PlayerItemTrack
{
    std::shared_ptr<AssetTrack> assetTrack;
    bool enabled = true;
};

class Player;

class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    enum Status : int32_t
    {
        kUnknown = 0,
        kReadyToPlay = 1,
        kFailed = 2,
    };

    // Plays the composition when one is given, else the asset.
    PlayerItem(std::shared_ptr<Asset> asset, std::shared_ptr<Composition> composition);
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    Status GetStatus();
    std::string GetErrorDescription();
    // Called on the platform thread with each status, first with the current one.
    uint64_t ObserveStatus(std::function<void()> observer);
    void RemoveObserver(uint64_t token);

    std::vector<PlayerItemTrack>& GetTracks() { return m_Tracks; }
    void SetTrackEnabled(size_t index, bool enabled);
    Time GetCurrentTime();
    // Seconds of the item's timeline (the composition's, when scaled).
    double GetDurationSeconds();
    double GetScale();
    void AddOutput(std::shared_ptr<VideoOutput> output);
    void RemoveOutput(const std::shared_ptr<VideoOutput>& output);
    // Taps of the new mix are prepared on the platform thread.
    void SetAudioMix(std::shared_ptr<AudioMix> mix);
    std::shared_ptr<AudioMix> GetAudioMix();
    void SetAudioTimePitchAlgorithm(const std::string& algorithm);
    const std::string& GetAudioTimePitchAlgorithm() const { return m_PitchAlgorithm; }
    bool CanStepForward();
    void StepByCount(int32_t count);

    // Tests.
    void InjectStall();
    void InjectFailedToPlayToEnd(const std::string& error);
    bool IsStalled();

private:
    friend class Player;
    friend class VideoOutput;
    // The player's side, under m_Mutex.
    double TimeAtLocked(double now);
    void AnchorLocked(double now);
    // One tick: audio fed to taps, stalls, the end.
    void Tick(Player& player, double now);
    void PostToObservers();

    std::shared_ptr<Asset> m_Asset;
    std::shared_ptr<Composition> m_Composition;
    std::vector<PlayerItemTrack> m_Tracks;
    std::recursive_mutex m_Mutex;
    Status m_Status = kUnknown;
    std::string m_Error;
    std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void()>>>> m_StatusObservers;
    std::vector<std::shared_ptr<VideoOutput>> m_Outputs;
    std::shared_ptr<AudioMix> m_Mix;
    std::vector<AudioTap*> m_PreparedTaps;
    std::string m_PitchAlgorithm;
    // Playback: item seconds at the anchor, the clock at the anchor, and the rate.
    double m_AnchorSeconds = 0.0;
    // The anchor as the seek gave it, answered exactly while the item does not move.
    Time m_AnchorTime;
    double m_AnchorClock = 0.0;
    double m_Rate = 0.0;
    double m_FedSeconds = 0.0;
    bool m_AtEnd = false;
    bool m_Stalled = false;
    int32_t m_ActionAtEnd = 1;
};

class Player : public std::enable_shared_from_this<Player>
{
public:
    // Null without an item.
    static std::shared_ptr<Player> Create(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Called on the platform thread with the new item (null allowed), first with the current.
    uint64_t ObserveCurrentItem(std::function<void(PlayerItem*)> observer);
    void RemoveObserver(uint64_t token);
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    std::shared_ptr<PlayerItem> GetCurrentItem();

    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    void SetRate(float rate);
    float GetRate();
    // 0 advance, 1 pause, 2 none.
    void SetActionAtItemEnd(int32_t action);
    // The completion runs on the platform thread: finished false when a later seek replaced it.
    void SeekToTime(const Time& time, const Time& toleranceBefore, const Time& toleranceAfter, std::function<void(bool finished)> completion);

    // Every live player ticks on the platform thread.
    static void TickAll();
    // Tests: the last seek asked for.
    struct SeekRecord
    {
        Time time;
        Time toleranceBefore;
        Time toleranceAfter;
    };
    SeekRecord GetLastSeek();

private:
    friend class PlayerItem;
    Player() = default;
    // Sets the player's own value under its lock, then the current item's under the item's.
    template<typename SetOwn, typename SetItem>
    void Apply(SetOwn setOwn, SetItem setItem);
    std::mutex m_Mutex;
    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0.0f;
    int32_t m_ActionAtEnd = 0;
    uint64_t m_SeekGeneration = 0;
    SeekRecord m_LastSeek;
    std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void(PlayerItem*)>>>> m_ItemObservers;
    uint64_t m_NextToken = 1;
};
}
