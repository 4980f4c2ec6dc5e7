// Process entry of the player: the processor is checked first (the rest of the program is built
// for x86-64-v2; this unit for plain x86-64), then the host takes its own options off the command
// line, the window host starts when it is asked for ("--host=sdl"), the shell's early start-up and
// the engine runtime start on the rest, and the application runs under the application driver
// with the shell's delegate until it quits or is terminated.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include "Platform/Host/Host.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/Security/Security.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "app/plugins/mail/native/ShowMailComposer.h"

namespace
{
const char kUsage[] = "Usage: VuzadPlayer [host options] [engine options]\n"
                      "Host options (the last of each wins):\n"
                      "  --host=headless|sdl         no window (the default), or an SDL2 window\n"
                      "  --host-bundle=DIR           the application bundle (its Data folder); default: beside the program\n"
                      "  --host-home=DIR             the application's home folder (preferences, documents); default: $HOME\n"
                      "  --host-clock=real|virtual   the host clock; virtual runs are repeatable frame for frame\n"
                      "  --host-frames=N             the display-link frames before the application terminates\n"
                      "  --host-script=FILE          timed events, one per line (below)\n"
                      "  --host-dump=DIR             every presented frame as a PNG file into the folder (made when missing)\n"
                      "  --host-device=MODEL         the device profile: model, idiom, points, scale, refresh rate, insets\n"
                      "  --host-lang=TAG             the process's language\n"
                      "  --host-gles-max=3.0|3.1|3.2 the highest OpenGL ES version offered\n"
                      "  --host-window-scale=S       the window's size as the screen's pixels times S (--host=sdl)\n"
                      "  --host-audio=PATH.wav|sdl   the sound output: a float WAV file (rendered from the host clock on\n"
                      "                              --host-clock=virtual), or SDL2; default: none (mixed silently)\n"
                      "  --host-trust=PEM            the certificates of the PEM file are trusted besides the system's,\n"
                      "                              as a device's installed profile adds them\n"
                      "  --host-auto-dismiss-alerts  alerts press their first button by themselves\n"
                      "  --host-draw-taken-only      headless, a frame is drawn into the back buffer only when a dump, a\n"
                      "                              screenshot line, a file capture or an end-of-frame call takes it\n"
                      "  --help                      this text\n"
                      "Host-script lines: \"t=SECONDS KIND ARGUMENTS\" (host clock) or \"@FRAME KIND ARGUMENTS\" (display-link frame);\n"
                      "blank lines and lines starting with # are skipped; quoted arguments may hold blanks. Kinds:\n"
                      "  resign-active, become-active, background, foreground, memory-warning, quit\n"
                      "                              the application's life-cycle events\n"
                      "  open-url URL [SOURCE]       the application is asked to open the URL\n"
                      "  alert-press BUTTON          the shown alert's button of that title is pressed\n"
                      "  touch-down|touch-move|touch-up|touch-cancel FINGER X Y\n"
                      "                              a finger's touch at a point of the screen, in points\n"
                      "  screenshot PATH             the next frame of the main display is written as a PNG file (its\n"
                      "                              folders are made when missing)\n"
                      "  load-scene NAME|INDEX       the scene of the build settings with that name or build index is\n"
                      "                              loaded in place of the open ones, as a script's LoadScene does\n"
                      "  key INPUT [shift|ctrl|alt|cmd|caps|numpad]...\n"
                      "                              a hardware key: one character, or up, down, left, right, escape,\n"
                      "                              return, tab, space, backspace, \"\" (a modifier alone)\n"
                      "  text \"TEXT\"                 the on-screen keyboard types the text into the focused input\n"
                      "  keyboard-done, keyboard-cancel\n"
                      "                              the on-screen keyboard's done or cancel button\n"
                      "  accel X Y Z                 the accelerometer's sample, in g\n"
                      "  audio-devices-changed       the host's audio output devices changed (the sound system follows\n"
                      "                              its device and reports the configuration change)\n"
                      "Engine options are the engine's own, \"-name\" words (e.g. -batchmode).\n";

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
    const char* trust = options.GetValue("host-trust");
    if (trust != nullptr && !SecTrustStoreAddAnchors(trust))
    {
        std::fprintf(stderr, "--host-trust=%s: the file holds no certificate\n", trust);
        return false;
    }
    // The dump folder is made when it is missing: last, so that a refused run makes nothing.
    const char* dump = options.GetValue("host-dump");
    const int dumpFault = dump != nullptr && *dump != '\0' ? HostMakeFolders(dump) : 0;
    if (dumpFault != 0)
    {
        std::fprintf(stderr, "--host-dump=%s: the folder cannot be made (%s)\n", dump, std::strerror(dumpFault));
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
    // Before any thread exists: every thread then leaves SIGINT and SIGTERM to the one waiting.
    UIApplicationTerminateOnSignals();
    UIApplicationEndOnCrashSignals();
    // Lines printed with puts and the log's lines on standard error keep their order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i)
    {
        if (std::string_view(argv[i]) == "--help")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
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
    NSLog("-> registered mono modules\n");
    // The build's feature switches: no gyroscope or device motion, no stylus-specific touch data.
    SetGyroEnabled(false);
    SetPreciseStylusLocations(false);
    std::signal(SIGPIPE, SIG_IGN);
    VuzadAppController::Register();
    RegisterMailComposerPlugin();
    // Its result is the process's: 1 when the host script cannot be read or scheduled (a run that
    // starts ends through the application's termination).
    return UIApplicationMain(argc, argv, nullptr, VuzadAppController::kClassName);
}
