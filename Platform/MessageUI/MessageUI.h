#pragma once
// The mail composer stand-in: the system's sheet in which the user checks a prepared mail and
// sends it. It keeps what the composer was given (recipients, subject, body, attachments as data
// with their media type and file name), is presented over a view controller and plays the user's
// answer on a later tick of the main run loop, as a test switch says: sent by default, or any
// other result code, or staying open. A sent mail goes as one text message through the sink the
// engine installs (its plug-in message queue) to the kit's managed half, which writes it into the
// outbox folder as a MIME file. Main thread, apart from the sink and the folder settings.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/UIKit/ViewController.h"

// The results the composer's delegate is told; codes above these are errors of the sheet.
enum MFMailComposeResult : int32_t
{
    kMFMailComposeResultCancelled = 0,
    kMFMailComposeResultSaved = 1,
    kMFMailComposeResultSent = 2,
    kMFMailComposeResultFailed = 3,
};

// The test switch's value for a composer that stays open until MailComposerPlayResult.
inline constexpr int32_t kMailComposerStaysOpen = -1;

// The game object and method a sent mail goes to, and the address it is sent from (the
// device's mail account).
inline constexpr const char* kMailComposerReceiver = "VuzadMessageUI";
inline constexpr const char* kMailComposerSentMethod = "OnMailSent";
inline constexpr const char* kMailComposerAccount = "composer@localhost";

struct MailComposeAttachment
{
    std::string data;
    std::string mimeType;
    std::string fileName;
};

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate
{
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // The user is done with the sheet; error is null unless the result is a failure.
    virtual void MailComposeControllerDidFinish(MFMailComposeViewController& controller, int32_t result, const std::string* error) = 0;
};

class MFMailComposeViewController : public UIViewController
{
public:
    // Whether the device can send mail (the test switch below; true by default).
    static bool CanSendMail();

    // Kept weakly, as the platform does: the caller keeps the delegate alive.
    void SetMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& mailDelegate) { m_Delegate = mailDelegate; }
    std::shared_ptr<MFMailComposeViewControllerDelegate> GetMailComposeDelegate() const { return m_Delegate.lock(); }

    void SetToRecipients(std::vector<std::string> recipients) { m_To = std::move(recipients); }
    void SetCcRecipients(std::vector<std::string> recipients) { m_Cc = std::move(recipients); }
    void SetBccRecipients(std::vector<std::string> recipients) { m_Bcc = std::move(recipients); }
    void SetSubject(std::string subject) { m_Subject = std::move(subject); }
    void SetMessageBody(std::string body, bool isHtml);
    void AddAttachmentData(std::string data, std::string mimeType, std::string fileName);

    const std::vector<std::string>& GetToRecipients() const { return m_To; }
    const std::vector<std::string>& GetCcRecipients() const { return m_Cc; }
    const std::vector<std::string>& GetBccRecipients() const { return m_Bcc; }
    const std::optional<std::string>& GetSubject() const { return m_Subject; }
    const std::optional<std::string>& GetBody() const { return m_Body; }
    bool IsBodyHtml() const { return m_BodyIsHtml; }
    const std::vector<MailComposeAttachment>& GetAttachments() const { return m_Attachments; }

    // The text message a sent mail travels as (read by MailOutbox.Decode in the managed half):
    // "outbox", "from", "to", "cc", "bcc", "subject" and "body" lines of hexadecimal UTF-8 (the
    // body line ends with " 1" for HTML, " 0" otherwise), and "attachment" lines of the file
    // name, the media type and the data, each in hexadecimal.
    std::string EncodeSent(const std::string& outboxFolder) const;

private:
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_Delegate;
    std::vector<std::string> m_To;
    std::vector<std::string> m_Cc;
    std::vector<std::string> m_Bcc;
    std::optional<std::string> m_Subject;
    std::optional<std::string> m_Body;
    bool m_BodyIsHtml = false;
    std::vector<MailComposeAttachment> m_Attachments;
};

// Shows the composer over the presenter, and later plays the test switch's result. False, and
// nothing shown, without a presenter or composer, or while the presenter shows another one.
bool MailComposerPresent(UIViewController* presenter, const std::shared_ptr<MFMailComposeViewController>& composer, bool animated);
// Takes away what the presenter shows (if anything); the completion (may be empty) runs on the
// next tick of the main run loop.
void MailComposerDismiss(UIViewController* presenter, bool animated, std::function<void()> completion);
// Plays a result on the composer a presenter shows that stays open; false when none does.
bool MailComposerPlayResult(UIViewController* presenter, int32_t result);

// The preferred media type of a file-name extension (without its dot, in any case) from a small
// table, or null for one the table does not know.
const char* MailComposerMimeTypeOfExtension(const char* extension);

// Where sent mails go (without a sink they are dropped).
using MailComposerMessageSink = void (*)(const char* objectName, const char* methodName, const char* message);
void MailComposerSetMessageSink(MailComposerMessageSink sink);

// The outbox: "<home>/Outbox" of the host home unless a folder was set (an empty or null one sets
// the default again). Empty when there is no home.
std::string MailComposerOutboxFolder();
void MailComposerSetOutboxFolder(const char* folder);

// Test switches: whether mail can be sent, and the result the user plays (kMailComposerStaysOpen
// or a result code; kMFMailComposeResultSent by default).
void MailComposerSetCanSendMail(bool canSend);
void MailComposerSetTestResult(int32_t result);
