#include "Runtime/GfxDevice/GfxDeferredRelease.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
std::vector<std::string> s_Log;

class LoggedItem : public GfxDeferredReleaseItem
{
public:
    explicit LoggedItem(const char* name)
        : GfxDeferredReleaseItem(kMemGfxDevice)
        , m_Name(name)
    {
    }

protected:
    ~LoggedItem() override { s_Log.push_back(std::string(m_Name) + " destroyed"); }

private:
    const char* m_Name;
};

void Note(void* text)
{
    s_Log.push_back(static_cast<const char*>(text));
}
}

TEST(GfxDeferredRelease, ItemsGoOnceTheirStampedCallbacksHaveRun)
{
    s_Log.clear();
    LoggedItem* staged = VZ_NEW(LoggedItem, kMemGfxDevice)("staged");
    staged->AddCallback(1, Note, const_cast<char*>("frame 1"));
    staged->AddCallback(3, Note, const_cast<char*>("frame 3"));
    LoggedItem* done = VZ_NEW(LoggedItem, kMemGfxDevice)("done");
    done->AddCallback(1, Note, const_cast<char*>("never"));
    EnqueueDeferredRelease(staged);
    EnqueueDeferredRelease(done);
    EXPECT_EQ(2, staged->GetRefCount());
    staged->Release();
    done->SetDone();
    done->Release();

    DrainDeferredReleases(2);
    EXPECT_EQ((std::vector<std::string>{"frame 1", "done destroyed"}), s_Log);
    DrainDeferredReleases(2);
    EXPECT_EQ(2u, s_Log.size());
    DrainDeferredReleases(3);
    EXPECT_EQ((std::vector<std::string>{"frame 1", "done destroyed", "frame 3", "staged destroyed"}), s_Log);
}

TEST(GfxDeferredRelease, ShutdownRunsEveryPendingCallback)
{
    s_Log.clear();
    LoggedItem* late = VZ_NEW(LoggedItem, kMemGfxDevice)("late");
    late->AddCallback(1000000, Note, const_cast<char*>("frame 1000000"));
    EnqueueDeferredRelease(late);
    late->Release();
    ShutdownDeferredReleases();
    EXPECT_EQ((std::vector<std::string>{"frame 1000000", "late destroyed"}), s_Log);
    // The queue is made again on the next use.
    LoggedItem* again = VZ_NEW(LoggedItem, kMemGfxDevice)("again");
    EnqueueDeferredRelease(again);
    again->Release();
    DrainDeferredReleases(0);
    EXPECT_EQ("again destroyed", s_Log.back());
    ShutdownDeferredReleases();
}
