/*
 * Checks which calls reach a render delegate, in what order, and that nothing is sent once it is
 * gone. A recording delegate appends a word for each call it handles, and the tests compare that
 * list with the expected sequence. Events come from two sides: the Notify functions, as the shell
 * would call them, and notifications posted to the default center. Both the center and the
 * installed delegate are process-wide, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/UIKit/Application.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfaces.h"
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"

namespace
{
// Records every call it receives; takes the optional calls it is told to.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    explicit RecordingDelegate(uint32_t calls)
        : m_Calls(calls)
    {
    }
    // Returns the mask given at construction, so one class can stand for an element that takes
    // nothing, one call or several.
    uint32_t RespondsTo() const override { return m_Calls; }
    // Forwards to the base after recording; without that the surface would not be kept and no
    // notification would arrive.
    void MainDisplayInited(VuzadDisplaySurfaceBase* surface) override
    {
        received.push_back("mainDisplayInited");
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams*) override { received.push_back("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override { received.push_back("after"); }
    void OnFrameResolved() override { received.push_back("resolved"); }
    void DidFinishLaunching(const Notification&) override { received.push_back("didFinishLaunching"); }
    void DidBecomeActive(const Notification&) override { received.push_back("didBecomeActive"); }
    void WillTerminate(const Notification&) override { received.push_back("willTerminate"); }

    std::vector<std::string> received;

private:
    uint32_t m_Calls;
};

class RenderPluginDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { NotificationCenter::Default().Reset(); }
    // The delegate is dropped first, so that its destructor removes its observers while the center
    // still holds them.
    void TearDown() override
    {
        SetRenderDelegate(nullptr);
        NotificationCenter::Default().Reset();
    }
    // Posts three of the life-cycle notifications, the ones RecordingDelegate has handlers for, in
    // launch to termination order.
    static void PostLifeCycle()
    {
        for (const char* name :
             {kUIApplicationDidFinishLaunchingNotification, kUIApplicationDidBecomeActiveNotification, kUIApplicationWillTerminateNotification})
            NotificationCenter::Default().Post(name, nullptr);
    }
    // The three optional sites in the order of one surface recreation followed by a frame. Null
    // parameters will do, because they are only passed along and the recorder ignores them.
    static void ShellSites()
    {
        NotifyRenderDelegateBeforeSurfaceRecreate(nullptr);
        NotifyRenderDelegateAfterSurfaceRecreate();
        NotifyRenderDelegateFrameResolved();
    }
};
}

// With a mask of 0 the element is neither forwarded to nor subscribed, although the array around
// it takes those calls. Both still keep the surface, as the required call skips the mask.
TEST_F(RenderPluginDelegateTest, AnElementWithNoOptionalCallGetsOnlyTheMainDisplay)
{
    auto plain = std::make_shared<RecordingDelegate>(0);
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    array->SetDelegateArray({plain});
    SetRenderDelegate(array);
    VuzadDisplaySurfaceBase surface;
    NotifyRenderDelegateMainDisplayInited(&surface);
    ShellSites();
    PostLifeCycle();
    EXPECT_EQ(std::vector<std::string>({"mainDisplayInited"}), plain->received);
    EXPECT_EQ(&surface, plain->GetMainDisplaySurface());
    EXPECT_EQ(&surface, array->GetMainDisplaySurface());
}

TEST_F(RenderPluginDelegateTest, TheArrayForwardsInOrderToTheElementsThatTakeACallButNeverTheLaunch)
{
    // Only bits whose handlers record something are set; the other life-cycle calls would leave no
    // trace in the list.
    const uint32_t all = RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate | RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate |
                         RenderPluginDelegate::kOnFrameResolved | RenderPluginDelegate::kDidFinishLaunching | RenderPluginDelegate::kDidBecomeActive |
                         RenderPluginDelegate::kWillTerminate;
    auto taker = std::make_shared<RecordingDelegate>(all);
    auto resolvedOnly = std::make_shared<RecordingDelegate>(RenderPluginDelegate::kOnFrameResolved);
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    array->SetDelegateArray({taker, resolvedOnly});
    SetRenderDelegate(array);
    VuzadDisplaySurfaceBase surface;
    NotifyRenderDelegateMainDisplayInited(&surface);
    ShellSites();
    EXPECT_EQ(std::vector<std::string>({"mainDisplayInited", "before", "after", "resolved"}), taker->received);
    EXPECT_EQ(std::vector<std::string>({"mainDisplayInited", "resolved"}), resolvedOnly->received);

    // The element subscribed itself: it hears a notification directly and through the array,
    // the launch only directly.
    taker->received.clear();
    // Three posts give five entries: one for the launch, which the array does not take, and two
    // for each of the others.
    PostLifeCycle();
    EXPECT_EQ(std::vector<std::string>({"didFinishLaunching", "didBecomeActive", "didBecomeActive", "willTerminate", "willTerminate"}),
              taker->received);
}

TEST_F(RenderPluginDelegateTest, WithoutADelegateTheSitesDoNothing)
{
    ASSERT_EQ(nullptr, GetRenderDelegate());
    NotifyRenderDelegateMainDisplayInited(nullptr);
    ShellSites();
    // A delegate gone ends its subscriptions.
    {
        // This listener is not installed as the render delegate, so the local pointer is its only
        // owner and the closing brace destroys it before the post.
        auto listener = std::make_shared<RecordingDelegate>(RenderPluginDelegate::kDidBecomeActive);
        listener->MainDisplayInited(nullptr);
    }
    PostLifeCycle();
}
