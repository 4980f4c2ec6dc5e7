#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include <gtest/gtest.h>
#include <any>
#include <cstdio>
#include <functional>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"

namespace
{
struct VuzadAppControllerTest : testing::Test
{
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        RunLoop::Main().Reset();
        ResetAppControllerState();
    }
    void TearDown() override
    {
        RunLoop::Main().Reset();
        ResetAppControllerState();
        HostSetClockKind(HostClockKind::kReal);
    }
};

[[noreturn]] void QuitWithoutHandler()
{
    VuzadAppController controller;
    std::puts("quitting");
    AppControllerQuit();
    std::_Exit(7);
}
}

TEST_F(VuzadAppControllerTest, ActivationBeforeTheStartSchedulesTheStartOnceAfterTheCallback)
{
    VuzadAppController controller;
    EXPECT_EQ(VuzadAppController::Get(), &controller);
    UIApplication& application = UIApplication::Shared();
    // A resign before the start only marks the application inactive.
    controller.WillResignActive(application);
    EXPECT_TRUE(ShellDidResignActive());
    controller.DidBecomeActive(application);
    controller.DidBecomeActive(application);
    EXPECT_FALSE(ShellDidResignActive());
    EXPECT_TRUE(ShellStartScheduled());
    EXPECT_FALSE(IsEngineStarted());
    EXPECT_EQ(RunLoop::Main().PendingPerformRequests(&controller), 1);
}

TEST_F(VuzadAppControllerTest, AQuitRunsTheHandlerInsteadOfEndingTheProcess)
{
    VuzadAppController controller;
    int quits = 0;
    controller.SetQuitHandler([&] { ++quits; });
    AppControllerQuit();
    EXPECT_EQ(quits, 1);
    // No frame runs after a quit.
    EXPECT_TRUE(ShellDidResignActive());
}

TEST(VuzadAppControllerDeathTest, AQuitWithoutAHandlerExitsWithZeroAndNeverTerminates)
{
    EXPECT_EXIT(QuitWithoutHandler(), testing::ExitedWithCode(0), "");
}

TEST_F(VuzadAppControllerTest, AnOpenedURLPostsOnlyTheValuesPresent)
{
    VuzadAppController controller;
    std::vector<std::string> keys;
    const NotificationObserverId observer = NotificationCenter::Default().AddObserver(kVuzadOnOpenURL, &controller, [&](const Notification& n) {
        for (const auto& entry : n.userInfo)
            keys.push_back(entry.first);
    });
    controller.OpenURL(UIApplication::Shared(), "vuzad://page/2", {});
    EXPECT_EQ(keys, (std::vector<std::string>{"url"}));
    keys.clear();
    controller.OpenURL(UIApplication::Shared(), "vuzad://page/3", {{kUIApplicationOpenURLOptionsSourceApplicationKey, std::string("mail")}});
    EXPECT_EQ(keys, (std::vector<std::string>{"sourceApplication", "url"}));
    NotificationCenter::Default().RemoveObserver(observer);
}

TEST_F(VuzadAppControllerTest, BackgroundSessionEventsArePostedOnceWithTheIdentifierAndAHandlerToCall)
{
    VuzadAppController controller;
    int posts = 0;
    std::vector<std::string> keys;
    std::function<void()> handler;
    const NotificationObserverId observer =
        NotificationCenter::Default().AddObserver(kVuzadHandleEventsForBackgroundURLSession, &controller, [&](const Notification& n) {
            ++posts;
            for (const auto& entry : n.userInfo)
            {
                keys.push_back(entry.first);
                handler = std::any_cast<std::function<void()>>(entry.second);
            }
        });
    int handled = 0;
    controller.HandleEventsForBackgroundURLSession(UIApplication::Shared(), "com.vuzad.uploads", [&] { ++handled; });
    NotificationCenter::Default().RemoveObserver(observer);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(keys, (std::vector<std::string>{"com.vuzad.uploads"}));
    ASSERT_TRUE(handler);
    handler();
    EXPECT_EQ(handled, 1);
}
