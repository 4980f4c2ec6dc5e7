/*
 * Simulates the system mail composer: nothing is mailed, and a configured result plays the user's
 * answer. Presenting a composer schedules that answer on the main run loop, unless the sheet is
 * set to stay open, in which case MailComposerPlayResult gives it later. For a sent mail the sink
 * first gets the message as text lines, then the delegate hears the result. The sink, outbox
 * folder, result and ability to send are process-wide settings behind one mutex, so set them
 * before presenting.
 */
#include "Platform/MessageUI/MessageUI.h"

#include <strings.h>
#include <mutex>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/RunLoop.h"

namespace
{
struct ComposerSettings
{
    // Guards the fields below. It is not recursive, so no function here may call another that
    // locks it while holding it.
    std::mutex mutex;
    MailComposerMessageSink sink = nullptr;
    // Empty means the "Outbox" folder from SandboxHomeSubfolder.
    std::string folder;
    bool canSend = true;
    int32_t result = kMFMailComposeResultSent;
};

ComposerSettings& Settings()
{
    // Built on first use, which C++ makes safe across threads.
    static ComposerSettings settings;
    return settings;
}

struct MimeType
{
    const char* extension;
    const char* type;
};

constexpr MimeType kMimeTypes[] = {
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"txt", "text/plain"},
    {"html", "text/html"},
    {"json", "application/json"},
};

constexpr char kFailureText[] = "The mail could not be sent.";

// Two digits per byte keep spaces and line breaks in a value from breaking the line format: "A b"
// becomes "412062".
void AppendHex(std::string& out, const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    // Reading bytes as unsigned keeps the shift within 0 to 15; a negative char would index
    // outside the digits.
    for (unsigned char byte : bytes)
    {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
}

void AppendLine(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += ' ';
    AppendHex(out, value);
    out += '\n';
}

// The user's answer on the open sheet: a sent mail goes to the outbox first, then the delegate
// hears the result.
void PlayResult(MFMailComposeViewController& composer, int32_t result)
{
    if (result == kMFMailComposeResultSent)
    {
        MailComposerMessageSink sink;
        {
            std::lock_guard<std::mutex> lock(Settings().mutex);
            // Copied so that the lock is released before the call below: MailComposerOutboxFolder
            // takes the same mutex, and the sink may change settings.
            sink = Settings().sink;
        }
        if (sink != nullptr)
            sink(kMailComposerReceiver, kMailComposerSentMethod, composer.EncodeSent(MailComposerOutboxFolder()).c_str());
    }
    // The shared pointer keeps the delegate alive during its call.
    if (std::shared_ptr<MFMailComposeViewControllerDelegate> mailDelegate = composer.GetMailComposeDelegate())
    {
        const std::string failure = kFailureText;
        // The failure text is a local, so the pointer is valid only until the delegate returns.
        mailDelegate->MailComposeControllerDidFinish(composer, result, result == kMFMailComposeResultFailed ? &failure : nullptr);
    }
}
}

bool MFMailComposeViewController::CanSendMail()
{
    std::lock_guard<std::mutex> lock(Settings().mutex);
    return Settings().canSend;
}

void MFMailComposeViewController::SetMessageBody(std::string body, bool isHtml)
{
    m_Body = std::move(body);
    m_BodyIsHtml = isHtml;
}

void MFMailComposeViewController::AddAttachmentData(std::string data, std::string mimeType, std::string fileName)
{
    m_Attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

// Writes one line per item, a key followed by hex fields. An unset subject or body has no line,
// while an empty one still has.
std::string MFMailComposeViewController::EncodeSent(const std::string& outboxFolder) const
{
    std::string out;
    AppendLine(out, "outbox", outboxFolder);
    AppendLine(out, "from", kMailComposerAccount);
    for (const std::string& address : m_To)
        AppendLine(out, "to", address);
    for (const std::string& address : m_Cc)
        AppendLine(out, "cc", address);
    for (const std::string& address : m_Bcc)
        AppendLine(out, "bcc", address);
    if (m_Subject)
        AppendLine(out, "subject", *m_Subject);
    if (m_Body)
    {
        out += "body ";
        AppendHex(out, *m_Body);
        // The last field is the HTML flag: an HTML body "Hi" gives "body 4869 1".
        out += m_BodyIsHtml ? " 1\n" : " 0\n";
    }
    for (const MailComposeAttachment& attachment : m_Attachments)
    {
        out += "attachment ";
        AppendHex(out, attachment.fileName);
        out += ' ';
        AppendHex(out, attachment.mimeType);
        out += ' ';
        AppendHex(out, attachment.data);
        out += '\n';
    }
    return out;
}

bool MailComposerPresent(UIViewController* presenter, const std::shared_ptr<MFMailComposeViewController>& composer, bool animated)
{
    if (presenter == nullptr || composer == nullptr || presenter->GetPresentedViewController() != nullptr)
        return false;
    presenter->PresentViewController(composer);
    int32_t result;
    {
        std::lock_guard<std::mutex> lock(Settings().mutex);
        // Read when presenting, so a later change of the setting does not affect this sheet.
        result = Settings().result;
    }
    if (result == kMailComposerStaysOpen)
        return true;
    // Held weakly so that the scheduled answer does not keep the composer alive; if it is gone by
    // then, nothing is played.
    std::weak_ptr<MFMailComposeViewController> shown = composer;
    RunLoop::Main().Schedule([shown, result] {
        if (std::shared_ptr<MFMailComposeViewController> open = shown.lock())
            PlayResult(*open, result);
    });
    return true;
}

void MailComposerDismiss(UIViewController* presenter, bool animated, std::function<void()> completion)
{
    if (presenter != nullptr)
        presenter->DismissViewController();
    // Runs on a later turn of the main loop, not inside this call, and even when there is no
    // presenter.
    if (completion)
        RunLoop::Main().Schedule(std::move(completion));
}

bool MailComposerPlayResult(UIViewController* presenter, int32_t result)
{
    // The cast gives null when nothing is presented or when it is another kind of controller.
    auto* composer = presenter != nullptr ? dynamic_cast<MFMailComposeViewController*>(presenter->GetPresentedViewController()) : nullptr;
    if (composer == nullptr)
        return false;
    PlayResult(*composer, result);
    return true;
}

const char* MailComposerMimeTypeOfExtension(const char* extension)
{
    if (extension == nullptr)
        return nullptr;
    // Case is ignored and the dot must be left out: "PDF" is found, ".pdf" gives null.
    for (const MimeType& known : kMimeTypes)
        if (strcasecmp(known.extension, extension) == 0)
            return known.type;
    return nullptr;
}

void MailComposerSetMessageSink(MailComposerMessageSink sink)
{
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().sink = sink;
}

std::string MailComposerOutboxFolder()
{
    {
        // The inner block ends the lock before the sandbox folder is looked up.
        std::lock_guard<std::mutex> lock(Settings().mutex);
        if (!Settings().folder.empty())
            return Settings().folder;
    }
    return SandboxHomeSubfolder("Outbox");
}

void MailComposerSetOutboxFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(Settings().mutex);
    // Null restores the default folder.
    Settings().folder = folder != nullptr ? folder : "";
}

void MailComposerSetCanSendMail(bool canSend)
{
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().canSend = canSend;
}

void MailComposerSetTestResult(int32_t result)
{
    std::lock_guard<std::mutex> lock(Settings().mutex);
    Settings().result = result;
}
