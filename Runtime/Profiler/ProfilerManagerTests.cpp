/*
 * Runs the profiler manager, marker recorders, category table and startup clock against the one
 * process-wide manager. Markers have static storage because the global list keeps raw pointers to
 * them, while observers and callback records sit on the stack and are unregistered before they go
 * out of scope. The recorder tests share s_Recorded and hand its chain back empty. The last test
 * tears the statics down in a child process, so the other tests keep their manager.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include "Runtime/Profiler/GarbageCollectorMarker.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerStats.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Constructed before the manager exists (the test main creates it in the init pass).
ProfilerMarker s_EarlyScripts(kProfilerCategoryScripts, "Test.EarlyShared");
// Shares its name with s_EarlyScripts but not its category, which separates the creation pass from
// later registration, where the category counts.
ProfilerMarker s_EarlyPhysics(kProfilerCategoryPhysics, "Test.EarlyShared");
ProfilerMarker s_Recorded(kProfilerCategoryOther, "Test.Recorded");

ProfilerManager& Manager()
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    EXPECT_NE(nullptr, manager);
    return *manager;
}

struct MarkerObserver
{
    std::vector<const ProfilerMarker*> seen;
    static void Callback(const ProfilerMarker* marker, void* self) { static_cast<MarkerObserver*>(self)->seen.push_back(marker); }
};

struct CategoryObserver
{
    std::vector<uint16_t> seen;
    static void Callback(uint16_t category, void* self) { static_cast<CategoryObserver*>(self)->seen.push_back(category); }
};

struct EventLog
{
    std::vector<std::pair<int, uint16_t>> events; // (listener, event)
};

void NoFrameWork(void*) {}

void ListenFirst(const ProfilerMarker*, uint16_t event, uint16_t count, const void* metadata, void* log)
{
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, metadata);
    static_cast<EventLog*>(log)->events.push_back({1, event});
}

void ListenSecond(const ProfilerMarker*, uint16_t event, uint16_t, const void*, void* log)
{
    static_cast<EventLog*>(log)->events.push_back({2, event});
}
}

// Markers built during static construction get their ids when the manager is created, and there
// the name alone decides the id. Either early marker is accepted from FindMarker, since the test
// does not fix which one the index keeps.
TEST(ProfilerManager, MarkersExistingAtCreationShareOneIdPerName)
{
    EXPECT_GE(s_EarlyScripts.GetId(), 0);
    EXPECT_EQ(s_EarlyScripts.GetId(), s_EarlyPhysics.GetId());
    EXPECT_NE(s_EarlyScripts.GetId(), s_Recorded.GetId());
    ProfilerMarker* found = Manager().FindMarker("Test.EarlyShared");
    EXPECT_TRUE(found == &s_EarlyScripts || found == &s_EarlyPhysics);
    EXPECT_EQ(nullptr, Manager().FindMarker("Test.NoSuchMarker"));
    EXPECT_NE(nullptr, Manager().FindMarker("FrameTime"));
    EXPECT_EQ(&GetFrameTimeMarker(), Manager().FindMarker("FrameTime"));
}

TEST(ProfilerManager, LaterMarkersShareTheIdOnlyWithinTheirCategory)
{
    ProfilerManager& manager = Manager();
    MarkerObserver observer;
    // The replay runs inside this call, so the observer is already filled when it returns.
    manager.RegisterNewMarkerCallback(&MarkerObserver::Callback, &observer);
    // The replay covers every entry of the marker list.
    EXPECT_EQ(manager.GetMarkerListSize(), observer.seen.size());
    // Dropping the replayed entries lets the counts below cover new announcements only.
    observer.seen.clear();
    const size_t before = manager.GetMarkerListSize();

    // Markers are never freed; a fresh name per run keeps the test repeatable.
    static std::deque<ProfilerMarker> markers;
    // A marker keeps the bare name pointer, so the strings must live as long as the markers. A
    // deque leaves existing elements in place when it grows at the end, which keeps earlier
    // c_str() pointers valid.
    static std::deque<std::string> names;
    names.push_back("Test.LaterShared" + std::to_string(names.size()));
    const char* name = names.back().c_str();

    // The constructor itself registers the marker, so its id and the announcement are there as
    // soon as emplace_back returns.
    ProfilerMarker& original = markers.emplace_back(kProfilerCategoryAudio, name);
    EXPECT_GE(original.GetId(), 0);
    ASSERT_EQ(1u, observer.seen.size());
    EXPECT_EQ(&original, observer.seen[0]);

    // Same name and category: the marker takes the existing id and is neither announced nor added
    // to the list.
    ProfilerMarker& sameCategory = markers.emplace_back(kProfilerCategoryAudio, name);
    EXPECT_EQ(original.GetId(), sameCategory.GetId());
    EXPECT_EQ(1u, observer.seen.size());

    ProfilerMarker& otherCategory = markers.emplace_back(kProfilerCategoryVideo, name);
    EXPECT_NE(original.GetId(), otherCategory.GetId());
    EXPECT_EQ(2u, observer.seen.size());
    // Three markers were constructed, but only the audio original and the video one took new ids,
    // hence two more entries.
    EXPECT_EQ(before + 2, manager.GetMarkerListSize());
    EXPECT_EQ(&original, manager.FindMarker(name));

    manager.UnregisterNewMarkerCallback(&MarkerObserver::Callback, &observer);
}

TEST(ProfilerManager, ASecondCategoryObserverReplaysAllCategoriesToBoth)
{
    ProfilerManager& manager = Manager();
    CategoryObserver first, second;
    manager.RegisterNewCategoryCallback(&CategoryObserver::Callback, &first);
    ASSERT_EQ(31u, first.seen.size());
    for (uint16_t i = 0; i < 31; ++i)
        EXPECT_EQ(i, first.seen[i]);
    manager.RegisterNewCategoryCallback(&CategoryObserver::Callback, &second);
    // Registering the second observer calls both for all 31 categories, so the first holds 31 + 31
    // = 62 entries and the second 31. An observer must therefore cope with hearing of a category
    // again.
    EXPECT_EQ(62u, first.seen.size());
    EXPECT_EQ(31u, second.seen.size());
    manager.UnregisterNewCategoryCallback(&CategoryObserver::Callback, &first);
    manager.UnregisterNewCategoryCallback(&CategoryObserver::Callback, &second);

    // Frame observers are only kept; an unregistration must match function and user data.
    manager.RegisterFrameCallback(&NoFrameWork, &first);
    // This is an absolute count, so it holds only while nothing else keeps a frame observer
    // registered.
    EXPECT_EQ(1u, manager.GetFrameCallbackCount());
    manager.UnregisterFrameCallback(&NoFrameWork, &second);
    EXPECT_EQ(1u, manager.GetFrameCallbackCount());
    manager.UnregisterFrameCallback(&NoFrameWork, &first);
    EXPECT_EQ(0u, manager.GetFrameCallbackCount());
}

TEST(ProfilerManager, CallbacksRunInChainOrderAndCanBeRemoved)
{
    ProfilerManager& manager = Manager();
    static ProfilerMarker marker(kProfilerCategoryRender, "Test.Chain");
    EventLog log;
    ProfilerMarkerCallback first, second;
    first.callback = &ListenFirst;
    first.userData = &log;
    second.callback = &ListenSecond;
    second.userData = &log;

    // The chain is still empty, so this sample reaches no listener.
    marker.BeginSample();
    EXPECT_TRUE(log.events.empty());
    manager.AddMarkerCallback(&first, &marker.GetCallbackChain());
    manager.AddMarkerCallback(&second, &marker.GetCallbackChain());
    marker.BeginSample();
    marker.EndSample();
    // Each record is linked at the head, so the one added last runs first: listener 2 before
    // listener 1, for begin (0) and then for end (1).
    const std::vector<std::pair<int, uint16_t>> expected = {{2, 0}, {1, 0}, {2, 1}, {1, 1}};
    EXPECT_EQ(expected, log.events);

    manager.RemoveMarkerCallback(&second, &marker.GetCallbackChain());
    log.events.clear();
    // Markers do not pair their events: an end without a begin is still delivered, here to the one
    // listener left.
    marker.EndSample();
    EXPECT_EQ((std::vector<std::pair<int, uint16_t>>{{1, 1}}), log.events);
    manager.RemoveMarkerCallback(&first, &marker.GetCallbackChain());
    // The marker outlives this test but the records do not, so the chain must be empty before they
    // go out of scope.
    EXPECT_EQ(nullptr, marker.GetCallbackChain().load());
}

TEST(MarkerRecorder, OpenSampleCountsUpToTheMomentItIsDisabled)
{
    ProfilerManager& manager = Manager();
    MarkerRecorder* recorder = manager.CreateRecorder(&s_Recorded.GetCallbackChain());
    EXPECT_FALSE(recorder->IsEnabled());
    // Explicit ticks make the result exact. The period opens at 50, the sample at 100, and
    // disabling at 250 closes both: 250 - 100 = 150 ticks, with the idle 50 to 100 left out.
    recorder->SetEnabledAt(true, 50);
    recorder->HandleEvent(kProfilerMarkerEventBegin, 100);
    recorder->SetEnabledAt(false, 250);
    EXPECT_EQ(1, recorder->GetLastCount());
    EXPECT_EQ(150, recorder->GetLastElapsed());
    EXPECT_EQ(0, recorder->GetDepth());

    // An end without a begin changes nothing.
    recorder->SetEnabledAt(true, 300);
    recorder->HandleEvent(kProfilerMarkerEventEnd, 310);
    recorder->HandleEvent(kProfilerMarkerEventBegin, 400);
    recorder->HandleEvent(kProfilerMarkerEventEnd, 420);
    recorder->SetEnabledAt(false, 500);
    // The last values describe the latest period alone: one sample of 420 - 400 = 20 ticks, not
    // added to the earlier 150.
    EXPECT_EQ(1, recorder->GetLastCount());
    EXPECT_EQ(20, recorder->GetLastElapsed());
    manager.ReleaseRecorder(recorder);
}

TEST(MarkerRecorder, CountsSamplesOfItsMarkerFromTheFilteredThreadOnly)
{
    ProfilerManager& manager = Manager();
    // Other recorders, such as the one for garbage collection, may exist already, so the count is
    // compared with this starting value.
    const size_t recorders = manager.GetRecorderCount();
    MarkerRecorder* recorder = manager.CreateRecorder(&s_Recorded.GetCallbackChain());
    EXPECT_EQ(recorders + 1, manager.GetRecorderCount());
    s_Recorded.BeginSample();
    s_Recorded.EndSample(); // disabled: ignored
    recorder->SetEnabled(true);
    for (int i = 0; i < 3; ++i)
    {
        s_Recorded.BeginSample();
        s_Recorded.EndSample();
    }
    // Setting the filter keeps the three samples already counted. The other thread's sample is
    // then ignored, so the total stays 3 rather than 4; the join makes sure it was delivered
    // before the period closes.
    recorder->SetFilterThread(GetCurrentThreadID());
    std::thread([] {
        s_Recorded.BeginSample();
        s_Recorded.EndSample();
    }).join();
    recorder->SetEnabled(false);
    EXPECT_EQ(3, recorder->GetLastCount());
    EXPECT_GE(recorder->GetLastElapsed(), 0);

    manager.ReleaseRecorder(recorder);
    EXPECT_EQ(recorders, manager.GetRecorderCount());
    // Holds only if every earlier listener on s_Recorded was unlinked too.
    EXPECT_EQ(nullptr, s_Recorded.GetCallbackChain().load());
}

TEST(MarkerRecorder, GarbageCollectionMarkerHasAnEnabledRecorder)
{
    ProfilerMarker& marker = GetGCCollectMarker();
    EXPECT_STREQ("GC.Collect", marker.GetName());
    EXPECT_EQ(kProfilerCategoryGC, marker.GetCategory());
    EXPECT_EQ(8, marker.GetFlags());
    MarkerRecorder* recorder = GetGCCollectRecorder();
    ASSERT_NE(nullptr, recorder);
    EXPECT_TRUE(recorder->IsEnabled());
    marker.BeginSample();
    marker.EndSample();
    // Last values appear when a period closes, so the recorder is disabled to read them. The count
    // of 1 needs the marker to have had no other sample in this period.
    recorder->SetEnabled(false);
    EXPECT_EQ(1, recorder->GetLastCount());
    // The recorder is shared and was found enabled; turning it on again restores that and starts a
    // fresh period, so the test can be repeated.
    recorder->SetEnabled(true);
}

TEST(ProfilerCategory, TableHoldsNamesAndColours)
{
    EXPECT_STREQ("Render", GetProfilerCategoryName(0));
    EXPECT_STREQ("Audio Update Job", GetProfilerCategoryName(10));
    EXPECT_STREQ("Input", GetProfilerCategoryName(30));
    // Ids run from 0 to 30, so 31 is the first one past the table and yields null.
    EXPECT_EQ(nullptr, GetProfilerCategoryName(31));
    EXPECT_EQ(0x7B9E05FFu, GetProfilerCategoryColorValue(kProfilerCategoryRender));
    EXPECT_EQ(0x646464BFu, GetProfilerCategoryColorValue(kProfilerCategoryInternal));
    const ProfilerCategoryColor physics = GetProfilerCategoryColor(kProfilerCategoryPhysics);
    EXPECT_EQ(0xCC, physics.r);
    EXPECT_EQ(0x70, physics.g);
    EXPECT_EQ(0x00, physics.b);
    EXPECT_EQ(0xFF, physics.a);
}

TEST(ProfilerManager, NewThreadObserversAreRefusedWithoutARegistry)
{
    EXPECT_FALSE(RegisterNewThreadCallback(nullptr, nullptr));
    EXPECT_FALSE(UnregisterNewThreadCallback(nullptr, nullptr));
}

TEST(TimeSinceStartupDeathTest, FirstCallBeforeTheInitPassStartsTheClock)
{
    // Cleanup returns the child to a state without a manager. The first sleep of 20 ms shows that
    // the clock starts at the first call: had it been running already, the reading would be about
    // 0.02 and miss the 0.01 limit. After the second sleep it must have advanced by at least 15
    // ms, which leaves some slack. _exit ends the child without running exit handlers or static
    // destructors.
    EXPECT_EXIT(
        {
            ExecuteStaticCleanups();
            bool ok = GetProfilerManagerPtr() == nullptr;
            usleep(20000);
            const double first = GetTimeSinceStartup();
            ok = ok && first >= 0.0 && first < 0.01;
            usleep(20000);
            ok = ok && GetTimeSinceStartup() >= first + 0.015;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "");
}
