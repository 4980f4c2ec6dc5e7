/*
 * Follows one alert from presentation to dismissal, then checks automatic dismissal in a child
 * process that reports through its exit code. Both tests work on the one process-wide presented
 * alert, so the first leaves none behind.
 */
#include "Platform/UIKit/Alert.h"
#include <gtest/gtest.h>
#include <string>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"

TEST(Alert, OneAlertAtATimeAndAPressDismissesBeforeTheHandlerRuns)
{
    std::string trace;
    auto alert = std::make_shared<UIAlertController>("Debug", "message");
    // Looks up the presented alert from inside the handler, so the trace shows whether dismissal
    // came first.
    alert->AddAction("Ok", [&] { trace += GetPresentedAlert() == nullptr ? "ok-dismissed;" : "ok-shown;"; });
    alert->AddAction("Later", [&] { trace += "later;"; });
    EXPECT_FALSE(PressAlertButton("Ok"));
    ASSERT_TRUE(PresentAlert(alert));
    EXPECT_FALSE(PresentAlert(std::make_shared<UIAlertController>("Other", "")));
    EXPECT_EQ(GetPresentedAlert(), alert);
    // An unknown title leaves the alert up, which the following press of "Ok" relies on.
    EXPECT_FALSE(PressAlertButton("Cancel"));
    EXPECT_TRUE(PressAlertButton("Ok"));
    EXPECT_FALSE(PressAlertButton("Later"));
    EXPECT_EQ(trace, "ok-dismissed;");
}

namespace
{
// In a child process: the option is the process's.
[[noreturn]] void PresentWithAutoDismissAndExit()
{
    std::vector<const char*> argv = {"player", "--host-auto-dismiss-alerts", nullptr};
    int argc = 2;
    HostConsumeOptions(argc, argv.data());
    HostSetClockKind(HostClockKind::kVirtual);
    int pressed = 0;
    auto alert = std::make_shared<UIAlertController>("Debug", "message");
    alert->AddAction("Ok", [&] { ++pressed; });
    // Adding 10 tells the buttons apart: a wrong press gives 10, both give 11, and only the first
    // button alone gives 1.
    alert->AddAction("Other", [&] { pressed += 10; });
    PresentAlert(alert);
    // Presenting must only schedule the press; the run-loop pass below carries it out.
    const bool before = pressed == 0;
    RunLoop::Main().AcceptInputOnce(0.0);
    std::exit(before && pressed == 1 && GetPresentedAlert() == nullptr ? 0 : 1);
}
}

TEST(AlertDeathTest, TheAutoDismissOptionPressesTheFirstButtonOnTheNextPass)
{
    EXPECT_EXIT(PresentWithAutoDismissAndExit(), testing::ExitedWithCode(0), "");
}
