/*
 * Prepares the process at start-up and answers small questions for the engine afterwards.
 * ShellEarlyInit fills the version flags and decides on the console mirror; the flag getters only
 * read that file-level state, so they answer false until it has run. The folder, font and
 * pasteboard functions read none of it. Folder paths and the font order are worked out on demand
 * and then stay the same for the process.
 */
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "Platform/Foundation/Foundation.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Pasteboard.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool s_OSVersionFlags[std::size(kShellOSVersionFlags)] = {};
bool s_ConsoleMirrored = false;

struct ManagedExceptionRecord
{
    // Tells a record whose texts are all empty from no record at all.
    bool recorded = false;
    std::string name;
    std::string reason;
    std::string stack;
};
ManagedExceptionRecord s_ManagedException;

// The console hook: the message also goes to the platform log; 1 lets the console print it too.
int MirrorConsoleToSystemLog(int, const char* format, va_list arguments)
{
    NSLogv(format, arguments);
    return 1;
}

// A folder's text kept for the process once the platform gives one.
const char* Kept(const char*& slot, const std::string& value)
{
    // Only the first non-empty value is copied; an empty one leaves the slot null, so a later call
    // can still fill it. The copy is not freed, so a returned pointer stays valid for the process.
    if (slot == nullptr && !value.empty())
        slot = strdup(value.c_str());
    return slot;
}

// The next number of a dotted version, 0 past its end.
long NextComponent(const char*& text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Steps over the dot: "11.0.1" gives 11 and leaves "0.1". At the end of the text strtol reads
    // nothing and gives 0, and the pointer stays where it is.
    text = *end == '.' ? end + 1 : end;
    return value;
}
}

bool IsSystemVersionAtLeast(const char* systemVersion, const char* version)
{
    if (systemVersion == nullptr || version == nullptr)
        return false;
    const char* have = systemVersion;
    const char* want = version;
    // Runs until both texts are used up, so the shorter one counts as padded with zeros: "11"
    // against "11.0" compares 11 with 11, then 0 with 0, and is reached. The first component that
    // differs decides.
    while (*have != 0 || *want != 0)
    {
        const long a = NextComponent(have);
        const long b = NextComponent(want);
        if (a != b)
            return a > b;
    }
    return true;
}

void ShellEarlyInit()
{
    // Comes first so that the handler is already in place during the steps below.
    InstallUncaughtExceptionHandler();
    const char* systemVersion = DeviceInformation::GetSystemVersion();
    // A null system version leaves every flag false.
    for (size_t i = 0; i < std::size(kShellOSVersionFlags); ++i)
        s_OSVersionFlags[i] = IsSystemVersionAtLeast(systemVersion, kShellOSVersionFlags[i]);
    // With a debugger attached its console shows standard output; the log would repeat it. So it
    // would where the platform log is the file standard output goes to (a terminal, or one pipe
    // for both streams).
    s_ConsoleMirrored = !DebuggerAttached() && !NSLogSharesStandardOutput();
    if (s_ConsoleMirrored)
        SetConsoleMessageHook(&MirrorConsoleToSystemLog);
}

bool ShellIsOS91OrLater()
{
    // Entry 4 of kShellOSVersionFlags is "9.1"; a version inserted before it would shift this
    // index.
    return s_OSVersionFlags[4];
}

bool ShellIsOS11OrLater()
{
    // Entry 9 is "11.0", bound to the table's order in the same way.
    return s_OSVersionFlags[9];
}

bool IsConsoleMirroredToSystemLog()
{
    return s_ConsoleMirrored;
}

const char* ShellBundlePath()
{
    static const char* s_Path = nullptr;
    return Kept(s_Path, Bundle::Main().GetPath());
}

const char* ShellDocumentsPath()
{
    static const char* s_Path = nullptr;
    return Kept(s_Path, SandboxDocumentsFolder());
}

const char* ShellLibraryPath()
{
    static const char* s_Path = nullptr;
    return Kept(s_Path, SandboxLibraryFolder());
}

const char* ShellCachesPath()
{
    static const char* s_Path = nullptr;
    return Kept(s_Path, SandboxCachesFolder());
}

bool ShellSetExcludedFromBackup(const char* path, bool exclude)
{
    return SetExcludedFromBackup(path, exclude);
}

const char* const* CJKFallbackFontsFor(const char* languageCode)
{
    static const char* const kDefault[] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", nullptr};
    static const char* const kKorean[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", nullptr};
    static const char* const kChinese[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo", nullptr};
    // Two letters are compared, so "ko" and "ko-KR" both match; a null code falls through to the
    // default order.
    if (languageCode != nullptr && std::strncmp(languageCode, "ko", 2) == 0)
        return kKorean;
    if (languageCode != nullptr && std::strncmp(languageCode, "zh", 2) == 0)
        return kChinese;
    return kDefault;
}

const char* const* ShellCJKFallbackFonts()
{
    // The initialiser runs once, so a later change of the system language does not alter the
    // order.
    static const char* const* s_Fonts = CJKFallbackFontsFor(DeviceInformation::GetSystemLanguageCode());
    return s_Fonts;
}

core::string ShellGetPasteboardString()
{
    const std::optional<std::string> text = UIPasteboard::General().GetString();
    // Built from pointer and length, so a zero byte inside the text does not cut it short.
    return text.has_value() ? core::string(text->data(), text->size()) : core::string();
}

void ShellSetPasteboardString(const core::string& text)
{
    UIPasteboard::General().SetString(std::string(text.c_str(), text.size()));
}

void ShellRecordManagedException(const std::string& name, const std::string& reason, const std::string& stack)
{
    // Replaces the earlier record as a whole; the latest exception is the one kept.
    s_ManagedException = {true, name, reason, stack};
}

bool ShellHasRecordedManagedException()
{
    return s_ManagedException.recorded;
}
