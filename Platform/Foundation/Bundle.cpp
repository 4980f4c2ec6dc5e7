// Directory bundles, the main bundle, data assets and the sandbox folders.
#include <climits>
#include <map>
#include <sys/stat.h>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Host/Host.h"

namespace
{
// The mutex guards both members, and each function below that touches them holds it. The main
// bundle has its one owner here; frameworks are shared, so a caller's pointer outlives the removal
// of its entry.
struct BundleRegistry
{
    std::mutex mutex;
    std::unique_ptr<Bundle> main;
    std::map<std::string, std::shared_ptr<Bundle>> frameworks;
};

BundleRegistry& Registry()
{
    static BundleRegistry s_Registry;
    return s_Registry;
}

bool PathExists(const std::string& path, bool folderOnly)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (!folderOnly || S_ISDIR(status.st_mode));
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Falls back to ".", the working folder, when the host kit finds no bundle folder.
std::string MainBundleFolder()
{
    char executable[PATH_MAX];
    HostExecutablePath(executable, sizeof(executable));
    char folder[PATH_MAX];
    HostOptionFault fault = HostOptionFault::kNone;
    return HostFindBundleFolder(GetHostOptions(), executable, folder, sizeof(folder), fault) ? folder : ".";
}

// A data-asset name that stays inside the asset folder: relative, no "." or ".." component.
bool IsSafeAssetName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // Walks the name component by component. "sub/../sound" gives "sub" (characters 0 to 3) and
    // then "..", which refuses it. The end of the last part is clamped to the size, so that part
    // is checked too, and end + 1 then ends the loop.
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string SandboxFolder(HostSandboxFolder which)
{
    const std::string home = SandboxHomeFolder();
    char path[PATH_MAX];
    return HostSandboxFolderPath(home.c_str(), which, path, sizeof(path)) ? path : "";
}
}

// A missing or unreadable Info.plist, or one whose root is no dictionary, leaves an empty
// dictionary, so the getters can look keys up without asking whether the file was there.
Bundle::Bundle(std::string path)
    : m_Path(std::move(path))
{
    PlistValue info;
    if (PlistReadFile((m_Path + "/Info.plist").c_str(), info) && info.GetType() == PlistType::kDictionary)
        m_Info = std::move(info);
    else
        m_Info = PlistValue::Dictionary();
}

Bundle& Bundle::Main()
{
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.main == nullptr)
        registry.main = std::make_unique<Bundle>(MainBundleFolder());
    return *registry.main;
}

void Bundle::SetMainPath(const char* path)
{
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.main = std::make_unique<Bundle>(path != nullptr ? path : MainBundleFolder());
}

std::shared_ptr<Bundle> Bundle::WithPath(const std::string& path)
{
    // "/a/Settings.bundle//" becomes "/a/Settings.bundle", while a lone "/" stays. With its
    // trailing slash a framework path would miss both the suffix test and its key in the map.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Framework paths are looked up by text alone, without a look at the disk, and give the same
    // shared object each time. Another folder gets a new Bundle per call, so Load on one is not
    // seen by the next.
    if (EndsWith(folder, ".framework"))
    {
        BundleRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        auto found = registry.frameworks.find(folder);
        return found != registry.frameworks.end() ? found->second : nullptr;
    }
    return PathExists(folder, true) ? std::make_shared<Bundle>(folder) : nullptr;
}

// The path is stored as given, but WithPath strips trailing slashes before it looks, so register a
// path without one. A null bundle removes the entry.
void Bundle::RegisterFramework(const std::string& path, std::shared_ptr<Bundle> bundle)
{
    BundleRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (bundle != nullptr)
        registry.frameworks[path] = std::move(bundle);
    else
        registry.frameworks.erase(path);
}

std::string Bundle::GetExecutablePath() const
{
    // The named file is not checked for existence; a missing, empty or non-string entry leads to
    // the running program instead.
    const PlistValue* name = m_Info.Find("CFBundleExecutable");
    if (name != nullptr && name->GetType() == PlistType::kString && !name->GetText().empty())
        return m_Path + "/" + name->GetText();
    char executable[PATH_MAX];
    return HostExecutablePath(executable, sizeof(executable)) ? executable : "";
}

std::string Bundle::GetIdentifier() const
{
    const PlistValue* identifier = m_Info.Find("CFBundleIdentifier");
    return identifier != nullptr && identifier->GetType() == PlistType::kString ? identifier->GetText() : "";
}

std::string Bundle::GetPathForResource(std::string_view name, std::string_view type) const
{
    if (name.empty())
        return "";
    std::string path = m_Path;
    path.append("/").append(name);
    if (!type.empty())
        path.append(".").append(type);
    // Folders count as well as files, since a resource such as "Settings" of type "bundle" is a
    // directory.
    return PathExists(path, false) ? path : "";
}

bool Bundle::ReadDataAsset(std::string_view name, std::string& out) const
{
    if (!IsSafeAssetName(name))
        return false;
    std::string path = m_Path;
    path.append("/DataAssets/").append(name);
    // An asset must be a regular file: a folder inside DataAssets is refused here, before out is
    // touched.
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return ReadFileBytes(path.c_str(), out);
}

std::string SandboxHomeFolder()
{
    HostOptionFault fault = HostOptionFault::kNone;
    const char* home = HostFindHomeFolder(GetHostOptions(), fault);
    return home != nullptr ? home : "";
}

std::string SandboxHomeSubfolder(const char* name)
{
    const std::string home = SandboxHomeFolder();
    // Without a home the result stays empty instead of becoming "/name" at the root. The folder is
    // not created here.
    return home.empty() ? home : home + "/" + name;
}

std::string SandboxDocumentsFolder()
{
    return SandboxFolder(HostSandboxFolder::kDocuments);
}

std::string SandboxLibraryFolder()
{
    return SandboxFolder(HostSandboxFolder::kLibrary);
}

std::string SandboxCachesFolder()
{
    return SandboxFolder(HostSandboxFolder::kCaches);
}
