// The app in the player program: the downloads, the links, the mail link and the feed against
// loopback servers; on fixture content of their own, laid over a copy of Content/ so that the
// content's shaders come along. The test behaviours print one line per check ("app-check NAME ok"
// or "app-check NAME failed: WHY"), which the tests read from the run's output.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>
#include "Classes/PlayerTestSupport.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSharedSupport.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

using namespace appruntests;

namespace
{
// The loopback servers of the feed's tests: a plain listener (0), one whose certificate the test's
// authority signed (1) and a self-signed one nobody trusts (2), serving the files written into
// their folder's "files" and recording what was asked of them.
struct FeedServers
{
    urlsession_test::TestCertificates certificates;
    std::unique_ptr<urlsession_test::TestServer> server;

    FeedServers()
    {
        if (certificates.IsMade())
            server = std::make_unique<urlsession_test::TestServer>(
                std::vector<std::string>{"plain", certificates.Listener("trusted"), certificates.Listener("selfsigned")});
    }
    bool IsRunning() const { return server != nullptr && server->IsRunning(); }
    std::string Http() const { return server->URL("", 0, "http"); }
    std::string Https() const { return server->URL("", 1, "https"); }
    std::string Untrusted() const { return server->URL("", 2, "https"); }
    bool Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(server->FolderFile("files"));
        return urlsession_test::WriteFile(server->FolderFile("files/" + name), text);
    }
    // The paths asked for, in order; a picture's by its width ("/png w=W"), the others without
    // their query.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> paths;
        std::istringstream lines(urlsession_test::ReadFile(server->FolderFile("requests.log")));
        for (std::string line; std::getline(lines, line);)
        {
            const std::string path = line.substr(0, line.find('?'));
            paths.push_back(path == "/png" ? "/png " + line.substr(line.find('?') + 1, line.find('&') - line.find('?') - 1) : path);
        }
        return paths;
    }
    std::vector<std::string> RawRequests() const
    {
        std::vector<std::string> paths;
        std::istringstream lines(urlsession_test::ReadFile(server->FolderFile("requests.log")));
        for (std::string line; std::getline(lines, line);)
            paths.push_back(line);
        return paths;
    }
};

std::string FeedLine(const std::string& picture, const std::string& link, const std::string& platform)
{
    return "PictureBookLink|" + picture + "|" + link + "|" + platform + "\n";
}

// The "open URL: " lines of a run, in order.
std::vector<std::string> OpenedUrls(const std::string& output)
{
    std::vector<std::string> urls;
    std::istringstream lines(output);
    const std::string prefix = "open URL: ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            urls.push_back(line.substr(prefix.size()));
    return urls;
}

// The lines of the output that lie between the first line holding `from` and the first after it
// holding `to`.
std::string Between(const std::string& output, const std::string& from, const std::string& to)
{
    const size_t start = output.find(from);
    const size_t end = start == std::string::npos ? std::string::npos : output.find(to, start);
    return start == std::string::npos || end == std::string::npos ? "" : output.substr(start, end - start);
}
} // namespace

// The legacy download class, the link button behind the challenge, the addresses that reach the
// application, the mail link and the remote feed, against loopback servers whose authority the
// player trusts through its host option: the probe's checks, the URLs the application was asked
// to open, the paths the servers were asked for (no list fetched for an unchanged address, no
// picture of a refused list, nothing plain unless configured, nothing at all from the untrusted
// server), and every web request given back once before the probe ends.
TEST(AppLinks, DownloadsLinksTheMailLinkAndTheFeedAgainstLoopbackServers)
{
    const FeedServers servers;
    ASSERT_TRUE(servers.IsRunning());
    const std::string h = servers.Https(), p = servers.Http();
    std::string big = "#" + std::string(70000, 'x') + "\n" + FeedLine(h + "/png?w=10&h=10&c=444444", "https://127.0.0.1/big-list", "ios");
    std::string many;
    for (int i = 0; i < 51; ++i)
        many += FeedLine(h + "/png?w=11&h=11&c=555555", "https://127.0.0.1/many-" + std::to_string(i), "ios");
    const std::pair<const char*, std::string> files[] = {
        {"addr1.txt", "PictureBookLink\nSomethingElse|" + h + "/files/list2.txt\nPictureBookLink|" + h + "/files/list1.txt\n"},
        {"list1.txt",
         FeedLine(h + "/png?w=120&h=60&c=ff0000", "https://127.0.0.1/one", "ios") +
             FeedLine(h + "/png?w=200&h=100&c=00ff00", "https://127.0.0.1/other", "android") + "PictureBookLink|" + h +
             "/png?w=10&h=10&c=0000ff|https://127.0.0.1/short\n" + "OtherKey|a|b|ios\n" +
             FeedLine(p + "/png?w=12&h=12&c=111111", "https://127.0.0.1/plain-picture", "ios") +
             FeedLine(h + "/png?w=13&h=13&c=222222", "javascript:alert(1)", "ios") + FeedLine(h + "/files/two.jpg", "https://127.0.0.1/two", "ios")},
        {"addr2.txt", "PictureBookLink|" + h + "/files/list2.txt\n"},
        {"list2.txt", FeedLine(h + "/png?w=30&h=30&c=333333", "https://127.0.0.1/three", "ios")},
        {"addr3.txt", "PictureBookLink|" + h + "/files/list3.txt\n"},
        {"list3.txt", big},
        {"addr4.txt", "PictureBookLink|" + h + "/files/list4.txt\n"},
        {"list4.txt", many},
        {"addr5.txt", "PictureBookLink|" + h + "/files/list5.txt\n"},
        {"list5.txt",
         FeedLine(h + "/bytes?n=2100000", "https://127.0.0.1/huge", "ios") +
             FeedLine(h + "/png?w=20&h=20&c=666666", "https://127.0.0.1/small", "ios")},
        {"addr6.txt", "PictureBookLink|" + p + "/files/list6.txt\n"},
        {"list6.txt", FeedLine(p + "/png?w=16&h=16&c=777777", "http://127.0.0.1/plain-link", "ios")},
        {"addr7.txt", "PictureBookLink|none\n"},
    };
    for (const auto& [name, text] : files)
        ASSERT_TRUE(servers.Write(name, text)) << name;
    // A 40 x 80 JPEG picture, from a blue PPM through cjpeg.
    std::string blue;
    for (int i = 0; i < 40 * 80; ++i)
        blue += std::string("\x00\x00\xff", 3);
    ASSERT_TRUE(servers.Write("two.ppm", "P6\n40 80\n255\n" + blue));
    ASSERT_EQ(0,
              std::system(("cjpeg -quality 90 -outfile '" + servers.server->FolderFile("files/two.jpg") + "' '" +
                           servers.server->FolderFile("files/two.ppm") + "'")
                              .c_str()));
    const AppFixtureBundle bundle("Links");
    ASSERT_TRUE(bundle.built);
    bundle.Write("servers.txt", h + "\n" + p + "\n" + servers.Untrusted() + "\n");
    const std::string script = "t=10 touch-down 1 300 300\nt=10 touch-down 2 400 300\nt=10.5 touch-up 1 300 300\nt=10.5 touch-up 2 400 300\n" +
                               TapAt(11, 300, 300) + VerticalSwipe(13, 2, 100, 600);
    // Every frame drawn: the downloads span as many frames as the checks' steps expect.
    const TestProcessRun run = RunApp(bundle,
                                      script,
                                      12000,
                                      "LD_PRELOAD='" VZ_ANIMATOR_ROWS "'",
                                      "--host-device=iPad7,5 --host-trust='" + servers.certificates.Authority() + "'",
                                      AppFrames::kEvery);
    EXPECT_EQ(0, run.exitCode) << run.output;
    ExpectPassed(Checks(run.output),
                 {"YieldingOnADownloadResumesInTheFirstFrameItIsDone",
                  "ALocalFilesTextIsWaitedForAndReturned",
                  "ARemoteTextReadBeforeItsDownloadIsDoneIsEmpty",
                  "ANotFoundStatusIsTheErrorAndKeepsItsBodyAsText",
                  "AFoundFileHasNoError",
                  "AServerWhoseCertificateIsNotTrustedGivesANetworkErrorAndNoText",
                  "ReadingTheUrlAfterDisposeRaisesNullReference",
                  "OpeningALinkWithTwoFingersDownDoesNothing",
                  "OpeningALinkWithOneFingerShowsTheChallengeFirst",
                  "TheSwipeTheChallengeShowsOpensTheLink",
                  "TheSupportAddressHasOneAtAndNothingThatEndsItsPart",
                  "ALinksTextIsEscapedWithSpacesAsPercentTwenty",
                  "OnlyTheListsWellFormedLinesForThisPlatformBecomePictureButtons",
                  "AnUnchangedListAddressKeepsTheButtons",
                  "ANewListAddressClearsTheOldButtonsFirst",
                  "AListOverSixtyFourKilobytesIsRefused",
                  "AListOfMoreThanFiftyEntriesIsRefused",
                  "APictureOverTwoMegabytesIsSkipped",
                  "PlainHttpIsRefusedUnlessConfigured",
                  "PlainHttpIsUsedWhereConfigured",
                  "AnAddressFileFromAnUntrustedServerChangesNothing",
                  "TheNoneMarkerClearsTheButtonsAndFetchesNoList"},
                 run.output);
    // The read before the download's end was logged, once; the bad support address refused once.
    EXPECT_EQ(1u, Occurrences(run.output, "were read before its download finished")) << run.output;
    EXPECT_EQ(1u, Occurrences(run.output, "is not one mail address; the mail link stays closed")) << run.output;

    // The link opened only once the swipe was made, then the web and mail addresses of the list
    // and the mail link, escaped.
    const std::vector<std::string> opened = OpenedUrls(run.output);
    ASSERT_EQ(5u, opened.size()) << run.output;
    EXPECT_EQ("https://127.0.0.1/challenged-link", opened[0]);
    EXPECT_EQ(1u, Occurrences(Between(run.output, "app-note the challenge waits", "app-note the challenge passed"), "open URL: ")) << run.output;
    EXPECT_EQ((std::vector<std::string>{"https://127.0.0.1/allowed", "http://127.0.0.1/plain", "mailto:reader@picturebook.example"}),
              std::vector<std::string>(opened.begin() + 1, opened.begin() + 4));
    const std::string mail = "mailto:support@picturebook.example?subject=Feedback%20on%20the%20picture%20book&body=Please%20write%20your%20message%20"
                             "above%20this%20line.%0A%0ADevice%3A%20iPad7%2C5%0ASystem%3A%20";
    EXPECT_EQ(mail, opened[4].substr(0, mail.size()));
    EXPECT_EQ("%0A", opened[4].substr(opened[4].size() - 3));
    EXPECT_EQ(std::string::npos, opened[4].find_first_of(" \r\n+")) << opened[4];

    // What the servers were asked, in order: the downloads' files, then per feed update the address
    // file and, when its list address changed, the list and its pictures.
    const std::vector<std::string> expected = {
        "/files/nothing-here.txt", "/files/list2.txt", "/files/list2.txt", "/files/addr1.txt", "/files/list1.txt", "/png w=120",
        "/files/two.jpg",          "/files/addr1.txt", "/files/addr2.txt", "/files/list2.txt", "/png w=30",        "/files/addr3.txt",
        "/files/list3.txt",        "/files/addr4.txt", "/files/list4.txt", "/files/addr5.txt", "/files/list5.txt", "/png w=20",
        "/files/addr6.txt",        "/files/list6.txt", "/png w=16",        "/files/addr7.txt"};
    EXPECT_EQ(expected, servers.Requests()) << run.output;
    // The address files and lists carry a random number, so that no cache answers them.
    for (const std::string& request : servers.RawRequests())
    {
        const bool addressFile = request.rfind("/files/addr", 0) == 0,
                   list = request.rfind("/files/list", 0) == 0 && request.find('?') != std::string::npos;
        if (!addressFile && !list)
            continue;
        const std::string number = request.substr(request.find(addressFile ? "?x=" : "?nocache=") + (addressFile ? 3 : 9));
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        EXPECT_TRUE(!number.empty() && *end == '\0' && value >= 0.0 && value <= 1.0) << request;
    }
    // Every request the probe and the feed made was given back before the probe ended.
    const std::string probeRun = run.output.substr(0, run.output.find("app-note feed done"));
    EXPECT_NE(0u, Occurrences(probeRun, "web-row 0 create\n"));
    EXPECT_EQ(Occurrences(probeRun, "web-row 0 create\n"), Occurrences(probeRun, "web-row 0 release\n")) << run.output;
}

// The shipped menu scene with its feed's address file on the loopback server, on the tablet, every
// second frame drawn until the page is taken: on the grown-ups' page the feed's two pictures stand as buttons in their row; a tap
// on the first and one-finger swipes each way open nothing; a second tap and two-finger swipes
// each way open the button's https link once.
TEST(AppLinks, TheShippedGrownUpsPageShowsTheFeedsPictureButtonsAndOpensOneBehindTheChallenge)
{
    const FeedServers servers;
    ASSERT_TRUE(servers.IsRunning());
    const std::string h = servers.Https();
    ASSERT_TRUE(servers.Write("address.txt", "PictureBookLink|" + h + "/files/list.txt\n"));
    ASSERT_TRUE(servers.Write("list.txt",
                              FeedLine(h + "/png?w=200&h=100&c=d03020", "https://picturebook.example/books/first", "ios") +
                                  FeedLine(h + "/png?w=100&h=50&c=2040d0", "https://picturebook.example/books/second", "ios")));
    const AppFixtureBundle bundle("ShippedEditor",
                                  ShippedScenesOnly({"Menu"}) + " && sed -i 's#\"addressFileUrl\": \"\"#\"addressFileUrl\": \"" + h +
                                      "/files/address.txt?x=\"#' Scenes/Menu.json");
    ASSERT_TRUE(bundle.built);
    // The next-page arrow three times to the grown-ups' page; then the first button's taps and
    // the swipes: down, left, right and up, as the default run makes them.
    std::string script = TapAt(3, 974, 384) + TapAt(6.5, 974, 384) + TapAt(8, 974, 384) + TapAt(12, 400, 634);
    const auto swipes = [&script](double at, int fingers) {
        const int moves[4][2][2] = {{{300, 150}, {300, 650}}, {{850, 500}, {150, 500}}, {{150, 500}, {850, 500}}, {{300, 650}, {300, 150}}};
        for (int way = 0; way < 4; ++way)
            for (int step = 0; step < 4; ++step)
                for (int finger = 1; finger <= fingers; ++finger)
                {
                    const char* kinds[] = {"touch-down", "touch-move", "touch-move", "touch-up"};
                    const int x = moves[way][0][0] +
                                  (moves[way][1][0] - moves[way][0][0]) *
                                      (step == 0   ? 0
                                       : step == 1 ? 1
                                                   : 2) /
                                      2 +
                                  50 * (finger - 1);
                    const int y = moves[way][0][1] + (moves[way][1][1] - moves[way][0][1]) * (step == 0 ? 0 : step == 1 ? 1 : 2) / 2;
                    script += "t=" + std::to_string(at + 0.6 * way + 0.1 * step) + " " + kinds[step] + " " + std::to_string(finger) + " " +
                              std::to_string(x) + " " + std::to_string(y) + "\n";
                }
    };
    swipes(12.6, 1);
    script += TapAt(15.2, 400, 634);
    swipes(15.6, 2);
    // A frame of the grown-ups' page before the first tap (the scene keeps the player's 30 frames a
    // second without the start-up scene) is taken; until then every second frame is drawn (taken
    // into a folder of its own), so that the downloads, which the page waits for frame by frame,
    // have the real time of a run that draws: they are done long before it.
    const std::filesystem::path frames = bundle.path / "frames";
    const size_t shown = 345;
    script += FrameShotLines(frames, shown, shown) + FrameShotLines(bundle.path / "paced", 2, shown - 1, 2) + "t=18.4 quit\n";
    const TestProcessRun run = RunApp(bundle, script, 2400, "", "--host-device=iPad7,5 --host-trust='" + servers.certificates.Authority() + "'");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ((std::vector<std::string>{"https://picturebook.example/books/first"}), OpenedUrls(run.output)) << run.output;
    EXPECT_EQ((std::vector<std::string>{"/files/address.txt", "/files/list.txt", "/png w=200", "/png w=100"}), servers.Requests());

    // That frame: the page's colour in the corners, the first picture filling its 200 x 100
    // button, the second (half its size) stretched over its own.
    const std::vector<std::string> names = DumpedFrameNames(frames);
    ASSERT_EQ(1u, names.size()) << run.output;
    const DumpedFrame page(frames / names[0]);
    ASSERT_EQ(2048u, page.width);
    static const int kParents[3] = {107, 107, 148}, kFirst[3] = {0xd0, 0x30, 0x20}, kSecond[3] = {0x20, 0x40, 0xd0};
    EXPECT_TRUE(PixelNear(page, 100, 100, kParents, 6) && PixelNear(page, 1900, 1450, kParents, 6)) << names[0];
    for (const auto& [x, colour] :
         {std::pair<int, const int*>{800, kFirst}, {624, kFirst}, {976, kFirst}, {1248, kSecond}, {1072, kSecond}, {1424, kSecond}})
    {
        const int(&rgb)[3] = *reinterpret_cast<const int(*)[3]>(colour);
        EXPECT_TRUE(PixelNear(page, uint32_t(x), 1268, rgb)) << x << " in " << names[0];
    }
    // Between the buttons and beside them, the page.
    EXPECT_TRUE(PixelNear(page, 1024, 1268, kParents, 6) && PixelNear(page, 560, 1268, kParents, 6) && PixelNear(page, 1490, 1268, kParents, 6));
}
