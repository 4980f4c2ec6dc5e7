// The analytics client in the player: off with content that has no connect settings (no
// connection, no worker, no files), and, on fixture content whose connect settings enable it in
// test mode with addresses on a loopback server, delivering its start, telling the scripts of the
// document's remote settings and, at the next run, delivering what it archived while the server
// was down.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include "Classes/PlayerTestSupport.h"
#include "Modules/VuzadAnalytics/Dispatcher/DeliveryTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// The player with the arguments under strace's record of its connect calls, its threads' names
// sampled while it runs: one line per thread name seen ("thread NAME"), then "exit=CODE", one
// line "network connect" per connect call of any of its threads to an IPv4 or IPv6 address,
// and the player's output.
TestProcessRun RunPlayerWatched(const std::string& arguments, const std::string& folder)
{
    const std::string out = folder + "/player.out";
    const std::string trace = folder + "/connect.trace";
    // The leak check of an AddressSanitizer build cannot run in a traced process (it stops the
    // process with an error of its own), so a traced player runs without it.
    const std::string command =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -e trace=connect -o '" + trace + "' '" VZ_PLAYER_PROGRAM "' " +
        arguments + " > '" + out +
        "' 2>&1 & tracer=$!; "
        "while kill -0 $tracer 2>/dev/null; do "
        "for c in $(cat /proc/$tracer/task/$tracer/children 2>/dev/null); do sed 's/^/thread /' /proc/$c/task/*/comm 2>/dev/null; done; "
        "sleep 0.02; done | sort -u; wait $tracer; echo exit=$?; "
        "grep 'sa_family=AF_INET' '" +
        trace + "' | sed 's/.*/network connect/'; cat '" + out + "'";
    return RunTestProcess(command);
}

bool Has(const std::string& output, const std::string& line)
{
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
        if (l == line)
            return true;
    return false;
}

bool HasThread(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("thread " + prefix, 0) == 0)
            return true;
    return false;
}
}

// The shipped content with run.sh's options, drawing only the frames something takes: the client
// stays off.
TEST(PlayerAnalytics, ContentWithoutConnectSettingsConnectsNowhereStartsNoWorkerAndWritesNoAnalyticsFiles)
{
    const PlayerTestFolder home;
    const TestProcessRun run =
        RunPlayerWatched("--host-clock=virtual --host-draw-taken-only --host-frames=600 --host-device=iPad7,5 --host-script='" VZ_DEFAULT_RUN_SCRIPT
                         "' --host-home='" +
                             home.path.string() + "'",
                         home.path.string());
    EXPECT_TRUE(Has(run.output, "exit=0")) << run.output;
    EXPECT_TRUE(HasThread(run.output, "VuzadPlayer") || HasThread(run.output, "Vuzad")) << run.output;
    EXPECT_FALSE(HasThread(run.output, "CloudJob")) << run.output;
    EXPECT_FALSE(Has(run.output, "network connect")) << run.output;
    EXPECT_FALSE(std::filesystem::exists(home.path / "Documents" / "Vuzad")) << run.output;
}

// Three runs of the fixture: the first delivers "appStart", "appInstall" and "deviceInfo"; the
// second, with the server down, delivers nothing; the third, with the server back on its port,
// delivers what the second archived (its start and its stop) besides its own start. Every frame
// is drawn, so that the deliveries have the real time of a run that draws (on the small phone: no
// check reads a pixel).
TEST(PlayerAnalytics, AnalyticsOnDeliversItsStartAndAtTheNextRunWhatItArchivedWhileTheServerWasDown)
{
    auto server = std::make_unique<delivery_test::AnalyticsServer>(0, true);
    ASSERT_TRUE(server->IsRunning());
    const int port = server->Port();
    const std::string document = "{\"connect\":{\"session\":{\"grouping\":{\"max_timeout_in_sec\":1}}},\"prefs\":{\"colour\":\"red\"}}";
    server->SetConfig("ok", document, "\"fixture\"");

    const PlayerTestFolder content;
    std::filesystem::copy(VZ_PLAYER_FIXTURES "/Analytics", content.path, std::filesystem::copy_options::recursive);
    std::ifstream settingsFile(content.path / "Settings.json");
    std::stringstream settings;
    settings << settingsFile.rdbuf();
    ASSERT_FALSE(content.Write("Settings.json", std::regex_replace(settings.str(), std::regex("ANALYTICS_PORT"), std::to_string(port))).empty());
    const ContentBundle bundle(content.path.string());
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string script = home.Write("quit.txt", "t=8.0 quit\n");
    const std::string arguments = "--host-clock=virtual --host-device=iPhone8,4 --host-frames=900 --host-bundle='" + bundle.path.string() +
                                  "' --host-home='" + home.path.string() + "' --host-script=" + script;
    const std::vector<std::string> names = {"appStart", "appInstall", "appUpdate", "deviceInfo", "appStop"};

    TestProcessRun run = RunPlayerWatched(arguments, home.path.string());
    ASSERT_TRUE(Has(run.output, "exit=0")) << run.output;
    EXPECT_TRUE(HasThread(run.output, "CloudJob")) << run.output;
    EXPECT_TRUE(Has(run.output, "network connect")) << run.output;
    EXPECT_EQ(1u, server->ConfigRequests().size()) << run.output;
    // The scripts hear the fetch, the document's "prefs" and the completed update, in order.
    const size_t before = run.output.find("remote settings before fetch\n");
    const size_t updated = run.output.find("remote settings updated\n");
    const size_t completed = run.output.find("remote settings completed True True 200\n");
    EXPECT_NE(std::string::npos, before) << run.output;
    EXPECT_TRUE(before < updated && updated < completed && completed != std::string::npos) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("remote settings updated\n", updated + 1)) << run.output;
    std::vector<std::string> delivered = delivery_test::Names(delivery_test::DeliveredEvents(server->Events()), names);
    ASSERT_GE(delivered.size(), 3u) << run.output;
    EXPECT_EQ((std::vector<std::string>{"appStart", "appInstall", "deviceInfo"}), std::vector<std::string>(delivered.begin(), delivered.begin() + 3));
    EXPECT_TRUE(std::filesystem::is_directory(home.path / "Documents" / "Vuzad"));

    server.reset();
    run = RunPlayerWatched(arguments, home.path.string());
    ASSERT_TRUE(Has(run.output, "exit=0")) << run.output;

    server = std::make_unique<delivery_test::AnalyticsServer>(port, true);
    ASSERT_TRUE(server->IsRunning());
    server->SetConfig("ok", document, "\"fixture\"");
    run = RunPlayerWatched(arguments, home.path.string());
    ASSERT_TRUE(Has(run.output, "exit=0")) << run.output;
    delivered = delivery_test::Names(delivery_test::DeliveredEvents(server->Events()), names);
    EXPECT_EQ(2, std::count(delivered.begin(), delivered.end(), std::string("appStart"))) << run.output;
    EXPECT_GE(std::count(delivered.begin(), delivered.end(), std::string("appStop")), 1) << run.output;
    EXPECT_EQ(0, std::count(delivered.begin(), delivered.end(), std::string("appInstall"))) << run.output;
}
