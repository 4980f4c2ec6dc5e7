// Device profiles, the vendor identifier, the debugger check and the backup attribute.
#include <cstdio>
#include <cstring>
#include <sys/xattr.h>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"

// The extern declaration in Foundation.h gives this constant external linkage; without it a const
// at namespace scope would be private to this file.
const char* const kBackupAttributeName = "user.com.apple.MobileBackup";

namespace
{
// Portrait insets first, then landscape; points are the portrait bounds.
const DeviceProfile kProfiles[] = {
    {"iPhone12,1", "iPhone", DeviceIdiom::kPhone, 414, 896, 2, 60, {48, 0, 34, 0}, {0, 48, 21, 48}, true, "13.3"},
    {"iPhone10,3", "iPhone", DeviceIdiom::kPhone, 375, 812, 3, 60, {44, 0, 34, 0}, {0, 44, 21, 44}, true, "13.3"},
    {"iPhone10,1", "iPhone", DeviceIdiom::kPhone, 375, 667, 2, 60, {20, 0, 0, 0}, {0, 0, 0, 0}, true, "13.3"},
    {"iPhone8,4", "iPhone", DeviceIdiom::kPhone, 320, 568, 2, 60, {20, 0, 0, 0}, {0, 0, 0, 0}, false, "12.4"},
    {"iPad8,1", "iPad", DeviceIdiom::kPad, 834, 1194, 2, 120, {24, 0, 20, 0}, {24, 0, 20, 0}, true, "13.3"},
    {"iPad7,5", "iPad", DeviceIdiom::kPad, 768, 1024, 2, 60, {20, 0, 0, 0}, {20, 0, 0, 0}, true, "13.3"},
};

// The profile's model pointer may point into the model text beside it, so both live together in
// one static object that is neither copied nor moved.
struct CurrentProfile
{
    std::once_flag once;
    DeviceProfile profile;
    std::string model;
};

// 64-bit FNV-1a over a text, from a seed.
uint64_t Hash(std::string_view text, uint64_t hash)
{
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}
}

const DeviceProfile* FindDeviceProfile(std::string_view model)
{
    for (const DeviceProfile& profile : kProfiles)
        if (model == profile.model)
            return &profile;
    return nullptr;
}

// A known model keeps the table's own literals and leaves modelStorage alone. An unknown one such
// as "iPhone12,1x" gets the values of kProfiles[0] under its own name; the returned model then
// points into modelStorage, which must outlive the profile unchanged.
DeviceProfile ResolveDeviceProfile(const char* model, std::string& modelStorage)
{
    const DeviceProfile* known = model != nullptr ? FindDeviceProfile(model) : nullptr;
    DeviceProfile profile = known != nullptr ? *known : kProfiles[0];
    if (known == nullptr && model != nullptr && model[0] != 0)
    {
        modelStorage = model;
        profile.model = modelStorage.c_str();
    }
    return profile;
}

const DeviceProfile& CurrentDeviceProfile()
{
    static CurrentProfile s_Current;
    // The option is read on the first call only; a later change to it does not reach the profile.
    std::call_once(s_Current.once, [] { s_Current.profile = ResolveDeviceProfile(GetHostOptions().GetValue("host-device"), s_Current.model); });
    return s_Current.profile;
}

const char* DeviceSystemName()
{
    return "iOS";
}

std::string DeviceVendorIdentifier(std::string_view bundleIdentifier)
{
    const char* machine = HostDeviceIdentifier();
    // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" give different seeds.
    const std::string seed = std::string(machine != nullptr ? machine : "") + "\n" + std::string(bundleIdentifier);
    const uint64_t high = Hash(seed, 14695981039346656037ull);
    // The second pass starts from the first one's result, so the two 64-bit halves differ although
    // they hash the same text.
    const uint64_t low = Hash(seed, high ^ 0x9e3779b97f4a7c15ull);
    // 32 hex digits, 4 hyphens and the closing NUL. The high half fills the first three groups (8,
    // 4 and 4 digits); the low half gives its top 16 bits to the fourth and its lower 48 bits to
    // the last.
    char text[37];
    std::snprintf(text,
                  sizeof(text),
                  "%08X-%04X-%04X-%04X-%012llX",
                  unsigned(high >> 32),
                  unsigned((high >> 16) & 0xffff),
                  unsigned(high & 0xffff),
                  unsigned(low >> 48),
                  (unsigned long long)(low & 0xffffffffffffull));
    return text;
}

int ReadTracerPid(const char* statusPath)
{
    FILE* file = std::fopen(statusPath, "r");
    if (file == nullptr)
        return 0;
    char line[256];
    int tracer = 0;
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        // The result is 1 only when the label and a number both matched, and the blank in the
        // format also takes the tab that /proc writes. Without such a line tracer stays 0.
        if (std::sscanf(line, "TracerPid: %d", &tracer) == 1)
            break;
    }
    std::fclose(file);
    return tracer;
}

bool DebuggerAttached()
{
    // The status is read afresh on each call, so a debugger that attaches later is noticed.
    return ReadTracerPid("/proc/self/status") != 0;
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    const char one = 1;
    // Flags of 0 create the attribute or replace it, so excluding the same file twice succeeds.
    if (exclude)
        return setxattr(path, kBackupAttributeName, &one, 1, 0) == 0;
    return removexattr(path, kBackupAttributeName) == 0;
}
