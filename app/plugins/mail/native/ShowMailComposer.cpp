#include "app/plugins/mail/native/ShowMailComposer.h"

#include <memory>
#include "Platform/Foundation/Foundation.h"
#include "Platform/MessageUI/MessageUI.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/Misc/PluginMessageQueue.h"

namespace
{
constexpr char kDefaultMimeType[] = "application/octet-stream";

// The composer's delegate: takes the sheet away once the user is done with it.
class UTMailController : public MFMailComposeViewControllerDelegate
{
public:
    void MailComposeControllerDidFinish(MFMailComposeViewController& controller, int32_t result, const std::string* error) override;
};

// The open composer's delegate; set from the composer's creation until its dismissal has
// completed. While it is set no other composer opens.
std::shared_ptr<UTMailController> s_ActiveController;

void UTMailController::MailComposeControllerDidFinish(MFMailComposeViewController& controller, int32_t result, const std::string* error)
{
    if (result > kMFMailComposeResultFailed)
        NSLog("An error occurred when trying to compose this email");
    MailComposerDismiss(GetRootViewController(), true, [] { s_ActiveController.reset(); });
}

// The path's last component, and the text after its last dot (empty without one).
std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

void AttachFiles(MFMailComposeViewController& composer, const char* const* paths, int32_t count)
{
    for (const std::string& path : MakeStringArray(paths, count))
    {
        std::string data;
        if (!ReadFileBytes(path.c_str(), data))
        {
            // The sheet cannot show a file it has no bytes of: it goes without that one.
            NSLog("The attachment %s could not be read and is left out.", path.c_str());
            continue;
        }
        const std::string name = LastComponent(path);
        const char* mimeType = MailComposerMimeTypeOfExtension(ExtensionOf(name).c_str());
        composer.AddAttachmentData(std::move(data), mimeType != nullptr ? mimeType : kDefaultMimeType, name);
    }
}
}

std::vector<std::string> MakeStringArray(const char* const* strings, int32_t count)
{
    std::vector<std::string> array;
    for (int32_t i = 0; i < count; ++i)
        array.emplace_back(strings[i] != nullptr ? strings[i] : "");
    return array;
}

void RegisterMailComposerPlugin()
{
    MailComposerSetMessageSink(&QueuePluginMessage);
}

bool IsMailComposerActive()
{
    return s_ActiveController != nullptr;
}

extern "C" void ShowMailComposer(const char* const* to, int32_t toCount, const char* const* cc, int32_t ccCount, const char* const* bcc,
                                 int32_t bccCount, const char* subject, const char* body, bool isHtml, const char* const* attachmentPaths,
                                 int32_t attachmentCount)
{
    if (!MFMailComposeViewController::CanSendMail())
    {
        NSLog("Mail services are not available.");
        return;
    }
    if (s_ActiveController != nullptr)
    {
        NSLog("MFMailComposeViewController is already active!");
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    s_ActiveController = std::make_shared<UTMailController>();
    composer->SetMailComposeDelegate(s_ActiveController);
    if (to != nullptr && toCount > 0)
        composer->SetToRecipients(MakeStringArray(to, toCount));
    if (cc != nullptr && ccCount > 0)
        composer->SetCcRecipients(MakeStringArray(cc, ccCount));
    if (bcc != nullptr && bccCount > 0)
        composer->SetBccRecipients(MakeStringArray(bcc, bccCount));
    if (subject != nullptr)
        composer->SetSubject(subject);
    if (body != nullptr)
        composer->SetMessageBody(body, isHtml);
    if (attachmentPaths != nullptr && attachmentCount > 0)
        AttachFiles(*composer, attachmentPaths, attachmentCount);
    // A sheet that is not shown never calls its delegate: without this, no composer would open
    // again for the rest of the run.
    if (!MailComposerPresent(GetRootViewController(), composer, true))
    {
        NSLog("The mail composer could not be presented.");
        s_ActiveController.reset();
    }
}
