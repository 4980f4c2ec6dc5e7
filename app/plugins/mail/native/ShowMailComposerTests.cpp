#include "app/plugins/mail/native/ShowMailComposer.h"
#include <memory>
#include "Platform/MessageUI/MessageUI.h"
#include "PlatformDependent/rEvoveZovize/FrameDriverTestSupport.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/Testing/TestText.h"

namespace
{
std::vector<std::string> g_Sent;

void RecordSent(const char* objectName, const char* methodName, const char* message)
{
    g_Sent.push_back(std::string(objectName) + "." + methodName + ":" + message);
}

class MailComposerTest : public FrameDriverTest
{
protected:
    void SetUp() override
    {
        FrameDriverTest::SetUp();
        m_Controller = std::make_unique<VuzadAppController>();
        Launch(true);
        g_Sent.clear();
        MailComposerSetMessageSink(&RecordSent);
        MailComposerSetCanSendMail(true);
        MailComposerSetTestResult(kMFMailComposeResultSent);
    }
    void TearDown() override
    {
        RunUntilIdle();
        MailComposerSetMessageSink(nullptr);
        MailComposerSetTestResult(kMFMailComposeResultSent);
        MailComposerSetCanSendMail(true);
        m_Controller.reset();
        FrameDriverTest::TearDown();
    }

    static void ShowTo(const char* address)
    {
        const char* to[] = {address, nullptr};
        ShowMailComposer(to, 1, nullptr, 0, nullptr, 0, "Hello", "Body", false, nullptr, 0);
    }

    // Runs the main loop's passes until the composer has gone (at most a few).
    static void RunUntilIdle()
    {
        for (int pass = 0; pass < 8 && IsMailComposerActive(); ++pass)
            RunLoop::Main().AcceptInputOnce(0.0);
    }

    static MFMailComposeViewController* Presented()
    {
        UIViewController* root = GetRootViewController();
        return root != nullptr ? dynamic_cast<MFMailComposeViewController*>(root->GetPresentedViewController()) : nullptr;
    }

    std::unique_ptr<VuzadAppController> m_Controller;
};
}

// The composer shows what it was given: a null array or a count of 0 leaves its field alone; the
// files go as data under their last component, with the media type of the extension or
// "application/octet-stream", and a file that cannot be read is left out with a line.
TEST_F(MailComposerTest, TheComposerHoldsTheRecipientsTextsAndAttachmentsItWasGiven)
{
    TemporaryAppBundle files;
    const std::string report = files.Write("docs/report.pdf", "%PDF-1.4 report");
    const std::string notes = files.Write("notes.zzq", std::string("a\0b", 3));
    const std::string plain = files.Write("README", "read me");
    const std::string missing = files.GetBundlePath() + "/missing.txt";
    const char* to[] = {"a@example.com", "b@example.com", "ignored@example.com"};
    const char* bcc[] = {"hidden@example.com"};
    const char* paths[] = {report.c_str(), missing.c_str(), notes.c_str(), plain.c_str()};
    MailComposerSetTestResult(kMailComposerStaysOpen);

    ShowMailComposer(to, 2, nullptr, 3, bcc, 0, "Subject", "<p>Body</p>", true, paths, 4);

    MFMailComposeViewController* composer = Presented();
    ASSERT_NE(composer, nullptr) << engine.logged;
    EXPECT_EQ(composer->GetToRecipients(), (std::vector<std::string>{"a@example.com", "b@example.com"}));
    EXPECT_TRUE(composer->GetCcRecipients().empty());
    EXPECT_TRUE(composer->GetBccRecipients().empty());
    EXPECT_EQ(composer->GetSubject().value_or("<none>"), "Subject");
    EXPECT_EQ(composer->GetBody().value_or("<none>"), "<p>Body</p>");
    EXPECT_TRUE(composer->IsBodyHtml());
    const std::vector<MailComposeAttachment>& attachments = composer->GetAttachments();
    ASSERT_EQ(attachments.size(), 3u);
    EXPECT_EQ(attachments[0].fileName, "report.pdf");
    EXPECT_EQ(attachments[0].mimeType, "application/pdf");
    EXPECT_EQ(attachments[0].data, "%PDF-1.4 report");
    EXPECT_EQ(attachments[1].fileName, "notes.zzq");
    EXPECT_EQ(attachments[1].mimeType, "application/octet-stream");
    EXPECT_EQ(attachments[1].data, std::string("a\0b", 3));
    EXPECT_EQ(attachments[2].fileName, "README");
    EXPECT_EQ(attachments[2].mimeType, "application/octet-stream");
    EXPECT_EQ(CountOccurrences(engine.logged, "The attachment " + missing + " could not be read and is left out."), 1u) << engine.logged;

    EXPECT_TRUE(MailComposerPlayResult(GetRootViewController(), kMFMailComposeResultCancelled));
    RunUntilIdle();
    EXPECT_FALSE(IsMailComposerActive());
    EXPECT_TRUE(g_Sent.empty()) << "a cancelled mail goes nowhere";
}

// Nothing at all given: an empty composer opens.
TEST_F(MailComposerTest, AnEmptyComposerOpensWithoutAnyField)
{
    MailComposerSetTestResult(kMailComposerStaysOpen);
    ShowMailComposer(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, false, nullptr, 0);
    MFMailComposeViewController* composer = Presented();
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->GetToRecipients().empty());
    EXPECT_FALSE(composer->GetSubject().has_value());
    EXPECT_FALSE(composer->GetBody().has_value());
    EXPECT_TRUE(composer->GetAttachments().empty());
    MailComposerPlayResult(GetRootViewController(), kMFMailComposeResultSaved);
}

// While one composer is open another call only logs; the first one's dismissal completes on a
// later tick, and then a call opens a composer again.
TEST_F(MailComposerTest, ASecondCallWhileOneIsOpenOpensNothingUntilTheFirstHasGone)
{
    ShowTo("first@example.com");
    MFMailComposeViewController* first = Presented();
    ASSERT_NE(first, nullptr);
    ShowTo("second@example.com");
    EXPECT_EQ(CountOccurrences(engine.logged, "MFMailComposeViewController is already active!"), 1u) << engine.logged;
    EXPECT_EQ(Presented(), first);

    RunUntilIdle();
    EXPECT_FALSE(IsMailComposerActive());
    EXPECT_EQ(Presented(), nullptr);
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].rfind("VuzadMessageUI.OnMailSent:", 0), 0u) << g_Sent[0];

    ShowTo("third@example.com");
    ASSERT_NE(Presented(), nullptr);
    EXPECT_EQ(Presented()->GetToRecipients(), std::vector<std::string>{"third@example.com"});
    EXPECT_EQ(CountOccurrences(engine.logged, "MFMailComposeViewController is already active!"), 1u) << engine.logged;
}

// Every result dismisses the composer; only codes above the four known ones log a line, and only
// a sent mail goes to the outbox.
TEST_F(MailComposerTest, EveryResultDismissesAndOnlyUnknownCodesLog)
{
    const struct
    {
        int32_t result;
        bool logs;
        bool sends;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, false, false}, {4, true, false}, {9, true, false}};
    for (const auto& c : cases)
    {
        engine.logged.clear();
        g_Sent.clear();
        MailComposerSetTestResult(c.result);
        ShowTo("a@example.com");
        ASSERT_TRUE(IsMailComposerActive()) << c.result;
        RunUntilIdle();
        EXPECT_FALSE(IsMailComposerActive()) << c.result;
        EXPECT_EQ(Presented(), nullptr) << c.result;
        EXPECT_EQ(CountOccurrences(engine.logged, "An error occurred when trying to compose this email"), c.logs ? 1u : 0u)
            << c.result << engine.logged;
        EXPECT_EQ(g_Sent.size(), c.sends ? 1u : 0u) << c.result;
    }
}

TEST_F(MailComposerTest, WithoutMailServicesNothingOpens)
{
    MailComposerSetCanSendMail(false);
    ShowTo("a@example.com");
    EXPECT_EQ(CountOccurrences(engine.logged, "Mail services are not available."), 1u) << engine.logged;
    EXPECT_FALSE(IsMailComposerActive());
    EXPECT_EQ(Presented(), nullptr);
}

// A composer that cannot be presented (no application controller, so no root controller) would
// never hear from the user: the plug-in goes back to idle at once, and the next call opens one.
TEST_F(MailComposerTest, APresentationThatFailsLeavesThePluginIdle)
{
    std::unique_ptr<VuzadAppController> controller = std::move(m_Controller);
    controller.reset();
    ShowTo("a@example.com");
    EXPECT_FALSE(IsMailComposerActive());
    EXPECT_EQ(CountOccurrences(engine.logged, "The mail composer could not be presented."), 1u) << engine.logged;

    m_Controller = std::make_unique<VuzadAppController>();
    ShowTo("b@example.com");
    EXPECT_TRUE(IsMailComposerActive());
    ASSERT_NE(Presented(), nullptr);
    EXPECT_EQ(CountOccurrences(engine.logged, "MFMailComposeViewController is already active!"), 0u) << engine.logged;
}
