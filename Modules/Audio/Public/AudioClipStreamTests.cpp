// Clips played from a download: the kit's file callbacks over a test stream and the clip's stream
// set-up.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipStream.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The clock whose real time the stream's open waits on, registered before the classes are numbered.
StaticInitCleanupRegistration s_TimeManagerClass([](void*) { TimeManager::RegisterClass(*FindClassRegistration("TimeManager")); }, nullptr, 1);

// A download the test fills: the bytes so far, the total once known. Each size query moves the
// time manager's clock by one second when the test asks for it.
class TestStream : public IWWWStream
{
public:
    // Only counts: nothing is deleted at zero, so a test can compare the count before and after a
    // clip holds the stream.
    void Retain() override { ++m_References; }
    void Release() override { --m_References; }
    bool HasError() const override { return m_Error; }
    bool IsDone() const override { return m_SizeKnown && m_Downloaded == m_Bytes.size(); }
    // A counter instead of a real lock: it is back at 0 when each Lock was matched by an Unlock.
    void Lock() override { ++m_Locks; }
    void Unlock() override { --m_Locks; }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    uint32_t GetBytesDownloaded() const override { return m_Downloaded; }
    // The empty case avoids dividing zero by zero.
    float GetProgress() const override { return m_Bytes.empty() ? 0.0f : float(m_Downloaded) / float(m_Bytes.size()); }
    bool IsSizeKnown() const override
    {
        // The clock moves before the answer is given, so the open's wait runs through its seconds
        // without the test really waiting for them.
        s_Now += m_SecondsPerQuery;
        return m_SizeKnown;
    }
    uint32_t GetTotalSize() const override { return uint32_t(m_Bytes.size()); }
    bool AreHeadersDone() const override { return m_HeadersDone; }

    std::vector<uint8_t> m_Bytes;
    uint32_t m_Downloaded = 0;
    bool m_SizeKnown = true;
    bool m_HeadersDone = true;
    bool m_Error = false;
    double m_SecondsPerQuery = 0.0;
    // Starts at 1 for the test's own hold; a clip that keeps the stream brings it to 2.
    int m_References = 1;
    int m_Locks = 0;
    // Static because the time source is a plain function without an object to read from, and
    // because the const size query has to advance it.
    static double s_Now;
};
double TestStream::s_Now = 0.0;

double TestClock()
{
    return TestStream::s_Now;
}

// Puts a time manager driven by TestClock into the manager table, so that the five-second limit of
// WWWStreamOpen can be reached by moving a number. The stream starts as a complete WAV download
// with a known size; tests lower the downloaded count or change the flags before they open it.
class AudioClipStreamTest : public SoundFileTest
{
protected:
    void SetUp() override
    {
        SoundFileTest::SetUp();
        m_Stream.m_Bytes = audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 4800), 1, audiotest::kRate, false);
        m_Stream.m_Downloaded = uint32_t(m_Stream.m_Bytes.size());
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Time);
        // Remembered so that TearDown can put back whatever the slot held, null included.
        m_Previous = GetManagerPtrFromTable(kTimeManagerSlot);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
        // The static clock keeps the value the previous test left, so it is set again before the
        // manager first reads it.
        TestStream::s_Now = 10.0;
        m_Time->SetRealTimeSource(&TestClock);
        m_Time->ResetTime(true);
    }
    void TearDown() override
    {
        // The base goes first, while the time manager is still in its slot. The slot is then
        // restored before the manager is destroyed, so the table does not point at a dead object.
        SoundFileTest::TearDown();
        SetManagerPtrInTable(kTimeManagerSlot, m_Previous);
        DestroySingleObject(m_Time);
    }
    // Opens the test stream through the callbacks by its name.
    FMOD_RESULT Open(void** handle, void** file)
    {
        unsigned int size = 0;
        return WWWStreamOpen(m_Stream.GetFMODName().c_str(), 0, &size, handle, file);
    }

    // As a member it outlives TearDown, so a clip destroyed there can still release it.
    TestStream m_Stream;
    TimeManager* m_Time = nullptr;
    Object* m_Previous = nullptr;
};
}

TEST_F(AudioClipStreamTest, ReadsStopAtTheBytesDownloadedAndSeeksWaitForTheWholeDownload)
{
    // Only the count is lowered: the total still reports the full WAV, so the open succeeds at
    // once and the download looks partial.
    m_Stream.m_Downloaded = 100;
    void* handle = nullptr;
    void* file = nullptr;
    ASSERT_EQ(FMOD_OK, Open(&handle, &file));
    EXPECT_EQ(&m_Stream, handle);
    std::vector<uint8_t> buffer(256);
    // A value none of the reads below return, so the first check proves that the callback wrote
    // the count.
    unsigned int read = 1234;
    ASSERT_EQ(FMOD_OK, WWWStreamRead(handle, buffer.data(), 64, &read, file));
    EXPECT_EQ(64u, read);
    EXPECT_EQ(0, std::memcmp(buffer.data(), m_Stream.m_Bytes.data(), 64));
    ASSERT_EQ(FMOD_OK, WWWStreamRead(handle, buffer.data(), 256, &read, file));
    // 100 downloaded less the 64 already read leaves 36, although 256 were asked for.
    EXPECT_EQ(36u, read);
    // At the bytes downloaded: nothing more yet, and no error.
    ASSERT_EQ(FMOD_OK, WWWStreamRead(handle, buffer.data(), 256, &read, file));
    EXPECT_EQ(0u, read);
    // Position 10 has long arrived, yet the seek fails because 100 bytes are not the full size;
    // the same seek succeeds once the count is raised.
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, WWWStreamSeek(handle, 10, file));
    m_Stream.m_Downloaded = uint32_t(m_Stream.m_Bytes.size());
    EXPECT_EQ(FMOD_OK, WWWStreamSeek(handle, 10, file));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, WWWStreamSeek(handle, m_Stream.GetTotalSize() + 1, file));
    // The end itself is a valid position, unlike the one past it; the read that follows then
    // reports end of file.
    ASSERT_EQ(FMOD_OK, WWWStreamSeek(handle, m_Stream.GetTotalSize(), file));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, WWWStreamRead(handle, buffer.data(), 256, &read, file));
    // Covers the refused seeks and the short reads as well as the full ones: each gave the lock
    // back.
    EXPECT_EQ(0, m_Stream.m_Locks);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamRead(nullptr, buffer.data(), 256, &read, file));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamSeek(nullptr, 0, file));
    // The null handle is refused before anything is freed, so file is still valid for the real
    // close below.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamClose(nullptr, file));
    EXPECT_EQ(FMOD_OK, WWWStreamClose(handle, file));
}

TEST_F(AudioClipStreamTest, OpenFailsOnABadNameOrAnErrorAndTimesOutAfterFiveSecondsWithoutASize)
{
    void* handle = nullptr;
    void* file = nullptr;
    unsigned int size = 0;
    {
        ScopedLogCapture log;
        // The text does not begin with the expected 0x, so no address is parsed and the name is
        // quoted in the report.
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, WWWStreamOpen("stream", 0, &size, &handle, &file));
        EXPECT_TRUE(Logged(log, "Error obtaining IWWWStream from formatted string: stream"));
    }
    // The size is still known here, which shows that an error is answered before the size is asked
    // for.
    m_Stream.m_Error = true;
    EXPECT_EQ(FMOD_ERR_FILE_EOF, Open(&handle, &file));
    m_Stream.m_Error = false;
    m_Stream.m_SizeKnown = false;
    m_Stream.m_HeadersDone = false;
    m_Stream.m_Downloaded = 480;
    // The open starts at 10 and the queries move the clock to 11, 12 and so on. At 15 exactly 5.0
    // s have passed, which is not more than 5.0; at 16 the elapsed 6.0 s end the wait.
    m_Stream.m_SecondsPerQuery = 1.0;
    ScopedLogCapture log;
    EXPECT_EQ(FMOD_ERR_FILE_TIMEOUT, Open(&handle, &file));
    char expected[160];
    // The percentage comes from the same expression the open uses, so both texts round alike.
    std::snprintf(expected,
                  sizeof(expected),
                  "Playback of audio clip not yet possible; headers are not done, 480/? (%.2f%%) bytes downloaded but size is still not known",
                  double(m_Stream.GetProgress()) * 100.0);
    EXPECT_TRUE(Logged(log, expected));
    // Six queries: the clock passes 5 s only after the fifth second.
    EXPECT_NEAR(16.0, TestStream::s_Now, 1e-9);
}

TEST_F(AudioClipStreamTest, InitStreamTakesTheTypeFromTheURLAndRefusesUnknownTypesAndStreamedTrackers)
{
    // The expected type is checked for refused rows too: a streamed .mod is recognised as 12 and
    // then turned down, while the address without an extension stays at 0. A null message means
    // that the log is not checked for that row.
    const struct
    {
        const char* url;
        bool streamed;
        int32_t type;
        bool accepted;
        const char* message;
    } cases[] = {
        {"http://host/song.MP3", true, 13, true, nullptr},
        {"http://host/song", false, 0, false, "Unable to determine the audio type from the URL (http://host/song). Please specify the type."},
        {"http://host/song.mod",
         true,
         12,
         false,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/song.mod", false, 12, true, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        AudioClip* clip = Clip();
        ScopedLogCapture log;
        // Taken anew for each row, because the clip accepted in the first row still holds its
        // reference while the later ones run.
        const int references = m_Stream.m_References;
        EXPECT_EQ(c.accepted, clip->InitStream(&m_Stream, c.url, c.streamed, false, 0));
        ASSERT_NE(nullptr, clip->GetLegacyData());
        EXPECT_EQ(c.type, clip->GetLegacyData()->audioType);
        // A refused clip must leave the stream's count untouched; an accepted one adds exactly
        // one.
        EXPECT_EQ(c.accepted ? references + 1 : references, m_Stream.m_References);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(Logged(log, c.message));
        }
    }
}

TEST_F(AudioClipStreamTest, AStreamClipPlaysTheDownloadOnceItIsCompleteAndReleasesTheStreamAtTeardown)
{
    // With a partial download the set-up succeeds but makes no sound yet; ReloadSound below
    // creates it once all the bytes are there.
    m_Stream.m_Downloaded = 100;
    AudioClip* clip = Clip();
    clip->m_Channels = 1;
    clip->m_Frequency = audiotest::kRate;
    ASSERT_TRUE(clip->InitStream(&m_Stream, "http://host/tone.wav", false, false, 0));
    EXPECT_FALSE(clip->GetSound().IsValid());
    m_Stream.m_Downloaded = uint32_t(m_Stream.m_Bytes.size());
    ASSERT_TRUE(clip->ReloadSound());
    EXPECT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
    // The fixture's tone has 4800 samples at audiotest::kRate, which is about a tenth of a second.
    EXPECT_NEAR(0.1f, clip->GetLength(), 0.001f);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    const std::vector<float> out = Render(2);
    // The render is interleaved stereo, so half its size is the number of frames. The level shows
    // that the tone is heard and not silence.
    EXPECT_GT(audiotest::Rms(out.data(), out.size() / 2, 2), 0.1);
    channel->Stop();
    // The clip is destroyed by hand next, so it leaves the fixture's list first and no stale
    // pointer stays there.
    m_Clips.clear();
    DestroySingleObject(clip);
    // Only the test's own reference is left, so the clip gave back the one it took in InitStream.
    EXPECT_EQ(1, m_Stream.m_References);
}

TEST_F(AudioClipStreamTest, QueuedDataIsTakenFromTheFrontOnlyWhenEnoughIsQueued)
{
    AudioClip* plain = Clip();
    uint8_t bytes[4] = {};
    void* buffer = bytes;
    {
        ScopedLogCapture log;
        // A clip that never went through InitStream has no queue to take from; the call fails and
        // is reported.
        EXPECT_FALSE(plain->GetQueuedAudioData(&buffer, 4));
        EXPECT_TRUE(Logged(log, "Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"));
    }
    AudioClip* clip = Clip();
    // Even without a stream this gives the clip its legacy data, and with it the queue filled
    // below.
    ASSERT_TRUE(clip->InitStream(nullptr, "", false, false, 0));
    AudioClip::LegacyData& legacy = const_cast<AudioClip::LegacyData&>(*clip->GetLegacyData());
    for (uint8_t i = 1; i <= 6; ++i)
        legacy.queue.push_back(i);
    // Eight bytes are asked for and six queued. Nothing is taken on failure: the next call still
    // starts at 1.
    EXPECT_FALSE(clip->GetQueuedAudioData(&buffer, 8));
    ASSERT_TRUE(clip->GetQueuedAudioData(&buffer, 4));
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(4, bytes[3]);
    // Taking 1 to 4 from the front leaves 5 and 6, with 5 now first.
    ASSERT_EQ(2u, legacy.queue.size());
    EXPECT_EQ(5, legacy.queue[0]);
}

// The module's clip from a download: a URL of no known type gives no clip (the one it made is torn
// down and the stream left as it was); a complete WAV download gives a clip that plays it; bytes
// the kit cannot open give a clip without a sound, and the audio manager keeps the kit's error.
TEST_F(AudioClipStreamTest, TheModuleMakesAClipFromADownloadAndTheManagerKeepsTheKitsErrorWhenItCannotOpen)
{
    // Remembers whether this test starts the module, so that it shuts down only what it started
    // itself.
    const bool made = !IsAudioModuleInitialized();
    InitializeAudioModule();
    IAudio& audio = *GetIAudio();
    int teardowns = 0;
    // Without captures the lambda converts to a plain function pointer; the counter reaches it
    // through the user data.
    const SoundDestroyedCallbacks::CallbackWithUserData counter = [](int32_t, void* count) { ++*static_cast<int*>(count); };
    ASSERT_TRUE(SoundDestroyedCallbacks::Register(counter, &teardowns));
    {
        ScopedLogCapture log;
        EXPECT_EQ(nullptr, audio.CreateStreamedAudioClip(&m_Stream, "http://host/song", false, false, 0));
        EXPECT_TRUE(Logged(log, "Unable to determine the audio type from the URL (http://host/song). Please specify the type."));
        // One teardown and an unchanged reference count show that the clip made for the unknown
        // type was destroyed again and kept no hold on the stream.
        EXPECT_EQ(1, teardowns);
        EXPECT_EQ(1, m_Stream.m_References);
    }
    AudioClip* clip = audio.CreateStreamedAudioClip(&m_Stream, "http://host/tone.wav", false, false, 0);
    ASSERT_NE(nullptr, clip);
    m_Clips.push_back(clip);
    EXPECT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
    EXPECT_EQ(2, m_Stream.m_References);
    // No error is held before the failing clip is made, so the code found further down must come
    // from that clip.
    EXPECT_EQ(0, m_Manager->GetLastErrorCode());

    // A local stream, so the clip that reads from it has to be destroyed before this scope ends.
    TestStream garbage;
    const char text[] = "these bytes are no sound at all";
    garbage.m_Bytes.assign(text, text + sizeof(text));
    garbage.m_Downloaded = uint32_t(garbage.m_Bytes.size());
    ScopedLogCapture log;
    AudioClip* silent = audio.CreateStreamedAudioClip(&garbage, "http://host/noise.wav", false, false, 0);
    ASSERT_NE(nullptr, silent);
    // The clip itself is still returned: bytes the kit cannot open cost it only the sound, unlike
    // an unknown type, which gives no clip.
    EXPECT_FALSE(silent->GetSound().IsValid());
    EXPECT_TRUE(Logged(log, std::string("Error: Cannot create FMOD::Sound instance for resource ") + garbage.GetFMODName().c_str()));
    EXPECT_NE(0, m_Manager->GetLastErrorCode());
    EXPECT_EQ(FMOD_ErrorString(FMOD_RESULT(m_Manager->GetLastErrorCode())), m_Manager->GetLastErrorText());
    // Torn down before its stream goes.
    DestroySingleObject(silent);
    EXPECT_EQ(1, garbage.m_References);
    // The counter is a local variable, so the callback is removed before it goes; the tone clip is
    // still alive and would otherwise report its teardown to it later.
    SoundDestroyedCallbacks::Unregister(counter, &teardowns);
    if (made)
        CleanupAudioModule();
}
