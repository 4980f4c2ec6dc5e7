// The recorder's frame store: the ring keeping the latest frames, the frame chosen for a playback
// time, frames with and without controller memory, and recording before a recording is set up.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/AvatarPlayback.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
namespace za = zezazor::animation;
namespace zh = zezazor::human;

// Has to match the text in RecordFrame exactly, because the tests count how often it appears.
constexpr const char* kNotSetUp = "Could not record Animator. Frame allocation has failed.";

// Counts matches that do not overlap by searching on from the end of the last one. An empty part
// would never advance the search, so part must hold text.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Each test starts with a new store that has no recording set up, so a test that wants frames
// calls SetFrameLimit before Record.
class AvatarPlaybackTest : public ::testing::Test
{
protected:
    // Records frames 1 to count, each deltaTime after the one before, telling them apart by the
    // avatar memory's foot blend.
    void Record(int32_t count, float deltaTime, const za::ControllerMemory* controller = nullptr)
    {
        for (int32_t frame = 1; frame <= count; ++frame)
        {
            // This memory lives for one pass of the loop, so the numbers read back later can come
            // only from the store's own copies.
            zh::AvatarMemory memory;
            memory.m_PivotFootBlend = float(frame);
            m_Playback.RecordFrame(deltaTime, memory, controller);
        }
    }
    // The frame numbers from the start index to the end index.
    std::vector<int32_t> Kept() const
    {
        std::vector<int32_t> frames;
        const dynamic_array<AvatarPlaybackFrame>& list = m_Playback.GetFrames();
        const int32_t limit = m_Playback.GetFrameLimit();
        // Steps as the store's own Next does. At least one frame must be recorded: a start index
        // of -1 would index far outside the list. The end is tested after the push, so a single
        // frame is still listed.
        for (int32_t i = m_Playback.GetStartIndex();; i = limit > 0 ? (i + 1) % limit : i + 1)
        {
            frames.push_back(int32_t(list[size_t(i)].m_AvatarMemory->m_PivotFootBlend));
            if (i == m_Playback.GetEndIndex())
                break;
        }
        return frames;
    }
    // The frame number played back at time, and the time answered.
    std::pair<int32_t, float> Play(float time)
    {
        zh::AvatarMemory* avatar = nullptr;
        za::ControllerMemory* controller = nullptr;
        const float played = m_Playback.PlayFrame(time, avatar, controller);
        // Recorded numbers begin at 1, so 0 means that no avatar copy was handed out.
        return {avatar != nullptr ? int32_t(avatar->m_PivotFootBlend) : 0, played};
    }

    AvatarPlayback m_Playback{kMemAnimation};
};
}

TEST_F(AvatarPlaybackTest, ARingOfThreeRecordingFiveFramesKeepsTheLastThree)
{
    m_Playback.SetFrameLimit(3);
    // Frames 1 to 3 fill slots 0 to 2. Frame 4 takes slot 0 and moves the start to 1; frame 5
    // takes slot 1 and moves it to 2. The first frame is at time 0, so the fifth is at 4.
    Record(5, 1.0f);
    EXPECT_EQ(2, m_Playback.GetStartIndex());
    EXPECT_EQ(1, m_Playback.GetEndIndex());
    EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Kept());
    EXPECT_FLOAT_EQ(4.0f, m_Playback.GetStopTime());
    EXPECT_FLOAT_EQ(4.0f, m_Playback.GetCursorTime());
}

TEST_F(AvatarPlaybackTest, PlayingBackPicksTheFrameRecordedAtOrBeforeTheTime)
{
    // A growing list (frames at 0, 0.5, 1) and a wrapped ring (frames 3, 4, 5 at 2, 3, 4).
    const struct
    {
        int32_t limit;
        float time;
        int32_t frame;
        // The stored time of the chosen frame, not the time asked for: asking for 0.75 answers
        // 0.5.
        float played;
    } cases[] = {
        {0, -1.0f, 1, 0.0f},
        {0, 0.25f, 1, 0.0f},
        {0, 0.5f, 2, 0.5f},
        {0, 0.75f, 2, 0.5f},
        {0, 7.0f, 3, 1.0f},
        {3, -1.0f, 3, 2.0f},
        {3, 2.5f, 3, 2.0f},
        {3, 3.0f, 4, 3.0f},
        {3, 3.9f, 4, 3.0f},
        {3, 9.0f, 5, 4.0f},
    };
    for (const auto& c : cases)
    {
        // Setting the limit also clears the store, so no frame or cursor is left over from the
        // case before.
        m_Playback.SetFrameLimit(c.limit);
        Record(c.limit == 0 ? 3 : 5, c.limit == 0 ? 0.5f : 1.0f);
        // Steps of 0.5 and 1 add up without rounding, which lets the times be compared exactly.
        EXPECT_EQ(std::make_pair(c.frame, c.played), Play(c.time)) << c.limit << " " << c.time;
        EXPECT_FLOAT_EQ(c.played, m_Playback.GetCursorTime()) << "the played frame becomes the cursor";
    }
}

TEST_F(AvatarPlaybackTest, AFrameWithoutControllerMemoryPlaysBackNoControllerCopy)
{
    zezazor::memory::ChainedAllocator constants(4096, kMemAnimation);
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    za::ControllerConstant* constant = za::BuildControllerConstant(animator_test::PanelController(1), constants);
    za::ControllerMemory* controller = za::CreateControllerMemory(*constant, heap);
    ASSERT_NE(nullptr, controller);
    // Marks the source, so that the copy can be recognised by its contents further down.
    controller->m_StateMachineMemory[0]->m_CurrentState = 1;

    m_Playback.SetFrameLimit(0);
    // The frame at time 0 has no controller memory and the one at time 1 has it.
    Record(1, 1.0f);
    Record(1, 1.0f, controller);
    zh::AvatarMemory* avatar = nullptr;
    // Starts out non-null, so the null found below must have been written by PlayFrame.
    za::ControllerMemory* copy = controller;
    m_Playback.PlayFrame(0.0f, avatar, copy);
    EXPECT_NE(nullptr, avatar);
    EXPECT_EQ(nullptr, copy);

    m_Playback.PlayFrame(1.0f, avatar, copy);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(controller, copy) << "a copy of its own";
    EXPECT_EQ(1u, copy->m_StateMachineMemory[0]->m_CurrentState);
    EXPECT_TRUE(copy->m_StateMachineMemory[0]->m_RebuildPlayables) << "a played frame rebuilds its state playables";
    // The flag is raised on the stored copy; finding it unset here shows that the copy does not
    // share its state machine with the source.
    EXPECT_FALSE(controller->m_StateMachineMemory[0]->m_RebuildPlayables);
    za::DestroyControllerMemory(controller, heap);
}

TEST_F(AvatarPlaybackTest, RecordingBeforeItIsSetUpWarnsAndKeepsNothing)
{
    {
        TestConsoleCapture console;
        Record(2, 1.0f);
        // Each of the two calls gives its own warning.
        EXPECT_EQ(2u, Occurrences(console.GetText(), kNotSetUp)) << console.GetText();
    }
    EXPECT_EQ(-1, m_Playback.GetStartIndex());
    EXPECT_EQ(-1.0f, m_Playback.GetCursorTime());
    EXPECT_EQ(-1.0f, m_Playback.GetStopTime());
    zh::AvatarMemory untouched;
    // A known address in the output shows that playing an empty store does not write to it.
    zh::AvatarMemory* avatar = &untouched;
    za::ControllerMemory* controller = nullptr;
    EXPECT_EQ(0.0f, m_Playback.PlayFrame(1.0f, avatar, controller));
    EXPECT_EQ(&untouched, avatar);

    // A cleared store is not set up any more.
    m_Playback.SetFrameLimit(3);
    Record(1, 1.0f);
    // Clearing drops the ring's three slots along with the limit, so the next recording warns and
    // the list stays empty.
    m_Playback.Clear();
    TestConsoleCapture console;
    Record(1, 1.0f);
    EXPECT_EQ(1u, Occurrences(console.GetText(), kNotSetUp)) << console.GetText();
    EXPECT_TRUE(m_Playback.GetFrames().empty());
}
