// The mail plug-in in the player, on fixture content of its own: mails shown in the composer
// stand-in land in the outbox of the host home as MIME files, which Python's email module reads;
// mails sent over SMTP reach the mail library's aiosmtpd servers on the well-known ports, in a
// network of the test's own, and their callbacks come on the main thread.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Classes/PlayerTestSupport.h"

namespace
{
size_t CountOf(const std::string& output, const std::string& line)
{
    size_t count = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        ++count;
    return count;
}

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
// name each with its own content.
TEST(PlayerMail, MailsShownInTheComposerLandInTheOutbox)
{
    const FixtureBundle bundle("MailComposer");
    ASSERT_TRUE(bundle.built);
    const std::filesystem::path home = bundle.path / "home";
    const std::string script = bundle.Write("quit.txt", "t=3.0 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-home='" +
                                                home.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    for (const char* name : {"\"../escape.txt\"", "\"..\"", "\".\"", "\"\"", "\"sub/inner.txt\"", "\"back\\slash.txt\"", "\"nul\\0.txt\""})
        EXPECT_EQ(1u, CountOf(run.output, std::string("ArgumentException: The attachment name ") + name + " is not a plain file name.")) << name;
    EXPECT_EQ(1u, CountOf(run.output, "MFMailComposeViewController is already active!")) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "shown again")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "Mail services are not available.")) << run.output;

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
    const ParsedMail& full = bySubject["Feedback f\xC3\xBCr dich"];
    EXPECT_EQ(full.headers.at("To"), "a@example.com, b@example.com");
    EXPECT_EQ(full.headers.at("Cc"), "c@example.com");
    EXPECT_EQ(full.headers.count("Bcc"), 0u);
    EXPECT_EQ(full.headers.at("From"), "composer@localhost");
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
        ASSERT_EQ(1u, CountOf(output, callback)) << callback << output;
        const size_t at = output.find(callback) + std::string(callback).size();
        int update = -1;
        std::sscanf(output.c_str() + at, "%d", &update);
        EXPECT_GE(update, 1) << callback;
        EXPECT_EQ(output.compare(output.find(" main thread ", at), 27, " main thread True copy True"), 0) << callback << output;
    }
    EXPECT_EQ(1u, CountOf(output, "sends done 3")) << output;
    EXPECT_EQ(1u, CountOf(output, "Port 465 expects TLS from the first byte")) << output;
    EXPECT_EQ(1u, CountOf(output, "copy disposed True original usable True")) << output;
    EXPECT_EQ(1u,
              CountOf(output,
                      "invalid from callback False The text is not a mail address of the form user@host, optionally with a display "
                      "name. at update 0 main thread True copy True"))
        << output;
    EXPECT_EQ(1u, CountOf(output, "invalid from called back at once True")) << output;
    EXPECT_EQ(1u, CountOf(output, "InvalidOperationException: the queued action fails")) << output;
    EXPECT_EQ(1u, CountOf(output, "the next queued action ran at update 1")) << output;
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
        EXPECT_EQ(expected, CountOf(log, "{\"event\": \"STARTTLS\"")) << server << log;
        EXPECT_EQ(expected, CountOf(log, "{\"event\": \"auth LOGIN ok\", \"tls\": true")) << server << log;
    }
}
