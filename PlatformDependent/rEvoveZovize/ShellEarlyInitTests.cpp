/*
 * Checks the start-up code and its small services, partly in this process and partly in children.
 * Version comparison, font order, pasteboard and folders are called directly. ShellEarlyInit
 * itself runs only in child processes, because it installs a process-wide exception handler and
 * console hook that would stay behind for the other tests. The children report back through their
 * exit code and, for the exception handler, through what they write to standard error.
 */
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/UIKit/Exception.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Pasteboard.h"
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"

TEST(ShellEarlyInit, VersionsCompareNumericallyPerComponent)
{
    const struct
    {
        const char* system;
        const char* version;
        bool atLeast;
    } cases[] = {
        {"10.10", "10.3", true},
        {"10.3", "10.10", false},
        {"10.3", "10.3", true},
        {"10.3", "11.0", false},
        {"11", "11.0", true},
        {"11.0.1", "11.0", true},
        {"9.0", "9.1", false},
        {"13.3", "11.2", true},
        {"", "8.1", false},
    };
    // The streamed pair names the failing row, since all rows share this one expectation.
    for (const auto& c : cases)
        EXPECT_EQ(IsSystemVersionAtLeast(c.system, c.version), c.atLeast) << c.system << " vs " << c.version;
    EXPECT_FALSE(IsSystemVersionAtLeast(nullptr, "8.1"));
}

TEST(ShellEarlyInit, CJKFontsFollowTheLanguage)
{
    EXPECT_STREQ(CJKFallbackFontsFor("ko-KR")[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(CJKFallbackFontsFor("zh-Hant")[0], "Heiti TC");
    EXPECT_STREQ(CJKFallbackFontsFor("zh-Hant")[3], "Apple SD Gothic Neo");
    EXPECT_STREQ(CJKFallbackFontsFor("en")[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(CJKFallbackFontsFor(nullptr)[1], "Heiti TC");
    // Compares the pointers, not the names: both calls must return the very same kept array.
    EXPECT_EQ(ShellCJKFallbackFonts(), ShellCJKFallbackFonts());
}

TEST(ShellEarlyInit, ThePasteboardKeepsTheBytesOfItsText)
{
    UIPasteboard::General().Clear();
    EXPECT_EQ(ShellGetPasteboardString(), "");
    // The explicit length carries the text past its inner zero byte, where construction from a
    // plain C string would stop after 8 bytes.
    const core::string text("Seite \xc3\xbc\0zwei", 14);
    ShellSetPasteboardString(text);
    EXPECT_EQ(ShellGetPasteboardString(), text);
    UIPasteboard::General().Clear();
}

TEST(ShellEarlyInit, TheSandboxFoldersAreFoundOnceAndKept)
{
    TemporaryAppBundle bundle;
    const char* documents = ShellDocumentsPath();
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(std::string(documents), bundle.GetHome() + "/Documents");
    EXPECT_EQ(std::string(ShellLibraryPath()), bundle.GetHome() + "/Library");
    EXPECT_EQ(std::string(ShellCachesPath()), bundle.GetHome() + "/Library/Caches");
    // The same pointer again shows that the first copy was kept and not made anew.
    EXPECT_EQ(ShellDocumentsPath(), documents);
}

namespace
{
void EarlierHandler(const NSException& exception)
{
    NSLog("earlier %@", exception.name.c_str());
}

// The early start-up in a child process: the handler it installs logs an uncaught exception,
// then hands it to the handler installed before.
[[noreturn]] void ThrowAfterEarlyInit()
{
    // Must be set before ShellEarlyInit, whose handler passes the exception on to the one it found
    // installed.
    NSSetUncaughtExceptionHandler(&EarlierHandler);
    ShellEarlyInit();
    // Calls the installed handler directly instead of throwing, so the process lives on to report
    // its result.
    NSGetUncaughtExceptionHandler()(NSException{"NSInvalidArgumentException", "bad page", {"frame 0", "frame 1"}});
    // Exit code 0 means that the early start-up's handler is still the installed one, 2 that it is
    // not.
    std::_Exit(NSGetUncaughtExceptionHandler() == &UncaughtExceptionHandler ? 0 : 2);
}
}

TEST(ShellEarlyInitDeathTest, AnUncaughtExceptionIsLoggedThenReachesTheEarlierHandler)
{
    // The pattern is anchored at both ends, so standard error must hold these lines, in this
    // order, and nothing else.
    EXPECT_EXIT(ThrowAfterEarlyInit(),
                testing::ExitedWithCode(0),
                "^Uncaught exception: NSInvalidArgumentException: bad page\nframe 0\nframe 1\nearlier NSInvalidArgumentException\n$");
}

namespace
{
// ShellEarlyInit in a child process, traced by this one when asked, its standard error the file
// standard output writes to or another one: the exit code tells whether the console was mirrored
// (1) or not (0); -1 when the child did not exit normally.
int MirroredInAChild(bool traced, bool oneFileForBoth = false)
{
    const pid_t child = fork();
    if (child == 0)
    {
        FILE* separate = std::tmpfile();
        // Standard error is redirected before ShellEarlyInit, which compares the two streams when
        // it decides on the mirror. Code 3 reports a failed redirection and matches none of the
        // expected results.
        if (separate == nullptr || dup2(oneFileForBoth ? STDOUT_FILENO : fileno(separate), STDERR_FILENO) < 0)
            _exit(3);
        // Makes the parent this child's tracer, which stands in for an attached debugger; code 2
        // reports that the system refused.
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(2);
        ShellEarlyInit();
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the
        // parent, which would otherwise run a second time here.
        _exit(IsConsoleMirroredToSystemLog() ? 1 : 0);
    }
    int status = 0;
    // A traced child stops at each signal and must be resumed, or the wait would never see it
    // exit. SIGTRAP is swallowed as part of tracing; another signal is passed on to the child.
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status))
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(intptr_t(WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status))));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

TEST(ShellEarlyInit, TheConsoleIsMirroredIntoTheLogOnlyWithoutADebuggerAndWhereTheLogIsAnotherFile)
{
    EXPECT_EQ(MirroredInAChild(false), 1);
    // One pipe or terminal for both streams: the copy would print every line twice.
    EXPECT_EQ(MirroredInAChild(false, true), 0);
    const int traced = MirroredInAChild(true);
    if (traced == 2)
        GTEST_SKIP() << "this machine refuses a child's request to be traced";
    EXPECT_EQ(traced, 0);
}
