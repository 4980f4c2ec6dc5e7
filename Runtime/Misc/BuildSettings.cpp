#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Misc/BuildSettings.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/ClassTypeTransfer.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/VuzadVersion.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// An array of pairs stored as a "map": the same count and entries, named as a map is.
template<typename Entry>
struct StoredAsMap
{
    dynamic_array<Entry>& entries;
};
}

template<typename Entry>
struct SerializeTraits<StoredAsMap<Entry>> : serialize_detail::ArrayTraitsBase<Entry>
{
    static const char* GetTypeString() { return "map"; }
    template<typename TransferFunction>
    static void Transfer(StoredAsMap<Entry>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.entries);
    }
};

VZ_DEFINE_OBJECT_CLASS(BuildSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

namespace
{
const char kAssetsFolderPrefix[] = "Assets/";

// ASCII case-insensitive equality; strings of different lengths never match.
bool EqualsIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrNICmp(a.c_str(), b.c_str(), a.size()) == 0;
}

const char kOldestReadableVersion[] = "5.0.0a1";

// Settings written by an engine older than the oldest readable version end the process.
void CheckStoredVersion(const core::string& stored)
{
    VuzadVersion version, oldest;
    version.Parse(stored.c_str());
    oldest.Parse(kOldestReadableVersion);
    if (!(version < oldest))
        return;
    ErrorString("Incompatible build settings.");
    std::exit(1);
}

template<typename TransferFunction>
void TransferStrings(TransferFunction& transfer, dynamic_array<core::string>& strings, const char* name)
{
    transfer.Transfer(strings, name);
    transfer.Align();
}

// The scene path without its extension and without a leading "Assets/" folder.
core::string ShortScenePath(const core::string& path)
{
    core::string withoutExtension = DeletePathNameExtension(path);
    if (BeginsWithCaseInsensitive(withoutExtension.c_str(), kAssetsFolderPrefix))
        return DeleteFirstPathNameComponent(withoutExtension);
    return withoutExtension;
}
}

BuildSettings::BuildSettings(MemLabelId label)
    : GlobalGameManager(label)
    , scenes(label)
    , preloadedPlugins(label)
    , enabledVRDevices(label)
    , buildTags(label)
    , runtimeClassHashes(label)
    , scriptHashes(label)
    , enableDynamicBatching(true)
    , hasShadows(true)
    , hasSoftShadows(true)
    , hasLocalLightShadows(true)
    , isDebugBuild(true)
    , usesOnMouseEvents(true)
    , hasClusterRendering(false)
    , m_Version("1.6.0")
    , m_GraphicsAPIs(label)
    , m_LevelNames(label)
{
}

template<typename TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferStrings(transfer, scenes, "scenes");
    TransferStrings(transfer, preloadedPlugins, "preloadedPlugins");
    TransferStrings(transfer, enabledVRDevices, "enabledVRDevices");
    TransferStrings(transfer, buildTags, "buildTags");
    transfer.Transfer(buildGUID, "buildGUID");
    static const char* const kUnreadFlagNames[7] = {
        "unreadFlag0", "unreadFlag1", "unreadFlag2", "unreadFlag3", "unreadFlag4", "unreadFlag5", "unreadFlag6"};
    for (int i = 0; i < 7; ++i)
        transfer.Transfer(unreadFlags[i], kUnreadFlagNames[i]);
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(unreadFlagAfterShadows, "unreadFlag7");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if (transfer.IsReading())
        CheckStoredVersion(m_Version);
    StoredAsMap<ClassHash> classHashes{runtimeClassHashes};
    transfer.Transfer(classHashes, "runtimeClassHashes");
    if (transfer.IsReading())
        SortRuntimeClassHashes();
    StoredAsMap<ScriptHash> storedScriptHashes{scriptHashes};
    transfer.Transfer(storedScriptHashes, "scriptHashes");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}

void BuildSettings::SortRuntimeClassHashes()
{
    std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), [](const ClassHash& a, const ClassHash& b) {
        const ClassID classA = a.first != nullptr ? a.first->classID : -1;
        const ClassID classB = b.first != nullptr ? b.first->classID : -1;
        if (classA != classB)
            return classA < classB;
        if (a.second.u64[0] != b.second.u64[0])
            return a.second.u64[0] < b.second.u64[0];
        return a.second.u64[1] < b.second.u64[1];
    });
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RenderLoopBuildSettings renderLoop;
    renderLoop.enableDynamicBatching = enableDynamicBatching;
    renderLoop.hasShadows = hasShadows;
    renderLoop.hasSoftShadows = hasSoftShadows;
    SetRenderLoopBuildSettings(renderLoop);
    m_LevelNames.resize_initialized(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        m_LevelNames[i] = FormatToString("level%d", static_cast<int>(i));
}

core::string BuildSettings::GetScenePathAt(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return core::string();
    return scenes[index];
}

int32_t BuildSettings::FindSceneIndex(const core::string& name) const
{
    const int32_t count = static_cast<int32_t>(scenes.size());
    if (name.find('/') == core::string::npos)
    {
        for (int32_t i = 0; i < count; ++i)
            if (EqualsIgnoringCase(DeletePathNameExtension(GetLastPathNameComponent(scenes[i])), name))
                return i;
        return -1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (EqualsIgnoringCase(scenes[i], name))
            return i;
    for (int32_t i = 0; i < count; ++i)
        if (EqualsIgnoringCase(ShortScenePath(scenes[i]), name))
            return i;
    return -1;
}

void BuildSettings::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BuildSettings>(row, false));
}

BuildSettings* GetBuildSettingsPtr()
{
    Object* manager = GetManagerFromTable(kBuildSettingsSlot);
    return manager != nullptr && manager->Is<BuildSettings>() ? static_cast<BuildSettings*>(manager) : nullptr;
}

BuildSettings* GetBuildSettings()
{
    return GetBuildSettingsPtr();
}
