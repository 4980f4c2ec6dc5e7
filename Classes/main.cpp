// Process entry of the player: the processor is checked first (the rest of the program is built
// for x86-64-v2; this unit for plain x86-64), then the host takes its own options off the command
// line, the window host starts when it is asked for ("--host=sdl"), the shell's early start-up and
// the engine runtime start on the rest, and the application runs under the application driver
// with the shell's delegate until it quits or is terminated.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include "Platform/Host/Host.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"

namespace
{
// A read-only constant of the program: its address stands for the program's constant data.
const char kProgramConstants[] = "VuzadPlayer";

// The host options no host can honour, and arguments that look like host options but are none
// (the host took its own off the command line); false after naming the first one.
bool HostOptionsUsable(int argc, const char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::string_view(argv[i]).starts_with("--host"))
        {
            std::fprintf(stderr, "%s: no such host option\n", argv[i]);
            return false;
        }
    }
    const HostOptions& options = GetHostOptions();
    struct stat status;
    const char* dump = options.GetValue("host-dump");
    if (dump != nullptr && *dump != '\0' && (stat(dump, &status) != 0 || !S_ISDIR(status.st_mode)))
    {
        std::fprintf(stderr, "--host-dump=%s: no such folder\n", dump);
        return false;
    }
    const char* host = options.GetValue("host");
    if (host != nullptr && std::string_view(host) != "headless" && std::string_view(host) != "sdl")
    {
        std::fprintf(stderr, "--host=%s: expected \"headless\" or \"sdl\"\n", host);
        return false;
    }
    HostClockKind clock;
    const char* clockName = options.GetValue("host-clock");
    if (clockName != nullptr && !HostParseClockKind(clockName, clock))
    {
        std::fprintf(stderr, "--host-clock=%s: expected \"real\" or \"virtual\"\n", clockName);
        return false;
    }
    long long frames;
    const char* framesText = options.GetValue("host-frames");
    if (framesText != nullptr && !HostParseFrameCount(framesText, frames))
    {
        std::fprintf(stderr, "--host-frames=%s: expected a count of at least 1\n", framesText);
        return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (const char* missing = HostMissingProcessorFeature())
    {
        std::fprintf(stderr, "This processor lacks %s; the program needs an x86-64-v2 processor (SSE4.2, POPCNT).\n", missing);
        return 1;
    }
    // Lines printed with puts and the log's lines on standard error keep their order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char** arguments = const_cast<const char**>(argv);
    HostConsumeOptions(argc, arguments);
    if (!HostOptionsUsable(argc, arguments))
        return 1;
    std::string hostError;
    if (HostIsWindowHost() && !SDLHostStart(hostError))
    {
        std::fprintf(stderr, "%s\n", hostError.c_str());
        return 1;
    }
    ShellEarlyInit();
    EngineRuntimeInit(argc, arguments);
    NSLog("-> registered mono modules %p\n", static_cast<const void*>(kProgramConstants));
    std::signal(SIGPIPE, SIG_IGN);
    VuzadAppController::Register();
    // Its result is the process's: 1 when the host script cannot be read or scheduled (a run that
    // starts ends through the application's termination).
    return UIApplicationMain(argc, argv, nullptr, VuzadAppController::kClassName);
}
