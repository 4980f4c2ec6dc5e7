// The host options and the folders they choose: bundle, home and the sandbox below it.
#include "Platform/Host/Host.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// kHostFolderMax counts characters without the terminating null, so a buffer of kHostFolderMax + 1
// bytes holds the longest folder accepted.
static_assert(kHostFolderMax == PATH_MAX - 1, "a host folder fits a path buffer");

namespace
{
struct OptionName
{
    const char* name;
    // True for the form "--name=value", false for the bare "--name". MatchOption accepts only the
    // entry's own form, so "--host-bundle" without a value stays in the argument list.
    bool takesValue;
};

// An entry's index is also the index of its value in m_Values, because MatchOption and FindOption
// both return it.
const OptionName kOptionNames[] = {
    {"host", true},
    {"host-bundle", true},
    {"host-home", true},
    {"host-clock", true},
    {"host-script", true},
    {"host-frames", true},
    {"host-dump", true},
    {"host-device", true},
    {"host-lang", true},
    {"host-gles-max", true},
    {"host-window-scale", true},
    {"host-audio", true},
    {"host-trust", true},
    {"host-auto-dismiss-alerts", false},
    {"host-draw-taken-only", false},
};
static_assert(sizeof(kOptionNames) / sizeof(kOptionNames[0]) == HostOptions::kOptionCount, "one value per option");

int FindOption(const char* name)
{
    for (int i = 0; i < HostOptions::kOptionCount; ++i)
    {
        if (std::strcmp(kOptionNames[i].name, name) == 0)
            return i;
    }
    return -1;
}

// The option an argument gives, with its value ("" for a flag); -1 when it is none.
int MatchOption(const char* argument, const char*& value)
{
    if (argument == nullptr || argument[0] != '-' || argument[1] != '-')
        return -1;
    const char* text = argument + 2;
    for (int i = 0; i < HostOptions::kOptionCount; ++i)
    {
        const size_t length = std::strlen(kOptionNames[i].name);
        // This compares only as many characters as the entry has, so "host" also matches the start
        // of "--host-bundle=/a". The character after the name decides: here it is '-', neither '='
        // nor the end, and the search goes on to "host-bundle".
        if (std::strncmp(text, kOptionNames[i].name, length) != 0)
            continue;
        if (kOptionNames[i].takesValue && text[length] == '=')
        {
            value = text + length + 1;
            return i;
        }
        if (!kOptionNames[i].takesValue && text[length] == 0)
        {
            // Points at the argument's terminating null: a flag that was given reads as "", one
            // that was not as null.
            value = text + length;
            return i;
        }
    }
    return -1;
}

// A folder named by an option, checked: null when absent or refused.
const char* CheckedFolder(const char* value, size_t maximum, HostOptionFault& fault)
{
    fault = HostOptionFault::kNone;
    if (value == nullptr)
        return nullptr;
    const size_t length = std::strlen(value);
    if (length == 0)
        fault = HostOptionFault::kEmpty;
    else if (length > maximum)
        fault = HostOptionFault::kTooLong;
    return fault == HostOptionFault::kNone ? value : nullptr;
}

bool CopyTo(const char* text, size_t length, char* out, size_t outSize)
{
    // The extra byte is for the terminating null. On failure the buffer is left as it was.
    if (length + 1 > outSize)
        return false;
    std::memcpy(out, text, length);
    out[length] = 0;
    return true;
}

bool CopyExecutableFolder(const char* executablePath, char* out, size_t outSize)
{
    // "/opt/app/player" gives "/opt/app", "/player" gives "/" and a path without a slash, or null,
    // gives ".".
    const char* slash = executablePath != nullptr ? std::strrchr(executablePath, '/') : nullptr;
    if (slash == nullptr)
        return CopyTo(".", 1, out, outSize);
    if (slash == executablePath)
        return CopyTo("/", 1, out, outSize);
    return CopyTo(executablePath, size_t(slash - executablePath), out, outSize);
}

HostOptions s_ProcessOptions;
}

// Compacts argv in place: kept never exceeds i, so no unread argument is overwritten. A repeated
// option keeps its last value. The values point into the argument strings, which must outlive this
// object.
void HostOptions::Consume(int& argc, const char** argv)
{
    int kept = argc > 0 ? 1 : 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* value = nullptr;
        const int option = MatchOption(argv[i], value);
        if (option >= 0)
            m_Values[option] = value;
        else
            argv[kept++] = argv[i];
    }
    // Only when something was taken is argv[kept] surely inside the array; otherwise it would be
    // the slot after the last argument, which need not exist.
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
}

const char* HostOptions::GetValue(const char* name) const
{
    const int option = name != nullptr ? FindOption(name) : -1;
    return option >= 0 ? m_Values[option] : nullptr;
}

const HostOptions& GetHostOptions()
{
    return s_ProcessOptions;
}

void HostConsumeOptions(int& argc, const char** argv)
{
    s_ProcessOptions.Consume(argc, argv);
    // An unknown clock name keeps the real clock; the shell reports it.
    HostClockKind clock = HostClockKind::kReal;
    if (HostParseClockKind(s_ProcessOptions.GetValue("host-clock"), clock))
        HostSetClockKind(clock);
}

bool HostFindBundleFolder(const HostOptions& options, const char* executablePath, char* out, size_t outSize, HostOptionFault& fault)
{
    // An empty folder would put "Data" at the file-system root and a cut one somewhere else
    // again: neither is the folder asked for.
    const char* folder = CheckedFolder(options.GetValue("host-bundle"), outSize > 0 ? outSize - 1 : 0, fault);
    if (folder == nullptr)
        return CopyExecutableFolder(executablePath, out, outSize);
    // A relative folder is taken from the working folder at start-up, so that the data paths
    // made from it are absolute like those made from the executable's path.
    const size_t length = std::strlen(folder);
    // The length check has already made sure that the folder alone fits. An absolute folder is
    // copied as it stands, and so is a relative one when getcwd fails.
    if (folder[0] == '/' || outSize == 0 || getcwd(out, outSize) == nullptr)
        return CopyTo(folder, length, out, outSize);
    const size_t base = std::strlen(out);
    const bool slash = base > 0 && out[base - 1] == '/';
    const size_t skip = length >= 2 && folder[0] == '.' && folder[1] == '/' ? 2 : 0;
    // With "/w" as working folder and "./rel/b", base is 2, length 7 and skip 2: 2 + 1 + 7 - 2 + 1
    // = 9 bytes, just enough for "/w/rel/b" and its null.
    if (base + (slash ? 0 : 1) + length - skip + 1 > outSize)
    {
        fault = HostOptionFault::kTooLong;
        return CopyExecutableFolder(executablePath, out, outSize);
    }
    if (!slash)
        out[base] = '/';
    return CopyTo(folder + skip, length - skip, out + base + (slash ? 0 : 1), outSize - base - (slash ? 0 : 1));
    return CopyExecutableFolder(executablePath, out, outSize);
}

const char* HostFindHomeFolder(const HostOptions& options, HostOptionFault& fault)
{
    const char* folder = CheckedFolder(options.GetValue("host-home"), kHostFolderMax, fault);
    // HOME is passed on unchecked, so the result can be null or empty; HostSandboxFolderPath
    // refuses both.
    return folder != nullptr ? folder : std::getenv("HOME");
}

bool HostSandboxFolderPath(const char* home, HostSandboxFolder folder, char* out, size_t outSize)
{
    if (home == nullptr || home[0] == 0 || outSize == 0)
        return false;
    const char* below = folder == HostSandboxFolder::kDocuments ? "Documents" : folder == HostSandboxFolder::kLibrary ? "Library" : "Library/Caches";
    // The empty home was refused above, so the index of its last character is valid. "/h/" gets no
    // second slash.
    const int length = std::snprintf(out, outSize, "%s%s%s", home, home[std::strlen(home) - 1] == '/' ? "" : "/", below);
    if (length > 0 && size_t(length) < outSize)
        return true;
    // snprintf returns the length it needed, so a result of outSize or more means a cut path. It
    // is cleared so that nobody uses a wrong folder.
    out[0] = 0;
    return false;
}

bool HostIsWindowHost()
{
    const char* host = GetHostOptions().GetValue("host");
    return host != nullptr && std::strcmp(host, "sdl") == 0;
}
