#pragma once
// The host kit: the facts of the machine the player runs on (its own command-line options, the
// bundle and sandbox folders, the device's identity, processors and memory), answered from Linux.
// It also keeps the host clock, real or virtual. It sits below the engine and uses only the C and
// POSIX libraries (and C++ atomics for the clock): it never logs, it returns what went wrong and
// the engine reports it.
#include <cstddef>

// The longest folder a host option may name (bytes, without the terminating NUL).
constexpr size_t kHostFolderMax = 4095;

// Why a folder given by a host option was refused.
enum class HostOptionFault
{
    kNone,
    kEmpty,
    kTooLong,
};

// The host's own command-line options, "--host=VALUE", "--host-NAME=VALUE" and the flags
// "--host-auto-dismiss-alerts" and "--host-draw-taken-only"; the last of each name wins. Other arguments, and "--host-…"
// texts that name no host option, are the engine's.
class HostOptions
{
public:
    // Takes the host options out of the arguments after the program name: the rest keep their
    // order, argc becomes their count and argv[argc] is null when anything was taken. The values
    // stay argv's texts, which must outlive the options (main's arguments live for the process).
    void Consume(int& argc, const char** argv);

    // The raw value of an option by name ("host", "host-bundle", "host-clock", …): "" for a flag
    // that was given, null for one that was not or an unknown name.
    const char* GetValue(const char* name) const;

    static constexpr int kOptionCount = 15;

private:
    const char* m_Values[kOptionCount] = {};
};

// The process's options: none until HostConsumeOptions has run.
const HostOptions& GetHostOptions();
// Whether "--host=sdl" asks for the window host (anything else is the headless host).
bool HostIsWindowHost();
// The first step of the process entry: takes the host options out of main's arguments and keeps
// them for the process. Runs once, before any other thread exists.
void HostConsumeOptions(int& argc, const char** argv);

// The bundle folder into out: the folder of "--host-bundle=DIR" when it names one that fits into
// out (a relative DIR below the working folder, made absolute), else the folder part of executablePath ("." when it has none, "/" for an entry at the root).
// fault tells why a given DIR was refused. False when the folder used does not fit into out.
bool HostFindBundleFolder(const HostOptions& options, const char* executablePath, char* out, size_t outSize, HostOptionFault& fault);

// The app's home: the folder of "--host-home=DIR" when it names one of at most kHostFolderMax
// bytes, else the HOME environment variable as it is set (null when unset). fault tells why a
// given DIR was refused.
const char* HostFindHomeFolder(const HostOptions& options, HostOptionFault& fault);

// Makes the folder and the folders above it that are missing, as "mkdir -p" does: 0 when the path
// names a folder afterwards, else the errno value of what failed (ENOTDIR when a file is in the
// way, ENAMETOOLONG above kHostFolderMax bytes).
int HostMakeFolders(const char* path);
// The same for the folder a file's path lies in; 0 for a bare file name.
int HostMakeParentFolders(const char* path);

// The current user's home folder from the password database into out; false when there is none
// or it does not fit.
bool HostAccountHomeFolder(char* out, size_t outSize);

// The app's sandbox folders below its home.
enum class HostSandboxFolder
{
    kDocuments, // "Documents"
    kLibrary,   // "Library"
    kCaches,    // "Library/Caches"
};
// The sandbox folder below home into out; false when home is null or empty or the path does not
// fit into out.
bool HostSandboxFolderPath(const char* home, HostSandboxFolder folder, char* out, size_t outSize);

// The running executable's path into out; false ("" in out) when it cannot be read or does not fit.
bool HostExecutablePath(char* out, size_t outSize);

// The device's identity: the machine identifier ("/etc/machine-id"), a stable per-device text,
// read on first use and kept for the process; null when there is none.
const char* HostDeviceIdentifier();
// The identifier in one file: its first line without surrounding blanks, at most outSize - 1
// bytes of it, into out; false when the file is missing or the line is blank.
bool HostReadDeviceIdentifier(const char* path, char* out, size_t outSize);

// ---- Outside files --------------------------------------------------------------------------
// Every file that outside data or a user names (scripts, property lists, preferences, assemblies,
// books) is opened through these, so that a FIFO, a device or a folder in its place is refused at
// once instead of blocking the open or reading without end.

// The largest outside file read whole (bytes).
constexpr size_t kHostFileMax = size_t(256) << 20;

// Why an outside file was not read.
enum class HostFileFault
{
    kNone,
    kCannotOpen,     // open failed (errno tells why)
    kNotRegularFile, // a FIFO, device, socket or folder
    kTooLarge,       // more than the limit the reader set
    kCannotRead,     // a read failed
};

// Opens a file for reading without blocking, keeps it only when it is a regular file of at most
// maxSize bytes, and makes its reads blocking again: the descriptor (the caller closes it) with
// its size, or -1 with the fault.
int HostOpenRegularFile(const char* path, size_t maxSize, size_t& size, HostFileFault& fault);
// Reads from the descriptor until capacity bytes are in buffer or the file ends (interrupted
// reads are retried): the count read, or -1 when a read failed.
long long HostReadUpTo(int file, char* buffer, size_t capacity);
void HostCloseFile(int file);
// The whole of such a file into out, a byte container of the caller's (std::string,
// std::vector<uint8_t>; unchanged on a fault); a file that grows past maxSize while it is read is
// refused too. A template, so that the host kit itself allocates nothing.
template<class Bytes>
HostFileFault HostReadRegularFile(const char* path, size_t maxSize, Bytes& out)
{
    size_t size = 0;
    HostFileFault fault = HostFileFault::kNone;
    const int file = HostOpenRegularFile(path, maxSize, size, fault);
    if (file < 0)
        return fault;
    // The size the file reported and one byte more, to see whether it grew meanwhile.
    Bytes bytes;
    bytes.resize(size + 1);
    size_t done = 0;
    for (;;)
    {
        const long long got = HostReadUpTo(file, reinterpret_cast<char*>(&bytes[0]) + done, bytes.size() - done);
        if (got < 0)
            fault = HostFileFault::kCannotRead;
        else
            done += static_cast<size_t>(got);
        if (got < 0 || done < bytes.size())
            break;
        if (done > maxSize)
        {
            fault = HostFileFault::kTooLarge;
            break;
        }
        const size_t room = maxSize - done < 65536 ? maxSize - done + 1 : 65536;
        bytes.resize(done + room);
    }
    HostCloseFile(file);
    if (fault != HostFileFault::kNone)
        return fault;
    bytes.resize(done);
    out.swap(bytes);
    return HostFileFault::kNone;
}
// The fault as words after the file's name: "is not a regular file", "is too large", …
const char* HostFileFaultText(HostFileFault fault);

// The number of processors online (at least 1).
int HostProcessorCount();
// The physical memory in megabytes (bytes shifted right by 20); 1 when the system does not say.
int HostPhysicalMemoryMB();
// The process environment's value of the variable, or null when it is not set.
const char* HostEnvironmentValue(const char* name);

// The processor features the build is compiled for (x86-64-v2): the name of the first one the
// processor lacks, or null when it has them all. HostMissingProcessorFeature asks the processor;
// HostMissingFeatureInRegisters reads the answer from the ECX words of CPUID leaves 1 and
// 0x80000001.
const char* HostMissingProcessorFeature();
const char* HostMissingFeatureInRegisters(unsigned leaf1Ecx, unsigned extendedLeaf1Ecx);

// Whether code may use AVX instructions (beyond the baseline, for kernels that choose their path at
// run time): the processor has them and the system saves the registers they use.
// HostAvxUsableInRegisters reads the answer from the ECX word of CPUID leaf 1 and XCR0.
bool HostProcessorHasAvx();
bool HostAvxUsableInRegisters(unsigned leaf1Ecx, unsigned long long xcr0);

// ---- The host clock -------------------------------------------------------------------------
// The one clock a run reads: seconds since the process started. The real clock is the monotonic
// system clock; the virtual one stands still until the run loop moves it to the next due item,
// so two runs of one script see the same times. Blocking waits always use the real clock.
enum class HostClockKind
{
    kReal,
    kVirtual,
};

// The kind named by a "--host-clock" value ("real", "virtual"); false for anything else.
bool HostParseClockKind(const char* value, HostClockKind& kind);
// The clock of the process: real until HostConsumeOptions (or a test) chooses.
HostClockKind HostGetClockKind();
// Chooses the clock; a virtual clock starts at 0 seconds. Before other threads read it.
void HostSetClockKind(HostClockKind kind);
// Seconds on the process's clock. Safe from any thread.
double HostClockNow();
// Moves the virtual clock on to seconds; never back, and nothing on the real clock.
void HostClockAdvanceTo(double seconds);
// The date and time on the process's clock, in microseconds since 1970-01-01 00:00:00 UTC: the
// system's real-time clock on the real clock; on the virtual one a fixed instant (the start of
// 2026, UTC) plus the virtual seconds, so that two runs of one script read the same dates
// whatever the machine's time or zone. Safe from any thread.
long long HostWallClockMicroseconds();
// That fixed instant of the virtual clock's start, in the same unit.
constexpr long long kHostVirtualWallClockStart = 1767225600LL * 1000000LL;

// The number of display-link ticks a "--host-frames" value asks for (a decimal count of at least
// 1); false for anything else.
bool HostParseFrameCount(const char* value, long long& frames);
