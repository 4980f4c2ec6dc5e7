// Sample providers without a sound system: the ring's capacity and overflow, the producer's
// threshold notification, the fades at the start and end of the sound, silence fill, speed, IDs
// and the registry; the fade kernels and the block ring on their own.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/Audio/Public/provider/SampleBlockRing.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsAudio.gen.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// A registered provider, removed at the end; its handle keeps a reference for the test.
struct Provider
{
    Provider(uint16_t channels, uint32_t rate)
        : id(CreateSampleProvider(channels, rate))
    {
        AcquireSampleProvider(id, handle);
    }
    // Removing the ID drops the registry's hold; the member handle is released after this body, so
    // the provider outlives the removal.
    ~Provider() { RemoveSampleProvider(id); }
    AudioSampleProvider& operator*() const { return *handle.Get(); }
    AudioSampleProvider* operator->() const { return handle.Get(); }

    uint32_t id;
    AudioSampleProviderHandle handle;
};

std::vector<float> Constant(size_t count, float value)
{
    return std::vector<float>(count, value);
}

struct HandlerCalls
{
    std::vector<uint32_t> frames;
    static void Record(void* user, uint32_t, uint32_t count) { static_cast<HandlerCalls*>(user)->frames.push_back(count); }
};

// Sums the live allocations of the built-in and custom allocators, so a difference between two
// calls shows whether the code between them allocated and kept memory.
int32_t LiveAllocations()
{
    MemoryManager& memory = GetMemoryManager();
    int32_t count = 0;
    for (int i = 0; i < memory.GetAllocatorCount() + memory.GetCustomAllocatorCount(); ++i)
        if (BaseAllocator* allocator = memory.GetAllocatorAtIndex(i))
            count += allocator->GetNumberOfAllocations();
    return count;
}

const float* T()
{
    return samplefade::GainTable();
}
}

TEST(SampleProvider, TwoChannelsAt48kHzHoldOneSecondAndDropTheOverflow)
{
    Provider provider(2, 48000);
    // Capacity counts samples: 48000 frames of two channels make 96000.
    EXPECT_EQ(96000u, provider->GetCapacity());
    HandlerCalls overflow;
    provider->SetOverflowHandler(&HandlerCalls::Record, &overflow);
    const std::vector<float> samples = Constant(100000, 0.25f);
    ScopedLogCapture log;
    // 100000 samples are 50000 stereo frames; 48000 fit and the remaining 2000 are reported to the
    // handler and in one warning.
    EXPECT_EQ(48000u, provider->QueueSampleFrames(samples.data(), 50000));
    EXPECT_EQ(std::vector<uint32_t>{2000}, overflow.frames);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("AudioSampleProvider buffer overflow. 2000 sample frames discarded.", log.GetEntries()[0].message);
    EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
    EXPECT_EQ(0u, provider->GetFreeSampleFrameCount());
    // The older content stays; a full ring refuses everything.
    EXPECT_EQ(0u, provider->QueueSampleFrames(samples.data(), 1));
}

TEST(SampleProvider, CrossingTheFreeFrameThresholdNotifiesOnce)
{
    Provider provider(1, 2000);
    HandlerCalls available;
    provider->SetFramesAvailableHandler(&HandlerCalls::Record, &available);
    const std::vector<float> samples = Constant(600, 0.5f);
    provider->QueueSampleFrames(samples.data(), 500);
    ASSERT_EQ(1500u, provider->GetFreeSampleFrameCount());
    // 500 queued frames leave 1500 of 2000 free, above the threshold of 1000. The next 600 leave
    // 900, which crosses it, and the handler receives the 1100 frames now queued.
    provider->SetFreeSampleFrameCountLowThreshold(1000);
    provider->QueueSampleFrames(samples.data(), 600);
    EXPECT_EQ(std::vector<uint32_t>{1100}, available.frames);
    // Free space goes from 900 to 890, already below the threshold, so no second call comes.
    provider->QueueSampleFrames(samples.data(), 10);
    EXPECT_EQ(1u, available.frames.size());
}

TEST(SampleProvider, QueueingIsRefusedWithoutDataOrInput)
{
    Provider provider(2, 100);
    const std::vector<float> samples = Constant(20, 1.0f);
    EXPECT_EQ(0u, provider->QueueSampleFrames(nullptr, 10));
    provider->SetAcceptingInput(false);
    EXPECT_EQ(0u, provider->QueueSampleFrames(samples.data(), 10));
    provider->SetAcceptingInput(true);
    EXPECT_EQ(10u, provider->QueueSampleFrames(dynamic_array<float>(samples.data(), samples.data() + samples.size())));
}

TEST(SampleProvider, TheFirstDeliveryIsSixtyFourSilentFramesThenTheFadeIn)
{
    Provider provider(2, 48000);
    const std::vector<float> samples = Constant(2 * 512, 1.0f);
    provider->QueueSampleFrames(samples.data(), 512);
    // Prefilled with -1 so that a frame the provider leaves unwritten can't pass for silence.
    std::vector<float> out(2 * 256, -1.0f);
    // The 256 frames delivered take only 192 from the queue, since the first 64 are added silence;
    // 320 of the 512 remain.
    ASSERT_EQ(256u, provider->ConsumeSampleFrames(out.data(), out.size()));
    for (size_t frame = 0; frame < 64; ++frame)
        ASSERT_EQ(0.0f, out[2 * frame]) << frame;
    for (size_t i = 0; i < 64; ++i)
    {
        ASSERT_FLOAT_EQ(T()[i + 1], out[2 * (64 + i)]) << i;
        ASSERT_EQ(out[2 * (64 + i)], out[2 * (64 + i) + 1]) << "one gain per frame";
    }
    EXPECT_EQ(1.0f, out[2 * 128]);
    EXPECT_EQ(1.0f, out.back());
    EXPECT_FALSE(provider->IsFadedOut());
    // A shortage fades out the last 64 frames of what was left.
    std::vector<float> rest(2 * 400, -1.0f);
    // 400 frames are asked for and 320 are there, so the closing fade covers frames 256 to 319,
    // with the gain falling from entry 63 to entry 0.
    ASSERT_EQ(320u, provider->ConsumeSampleFrames(rest.data(), rest.size()));
    EXPECT_EQ(1.0f, rest[2 * 255]);
    EXPECT_FLOAT_EQ(T()[63], rest[2 * 256]);
    EXPECT_FLOAT_EQ(T()[0], rest[2 * 319]);
    EXPECT_TRUE(provider->IsFadedOut());
}

TEST(SampleProvider, AnEmptyProviderGivesZerosOnlyWithSilenceFill)
{
    Provider provider(2, 48000);
    std::vector<float> out(2 * 128, -1.0f);
    // Without silence fill the call reports 0 frames and leaves the buffer alone, so the caller
    // has to look at the result.
    EXPECT_EQ(0u, provider->ConsumeSampleFrames(out.data(), out.size()));
    EXPECT_EQ(-1.0f, out[0]);
    provider->SetSilenceFill(true);
    EXPECT_EQ(128u, provider->ConsumeSampleFrames(out.data(), out.size()));
    EXPECT_EQ(std::vector<float>(out.size(), 0.0f), out);
}

TEST(SampleProvider, NegativeSpeedsAreIgnoredAndSpeedZeroReadsNothing)
{
    Provider provider(1, 1000);
    provider->SetSpeed(-1.0f);
    EXPECT_EQ(1.0f, provider->GetSpeed());
    provider->SetSpeed(0.0f);
    EXPECT_EQ(0.0f, provider->GetSpeed());
    const std::vector<float> samples = Constant(500, 1.0f);
    provider->QueueSampleFrames(samples.data(), 500);
    std::vector<float> out(200, -1.0f);
    provider->ConsumeSampleFrames(out.data(), out.size());
    EXPECT_EQ(500u, provider->GetQueuedSampleFrameCount());
    // The queued sound is constant 1, so a sample read from it would show up as something other
    // than 0 or the prefilled -1.
    for (float sample : out)
        ASSERT_TRUE(sample == 0.0f || sample == -1.0f) << "no queued sound reaches the output";
}

TEST(SampleProvider, APendingSkipFadesOutAndDropsTheQueuedFrames)
{
    Provider provider(1, 4000);
    const std::vector<float> samples = Constant(1000, 1.0f);
    provider->QueueSampleFrames(samples.data(), 1000);
    std::vector<float> out(300);
    provider->ConsumeSampleFrames(out.data(), out.size()); // 64 silent, then sound: 764 left
    ASSERT_FALSE(provider->IsFadedOut());
    // The queued frames are not dropped at once: they are marked as 764 to skip, so the next
    // delivery can fade out the sound already playing rather than cut it off.
    provider->ClearSampleFrames();
    EXPECT_EQ(764, provider->GetPendingSkip());
    provider->QueueSampleFrames(samples.data(), 100);
    // Only 164 of these 200 frames get filled: 64 from the skipped sound and the 100 new ones; the
    // other 700 skipped frames are never heard.
    std::vector<float> next(200, -1.0f);
    // 64 skipped frames fade out, then the new sound fades in from silence and runs dry.
    ASSERT_EQ(164u, provider->ConsumeSampleFrames(next.data(), next.size()));
    EXPECT_FLOAT_EQ(T()[63], next[0]);
    EXPECT_FLOAT_EQ(T()[0], next[63]);
    EXPECT_FLOAT_EQ(T()[1], next[64]);
    EXPECT_EQ(0, provider->GetPendingSkip());
    EXPECT_EQ(0u, provider->GetQueuedSampleFrameCount());
}

TEST(SampleProvider, IDsSkipZeroAndTheRegistryAnswersByID)
{
    // With the last ID at 0xFFFFFFFE, the next two are 0xFFFFFFFF and, past the overflow, 1
    // instead of 0.
    SetLastSampleProviderIDForTests(0xFFFFFFFEu);
    const uint32_t last = CreateSampleProvider(1, 10);
    const uint32_t wrapped = CreateSampleProvider(1, 10);
    EXPECT_EQ(0xFFFFFFFFu, last);
    EXPECT_EQ(1u, wrapped);
    EXPECT_TRUE(SampleProviderExists(wrapped));
    AudioSampleProviderHandle handle;
    EXPECT_TRUE(AcquireSampleProvider(wrapped, handle));
    EXPECT_TRUE(RemoveSampleProvider(wrapped));
    EXPECT_FALSE(SampleProviderExists(wrapped));
    EXPECT_FALSE(RemoveSampleProvider(wrapped));
    // The handle still holds the removed provider; an unknown ID leaves it unchanged.
    EXPECT_FALSE(AcquireSampleProvider(wrapped, handle));
    EXPECT_EQ(wrapped, handle->GetID());
    EXPECT_TRUE(RemoveSampleProvider(last));
}

// The script binding removes by ID and answers whether the ID was known.
TEST(SampleProvider, TheRemoveBindingAnswersFalseForAnUnknownID)
{
    const uint32_t id = CreateSampleProvider(1, 10);
    EXPECT_TRUE(AudioSampleProvider_InternalRemove(id));
    EXPECT_FALSE(AudioSampleProvider_InternalRemove(id));
    EXPECT_FALSE(SampleProviderExists(id));
    // Forgetting the managed face of an unknown provider does nothing.
    AudioSampleProvider_InternalSetScriptingPtr(id, nullptr);
}

TEST(SampleProvider, TheDestroyHandlerRunsAtTheLastRelease)
{
    int destroyed = 0;
    const uint32_t id = CreateSampleProvider(1, 10);
    {
        AudioSampleProviderHandle handle;
        AcquireSampleProvider(id, handle);
        handle->SetDestroyHandler([](void* user, AudioSampleProvider*) { ++*static_cast<int*>(user); }, &destroyed);
        RemoveSampleProvider(id);
        // The registry has let go, but the handle still holds a reference; the handler runs only
        // when the inner scope ends.
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);
}

// At speed 1 the consumer keeps nothing beyond the ring; other speeds keep a history block.
TEST(SampleProvider, TheConsumerAtSpeedOneAllocatesNothing)
{
    Provider provider(2, 48000);
    const std::vector<float> samples = Constant(2 * 20000, 0.5f);
    provider->QueueSampleFrames(samples.data(), 20000);
    std::vector<float> out(2 * 1024);
    // This first call runs before the baseline is taken, so one-time work such as building the
    // gain table on first use doesn't count against the steady state.
    provider->ConsumeSampleFrames(out.data(), out.size());
    const int32_t before = LiveAllocations();
    // The first call took 960 frames and these take 8192 of the 19040 left, so the ring never runs
    // short and no closing fade is involved.
    for (int i = 0; i < 8; ++i)
        provider->ConsumeSampleFrames(out.data(), out.size());
    EXPECT_EQ(before, LiveAllocations());
    provider->SetSpeed(1.5f);
    provider->ConsumeSampleFrames(out.data(), out.size());
    EXPECT_LT(before, LiveAllocations());
}

TEST(SampleProvider, FasterPlaybackReadsMoreThanItDeliversAndSlowerLess)
{
    struct Case
    {
        float speed;
        uint32_t consumedAtMost;
        uint32_t consumedAtLeast;
    };
    // Both bounds are equal, so the count is exact: 1024 frames delivered at speed 1.5 take 1536
    // from the queue, and at 0.5 they take 512.
    for (const Case& c : {Case{1.5f, 1536, 1536}, Case{0.5f, 512, 512}})
    {
        Provider provider(1, 48000);
        std::vector<float> ramp(20000);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = std::sin(float(i) * 0.01f);
        provider->QueueSampleFrames(ramp.data(), uint32_t(ramp.size()));
        // The warm-up gets past the 64 silent frames and the opening fade at speed 1, so those
        // frames don't distort the count below.
        std::vector<float> warmup(256);
        provider->ConsumeSampleFrames(warmup.data(), warmup.size());
        provider->SetSpeed(c.speed);
        const uint32_t queued = provider->GetQueuedSampleFrameCount();
        // The input stays within -1 and 1, so a sample left at 2 would show that it was not
        // written.
        std::vector<float> out(1024, 2.0f);
        EXPECT_EQ(1024u, provider->ConsumeSampleFrames(out.data(), out.size())) << c.speed;
        const uint32_t consumed = queued - provider->GetQueuedSampleFrameCount();
        EXPECT_LE(consumed, c.consumedAtMost) << c.speed;
        EXPECT_GE(consumed, c.consumedAtLeast) << c.speed;
        for (float sample : out)
            ASSERT_LE(std::fabs(sample), 1.0f) << c.speed;
    }
}

// ---- Fades and the block ring -------------------------------------------------------------------

TEST(SampleFades, SixtyFourFrameFadesRunTheWholeTable)
{
    const std::vector<float> ones = Constant(128, 1.0f);
    std::vector<float> out(128);
    // 128 samples in two channels are 64 frames; the position starts at 63 and falls by 1 per
    // frame, so the last frame lands on entry 0.
    samplefade::ApplyRisingFade(out.data(), ones.data(), out.size(), 2, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(T()[63], out[0]);
    EXPECT_NEAR(0.9994f, out[0], 1e-4f);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_FLOAT_EQ(T()[0], out[126]);
    EXPECT_NEAR(0.0f, out[127], 1e-6f);
    // The mirrored fade reads the table from the other end: position 63 gives entry 1 and position
    // 0 gives entry 64, which is 1.
    samplefade::ApplyMirroredFade(out.data(), ones.data(), out.size(), 2, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(T()[1], out[0]);
    EXPECT_NEAR(0.0006f, out[0], 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, out[127]);
    // Fewer samples than channels: nothing.
    out[0] = 7.0f;
    samplefade::ApplyRisingFade(out.data(), ones.data(), 1, 2, 1.0f, 0.0f);
    EXPECT_EQ(7.0f, out[0]);
}

TEST(SampleFades, ABlockShorterThanTheFadeFadesOverAllItsFrames)
{
    SampleFadeState state;
    state.channels = 1;
    state.faded = false;
    std::vector<float> block = Constant(16, 1.0f);
    // With 16 frames the position moves by 4 per frame, 63, 59 and so on down to 3, so the last
    // gain is entry 3, about 0.0054.
    state.FadeOutTail(block.data(), block.size(), block.data());
    EXPECT_TRUE(state.faded);
    EXPECT_FLOAT_EQ(T()[63], block[0]);
    for (size_t i = 1; i < block.size(); ++i)
        EXPECT_LT(block[i], block[i - 1]) << i;
    EXPECT_LT(block.back(), 0.01f);
    std::vector<float> in = Constant(16, 1.0f);
    // The same positions read mirrored: entry 1 for the first frame up to entry 61 for the last,
    // so a short block ends just under full gain.
    state.FadeInHead(in.data(), in.size());
    EXPECT_FALSE(state.faded);
    EXPECT_FLOAT_EQ(T()[1], in[0]);
    for (size_t i = 1; i < in.size(); ++i)
        EXPECT_GT(in[i], in[i - 1]) << i;
}

TEST(SampleFades, ACrossfadeSwapsOneSignalForTheOther)
{
    const std::vector<float> a = Constant(64, 1.0f), b = Constant(64, -1.0f);
    std::vector<float> out(64);
    // At position 63 the outgoing signal has entry 63 and the incoming one entry 1; at position 0
    // they have 0 and 1, which leaves only the incoming signal.
    samplefade::ApplyCrossfade(out.data(), a.data(), b.data(), 64, 1, 1.0f, 0.0f);
    EXPECT_NEAR(T()[63] - T()[1], out[0], 1e-6f);
    EXPECT_NEAR(-1.0f, out[63], 1e-6f);
    // The two gains sum to one all the way.
    std::vector<float> sum(64);
    samplefade::ApplyCrossfade(sum.data(), a.data(), a.data(), 64, 1, 1.0f, 0.0f);
    for (float s : sum)
        ASSERT_NEAR(1.0f, s, 1e-6f);
}

namespace
{
SampleBlockRing::Block BlockOf(std::initializer_list<float> values)
{
    SampleBlockRing::Block block(kMemAudio);
    for (float v : values)
        block.push_back(v);
    return block;
}
}

TEST(SampleBlockRing, PushingIntoAnOccupiedSlotGrowsTheRing)
{
    SampleBlockRing ring;
    ring.Initialise(1);
    SampleBlockRing::Block a = BlockOf({1, 2}), b = BlockOf({3}), c = BlockOf({4, 5, 6});
    // The ring starts with one empty slot, which the first push fills; the block's storage is
    // swapped in, so the caller's block comes back empty.
    ring.Push(a);
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(1u, ring.GetSlotCount());
    ring.Push(b);
    EXPECT_EQ(2u, ring.GetSlotCount());
    ring.Push(c);
    EXPECT_EQ(3u, ring.GetSlotCount());
    EXPECT_EQ(6u, ring.GetTotal());
    EXPECT_EQ(3u, ring.GetSlot(ring.GetCurrent()).size());
    EXPECT_EQ(2u, ring.OldestSize());

    SampleBlockRing::Block oldest(kMemAudio);
    ring.PopOldest(oldest);
    EXPECT_EQ(2u, oldest.size());
    EXPECT_EQ(1.0f, oldest[0]);
    EXPECT_EQ(4u, ring.GetTotal());
    // The freed slot is reused by the next push instead of growing the ring.
    SampleBlockRing::Block d = BlockOf({7});
    // The newest block sits in slot 2, so the next slot wraps round to slot 0, the one just
    // emptied.
    ring.Push(d);
    EXPECT_EQ(3u, ring.GetSlotCount());
    EXPECT_EQ(7.0f, ring.GetSlot(ring.GetCurrent())[0]);
}

TEST(SampleBlockRing, PoppingWhenOnlyTheNewestHoldsSamplesReturnsIt)
{
    SampleBlockRing ring;
    ring.Initialise(1);
    SampleBlockRing::Block a = BlockOf({1, 2, 3});
    ring.Push(a);
    SampleBlockRing::Block popped(kMemAudio);
    ring.PopOldest(popped);
    EXPECT_EQ(3u, popped.size());
    EXPECT_EQ(0u, ring.GetTotal());
    // A pop from an empty ring returns before it clears its result, so the three samples of the
    // earlier pop stay.
    ring.PopOldest(popped);
    EXPECT_EQ(3u, popped.size()) << "an empty ring gives nothing";
}

TEST(SampleBlockRing, CopyWithCrossfadeReadsBackFromTheNewestEnd)
{
    SampleBlockRing ring;
    ring.Initialise(1);
    SampleBlockRing::Block a = BlockOf({1, 2, 3, 4}), b = BlockOf({5, 6, 7});
    ring.Push(a);
    ring.Push(b);
    struct Case
    {
        size_t back;
        size_t count;
        std::vector<float> expected;
    };
    // The back value counts samples from the newest end. With back 6 and count 2, the four newest
    // samples lie after the copied range, so the newer block is passed over and 2 and 3 come from
    // the older one.
    for (const Case& c :
         {Case{3, 3, {5, 6, 7}}, Case{2, 2, {6, 7}}, Case{5, 5, {3, 4, 5, 6, 7}}, Case{6, 2, {2, 3}}, Case{7, 7, {1, 2, 3, 4, 5, 6, 7}}})
    {
        std::vector<float> out(c.count, -1.0f);
        ring.CopyWithCrossfade(out.data(), c.back, c.count, 0);
        EXPECT_EQ(c.expected, out) << c.back << " " << c.count;
    }
    // A fade across the block boundary blends the destination's old content into the ring's.
    std::vector<float> out(4, 100.0f);
    // The newest three samples lie in one block and the first in the other, so the fade is done in
    // two pieces. The old content's gain hasn't reached 0 at the last sample, which therefore
    // stays above 7.
    ring.CopyWithCrossfade(out.data(), 4, 4, 4);
    EXPECT_GT(out[0], 4.0f);
    EXPECT_LT(out[0], 100.0f);
    EXPECT_GT(out[0], out[1]);
    EXPECT_GT(out[1], out[2]);
    EXPECT_GT(out[2], out[3]);
    EXPECT_GT(out[3], 7.0f);
}
