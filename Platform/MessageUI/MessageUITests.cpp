/*
 * Checks the mail composer from its table of media types, through the text a sent mail is encoded
 * as, to the timing of results and completions. The fixture installs Record as the message sink
 * and hands each composer one RecordingDelegate, so a test can compare what reached the sink with
 * what the delegate heard. Results are driven by hand: a test presents a composer, turns the main
 * run loop once and then looks at both records.
 */
#include "Platform/MessageUI/MessageUI.h"
#include <gtest/gtest.h>
#include "Platform/UIKit/RunLoop.h"

namespace
{
std::vector<std::string> g_Messages;

// The sink type is a plain function pointer, so this cannot capture a test's state and writes to a
// global. Joining the three values lets one comparison check them all.
void Record(const char* objectName, const char* methodName, const char* message)
{
    g_Messages.push_back(std::string(objectName) + "." + methodName + ":" + message);
}

struct RecordingDelegate : MFMailComposeViewControllerDelegate
{
    void MailComposeControllerDidFinish(MFMailComposeViewController& controller, int32_t result, const std::string* error) override
    {
        results.push_back(result);
        errors.push_back(error != nullptr ? *error : "<none>");
        // The count at the moment of the call shows the order: 1 means the sink had the mail
        // before the delegate was told.
        messagesBefore = g_Messages.size();
    }
    std::vector<int32_t> results;
    std::vector<std::string> errors;
    size_t messagesBefore = 0;
};

class MessageUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        g_Messages.clear();
        MailComposerSetMessageSink(&Record);
        MailComposerSetOutboxFolder("/tmp/outbox");
    }
    void TearDown() override
    {
        // These settings outlast a test. A kMailComposerStaysOpen left behind would keep the next
        // test's composer from answering.
        MailComposerSetMessageSink(nullptr);
        MailComposerSetOutboxFolder(nullptr);
        MailComposerSetTestResult(kMFMailComposeResultSent);
        RunLoop::Main().Reset();
    }

    std::shared_ptr<MFMailComposeViewController> MakeComposer()
    {
        auto composer = std::make_shared<MFMailComposeViewController>();
        composer->SetMailComposeDelegate(m_Delegate);
        return composer;
    }

    // The composer holds its delegate weakly, so this member is what keeps it alive for the whole
    // test.
    std::shared_ptr<RecordingDelegate> m_Delegate = std::make_shared<RecordingDelegate>();
};
}

TEST(MessageUI, TheMediaTypesOfTheTableAndNoneForOtherExtensions)
{
    const struct
    {
        const char* extension;
        const char* type;
    } cases[] = {{"pdf", "application/pdf"},
                 {"PDF", "application/pdf"},
                 {"png", "image/png"},
                 {"jpg", "image/jpeg"},
                 {"JPEG", "image/jpeg"},
                 {"txt", "text/plain"},
                 {"html", "text/html"},
                 {"json", "application/json"},
                 {"zzq", nullptr},
                 {"", nullptr},
                 {"p", nullptr}};
    // "p" begins both "pdf" and "png" and must still find nothing, so the match is on the whole
    // extension. EXPECT_STREQ takes two null pointers as equal.
    for (const auto& c : cases)
    {
        const char* type = MailComposerMimeTypeOfExtension(c.extension);
        EXPECT_STREQ(type, c.type) << c.extension;
    }
    EXPECT_EQ(MailComposerMimeTypeOfExtension(nullptr), nullptr);
}

// A sent mail's text: the outbox, the account, each recipient, the subject and the body with its
// HTML flag, then each attachment, every value in hexadecimal UTF-8.
TEST(MessageUI, ASentMailIsEncodedLineByLine)
{
    MFMailComposeViewController composer;
    composer.SetToRecipients({"a@b.c"});
    composer.SetBccRecipients({"d@e"});
    composer.SetSubject("Hé");
    composer.SetMessageBody("x", true);
    // The length is given because the literal would otherwise end at its zero byte; both bytes
    // must come out, as 00ff.
    composer.AddAttachmentData(std::string("\0\xff", 2), "image/png", "p.png");
    EXPECT_EQ(composer.EncodeSent("/o"),
              "outbox 2f6f\n"
              "from 636f6d706f736572406c6f63616c686f7374\n"
              "to 6140622e63\n"
              "bcc 644065\n"
              "subject 48c3a9\n"
              "body 78 1\n"
              "attachment 702e706e67 696d6167652f706e67 00ff\n");
    // An untouched composer still writes the first two lines, and the lines for unset values are
    // left out.
    EXPECT_EQ(MFMailComposeViewController().EncodeSent(""), "outbox \nfrom 636f6d706f736572406c6f63616c686f7374\n");
}

// The user's answer comes on a later tick: a sent mail goes to the sink before the delegate hears
// of it; the dismissal's completion waits for the next tick too.
TEST_F(MessageUITest, TheResultIsPlayedOnALaterTickAndTheDismissalCompletesOnTheNext)
{
    UIViewController root;
    std::shared_ptr<MFMailComposeViewController> composer = MakeComposer();
    composer->SetSubject("s");
    ASSERT_TRUE(MailComposerPresent(&root, composer, true));
    EXPECT_EQ(root.GetPresentedViewController(), composer.get());
    EXPECT_TRUE(m_Delegate->results.empty());

    // One turn of the loop is enough for the default result to be played.
    RunLoop::Main().AcceptInputOnce(0.0);
    ASSERT_EQ(m_Delegate->results, std::vector<int32_t>{kMFMailComposeResultSent});
    EXPECT_EQ(m_Delegate->errors, std::vector<std::string>{"<none>"});
    EXPECT_EQ(m_Delegate->messagesBefore, 1u);
    ASSERT_EQ(g_Messages.size(), 1u);
    EXPECT_EQ(g_Messages[0], "VuzadMessageUI.OnMailSent:" + composer->EncodeSent("/tmp/outbox"));

    bool completed = false;
    MailComposerDismiss(&root, true, [&completed] { completed = true; });
    EXPECT_EQ(root.GetPresentedViewController(), nullptr);
    EXPECT_FALSE(completed);
    RunLoop::Main().AcceptInputOnce(0.0);
    EXPECT_TRUE(completed);
}

// Nothing is shown without a presenter or over another sheet; a composer that stays open hears
// nothing until a result is played on it, and a failure comes with an error text.
TEST_F(MessageUITest, PresentingFailsWithoutAPresenterOrOverAnotherSheetAndStayingOpenWaits)
{
    UIViewController root;
    MailComposerSetTestResult(kMailComposerStaysOpen);
    EXPECT_FALSE(MailComposerPresent(nullptr, MakeComposer(), true));
    EXPECT_FALSE(MailComposerPresent(&root, nullptr, true));
    std::shared_ptr<MFMailComposeViewController> composer = MakeComposer();
    ASSERT_TRUE(MailComposerPresent(&root, composer, true));
    EXPECT_FALSE(MailComposerPresent(&root, MakeComposer(), true));
    EXPECT_EQ(root.GetPresentedViewController(), composer.get());

    RunLoop::Main().AcceptInputOnce(0.0);
    EXPECT_TRUE(m_Delegate->results.empty());
    // No turn of the loop lies between this call and the checks, so the delegate must hear of the
    // result within the call.
    EXPECT_TRUE(MailComposerPlayResult(&root, kMFMailComposeResultFailed));
    EXPECT_EQ(m_Delegate->results, std::vector<int32_t>{kMFMailComposeResultFailed});
    EXPECT_NE(m_Delegate->errors[0], "<none>");
    EXPECT_TRUE(g_Messages.empty());

    UIViewController empty;
    EXPECT_FALSE(MailComposerPlayResult(&empty, kMFMailComposeResultSent));
}
