// Sample-provider channels over the manager on the kit's manual clock: what reaches the rendered
// mix, volume limits, unknown providers and the sound system's shutdown.
#include <cmath>
#include <gtest/gtest.h>
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/provider/SampleBlockRing.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"

namespace
{
class SampleProviderChannelTest : public SoundFileTest
{
protected:
    void TearDown() override
    {
        // The channel goes first, while the provider it reads is still held; the ID is removed
        // last, and zero means Start never created one.
        if (m_Channel != nullptr)
            AudioSampleProviderChannel::Destroy(m_Channel);
        m_Provider.Reset();
        if (m_ID != 0)
            RemoveSampleProvider(m_ID);
        SoundFileTest::TearDown();
    }
    // A stereo provider at the output's rate with its channel.
    void Start()
    {
        m_ID = CreateSampleProvider(2, audiotest::kRate);
        AcquireSampleProvider(m_ID, m_Provider);
        m_Channel = AudioSampleProviderChannel::Create(m_ID);
        ASSERT_NE(nullptr, m_Channel);
    }

    uint32_t m_ID = 0;
    AudioSampleProviderHandle m_Provider;
    AudioSampleProviderChannel* m_Channel = nullptr;
};
}

TEST_F(SampleProviderChannelTest, ASineFedThroughItsChannelPlaysSampleExactlyAfterTheFade)
{
    Start();
    const size_t frames = 4 * audiotest::kBlock;
    std::vector<float> sine(2 * frames);
    for (size_t i = 0; i < frames; ++i)
        sine[2 * i] = sine[2 * i + 1] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / float(audiotest::kRate));
    // Four blocks are queued and three rendered, so the provider never runs short and no closing
    // fade touches the compared samples.
    ASSERT_EQ(frames, m_Provider->QueueSampleFrames(sine.data(), uint32_t(frames)));
    const std::vector<float> out = Render(3);
    const float* gains = samplefade::GainTable();
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(0.0f, out[2 * i]) << i;
    // The fade-in starts over the sine's first frames, delivered after the 64 silent ones.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ(gains[i + 1] * sine[2 * i], out[2 * (64 + i)]) << i;
    // From frame 128 the gain is exactly 1, and the output trails the sine by the 64 silent
    // frames: output frame 128 holds sine frame 64.
    for (size_t i = 128; i < 3 * audiotest::kBlock; ++i)
    {
        ASSERT_EQ(sine[2 * (i - 64)], out[2 * i]) << i;
        ASSERT_EQ(sine[2 * (i - 64) + 1], out[2 * i + 1]) << i;
    }
}

TEST_F(SampleProviderChannelTest, ARunDryProviderKeepsTheChannelSilentNotStopped)
{
    Start();
    EXPECT_TRUE(m_Provider->GetSilenceFill());
    // Nothing was queued, so these two blocks are silence fill alone, and the channel must stay
    // valid to play sound queued later.
    const std::vector<float> out = Render(2);
    EXPECT_EQ(std::vector<float>(out.size(), 0.0f), out);
    EXPECT_TRUE(m_Channel->GetChannel().IsValid());
}

TEST_F(SampleProviderChannelTest, VolumeIsLimitedToZeroThroughOne)
{
    Start();
    struct Case
    {
        float set;
        float kept;
    };
    // The kept value is read from the channel instance itself: 1.5 is stored as 1, -0.2 as 0, and
    // 0.25 passes unchanged.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}})
    {
        m_Channel->SetVolume(c.set);
        EXPECT_EQ(c.kept, m_Channel->GetChannel().Get()->m_Volume) << c.set;
    }
}

TEST_F(SampleProviderChannelTest, AnUnknownProviderGivesNoChannel)
{
    const size_t live = AudioSampleProviderChannel::GetLiveCount();
    // Create registers its object before Initialise notices the missing provider, so an equal
    // count shows that the failed object also left the registry.
    EXPECT_EQ(nullptr, AudioSampleProviderChannel::Create(0x7FFFFFF0u));
    EXPECT_EQ(live, AudioSampleProviderChannel::GetLiveCount());
}

TEST_F(SampleProviderChannelTest, AfterShutdownDestroyReleasesNothingTwice)
{
    Start();
    ASSERT_NE(nullptr, m_Channel->GetDSP());
    m_Manager->ShutdownSoundSystem();
    EXPECT_EQ(nullptr, m_Channel->GetDSP());
    EXPECT_FALSE(m_Channel->GetChannel().IsValid());
    // Shutdown drops the DSP and the channel but leaves the object registered; Destroy still has
    // to free it.
    EXPECT_EQ(1u, AudioSampleProviderChannel::GetLiveCount());
    ScopedLogCapture log;
    AudioSampleProviderChannel::Destroy(m_Channel);
    // Cleared so that TearDown does not destroy the same object again.
    m_Channel = nullptr;
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_EQ(0u, AudioSampleProviderChannel::GetLiveCount());
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
}
