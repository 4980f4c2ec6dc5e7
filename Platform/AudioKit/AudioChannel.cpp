// Channels: a voice playing a sound or a DSP unit into its channel group, resampled by linear
// interpolation, with volume, mute, pan, 3D pan and spread, delays on the DSP clock and loops.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

#define KIT_LOCK(system) std::lock_guard<std::recursive_mutex> kitLock((system)->m_Mutex)

ChannelImpl::ChannelImpl(SystemImpl& system)
    : m_System(&system)
    , m_Unit(std::make_unique<DSPUnit>(system, DSPUnit::Kind::kChannel))
{
    // The back pointer leads from the unit in the DSP graph to the channel that feeds it. With no
    // effect added, the channel's own unit is also the head, the unit that SetGroup connects to
    // the group's fader.
    m_Unit->m_SourceOf = this;
    std::snprintf(m_Unit->m_Description.name, sizeof(m_Unit->m_Description.name), "%s", "Channel");
    m_Head = m_Unit.get();
}

// Moves the channel to a group in both structures that record membership: the group's channel list
// and the DSP graph. The two must change together. Naming the current group again is allowed; the
// channel is taken out and appended, so it ends up last in the list.
void ChannelImpl::SetGroup(ChannelGroupImpl& group)
{
    if (m_Group != nullptr)
    {
        auto& channels = m_Group->m_Channels;
        channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
        for (Connection* connection : m_Head->m_Outputs)
            if (connection->m_Output == m_Group->m_Fader.get())
            {
                // The loop ends right after the disconnect because it is walking the head's own
                // list of outputs, which the call may change. Connections from the head to
                // anything but the old fader are left alone.
                Disconnect(connection);
                break;
            }
    }
    m_Group = &group;
    group.m_Channels.push_back(this);
    group.m_Fader->Connect(*m_Head);
}

// Makes the channel play either a sound or a DSP unit; when sound is null, source must not be, as
// it is dereferenced. Settings of the previous playback are reset here, so volume, delays,
// callback and user data have to be set again after each start.
void ChannelImpl::Start(SoundImpl* sound, DSPUnit* source, ChannelGroupImpl& group, bool paused)
{
    m_Sound = sound;
    m_SourceDSP = source;
    m_State = State::kPlaying;
    m_Paused = paused;
    m_Mute = false;
    m_Volume = 1.0f;
    m_Pan = 0.0f;
    m_Priority = 128;
    std::fill(std::begin(m_Delay), std::end(m_Delay), 0);
    m_Position = 0.0;
    m_Callback = nullptr;
    m_UserData = nullptr;
    m_Position3D = {};
    m_Velocity3D = {};
    m_MinDistance = 1.0f;
    m_MaxDistance = 10000.0f;
    m_Spread = 0.0f;
    m_PanLevel = 1.0f;
    m_Reverb = {};
    m_Source.clear();
    m_SourceBase = 0;
    m_SourceCount = 0;
    if (sound != nullptr)
    {
        m_Mode = sound->m_Mode;
        m_Frequency = float(sound->m_Rate);
        m_LoopStart = sound->m_LoopStart;
        m_LoopEnd = sound->m_LoopEnd;
        // Counts this channel as a player of the sound; Stop takes the count back, so the two have
        // to stay paired.
        ++sound->m_PlayingChannels;
    }
    else
    {
        // A DSP unit has no length or rate of its own here: it runs at the system's rate, so at
        // pitch 1 Render steps exactly one frame per output frame.
        m_Mode = FMOD_2D | FMOD_LOOP_OFF;
        m_Frequency = float(m_System->m_Rate);
        m_LoopStart = 0;
        m_LoopEnd = 0;
        source->m_PlayedBy = this;
    }
    SetGroup(group);
}

// Frees the channel, running the end callback only when asked to. The sound's player count and the
// DSP unit's link are given back first, so the callback already finds them released and
// getCurrentSound yields null from then on.
void ChannelImpl::Stop(bool callback)
{
    if (m_State == State::kFree)
        return;
    if (m_Sound != nullptr)
        --m_Sound->m_PlayingChannels;
    if (m_SourceDSP != nullptr)
        m_SourceDSP->m_PlayedBy = nullptr;
    m_Sound = nullptr;
    m_SourceDSP = nullptr;
    // The callback is moved out of the member before it is called, so a nested Stop from inside it
    // cannot run it a second time.
    const FMOD_CHANNEL_CALLBACK endCallback = m_Callback;
    m_Callback = nullptr;
    // The end callback still reads the channel (its user data) through its handle; the channel is
    // free once it returns. A stop from inside the callback finds nothing left to do.
    if (callback && endCallback != nullptr)
        endCallback(reinterpret_cast<FMOD_CHANNEL*>(static_cast<FMOD::Channel*>(this)), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    m_State = State::kFree;
}

// A DSP unit's own channel count is used only from 1 to kAudioMaxChannels, the size of the frame
// and gain arrays. A unit that states 0, for instance, is read with as many channels as the system
// puts out.
int ChannelImpl::SourceChannels() const
{
    if (m_Sound != nullptr)
        return m_Sound->m_Channels;
    const int channels = m_SourceDSP != nullptr ? m_SourceDSP->m_Description.channels : 0;
    return channels > 0 && channels <= kAudioMaxChannels ? channels : m_System->m_OutChannels;
}

// The loop end is inclusive: with a loop of 100 to 199, frame 199 still sounds before frame 100
// follows. Render clamps the value to the sound's data.
unsigned int ChannelImpl::LastFrame() const
{
    return m_LoopEnd;
}

// Copies one interleaved frame of the source into frame, which needs room for SourceChannels
// values. False means there is no such frame, and Mix takes that as the end of the source or, for
// the second frame of an interpolation, as silence. Decoded sounds can be read at any index, while
// streams and DSP units are read through the window held in m_Source.
bool ChannelImpl::SourceFrame(uint64_t index, float* frame)
{
    const int channels = SourceChannels();
    if (m_Sound != nullptr && !m_Sound->m_Streaming)
    {
        if (index >= m_Sound->m_Frames)
            return false;
        std::memcpy(frame, m_Sound->m_Data + index * uint64_t(channels), sizeof(float) * size_t(channels));
        return true;
    }
    // Sequential sources are read forwards in chunks of a block; frames before the one asked for
    // are dropped.
    if (index < m_SourceBase)
        return false;
    while (index >= m_SourceBase + m_SourceCount)
    {
        const size_t keep = index - m_SourceBase < m_SourceCount ? m_SourceCount - size_t(index - m_SourceBase) : 0;
        const size_t drop = m_SourceCount - keep;
        m_Source.erase(m_Source.begin(), m_Source.begin() + ptrdiff_t(drop * size_t(channels)));
        m_SourceBase += drop;
        m_SourceCount = keep;
        if (m_SourceCount == 0)
            m_SourceBase = index;
        // Each refill asks for one mixer block, whatever number of frames the caller still needs;
        // the following calls are served from the window.
        const unsigned int chunk = m_System->m_BlockLength;
        m_Source.resize((m_SourceCount + chunk) * size_t(channels));
        float* into = m_Source.data() + m_SourceCount * size_t(channels);
        if (m_Sound != nullptr)
        {
            // A user stream ends at its length unless it loops.
            const uint64_t length = m_Sound->Frames();
            // The last read of a stream that does not loop is cut to what remains. With a length
            // of 10000 and a chunk of 1024, a read at 9216 asks for 784 frames, and one at 10000
            // returns false. A length of 0 sets no end.
            unsigned int frames = chunk;
            if (length > 0 && !Looping())
            {
                const uint64_t at = m_SourceBase + m_SourceCount;
                if (at >= length)
                    return false;
                frames = unsigned(std::min<uint64_t>(chunk, length - at));
            }
            // A failed read turns into silence instead of ending the channel, so playback keeps
            // its place in time.
            if (!m_Sound->ReadStream(into, frames))
                std::fill(into, into + size_t(frames) * size_t(channels), 0.0f);
            // The buffer was sized for a full chunk; trimming it after a short read keeps its size
            // equal to the frame count times the channels, which the next append relies on.
            m_Source.resize((m_SourceCount + frames) * size_t(channels));
            m_SourceCount += frames;
        }
        else
        {
            DSPUnit& unit = *m_SourceDSP;
            // Silence is written first, so a unit that is inactive, bypassed or has no read
            // callback still yields frames and the channel's position keeps advancing.
            std::fill(into, into + size_t(chunk) * size_t(channels), 0.0f);
            if (unit.m_Active && !unit.m_Bypass && unit.m_Kind == DSPUnit::Kind::kCustom && unit.m_Description.read != nullptr)
            {
                // The unit is the source here and has nothing feeding it, yet its callback takes
                // an input buffer, so it gets a silent one of the same shape as the output.
                std::vector<float> silence(size_t(chunk) * size_t(channels), 0.0f);
                unit.m_Description.read(&unit.m_State, silence.data(), into, chunk, channels, channels);
            }
            m_SourceCount += chunk;
        }
    }
    std::memcpy(frame, m_Source.data() + size_t(index - m_SourceBase) * size_t(channels), sizeof(float) * size_t(channels));
    return true;
}

// Fills the matrix that says how much of each source channel goes to each output channel. Mute
// gives a volume of 0 without touching m_Volume, so unmuting restores it. A 3D channel first
// blends direction and distance into pan and volume; after that 2D and 3D share the same path.
void ChannelImpl::Gains(float gains[kAudioMaxChannels][kAudioMaxChannels], int sourceChannels, int outChannels) const
{
    float volume = m_Mute ? 0.0f : m_Volume;
    float pan = m_Pan;
    if ((m_Mode & FMOD_3D) != 0 && (m_Mode & FMOD_2D) == 0)
    {
        // The direction from the listener, on the listener's right axis (up × forward).
        const SystemImpl& system = *m_System;
        const FMOD_VECTOR& up = system.m_ListenerUp;
        const FMOD_VECTOR& forward = system.m_ListenerForward;
        // With up (0, 1, 0) and forward (0, 0, 1) this gives (1, 0, 0), so positive pan is to the
        // listener's right.
        const float right[3] = {up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z, up.x * forward.y - up.y * forward.x};
        const float d[3] = {
            m_Position3D.x - system.m_ListenerPosition.x, m_Position3D.y - system.m_ListenerPosition.y, m_Position3D.z - system.m_ListenerPosition.z};
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float rightLength = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
        // The cosine between the source direction and the right axis, from -1 to 1. A source at 3
        // to the right and 4 ahead is 5 away and pans to 0.6. A source at the listener's own
        // place, or a listener whose up and forward are parallel, would divide by zero and is
        // centred instead.
        float pan3D = distance > 0.0f && rightLength > 0.0f ? (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / (distance * rightLength) : 0.0f;
        // Spread widens the sound: full direction at 0 degrees, centred at 180, mirrored at 360.
        pan3D *= std::cos(float(M_PI) * m_Spread / 360.0f);
        // A rolloff callback replaces the built-in curve entirely. The built-in one is inverse
        // distance: with a minimum of 1, a distance of 4 gives 0.25. Closer than the minimum the
        // gain stays 1, and beyond the maximum it stops falling instead of reaching silence.
        float distanceGain = 1.0f;
        if (system.m_Rolloff != nullptr)
            distanceGain =
                system.m_Rolloff(reinterpret_cast<FMOD_CHANNEL*>(const_cast<FMOD::Channel*>(static_cast<const FMOD::Channel*>(this))), distance);
        else
            distanceGain = m_MinDistance / std::clamp(distance, m_MinDistance, std::max(m_MinDistance, m_MaxDistance));
        // A NaN would spread through the volume into the mixed output, where it would spoil the
        // sum of all voices.
        if (std::isnan(distanceGain))
            distanceGain = 0.0f;
        // The pan level fades between the 2D and 3D results. At 0 the position has no effect, at 1
        // it decides the pan alone, and at 0.5 a distance gain of 0.25 scales the volume by 1 +
        // 0.5 * (0.25 - 1) = 0.625.
        pan = (1.0f - m_PanLevel) * pan + m_PanLevel * pan3D;
        volume *= 1.0f + m_PanLevel * (distanceGain - 1.0f);
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Panning only lowers the far side: a pan of 0.5 gives 0.5 left and 1 right, and a centred
    // sound keeps full gain on both.
    const float left = pan > 0.0f ? 1.0f - pan : 1.0f;
    const float rightGain = pan < 0.0f ? 1.0f + pan : 1.0f;
    for (int s = 0; s < sourceChannels; ++s)
        for (int o = 0; o < outChannels; ++o)
            gains[s][o] = 0.0f;
    for (int s = 0; s < sourceChannels; ++s)
    {
        // Into a mono output the source channels are averaged, so their sum cannot exceed the
        // loudest of them; pan has no effect there. A mono source goes to the first two outputs
        // only.
        if (outChannels == 1)
            gains[s][0] = volume / float(sourceChannels);
        else if (sourceChannels == 1)
        {
            gains[0][0] = volume * left;
            gains[0][1] = volume * rightGain;
        }
        else
        {
            // With several channels on both sides each source channel goes to one output, and
            // surplus ones wrap around: of four channels into stereo, 0 and 2 go left, 1 and 3
            // right. Pan then acts as a balance, without moving sound from one side to the other.
            const int o = s % outChannels;
            gains[s][o] = volume * (o == 0 ? left : o == 1 ? rightGain : 1.0f);
        }
    }
}

// Adds the channel's frames from span.begin up to span.end to out and returns true when the source
// ran out on the way. It accumulates, so the voices already in the buffer stay. A channel count of
// 0 in the template means that the count is taken from the span at run time; kMemory selects
// direct reads of decoded data over SourceFrame.
template<bool kMemory, int kSourceChannels, int kOutChannels>
bool ChannelImpl::Mix(float* out, const Span& span)
{
    const int sourceChannels = kSourceChannels > 0 ? kSourceChannels : span.sourceChannels;
    const int outChannels = kOutChannels > 0 ? kOutChannels : span.outChannels;
    const float* data = kMemory ? m_Sound->m_Data : nullptr;
    const uint64_t frames = kMemory ? m_Sound->m_Frames : 0;
    // The loop end is inclusive, hence the one added: a loop from 100 to 199 wraps at 200 and is
    // 100 frames long.
    const double loopAfter = double(span.loopEnd) + 1.0;
    const double loopLength = loopAfter - double(span.loopStart);
    float s0[kAudioMaxChannels];
    float s1[kAudioMaxChannels];
    double position = m_Position;
    bool ended = false;
    // Positions below this have both frames they interpolate inside the data, before any wrap.
    const double unchecked = !kMemory ? 0.0 : span.looping ? double(span.loopEnd) : frames > 0 ? double(frames - 1) : 0.0;
    // Local copies: the output the loop writes could alias the span as far as the compiler knows.
    const double step = span.step;
    float gains[kAudioMaxChannels][kAudioMaxChannels];
    for (int c = 0; c < sourceChannels; ++c)
        for (int k = 0; k < outChannels; ++k)
            gains[c][k] = span.gains[c][k];
    for (unsigned int f = span.begin; f < span.end; ++f)
    {
        if (kMemory)
        {
            // The quick path: as long as position is below the limit, both frames lie in the data
            // and no end or wrap test is needed per frame. It advances the same f as the outer
            // loop, which handles the frames near the edge.
            for (; f < span.end && position < unchecked; ++f)
            {
                const int64_t i = int64_t(position);
                const float t = float(position - double(i));
                const float* a = data + i * sourceChannels;
                const float* b = a + sourceChannels;
                float* o = out + size_t(f) * size_t(outChannels);
                for (int c = 0; c < sourceChannels; ++c)
                {
                    const float sample = a[c] + t * (b[c] - a[c]);
                    for (int k = 0; k < outChannels; ++k)
                        o[k] += sample * gains[c][k];
                }
                position += step;
            }
            // The quick path may have used up the whole span; going on would write one frame past
            // its end.
            if (f == span.end)
                break;
        }
        const uint64_t i = uint64_t(position);
        const float t = float(position - double(i));
        // On the last frame of a loop the interpolation partner is the loop's first frame, which
        // keeps the seam smooth: in a loop of 100 to 199, position 199.25 blends three quarters of
        // frame 199 with one quarter of frame 100.
        const uint64_t next = span.looping && i + 1 > span.loopEnd ? span.loopStart : i + 1;
        if (kMemory)
        {
            if (i >= frames)
            {
                ended = true;
                break;
            }
            // Past the end of a sound that does not loop the next frame is silence. At t = 0 the
            // stored sample comes out exactly.
            const float* a = data + i * uint64_t(sourceChannels);
            const float* b = next < frames ? data + next * uint64_t(sourceChannels) : nullptr;
            for (int c = 0; c < sourceChannels; ++c)
                s0[c] = a[c] + t * ((b != nullptr ? b[c] : 0.0f) - a[c]);
        }
        else
        {
            if (!SourceFrame(i, s0))
            {
                ended = true;
                break;
            }
            // At a whole position the next frame has no weight, so it is not fetched. A source
            // played at the system's rate with pitch 1 from a whole frame therefore needs no frame
            // ahead of the current one.
            if (t != 0.0f)
            {
                // Only the frame at the position itself decides whether the source has ended; a
                // missing partner fades the last frame towards silence.
                if (!SourceFrame(next, s1))
                    std::fill(s1, s1 + sourceChannels, 0.0f);
                for (int c = 0; c < sourceChannels; ++c)
                    s0[c] += t * (s1[c] - s0[c]);
            }
        }
        float* o = out + size_t(f) * size_t(outChannels);
        for (int c = 0; c < sourceChannels; ++c)
            for (int k = 0; k < outChannels; ++k)
                o[k] += s0[c] * gains[c][k];
        position += step;
        // The remainder is used because one step can be longer than the whole loop: with a loop of
        // 100 to 199, position 330.5 becomes 100 + 30.5 = 130.5. The fraction is kept, so the
        // pitch does not drift at the seam.
        if (span.looping && position >= loopAfter)
            position = double(span.loopStart) + std::fmod(position - double(span.loopStart), loopLength);
    }
    // Kept with its fraction, so the next block carries on exactly where this one stopped.
    m_Position = position;
    return ended;
}

// Mixes one block of the channel into out; blockStart is the DSP clock of the block's first frame,
// and gain is multiplied onto the channel's own gains. It works out which part of the block
// sounds, hands that to Mix and then applies the resulting pause or end. A paused channel returns
// at once, so its position stands still.
void ChannelImpl::Render(float* out, unsigned int frames, uint64_t blockStart, float gain)
{
    if (m_State != State::kPlaying || m_Paused || m_Group->EffectivePaused())
        return;
    const int outChannels = m_System->m_OutChannels;
    const int sourceChannels = SourceChannels();
    // Source frames per output frame: a sound of 22050 Hz in a system of 44100 Hz advances by 0.5
    // at pitch 1.
    const double step = double(m_Frequency) * double(m_Group->EffectivePitch()) / double(m_System->m_Rate);
    // Written as a negated comparison so that NaN is caught too. A frequency or pitch of 0 thus
    // holds the channel in place, and its end and pause clocks are not looked at meanwhile.
    if (!(step > 0.0) || std::isinf(step))
        return;
    // The part of the block the channel sounds in: from its start clock to its end or pause clock.
    unsigned int begin = 0;
    unsigned int end = frames;
    // For a block of 512 frames starting at clock 1000, a start clock of 1100 makes begin 100,
    // while 1512 or later leaves the block silent. A start clock that has passed has no effect.
    const uint64_t start = m_Delay[FMOD_DELAYTYPE_DSPCLOCK_START];
    if (start > blockStart)
    {
        if (start >= blockStart + frames)
            return;
        begin = unsigned(start - blockStart);
    }
    bool endsHere = false;
    // Zero means no end clock. In the same block, an end clock of 1200 makes end 200. One that has
    // already passed, or lies before the start, leaves an empty span, but the channel still ends.
    const uint64_t stopClock = m_Delay[FMOD_DELAYTYPE_DSPCLOCK_END];
    if (stopClock != 0 && stopClock < blockStart + end)
    {
        end = stopClock > blockStart + begin ? unsigned(stopClock - blockStart) : begin;
        endsHere = true;
    }
    bool pausesHere = false;
    const uint64_t pauseClock = m_Delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
    // The test uses the end as already shortened by the end clock, so the earlier of the two wins
    // and a tie goes to the end clock. If the pause comes first, endsHere is withdrawn; the end
    // clock stays set and applies once the channel is resumed.
    if (pauseClock != 0 && pauseClock < blockStart + end)
    {
        end = pauseClock > blockStart + begin ? unsigned(pauseClock - blockStart) : begin;
        pausesHere = true;
        endsHere = false;
    }
    Span span;
    Gains(span.gains, sourceChannels, outChannels);
    for (int c = 0; c < sourceChannels; ++c)
        for (int k = 0; k < outChannels; ++k)
            span.gains[c][k] *= gain;
    span.begin = begin;
    span.end = end;
    span.step = step;
    span.sourceChannels = sourceChannels;
    span.outChannels = outChannels;
    const bool memory = m_Sound != nullptr && !m_Sound->m_Streaming;
    // Only decoded sounds wrap their position. A looping stream keeps counting upwards instead,
    // with SourceFrame reading on past the stream's length.
    span.looping = Looping() && memory && m_Sound->m_Frames > 0;
    const unsigned int last = memory && m_Sound->m_Frames > 0 ? m_Sound->m_Frames - 1 : 0;
    // setLoopPoints does not compare its points with the sound's length, so they are limited here.
    // The start goes first: std::clamp needs its lower bound to be no greater than the upper, and
    // the start is then at most last.
    span.loopStart = std::min(m_LoopStart, last);
    span.loopEnd = std::clamp(LastFrame(), span.loopStart, last);
    // The common voices (a decoded mono or stereo sound into stereo) have a loop of their own.
    bool ended;
    if (memory && outChannels == 2 && sourceChannels == 1)
        ended = Mix<true, 1, 2>(out, span);
    else if (memory && outChannels == 2 && sourceChannels == 2)
        ended = Mix<true, 2, 2>(out, span);
    else if (memory)
        ended = Mix<true, 0, 0>(out, span);
    else
        ended = Mix<false, 0, 0>(out, span);
    if (pausesHere)
    {
        m_Paused = true;
        // Cleared because a clock that has passed would pause the channel again in the first block
        // after it is resumed.
        m_Delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = 0;
    }
    // Ended by itself: the slot waits for the next update to deliver the end callback.
    if (ended || endsHere)
        m_State = State::kEnded;
}

// ---- The channel's calls ------------------------------------------------------------------

namespace
{
// Tells the test recorder of a channel setter call, formatted.
__attribute__((format(printf, 1, 2))) void RecordChannelCall(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RecordCallV(s_ChannelCalls, format, arguments);
    va_end(arguments);
}

// The channel when it plays, with the system locked; null (FMOD_ERR_INVALID_HANDLE) when not.
struct LiveChannel
{
    // Dereferences the handle to reach the system's mutex before it can tell whether the channel
    // is live, so the handle must point to an existing channel object; null is not accepted. The
    // lock is held for the lifetime of this object, even when impl ends up null.
    explicit LiveChannel(FMOD::Channel* channel)
        : impl(Impl(channel))
        , lock(impl->m_System->m_Mutex)
    {
        if (!impl->Live())
            impl = nullptr;
    }
    // Must stay declared before lock: members are initialised in declaration order, and the lock's
    // initialiser reads impl.
    ChannelImpl* impl;
    std::lock_guard<std::recursive_mutex> lock;
};

// The setters need this besides std::clamp, which hands a NaN back unchanged because every
// comparison with it is false.
bool IsFinite(float value)
{
    return !std::isnan(value) && !std::isinf(value);
}

// Stores one field under the system's lock if the channel is live. Range checks belong to the
// caller, before this call. Value is deduced from both the field and the argument, so their types
// must match exactly.
template<class Value>
FMOD_RESULT SetChannelValue(FMOD::Channel* self, Value ChannelImpl::*field, Value value)
{
    LiveChannel channel(self);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    channel.impl->*field = value;
    return FMOD_OK;
}

// The handle is checked before the pointer, so a dead channel reports an invalid handle even when
// value is null. On failure nothing is written.
template<class Value>
FMOD_RESULT GetChannelValue(FMOD::Channel* self, Value ChannelImpl::*field, Value* value)
{
    LiveChannel channel(self);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (value == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *value = channel.impl->*field;
    return FMOD_OK;
}
}

FMOD_RESULT FMOD::Channel::stop()
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // The end callback runs with the system's lock still held. The mutex is recursive, so the
    // callback may call the channel's functions on this same thread.
    channel.impl->Stop(true);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setPaused(bool paused)
{
    // Recorded before any check, here and in the other recorded setters, so a refused call shows
    // up as well, with the value as it was passed.
    RecordChannelCall("setPaused(%d)", int(paused));
    return SetChannelValue(this, &ChannelImpl::m_Paused, paused);
}

FMOD_RESULT FMOD::Channel::getPaused(bool* paused)
{
    return GetChannelValue(this, &ChannelImpl::m_Paused, paused);
}

FMOD_RESULT FMOD::Channel::setVolume(float volume)
{
    RecordChannelCall("setVolume(%g)", double(volume));
    if (!IsFinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    return SetChannelValue(this, &ChannelImpl::m_Volume, std::clamp(volume, 0.0f, 1.0f));
}

FMOD_RESULT FMOD::Channel::getVolume(float* volume)
{
    return GetChannelValue(this, &ChannelImpl::m_Volume, volume);
}

FMOD_RESULT FMOD::Channel::setFrequency(float frequency)
{
    RecordChannelCall("setFrequency(%g)", double(frequency));
    if (!IsFinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // Negative frequencies become 0, which makes Render hold the channel still; there is no
    // backward playback.
    return SetChannelValue(this, &ChannelImpl::m_Frequency, std::max(frequency, 0.0f));
}

FMOD_RESULT FMOD::Channel::getFrequency(float* frequency)
{
    return GetChannelValue(this, &ChannelImpl::m_Frequency, frequency);
}

FMOD_RESULT FMOD::Channel::setPan(float pan)
{
    RecordChannelCall("setPan(%g)", double(pan));
    if (!IsFinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    return SetChannelValue(this, &ChannelImpl::m_Pan, std::clamp(pan, -1.0f, 1.0f));
}

FMOD_RESULT FMOD::Channel::getPan(float* pan)
{
    return GetChannelValue(this, &ChannelImpl::m_Pan, pan);
}

FMOD_RESULT FMOD::Channel::setMute(bool mute)
{
    RecordChannelCall("setMute(%d)", int(mute));
    return SetChannelValue(this, &ChannelImpl::m_Mute, mute);
}

FMOD_RESULT FMOD::Channel::getMute(bool* mute)
{
    return GetChannelValue(this, &ChannelImpl::m_Mute, mute);
}

FMOD_RESULT FMOD::Channel::setPriority(int priority)
{
    RecordChannelCall("setPriority(%d)", priority);
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    return SetChannelValue(this, &ChannelImpl::m_Priority, priority);
}

FMOD_RESULT FMOD::Channel::getPriority(int* priority)
{
    return GetChannelValue(this, &ChannelImpl::m_Priority, priority);
}

FMOD_RESULT FMOD::Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    RecordChannelCall("setDelay(%d, %u, %u)", int(delaytype), delayhi, delaylo);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Joins the halves into one 64-bit clock: high 1 and low 5 give 4294967301. The cast has to
    // come before the shift, as shifting a 32-bit value by 32 is undefined.
    channel.impl->m_Delay[delaytype] = uint64_t(delayhi) << 32 | delaylo;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t clock = channel.impl->m_Delay[delaytype];
    // Either half may be left out by passing null.
    if (delayhi != nullptr)
        *delayhi = unsigned(clock >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(clock);
    return FMOD_OK;
}

// Seeks within a sound; a channel playing a DSP unit has nothing to seek in and is refused. The
// unit is converted to whole frames first, so the rest of the function deals with frames alone.
FMOD_RESULT FMOD::Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    RecordChannelCall("setPosition(%u, %u)", position, postype);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    ChannelImpl& c = *channel.impl;
    SoundImpl* sound = c.m_Sound;
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const int frameBytes = sound->m_Channels * int(sizeof(float));
    // At 44100 Hz, 500 ms is frame 22050. The product is made in 64 bits, since 32 would overflow
    // after about 97 seconds. Bytes count float samples and round down to a frame: in stereo a
    // frame has 8 bytes, so byte 4100 is frame 512. All bits set marks a unit that is not
    // supported.
    const uint64_t frame = postype == FMOD_TIMEUNIT_PCM        ? position
                           : postype == FMOD_TIMEUNIT_MS       ? uint64_t(position) * uint64_t(sound->m_Rate) / 1000
                           : postype == FMOD_TIMEUNIT_PCMBYTES ? position / unsigned(frameBytes)
                                                               : ~uint64_t(0);
    if (frame == ~uint64_t(0) || (sound->m_Frames > 0 && frame >= sound->m_Frames))
        return FMOD_ERR_INVALID_PARAM;
    if (sound->m_Streaming)
    {
        // The stream's owner is asked first. If it refuses, the function returns before the buffer
        // and position are touched.
        if (sound->m_PCMSetPosition != nullptr &&
            sound->m_PCMSetPosition(reinterpret_cast<FMOD_SOUND*>(static_cast<FMOD::Sound*>(sound)), 0, unsigned(frame), FMOD_TIMEUNIT_PCM) !=
                FMOD_OK)
            return FMOD_ERR_CALLBACK_FAILED;
        // The buffered frames belong to the old place. Without moving the window, a seek backwards
        // would lie before m_SourceBase, and SourceFrame would report the end of the source.
        c.m_Source.clear();
        c.m_SourceCount = 0;
        c.m_SourceBase = frame;
    }
    c.m_Position = double(frame);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (position == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    const ChannelImpl& c = *channel.impl;
    const uint64_t frame = uint64_t(c.m_Position);
    // A DSP unit is measured in the system's rate and output channels, as it has no sound to take
    // them from.
    const int rate = c.m_Sound != nullptr ? c.m_Sound->m_Rate : c.m_System->m_Rate;
    const int frameBytes = (c.m_Sound != nullptr ? c.m_Sound->m_Channels : c.m_System->m_OutChannels) * int(sizeof(float));
    switch (postype)
    {
        case FMOD_TIMEUNIT_PCM: *position = unsigned(frame); return FMOD_OK;
        case FMOD_TIMEUNIT_MS: *position = unsigned(frame * 1000 / uint64_t(rate)); return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES: *position = unsigned(frame * uint64_t(frameBytes)); return FMOD_OK;
        default: return FMOD_ERR_INVALID_PARAM;
    }
}

// Bits the caller leaves out of a pair keep that pair as it is. If both bits of a pair are given,
// looping wins over not looping and 3D over 2D. Gains treats a channel as 3D only with the 2D bit
// clear, so the opposite bit has to be removed.
FMOD_RESULT FMOD::Channel::setMode(FMOD_MODE mode)
{
    RecordChannelCall("setMode(0x%x)", mode);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Only the loop and 2D/3D bits change on a playing channel; each pair is one choice.
    FMOD_MODE& current = channel.impl->m_Mode;
    if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) != 0)
        current = (current & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | ((mode & FMOD_LOOP_NORMAL) != 0 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    if ((mode & (FMOD_2D | FMOD_3D)) != 0)
        current = (current & ~(FMOD_2D | FMOD_3D)) | ((mode & FMOD_3D) != 0 ? FMOD_3D : FMOD_2D);
    // The software bit can be added to a channel here but not taken away.
    current |= mode & FMOD_SOFTWARE;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getMode(FMOD_MODE* mode)
{
    return GetChannelValue(this, &ChannelImpl::m_Mode, mode);
}

// Both points are in PCM frames and the end is inclusive, so equal points are accepted and make a
// loop of a single frame. Points past the end of the sound are accepted too and limited when the
// channel is rendered.
FMOD_RESULT FMOD::Channel::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (loopstarttype != FMOD_TIMEUNIT_PCM || loopendtype != FMOD_TIMEUNIT_PCM || loopstart > loopend)
        return FMOD_ERR_INVALID_PARAM;
    channel.impl->m_LoopStart = loopstart;
    channel.impl->m_LoopEnd = loopend;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setChannelGroup(FMOD::ChannelGroup* channelgroup)
{
    RecordChannelCall("setChannelGroup(%s)", channelgroup != nullptr ? "group" : "null");
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Null sends the channel back to the system's master group, so a live channel is never left
    // without a group, which Render depends on.
    channel.impl->SetGroup(channelgroup != nullptr ? *Impl(channelgroup) : *channel.impl->m_System->m_Master);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getChannelGroup(FMOD::ChannelGroup** channelgroup)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (channelgroup == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = channel.impl->m_Group;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    RecordChannelCall("setCallback(%s)", callback != nullptr ? "callback" : "null");
    return SetChannelValue(this, &ChannelImpl::m_Callback, callback);
}

FMOD_RESULT FMOD::Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    RecordChannelCall("set3DAttributes(%g %g %g, %g %g %g)",
                      pos != nullptr ? double(pos->x) : 0.0,
                      pos != nullptr ? double(pos->y) : 0.0,
                      pos != nullptr ? double(pos->z) : 0.0,
                      vel != nullptr ? double(vel->x) : 0.0,
                      vel != nullptr ? double(vel->y) : 0.0,
                      vel != nullptr ? double(vel->z) : 0.0);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // Either vector may be null to leave that half unchanged. Gains reads the position only; the
    // velocity does not alter the mix there.
    if (pos != nullptr)
        channel.impl->m_Position3D = *pos;
    if (vel != nullptr)
        channel.impl->m_Velocity3D = *vel;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (pos != nullptr)
        *pos = channel.impl->m_Position3D;
    if (vel != nullptr)
        *vel = channel.impl->m_Velocity3D;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    RecordChannelCall("set3DMinMaxDistance(%g, %g)", double(mindistance), double(maxdistance));
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    // The negated comparisons refuse NaN as well. A minimum above 0 keeps the built-in rolloff
    // from dividing by zero.
    if (!(mindistance > 0.0f) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    channel.impl->m_MinDistance = mindistance;
    channel.impl->m_MaxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DSpread(float angle)
{
    RecordChannelCall("set3DSpread(%g)", double(angle));
    // NaN fails the range test and is refused along with values outside 0 to 360.
    if (!(angle >= 0.0f && angle <= 360.0f))
        return FMOD_ERR_INVALID_PARAM;
    return SetChannelValue(this, &ChannelImpl::m_Spread, angle);
}

FMOD_RESULT FMOD::Channel::set3DPanLevel(float level)
{
    RecordChannelCall("set3DPanLevel(%g)", double(level));
    if (!(level >= 0.0f && level <= 1.0f))
        return FMOD_ERR_INVALID_PARAM;
    return SetChannelValue(this, &ChannelImpl::m_PanLevel, level);
}

// Cones would shape the volume by the source's facing; the engine's own attenuation covers what
// it uses, so the settings are only checked.
FMOD_RESULT FMOD::Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    RecordChannelCall("set3DConeSettings(%g, %g, %g)", double(insideconeangle), double(outsideconeangle), double(outsidevolume));
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (!(insideconeangle >= 0.0f && insideconeangle <= outsideconeangle && outsideconeangle <= 360.0f) ||
        !(outsidevolume >= 0.0f && outsidevolume <= 1.0f))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    RecordChannelCall("set3DConeOrientation(%g %g %g)",
                      orientation != nullptr ? double(orientation->x) : 0.0,
                      orientation != nullptr ? double(orientation->y) : 0.0,
                      orientation != nullptr ? double(orientation->z) : 0.0);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    return orientation != nullptr ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    RecordChannelCall("setReverbProperties(%d, %d)", properties != nullptr ? properties->direct : 0, properties != nullptr ? properties->room : 0);
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    channel.impl->m_Reverb = *properties;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    return GetChannelValue(this, &ChannelImpl::m_Reverb, properties);
}

FMOD_RESULT FMOD::Channel::addDSP(FMOD::DSP* dsp, FMOD::DSPConnection** connection)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    ChannelImpl& c = *channel.impl;
    // Refuses a unit that is already connected with the head in either direction, directly or
    // through others, since inserting it could close a cycle in the graph.
    if (dsp == nullptr || Impl(dsp)->Reaches(c.m_Head) || c.m_Head->Reaches(Impl(dsp)))
        return FMOD_ERR_INVALID_PARAM;
    Connection* made = InsertAbove(*c.m_Head, *Impl(dsp));
    // The new unit becomes the head, so a later addDSP goes above it. SetGroup searches the head's
    // outputs for the connection to the group, so a stale head would leave the old connection in
    // place.
    c.m_Head = Impl(dsp);
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getDSPHead(FMOD::DSP** dsp)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = channel.impl->m_Head;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::isPlaying(bool* isplaying)
{
    LiveChannel channel(this);
    // The answer is written for a dead channel too, as false, alongside the invalid-handle result.
    if (isplaying != nullptr)
        *isplaying = channel.impl != nullptr;
    return channel.impl != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// Every channel is mixed: none is ever virtual.
FMOD_RESULT FMOD::Channel::isVirtual(bool* isvirtual)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (isvirtual == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *isvirtual = false;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getCurrentSound(FMOD::Sound** sound)
{
    LiveChannel channel(this);
    if (channel.impl == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = channel.impl->m_Sound;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setUserData(void* userdata)
{
    return SetChannelValue(this, &ChannelImpl::m_UserData, userdata);
}

FMOD_RESULT FMOD::Channel::getUserData(void** userdata)
{
    return GetChannelValue(this, &ChannelImpl::m_UserData, userdata);
}

// Needs neither a live channel nor the lock: the system is set when the channel object is
// constructed, so this also answers for a stopped channel.
FMOD_RESULT FMOD::Channel::getSystemObject(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->m_System;
    return FMOD_OK;
}

void VuzadAudioKitRecordChannelCalls(VuzadAudioKitChannelCallRecorder recorder, void* user)
{
    s_ChannelCalls = {recorder, user};
}
