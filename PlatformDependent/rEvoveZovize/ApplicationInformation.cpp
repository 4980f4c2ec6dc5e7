/*
 * Answers questions about the installed app from its bundle, its property list, the embedded
 * provisioning profile and the loader's list of images. The identifier, version, installer,
 * install mode and storyboard name sit in function-local statics and are kept for the process,
 * while images, plug-in paths and file flags are worked out on each call. The installer name
 * follows from the install mode, which in turn is read from the property list inside the signed
 * profile.
 */
#include "PlatformDependent/rEvoveZovize/ApplicationInformation.h"
#include <cstring>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include "Platform/Foundation/Foundation.h"
#include "PlatformDependent/rEvoveZovize/KeptAnswer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// A kept text filled while it is empty: a query that finds nothing asks again next time.
struct KeptText
{
    // Held while the fill runs, so a fill must not ask the same KeptText again: the mutex is not
    // recursive.
    std::mutex mutex;
    core::string value;

    // Returns a copy made under the lock, so callers never share the kept storage. An answer that
    // is rightly empty, such as the installer name of a non-store install, is worked out again on
    // each call.
    template<typename Fill>
    core::string Get(Fill fill)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (value.empty())
            value = fill();
        return core::string(value, kMemString);
    }
};

core::string ToEngine(const std::string& text)
{
    return core::string(text.data(), text.size(), kMemString);
}

// A missing key and a value of another type both give empty text, which lets callers go on to
// their next source.
std::string InfoText(const char* key)
{
    const PlistValue* value = Bundle::Main().GetInfo().Find(key);
    return value != nullptr && value->GetType() == PlistType::kString ? value->GetText() : std::string();
}

// ISO Latin-1 bytes as UTF-8 text.
std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // Bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The loop
    // variable must be unsigned, since a negative char would pass the comparison with 0x80.
    for (unsigned char c : bytes)
    {
        if (c < 0x80)
        {
            text.push_back(char(c));
            continue;
        }
        text.push_back(char(0xC0 | (c >> 6)));
        text.push_back(char(0x80 | (c & 0x3F)));
    }
    return text;
}

bool IsTrue(const PlistValue* value)
{
    return value != nullptr && value->IsNumber() && value->GetBoolean();
}

// Called by the loader for each image. Entries without a name, as glibc reports the main program,
// are skipped, and returning 0 keeps the walk going; another value would end it.
int CollectImage(dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    return 0;
}
}

// Cuts the property list out of the signed bytes, parses it and tests the widest grant first.
// Whatever cannot be found or parsed counts as a store install.
InstallMode InstallModeFromProvisioningProfile(const std::string* profile)
{
    if (profile == nullptr)
        return kInstallModeStore;
    const size_t open = profile->find("<plist");
    // Signed profiles have bytes ahead of the property list, so one that begins at the very first
    // byte is not taken as a profile.
    if (open == std::string::npos || open == 0)
        return kInstallModeStore;
    const size_t close = profile->find("</plist>", open);
    if (close == std::string::npos)
        return kInstallModeStore;
    // Reading the bytes as Latin-1 makes any of them valid UTF-8, so a stray high byte in a name
    // cannot fail the parse. Text that was UTF-8 already comes out altered, which does no harm
    // here: only ASCII keys, flags and a count are read. The cut stops before the closing tag,
    // hence the tag added back.
    const std::string text = Latin1ToUtf8(std::string_view(*profile).substr(open, close - open)) + "</plist>";
    PlistValue plist;
    if (!PlistParse(text.data(), text.size(), plist) || plist.GetType() != PlistType::kDictionary)
        return kInstallModeStore;
    // Comes before the device list, so a profile with both is enterprise.
    if (IsTrue(plist.Find("ProvisionsAllDevices")))
        return kInstallModeEnterprise;
    const PlistValue* devices = plist.Find("ProvisionedDevices");
    // An empty device array is treated like a missing one and falls through to store.
    if (devices != nullptr && devices->GetType() == PlistType::kArray && devices->GetCount() > 0)
    {
        const PlistValue* entitlements = plist.Find("Entitlements");
        // Without entitlements the flag counts as false, which makes a profile with devices ad
        // hoc.
        const bool taskAllowed = entitlements != nullptr && IsTrue(entitlements->Find("get-task-allow"));
        return taskAllowed ? kInstallModeDeveloper : kInstallModeAdHoc;
    }
    return kInstallModeStore;
}

core::string ApplicationInformation::GetBundleIdentifier()
{
    static KeptText s_Identifier;
    return s_Identifier.Get([] { return ToEngine(Bundle::Main().GetIdentifier()); });
}

core::string ApplicationInformation::GetBundleVersion()
{
    static KeptText s_Version;
    return s_Version.Get([] {
        std::string version = InfoText("CFBundleShortVersionString");
        if (version.empty())
            version = InfoText("CFBundleVersion");
        if (!version.empty())
            return ToEngine(version);
        // With no settings yet the result is empty and so not kept; a later call can still find
        // the version.
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? core::string(settings->bundleVersion, kMemString) : core::string(kMemString);
    });
}

core::string ApplicationInformation::GetInstallerName()
{
    static KeptText s_Installer;
    return s_Installer.Get([] { return core::string(GetInstallMode() == kInstallModeStore ? "Apple Store" : "", kMemString); });
}

InstallMode ApplicationInformation::GetInstallMode()
{
    static KeptAnswer<InstallMode> s_Mode;
    return s_Mode.Get([] {
        // A profile that is absent and one that cannot be read both go on as null, which means a
        // store install.
        const std::string path = Bundle::Main().GetPathForResource("embedded", "mobileprovision");
        std::string profile;
        return InstallModeFromProvisioningProfile(!path.empty() && ReadFileBytes(path.c_str(), profile) ? &profile : nullptr);
    });
}

const char* ApplicationInformation::GetLaunchStoryboardName()
{
    // The flag is kept beside the text so that an empty name in the property list still differs
    // from no name: the first returns "", the second null. The pointer reaches into the kept pair,
    // so callers do not own it.
    static KeptAnswer<std::pair<bool, std::string>> s_Name;
    const std::pair<bool, std::string>& name = s_Name.Get([] {
        const PlistValue* value = Bundle::Main().GetInfo().Find("UILaunchStoryboardName");
        const bool present = value != nullptr && value->GetType() == PlistType::kString;
        return std::make_pair(present, present ? value->GetText() : std::string());
    });
    return name.first ? name.second.c_str() : nullptr;
}

dynamic_array<core::string> ApplicationInformation::GetLoadedImages()
{
    std::vector<std::string> images;
    dl_iterate_phdr(&CollectImage, &images);
    // The executable may also be reported under its full path, which the empty-name test in
    // CollectImage does not catch.
    const std::string executable = Bundle::Main().GetExecutablePath();
    dynamic_array<core::string> result(kMemString);
    for (const std::string& image : images)
        if (image != executable)
            result.push_back(ToEngine(image));
    return result;
}

bool ApplicationInformation::IsARKitLoaded()
{
    // The list is built anew here, so an image loaded after one call is seen by the next.
    for (const core::string& image : GetLoadedImages())
        if (std::strstr(image.c_str(), "ARKit") != nullptr)
            return true;
    return false;
}

core::string ApplicationInformation::GetPluginBundlePath(const core::string& name)
{
    const core::string folder = AppendPathName(ToEngine(Bundle::Main().GetPath()), "Frameworks");
    const core::string path = AppendPathNameExtension(AppendPathName(folder, name), "bundle");
    // Plug-in bundles are folders: any existing entry counts.
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? path : core::string(name, kMemString);
}

bool ApplicationInformation::SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    // The mask says which flags the caller speaks about, the flags give their values. Mask 9 with
    // flags 8 excludes the file, mask 8 with flags 0 includes it again, and mask 1 with flags 0
    // changes nothing and returns true.
    if ((mask & (kFileFlagDontBackup | kFileFlagDontBackupOrRestore)) == 0)
        return true;
    if ((flags & (kFileFlagDontBackup | kFileFlagDontBackupOrRestore)) != 0)
        return SetExcludedFromBackup(path, true);
    if ((mask & kFileFlagDontBackupOrRestore) != 0)
        return SetExcludedFromBackup(path, false);
    return true;
}
