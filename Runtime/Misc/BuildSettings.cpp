#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(BuildSettings)

namespace
{
const char kAssetsFolderPrefix[] = "Assets/";

// ASCII case-insensitive equality; strings of different lengths never match.
bool EqualsIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrNICmp(a.c_str(), b.c_str(), a.size()) == 0;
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

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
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
