// The mail plug-in in the player, on fixture content of its own: mails shown in the composer
// stand-in land in the outbox of the host home as MIME files, which Python's email module reads;
// mails sent over SMTP reach the mail library's aiosmtpd servers on the well-known ports, in a
// network of the test's own, and their callbacks come on the main thread.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"
#include "Runtime/Testing/TestText.h"
#include "VzTestPaths.h"

namespace
{
std::string FileText(const std::filesystem::path& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char buffer[4096];
    for (size_t n; file != nullptr && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    if (file != nullptr)
        std::fclose(file);
    return text;
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes)
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    return hex;
}

struct MailPart
{
    std::string type;
    std::string fileName;
    std::string payload; // hexadecimal
};

// One mail file as parse_mail.py describes it.
struct ParsedMail
{
    std::map<std::string, std::string> headers;
    std::vector<MailPart> parts;
    std::string defects;
    std::string error;
};

ParsedMail ParseMail(const std::filesystem::path& file)
{
    const TestProcessRun run = RunTestProcess("/usr/bin/python3 '" VZ_MAIL_TEST_SCRIPTS "/parse_mail.py' '" + file.string() + "'");
    ParsedMail mail;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "header")
            mail.headers[rest.substr(0, rest.find(": "))] = rest.substr(rest.find(": ") + 2);
        else if (kind == "part")
            mail.parts.push_back({rest.substr(rest.find(' ') + 1), "", ""});
        else if (kind == "filename" && !mail.parts.empty())
            mail.parts.back().fileName = rest;
        else if (kind == "payload" && !mail.parts.empty())
            mail.parts.back().payload = rest;
        else if (kind == "defects")
            mail.defects = rest;
        else if (kind == "error")
            mail.error = rest;
    }
    if (run.exitCode != 0)
        mail.error += " (exit " + std::to_string(run.exitCode) + ")";
    return mail;
}

std::vector<std::filesystem::path> MailFiles(const std::filesystem::path& folder, const std::string& prefix = "")
{
    std::vector<std::filesystem::path> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.path().extension() == ".eml" && entry.path().filename().string().rfind(prefix, 0) == 0)
            files.push_back(entry.path());
    return files;
}
}

// The probe first shows mails whose attachment names are no plain file names: each is refused with
// an argument error and nothing opens (and no file lands beside the attachment folder). The full
// mail opens; one shown while it is open only logs; one shown after it has gone opens again. The
// outbox then holds those two mails, as Python reads them: the recipients (no Bcc line), the
// subject, the body, and the attachments with their names, media types and bytes, the two of one
// name each with its own content, and each its own Message-ID. The mail is dated by the virtual clock, which starts at
// 2026-01-01 00:00 UTC, in the run's zone.
TEST(PlayerMail, MailsShownInTheComposerLandInTheOutbox)
{
    const FixtureBundle bundle("MailComposer");
    ASSERT_TRUE(bundle.built);
    const std::filesystem::path home = bundle.path / "home";
    const std::string script = bundle.Write("quit.txt", "t=3.0 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-home='" +
                                                    home.string() + "' --host-script=" + script,
                                                "TZ=Asia/Tokyo");
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* name : {"\"../escape.txt\"", "\"..\"", "\".\"", "\"\"", "\"sub/inner.txt\"", "\"back\\slash.txt\"", "\"nul\\0.txt\""})
        EXPECT_EQ(1u, CountOccurrences(run.output, std::string("ArgumentException: The attachment name ") + name + " is not a plain file name."))
            << name;
    EXPECT_EQ(1u, CountOccurrences(run.output, "MFMailComposeViewController is already active!")) << run.output;
    EXPECT_EQ(1u, CountOccurrences(run.output, "shown again")) << run.output;
    EXPECT_EQ(0u, CountOccurrences(run.output, "Mail services are not available.")) << run.output;

    size_t cacheLine = run.output.find("temporary cache ");
    ASSERT_NE(cacheLine, std::string::npos) << run.output;
    cacheLine += std::string("temporary cache ").size();
    const std::filesystem::path cache = run.output.substr(cacheLine, run.output.find('\n', cacheLine) - cacheLine);
    EXPECT_FALSE(std::filesystem::exists(cache / "escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(cache / "MailAttachments" / "escape.txt"));

    const std::vector<std::filesystem::path> files = MailFiles(home / "Outbox");
    ASSERT_EQ(files.size(), 2u) << run.output;
    std::map<std::string, ParsedMail> bySubject;
    for (const std::filesystem::path& file : files)
    {
        ParsedMail mail = ParseMail(file);
        EXPECT_EQ(mail.error, "") << file;
        EXPECT_EQ(mail.defects.rfind("0", 0), 0u) << file << " " << mail.defects;
        bySubject[mail.headers["Subject"]] = mail;
    }
    ASSERT_EQ(bySubject.count("Feedback f\xC3\xBCr dich"), 1u);
    // Each mail carries a Message-ID of its own: a random part (the engine's generator) at the host's name.
    std::set<std::string> ids;
    for (const auto& [subject, mail] : bySubject)
    {
        const auto id = mail.headers.find("Message-ID");
        ASSERT_NE(id, mail.headers.end()) << subject;
        EXPECT_TRUE(std::regex_match(id->second, std::regex("<[0-9a-f]{8}\\.[0-9a-f]{8}@[A-Za-z0-9.-]+>"))) << id->second;
        ids.insert(id->second);
    }
    EXPECT_EQ(ids.size(), 2u);
    const ParsedMail& full = bySubject["Feedback f\xC3\xBCr dich"];
    EXPECT_EQ(full.headers.at("To"), "a@example.com, b@example.com");
    EXPECT_EQ(full.headers.at("Cc"), "c@example.com");
    EXPECT_EQ(full.headers.count("Bcc"), 0u);
    EXPECT_EQ(full.headers.at("From"), "composer@localhost");
    const std::string date = full.headers.at("Date");
    EXPECT_EQ(date.substr(0, 24), "Thu, 01 Jan 2026 09:00:0") << date;
    EXPECT_EQ(date.substr(25), " +0900") << date;
    ASSERT_EQ(full.parts.size(), 6u);
    EXPECT_EQ(full.parts[0].type, "multipart/mixed");
    EXPECT_EQ(full.parts[1].type, "text/plain");
    EXPECT_NE(full.parts[1].payload.find(Hex("Hello,")), std::string::npos);
    EXPECT_NE(full.parts[1].payload.find(Hex("the book is done.")), std::string::npos);
    const MailPart expected[] = {{"application/pdf", "report.pdf", Hex("%PDF-1.4 report")},
                                 {"application/octet-stream", "data.zzq", "000102ff"},
                                 {"text/plain", "same.txt", Hex("first")},
                                 {"text/plain", "same.txt", Hex("second")}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(full.parts[i + 2].type, expected[i].type) << i;
        EXPECT_EQ(full.parts[i + 2].fileName, expected[i].fileName) << i;
        EXPECT_EQ(full.parts[i + 2].payload, expected[i].payload) << i;
    }

    ASSERT_EQ(bySubject.count("Again"), 1u);
    const ParsedMail& again = bySubject["Again"];
    EXPECT_EQ(again.headers.at("To"), "e@example.com");
    ASSERT_EQ(again.parts.size(), 1u);
    EXPECT_EQ(again.parts[0].type, "text/html");
    EXPECT_EQ(again.parts[0].payload.rfind(Hex("<b>again</b>"), 0), 0u);
}

// Against aiosmtpd on 25, 587 and 465: with SSL and no port the mail goes to 587 over STARTTLS
// with AUTH, without SSL to 25; the port 465 warns once and still sends there. Each callback runs
// once, on the main thread, in a later update, with true and null, on a copy, which is disposed
// after it while the mail it came from stays usable (it is sent again, to 465, from the first
// callback, with its attachment whole). An invalid from address calls back at once with false and
// the parse message. A throwing queued action is logged and the next one runs in the same pass.
TEST(PlayerMail, TheFacadeSendsOverSmtpAndCallsBackOnTheMainThread)
{
    // The well-known ports are only free in a network of the test's own.
    ASSERT_EQ(0, RunTestProcess("unshare -rn true 2>&1").exitCode) << "the test needs a network namespace: unshare -rn (util-linux) failed";
    const FixtureBundle bundle("MailSend");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder work;
    // The probe ends the run once its sends have called back; the frame limit only stops a run
    // that went wrong.
    const TestProcessRun run = RunTestProcess("unshare -rn '" VZ_MAIL_TEST_SCRIPTS "/run_with_smtp_servers.sh' '" + work.path.string() + "' '" +
                                              VZ_PLAYER_PROGRAM + "' --host-clock=virtual --host-frames=10000000 --host-bundle='" +
                                              bundle.path.string() + "' --host-home='" + (bundle.path / "home").string() + "' 2>&1");
    const std::string output = FileText(work.path / "command.txt");
    ASSERT_EQ(0, run.exitCode) << run.output << output;

    const char* const callbacks[] = {"ssl default port callback True null at update ",
                                     "plain default port callback True null at update ",
                                     "port 465 callback True null at update "};
    for (const char* callback : callbacks)
    {
        ASSERT_EQ(1u, CountOccurrences(output, callback)) << callback << output;
        const size_t at = output.find(callback) + std::string(callback).size();
        int update = -1;
        std::sscanf(output.c_str() + at, "%d", &update);
        EXPECT_GE(update, 1) << callback;
        EXPECT_EQ(output.compare(output.find(" main thread ", at), 27, " main thread True copy True"), 0) << callback << output;
    }
    EXPECT_EQ(1u, CountOccurrences(output, "sends done 3")) << output;
    EXPECT_EQ(1u, CountOccurrences(output, "Port 465 expects TLS from the first byte")) << output;
    EXPECT_EQ(1u, CountOccurrences(output, "copy disposed True original usable True")) << output;
    EXPECT_EQ(1u,
              CountOccurrences(output,
                               "invalid from callback False The text is not a mail address of the form user@host, optionally with a display "
                               "name. at update 0 main thread True copy True"))
        << output;
    EXPECT_EQ(1u, CountOccurrences(output, "invalid from called back at once True")) << output;
    EXPECT_EQ(1u, CountOccurrences(output, "InvalidOperationException: the queued action fails")) << output;
    EXPECT_EQ(1u, CountOccurrences(output, "the next queued action ran at update 1")) << output;
    EXPECT_LT(output.find("the queued action fails"), output.find("the next queued action ran")) << output;

    for (const char* server : {"p25-", "p587-", "p465-"})
    {
        const std::vector<std::filesystem::path> mails = MailFiles(work.path, server);
        ASSERT_EQ(mails.size(), 1u) << server;
        ParsedMail mail = ParseMail(mails[0]);
        EXPECT_EQ(mail.error, "") << server;
        EXPECT_EQ(mail.headers["From"], "sender@example.com") << server;
        EXPECT_EQ(mail.headers["To"], "to@example.com") << server;
        EXPECT_EQ(mail.headers["Subject"], "Over SMTP") << server;
        ASSERT_EQ(mail.parts.size(), 3u) << server;
        EXPECT_EQ(mail.parts[2].fileName, "note.txt") << server;
        EXPECT_EQ(mail.parts[2].payload, Hex("note")) << server;
    }
    // STARTTLS and AUTH with SSL; neither without.
    for (const char* server : {"p25", "p587", "p465"})
    {
        const std::string log = FileText(work.path / (std::string(server) + ".log"));
        const size_t expected = std::string(server) == "p25" ? 0u : 1u;
        EXPECT_EQ(expected, CountOccurrences(log, "{\"event\": \"STARTTLS\"")) << server << log;
        EXPECT_EQ(expected, CountOccurrences(log, "{\"event\": \"auth LOGIN ok\", \"tls\": true")) << server << log;
    }
}

namespace
{
// The mail settings fixture with the SMTP account fields of its settings behaviour replaced by
// the given ones (JSON members), built into a bundle with the content's Info.plist, so that the
// preference store can be kept in the host home.
struct MailSettingsBundle
{
    PlayerTestFolder content;
    std::unique_ptr<ContentBundle> bundle;
    std::filesystem::path home;

    explicit MailSettingsBundle(const std::string& account = "")
    {
        const std::filesystem::path copy = content.path / "MailSettings";
        std::filesystem::copy(VZ_PLAYER_FIXTURES "/MailSettings", copy, std::filesystem::copy_options::recursive);
        if (!account.empty())
        {
            const std::filesystem::path scene = copy / "Scenes" / "MailSettings.json";
            std::string text = FileText(scene);
            const std::string fixtureAccount = "\"EmailAddress\": \"parent@example.com\", \"password\": \"secret\", \"server\": \"\"";
            const size_t at = text.find(fixtureAccount);
            if (at == std::string::npos)
                return;
            text.replace(at, fixtureAccount.size(), account);
            if (content.Write("MailSettings/Scenes/MailSettings.json", text).empty())
                return;
        }
        bundle = std::make_unique<ContentBundle>(copy.string());
        home = bundle->path / "home";
        std::filesystem::copy_file(VZ_CONTENT_FOLDER "/Info.plist", bundle->path / "Info.plist");
    }
    bool built() const { return bundle != nullptr && bundle->built; }
    std::string Arguments(const std::string& script, int frames) const
    {
        return "--host-clock=virtual --host-frames=" + std::to_string(frames) + " --host-bundle='" + bundle->path.string() + "' --host-home='" +
               home.string() + "' --host-script=" + script;
    }
};

// The settings screen's rows: 600 x 80 pixels, 120 apart, 100 in from the top left (see the
// fixture); the script taps a row at the point (200, 70 + 60 row). The scripts start at 3 s, after
// the splash screen.
enum MailSettingsRow
{
    kToRow = 0,
    kCcRow = 1,
    kBccRow = 2,
    kSubjectRow = 3,
    kBodyRow = 4,
    kAttachmentRow = 5,
    kHtmlRow = 6,
    kComposeRow = 7,
    kSendRow = 8,
    kMenuRow = 9,
    kPopupRow = 10,
};

std::string Tap(double at, int row)
{
    const std::string point = " 200 " + std::to_string(70 + 60 * row) + "\n";
    char down[32], up[32];
    std::snprintf(down, sizeof down, "t=%.1f", at);
    std::snprintf(up, sizeof up, "t=%.1f", at + 0.1);
    return std::string(down) + " touch-down 0" + point + up + " touch-up 0" + point;
}

// The pixels of a rectangle of a frame (left, top, right, bottom, in pixels) that pass a test.
template<typename Test>
std::vector<std::pair<int, int>> PixelsIn(const DumpedFrame& frame, int left, int top, int right, int bottom, Test test)
{
    std::vector<std::pair<int, int>> found;
    for (int y = top; y < bottom && y < int(frame.height); ++y)
        for (int x = left; x < right && x < int(frame.width); ++x)
        {
            const uint8_t* p = &frame.pixels[(size_t(y) * frame.width + x) * 4];
            if (test(p[0], p[1], p[2]))
                found.emplace_back(x, y);
        }
    return found;
}

// The error marker's red, right of an address row; the text colour (50, 50, 50) of an enabled
// button's label or of the checkmark.
bool MarkerRed(int r, int g, int b)
{
    return r > 150 && g < 90 && b < 90;
}

bool TextDark(int r, int g, int b)
{
    return r < 90 && g < 90 && b < 90;
}

size_t MarkerPixels(const DumpedFrame& frame, int row)
{
    return PixelsIn(frame, 700, 100 + 120 * row, 828, 180 + 120 * row, MarkerRed).size();
}

size_t DarkPixelsOfRow(const DumpedFrame& frame, int row)
{
    return PixelsIn(frame, 100, 100 + 120 * row, 700, 180 + 120 * row, TextDark).size();
}

// How wide the ink of a button row's label is: the pixels far from the button's own colour.
int LabelWidth(const DumpedFrame& frame, int row)
{
    const int top = 100 + 120 * row;
    const uint8_t* fill = &frame.pixels[(size_t(top + 5) * frame.width + 105) * 4];
    const int fr = fill[0], fg = fill[1], fb = fill[2];
    const auto ink = PixelsIn(
        frame, 102, top + 2, 698, top + 78, [&](int r, int g, int b) { return std::abs(r - fr) + std::abs(g - fg) + std::abs(b - fb) > 120; });
    int left = 828, right = -1;
    for (const auto& [x, y] : ink)
    {
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return right - left;
}

std::vector<std::string> NotesOf(const std::string& output, const std::string& kind)
{
    std::vector<std::string> notes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("app-note " + kind + " ", 0) == 0)
            notes.push_back(line.substr(kind.size() + 10));
    return notes;
}
}

// The screen on a fresh home, with no SMTP server set: send is disabled and its label shows the
// settings-missing text, and clicking it anyway logs that text. Typing an invalid cc shows the
// marker and disables compose as well; cancelling the keyboard takes the text back and hides it.
// The taps and typed texts then fill the fields: two cc addresses after a comma and a blank, a
// second to address, the subject, an HTML body and a text attachment; compose puts one mail with
// them into the outbox. A bcc typed after it is kept when Escape quits: reopened on the same home,
// the screen shows all the texts typed before (the checkmark of the HTML toggle on), and the popup
// menu's one item quits.
TEST(PlayerMailSettings, TapsAndTypedTextFillTheScreenAndComposePutsTheMailIntoTheOutbox)
{
    const MailSettingsBundle bundle;
    ASSERT_TRUE(bundle.built());
    const PlayerTestFolder frames;
    const auto shot = [&](double at, const char* name) {
        char line[256];
        std::snprintf(line, sizeof line, "t=%.1f screenshot %s/%s.png\n", at, frames.path.c_str(), name);
        return std::string(line);
    };
    const std::string first = bundle.bundle->Write(
        "first.txt",
        shot(3.0, "start") + Tap(3.2, kCcRow) + "t=3.5 text \"not an address\"\n" + shot(3.7, "invalid") + "t=3.8 keyboard-cancel\n" +
            shot(4.0, "cancelled") + "t=4.1 key s\n" + Tap(4.2, kCcRow) + "t=4.5 text \"a@b.c, d@e.f\"\nt=4.6 keyboard-done\n" + Tap(4.8, kToRow) +
            "t=5.1 text \", g@h.i\"\nt=5.2 keyboard-done\n" + Tap(5.4, kSubjectRow) + "t=5.7 text \" from the player\"\nt=5.8 keyboard-done\n" +
            Tap(6.0, kBodyRow) + "t=6.3 text \" <b>Bold</b>\"\nt=6.4 keyboard-done\n" + Tap(6.6, kAttachmentRow) +
            "t=6.9 text \"A note for the parents.\"\nt=7.0 keyboard-done\n" + Tap(7.2, kHtmlRow) + shot(7.6, "filled") + Tap(7.8, kComposeRow) +
            Tap(8.2, kBccRow) + "t=8.5 text \"x@y.z\"\nt=8.6 keyboard-done\nt=8.8 key escape\n" + shot(12.0, "after-escape"));
    const TestProcessRun run = RunPlayerProcess(bundle.Arguments(first, 2000));
    ASSERT_EQ(0, run.exitCode) << run.output;

    const std::vector<std::string> states = {"compose=True send=False send label=[SMTP settings missing] markers=000",
                                             "compose=False send=False send label=[SMTP settings missing] markers=010",
                                             "compose=True send=False send label=[SMTP settings missing] markers=000"};
    EXPECT_EQ(states, NotesOf(run.output, "state")) << run.output;
    const std::string typed = "to=[feedback@example.com, g@h.i] cc=[a@b.c, d@e.f] bcc=[x@y.z] subject=[A test mail from the player] "
                              "body=[This mail was written on the mail settings screen. <b>Bold</b>] attachment=[A note for the parents.] html=True";
    EXPECT_EQ(std::vector<std::string>{typed}, NotesOf(run.output, "at quit")) << run.output;
    EXPECT_FALSE(std::filesystem::exists(frames.path / "after-escape.png")) << "Escape quits";
    EXPECT_EQ(1u, CountOccurrences(run.output, "\nSMTP settings missing\n")) << "clicking send anyway logs the settings-missing text";

    // What the parent sees: the send label's long text, the dark label of compose only while it
    // is enabled, the red marker only while the cc text is invalid, the checkmark once HTML is on.
    const DumpedFrame start(frames.path / "start.png"), invalid(frames.path / "invalid.png"), cancelled(frames.path / "cancelled.png"),
        filled(frames.path / "filled.png");
    ASSERT_FALSE(start.pixels.empty() || invalid.pixels.empty() || cancelled.pixels.empty() || filled.pixels.empty());
    EXPECT_GT(LabelWidth(start, kSendRow), 100) << "the settings-missing text, not \"Send\"";
    EXPECT_EQ(0u, DarkPixelsOfRow(start, kSendRow)) << "send is disabled";
    EXPECT_GT(DarkPixelsOfRow(start, kComposeRow), 20u);
    EXPECT_EQ(0u, MarkerPixels(start, kCcRow));
    EXPECT_GT(MarkerPixels(invalid, kCcRow), 20u);
    EXPECT_EQ(0u, DarkPixelsOfRow(invalid, kComposeRow)) << "compose is disabled";
    EXPECT_EQ(0u, MarkerPixels(cancelled, kCcRow));
    EXPECT_GT(DarkPixelsOfRow(cancelled, kComposeRow), 20u);
    EXPECT_EQ(0u, PixelsIn(start, 100, 820, 120, 840, TextDark).size()) << "HTML off";
    EXPECT_GT(PixelsIn(filled, 100, 820, 120, 840, TextDark).size(), 100u) << "HTML on";

    const std::vector<std::filesystem::path> files = MailFiles(bundle.home / "Outbox");
    ASSERT_EQ(files.size(), 1u) << run.output;
    const ParsedMail mail = ParseMail(files[0]);
    EXPECT_EQ(mail.error, "");
    EXPECT_EQ(mail.headers.at("To"), "feedback@example.com, g@h.i");
    EXPECT_EQ(mail.headers.at("Cc"), "a@b.c, d@e.f");
    EXPECT_EQ(mail.headers.count("Bcc"), 0u) << "typed after compose";
    EXPECT_EQ(mail.headers.at("Subject"), "A test mail from the player");
    ASSERT_EQ(mail.parts.size(), 3u);
    EXPECT_EQ(mail.parts[1].type, "text/html");
    EXPECT_EQ(mail.parts[1].payload.rfind(Hex("This mail was written on the mail settings screen. <b>Bold</b>"), 0), 0u);
    EXPECT_EQ(mail.parts[2].type, "text/plain");
    EXPECT_EQ(mail.parts[2].fileName, "attachment.txt");
    EXPECT_EQ(mail.parts[2].payload, Hex("A note for the parents."));

    const std::string second = bundle.bundle->Write(
        "second.txt", shot(3.0, "reopened") + Tap(3.2, kMenuRow) + shot(3.6, "menu") + Tap(3.8, kPopupRow) + shot(8.0, "after-menu"));
    const TestProcessRun reopened = RunPlayerProcess(bundle.Arguments(second, 2000));
    ASSERT_EQ(0, reopened.exitCode) << reopened.output;
    EXPECT_EQ(std::vector<std::string>{typed}, NotesOf(reopened.output, "loaded")) << reopened.output;
    EXPECT_EQ(std::vector<std::string>{typed}, NotesOf(reopened.output, "at quit")) << reopened.output;
    const DumpedFrame shown(frames.path / "reopened.png"), menu(frames.path / "menu.png");
    ASSERT_FALSE(shown.pixels.empty() || menu.pixels.empty());
    EXPECT_GT(PixelsIn(shown, 100, 820, 120, 840, TextDark).size(), 100u) << "HTML on again";
    EXPECT_EQ(0u, DarkPixelsOfRow(shown, kPopupRow)) << "no menu yet";
    EXPECT_GT(DarkPixelsOfRow(menu, kPopupRow), 20u) << "the menu's item label";
    EXPECT_FALSE(std::filesystem::exists(frames.path / "after-menu.png")) << "the menu's item quits";
    EXPECT_EQ(1u, MailFiles(bundle.home / "Outbox").size());
}

// Sending over SMTP from the screen, against aiosmtpd on 587 and 2525 in a network of the test's
// own: with port 0 and SSL the mail goes to 587 over STARTTLS with AUTH; with port 2525 and no
// SSL to 2525, on the plain connection. The completion is logged with the subject; the empty
// attachment field adds no attachment.
TEST(PlayerMailSettings, SendGoesToTheDefaultPortOfSslOrToTheGivenPort)
{
    ASSERT_EQ(0, RunTestProcess("unshare -rn true 2>&1").exitCode) << "the test needs a network namespace: unshare -rn (util-linux) failed";
    struct Case
    {
        const char* account;
        const char* server;
        const char* other;
        size_t tlsEvents;
    };
    const Case cases[] = {
        {"\"EmailAddress\": \"sender@example.com\", \"account\": \"mailtest\", \"password\": \"s3cret pass\", \"server\": \"localhost\", \"port\": "
         "0, "
         "\"useSsl\": 1",
         "p587",
         "p2525",
         1},
        {"\"EmailAddress\": \"sender@example.com\", \"account\": \"mailtest\", \"password\": \"s3cret pass\", \"server\": \"localhost\", \"port\": "
         "2525, "
         "\"useSsl\": 0",
         "p2525",
         "p587",
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.server);
        const MailSettingsBundle bundle(c.account);
        ASSERT_TRUE(bundle.built());
        const PlayerTestFolder work;
        const std::string script = bundle.bundle->Write("send.txt", Tap(3.2, kSendRow));
        const TestProcessRun run = RunTestProcess("SMTP_TEST_PORTS='587 2525' unshare -rn '" VZ_MAIL_TEST_SCRIPTS "/run_with_smtp_servers.sh' '" +
                                                  work.path.string() + "' '" VZ_PLAYER_PROGRAM "' " + bundle.Arguments(script, 100000) + " 2>&1");
        const std::string output = FileText(work.path / "command.txt");
        ASSERT_EQ(0, run.exitCode) << run.output << output;
        EXPECT_EQ(1u, CountOccurrences(output, "Sending the mail \"A test mail\" over SMTP.")) << output;
        EXPECT_EQ(1u, CountOccurrences(output, "The mail \"A test mail\" was sent.")) << output;
        EXPECT_EQ(0u, CountOccurrences(output, "app-note gave up")) << output;

        const std::vector<std::filesystem::path> mails = MailFiles(work.path, std::string(c.server) + "-");
        ASSERT_EQ(mails.size(), 1u) << output;
        EXPECT_TRUE(MailFiles(work.path, std::string(c.other) + "-").empty());
        const ParsedMail mail = ParseMail(mails[0]);
        EXPECT_EQ(mail.error, "");
        EXPECT_EQ(mail.headers.at("From"), "sender@example.com");
        EXPECT_EQ(mail.headers.at("To"), "feedback@example.com");
        EXPECT_EQ(mail.headers.at("Subject"), "A test mail");
        ASSERT_EQ(mail.parts.size(), 1u) << "an empty attachment text adds no attachment";
        EXPECT_EQ(mail.parts[0].type, "text/plain");
        const std::string log = FileText(work.path / (std::string(c.server) + ".log"));
        EXPECT_EQ(c.tlsEvents, CountOccurrences(log, "{\"event\": \"STARTTLS\"")) << log;
        EXPECT_EQ(c.tlsEvents, CountOccurrences(log, "{\"event\": \"auth LOGIN ok\", \"tls\": true")) << log;
    }
}
