#pragma once
// What the engine asks about the installed app: identifier, version, installer and install mode,
// the launch storyboard, the images loaded into the process, plug-in bundle paths, and the
// backup-exclusion flag of files. Answers are found once and kept for the process.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

enum InstallMode : int
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDeveloper = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// File flags the backup exclusion acts on.
enum ApplicationFileFlags : uint32_t
{
    kFileFlagDontBackup = 1,
    kFileFlagDontBackupOrRestore = 8,
};

class ApplicationInformation
{
public:
    static core::string GetBundleIdentifier();
    // "CFBundleShortVersionString", else "CFBundleVersion", else the player settings' version.
    static core::string GetBundleVersion();
    // "Apple Store" for a store install, else "".
    static core::string GetInstallerName();
    static InstallMode GetInstallMode();
    // "UILaunchStoryboardName"; null when the app has none.
    static const char* GetLaunchStoryboardName();
    // Every image loaded into the process except the app's executable, in load order.
    static dynamic_array<core::string> GetLoadedImages();
    static bool IsARKitLoaded();
    // "<bundle>/Frameworks/<name>.bundle" when it exists, else the name.
    static core::string GetPluginBundlePath(const core::string& name);
    // Flags 1 and 8 mark a file excluded from the backup; true when nothing was to do or the
    // attribute call succeeded.
    static bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
};

// The install mode a provisioning profile's bytes give (null: there is none).
InstallMode InstallModeFromProvisioningProfile(const std::string* profile);
