#pragma once
// The build settings (manager slot 10): what the player was built from. The scene list in build
// order, with the data-file name of each scene ("level0", "level1", ...), the build's feature
// flags, identifiers and version string. The scene manager turns a scene name, path or index
// into the data file to load through it. Main thread.
//
// Reading stored settings checks the engine version that wrote them: settings older than
// "5.0.0a1" log "Incompatible build settings." and end the process with exit code 1.
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class BuildSettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Class hashes, kept sorted by class and then by hash.
    typedef std::pair<const ClassType*, Hash128> ClassHash;
    typedef std::pair<Hash128, Hash128> ScriptHash;

    explicit BuildSettings(MemLabelId label);

    // Names the data file of every scene: entry i becomes "level<i>".
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A copy of the scene path at index; empty when the index is out of range.
    core::string GetScenePathAt(int32_t index) const;
    // The build index of a scene given by name or path, or -1. A name without '/' matches the
    // file name of a scene path without its extension; a name with '/' matches the full stored
    // path first, then the path without extension and without a leading "Assets/". ASCII letter
    // case is ignored.
    int32_t FindSceneIndex(const core::string& name) const;
    // The data-file names, one per scene once the settings are awake.
    const dynamic_array<core::string>& GetLevelNames() const { return m_LevelNames; }

    // The stored form (version 2). Both read kinds check the stored version right after
    // "m_AuthToken"; class hashes are sorted after reading.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sorts the class hashes by class ID (no class first), then by the hash's two halves.
    void SortRuntimeClassHashes();

    dynamic_array<core::string> scenes;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    GUID buildGUID;
    // Build switches stored around the named ones that nothing reads; kept so that writing
    // stored settings back gives the same bytes.
    uint8_t unreadFlags[7] = {};
    uint8_t unreadFlagAfterShadows = 0;
    dynamic_array<ClassHash> runtimeClassHashes;
    dynamic_array<ScriptHash> scriptHashes;
    bool enableDynamicBatching;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    bool hasClusterRendering;
    core::string m_AuthToken;
    core::string m_Version;
    dynamic_array<int32_t> m_GraphicsAPIs;

private:
    dynamic_array<core::string> m_LevelNames; // not serialized
};

// The build settings in manager slot 10; null before they exist.
BuildSettings* GetBuildSettingsPtr();
BuildSettings* GetBuildSettings();
