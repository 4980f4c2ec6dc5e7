#pragma once
// The native half of the mail plug-in: presents the system's mail composer over the shell's root
// view controller, filled with recipients, subject, body and file attachments, and takes it away
// when the user is done with it. The user sends the mail there; nothing is reported back. One
// composer at a time. Main thread.
#include <cstdint>
#include <string>
#include <vector>

// Strings are NUL-terminated UTF-8; every array (may be null) goes with its count, and only the
// first count entries are read. Only the low byte of isHtml counts.
extern "C" void ShowMailComposer(const char* const* to, int32_t toCount, const char* const* cc, int32_t ccCount, const char* const* bcc,
                                 int32_t bccCount, const char* subject, const char* body, bool isHtml, const char* const* attachmentPaths,
                                 int32_t attachmentCount);

// The first count strings, in order (none for a count of 0 or less).
std::vector<std::string> MakeStringArray(const char* const* strings, int32_t count);

// Sends the mails the user sends in the composer through the engine's plug-in message queue.
void RegisterMailComposerPlugin();

// Whether a composer is open (from its creation until its dismissal has completed).
bool IsMailComposerActive();
