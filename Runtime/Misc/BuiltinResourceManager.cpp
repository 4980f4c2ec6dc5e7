#include "Runtime/Misc/BuiltinResourceManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Misc/ResourceManager"

namespace
{
constexpr ClassID kShaderClassID = 48;
constexpr ClassID kComputeShaderClassID = 72;
constexpr ClassID kTexture2DClassID = 28;
constexpr ClassID kMaterialClassID = 21;
constexpr ClassID kFontClassID = 128;
constexpr ClassID kMeshClassID = 43;
constexpr ClassID kSpriteClassID = 213;
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr ClassID kMonoScriptClassID = 115;

struct BuiltinResourceRow
{
    int64_t localIdentifier;
    const char* name;
    ClassID classID;
};

const BuiltinResourceRow kBuiltinResources[] = {
    {17, "Internal-ErrorShader.shader", kShaderClassID},
    {68, "Internal-Clear.shader", kShaderClassID},
    {69, "Internal-Colored.shader", kShaderClassID},
    {300, "Internal-Skinning.compute", kComputeShaderClassID},
    {301, "Internal-BlendShape.compute", kComputeShaderClassID},
    {10001, "Soft.psd", kTexture2DClassID},
    {10100, "Arial.ttf", kMaterialClassID},
    {10101, "Font.shader", kShaderClassID},
    {10102, "Arial.ttf", kFontClassID},
    {10103, "Arial.ttf", kTexture2DClassID},
    {10200, "Sphere.fbx", kMeshClassID},
    {10202, "Cube.fbx", kMeshClassID},
    {10203, "Cylinder.fbx", kMeshClassID},
    {10204, "Plane.fbx", kMeshClassID},
    {10205, "Capsule.fbx", kMeshClassID},
    {10206, "New-Cylinder.fbx", kMeshClassID},
    {10207, "New-Sphere.fbx", kMeshClassID},
    {10208, "New-Capsule.fbx", kMeshClassID},
    {10209, "New-Plane.fbx", kMeshClassID},
    {10210, "Quad.fbx", kMeshClassID},
    {10211, "icosphere.fbx", kMeshClassID},
    {10212, "icosahedron.fbx", kMeshClassID},
    {10213, "pyramid.fbx", kMeshClassID},
    {10401, "EscToExit_back.png", kTexture2DClassID},
    {10402, "EscToExit_text.png", kTexture2DClassID},
    {10403, "VuzadSplash-cube.png", kTexture2DClassID},
    {10404, "VuzadSplash-cube.png", kSpriteClassID},
    {10411, "WarningSign.psd", kTexture2DClassID},
    {11000, "GameSkin/GameSkin.guiskin", kMonoBehaviourClassID},
    {11001, "GameSkin/box.png", kTexture2DClassID},
    {11002, "GameSkin/button active.png", kTexture2DClassID},
    {11003, "GameSkin/button hover.png", kTexture2DClassID},
    {11004, "GameSkin/button on hover.png", kTexture2DClassID},
    {11005, "GameSkin/button on.png", kTexture2DClassID},
    {11006, "GameSkin/button.png", kTexture2DClassID},
    {11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2DClassID},
    {11008, "GameSkin/horizontal scrollbar.png", kTexture2DClassID},
    {11009, "GameSkin/horizontalslider.png", kTexture2DClassID},
    {11010, "GameSkin/slider thumb active.png", kTexture2DClassID},
    {11011, "GameSkin/slider thumb.png", kTexture2DClassID},
    {11012, "GameSkin/slidert humb hover.png", kTexture2DClassID},
    {11013, "GameSkin/toggle active.png", kTexture2DClassID},
    {11014, "GameSkin/toggle hover.png", kTexture2DClassID},
    {11015, "GameSkin/toggle on hover.png", kTexture2DClassID},
    {11016, "GameSkin/toggle on.png", kTexture2DClassID},
    {11017, "GameSkin/toggle on active.png", kTexture2DClassID},
    {11018, "GameSkin/toggle.png", kTexture2DClassID},
    {11019, "GameSkin/vertical scrollbar thumb.png", kTexture2DClassID},
    {11020, "GameSkin/vertical scrollbar.png", kTexture2DClassID},
    {11021, "GameSkin/verticalslider.png", kTexture2DClassID},
    {11022, "GameSkin/window on.png", kTexture2DClassID},
    {11023, "GameSkin/window.png", kTexture2DClassID},
    {11024, "GameSkin/textfield.png", kTexture2DClassID},
    {11025, "GameSkin/textfield on.png", kTexture2DClassID},
    {11026, "GameSkin/textfield hover.png", kTexture2DClassID},
    {11993, "TemplateAsset", kMonoScriptClassID},
    {11995, "VisualTreeAsset", kMonoScriptClassID},
    {11998, "StyleSheet", kMonoScriptClassID},
    {12001, "GUISkin", kMonoScriptClassID},
    {13312, "Tile", kMonoScriptClassID},
    {13313, "TileBase", kMonoScriptClassID},
    {15000, "VR/VuzadSplash-HolographicTrackingLoss.png", kTexture2DClassID},
    {19000, "TextSettings", kMonoScriptClassID},
    {19001, "FontAsset", kMonoScriptClassID},
    {19002, "TextSpriteAsset", kMonoScriptClassID},
    {19003, "TextGradientPreset", kMonoScriptClassID},
    {19004, "TextStyleSheet", kMonoScriptClassID},
};

// The registered class of the ID, or the placeholder of a class this build lacks: its records
// keep their place in the order and match only a request for that placeholder.
const ClassType* ClassOfBuiltinResource(ClassID classID)
{
    if (const ClassType* type = FindClassTypeByClassID(classID))
        return type;
    return GetTypeManager().GetOrCreateUnregisteredType(classID);
}

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

void InitializeBuiltinResourceManager(void*)
{
    BuiltinResourceManager::StaticInitialize();
}

void CleanupBuiltinResourceManager(void*)
{
    BuiltinResourceManager::StaticDestroy();
}

StaticInitCleanupRegistration s_BuiltinResourceManagerRegistration(&InitializeBuiltinResourceManager, &CleanupBuiltinResourceManager, 0);
}

BuiltinResourceManager::BuiltinResourceManager()
    : m_Resources(kMemResource)
    , m_ResourcePath(kMemString)
    , m_Initialized(false)
{
}

void BuiltinResourceManager::StaticInitialize()
{
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = VZ_NEW(BuiltinResourceManager, kMemResource)();
}

void BuiltinResourceManager::StaticDestroy()
{
    VZ_DELETE(s_BuiltinResourceManager, kMemResource);
    s_BuiltinResourceManager = nullptr;
}

void BuiltinResourceManager::InitializeResources()
{
    m_ResourcePath.assign(kResourcePath);
    m_Initialized = true;
    for (const BuiltinResourceRow& row : kBuiltinResources)
        RegisterResource(row.localIdentifier, row.name, ClassOfBuiltinResource(row.classID));
    std::sort(m_Resources.begin(), m_Resources.end(), BuiltinResourceLess());
}

InstanceID BuiltinResourceManager::RegisterResource(int64_t localIdentifier, const char* name, const ClassType* type)
{
    PersistentManager* manager = GetPersistentManager();
    const InstanceID id = manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(m_ResourcePath, localIdentifier) : kInstanceIDNone;
    m_Resources.push_back(BuiltinResource{name, type, localIdentifier, id, static_cast<uint32_t>(std::strlen(name))});
    return id;
}

const BuiltinResource* BuiltinResourceManager::Find(const ClassType* type, const core::string& name) const
{
    const BuiltinResource key{name.c_str(), type, 0, kInstanceIDNone, static_cast<uint32_t>(name.size())};
    const BuiltinResource* found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, BuiltinResourceLess());
    return found != m_Resources.end() && !BuiltinResourceLess()(key, *found) ? found : nullptr;
}

Object* BuiltinResourceManager::GetResource(const ClassType* type, const core::string& name)
{
    if (!m_Initialized && name != "Soft.psd" && name != "Default-Material.mat")
        return nullptr;
    // A request without class matches nothing: no record can be checked against it.
    const BuiltinResource* record = type != nullptr ? Find(type, name) : nullptr;
    Object* object = record != nullptr ? PPtrBase::Resolve(record->instanceID) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(*type))
    {
        VZ_REPORT(kModeError, "The resource %s could not be loaded from the resource file!", name.c_str());
        return nullptr;
    }
    return object;
}

InstanceID BuiltinResourceManager::GetResourceInstanceID(const ClassType* type, const core::string& name) const
{
    const BuiltinResource* record = type != nullptr ? Find(type, name) : nullptr;
    return record != nullptr ? record->instanceID : kInstanceIDNone;
}

void BuiltinResourceManager::UnloadResource(const ClassType* type, const core::string& name)
{
    if (Object* loaded = FindRegisteredObject(GetResourceInstanceID(type, name)))
        DestroySingleObjectNoPersistence(loaded);
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const BuiltinResource& record : m_Resources)
        if (Object* loaded = FindRegisteredObject(record.instanceID))
            DestroySingleObject(loaded);
    m_Resources.clear();
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *s_BuiltinResourceManager;
}

BuiltinResourceManager* GetBuiltinResourceManagerPtr()
{
    return s_BuiltinResourceManager;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().InitializeResources();
}

ScriptingObjectPtr GetScriptingBuiltinResource(ScriptingObjectPtr systemType, const core::string& path)
{
    if (path.empty())
    {
        RaiseArgumentException("Invalid path");
        return nullptr;
    }
    ScriptingClassPtr requested = ScriptingClassFromSystemType(systemType);
    const ClassType* type = requested != nullptr ? ScriptingClassToClassType(requested) : nullptr;
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(GetBuiltinResourceManager().GetResource(type, path));
    if (wrapper == nullptr || !ScriptingClassIsSubclassOfNoInterfaces(ScriptingObjectGetClass(wrapper), requested))
        return nullptr;
    return wrapper;
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingStringPtr path)
{
    if (systemType == nullptr)
    {
        ScriptingRaiseException(CreateArgumentNullException("type"));
        return nullptr;
    }
    return GetScriptingBuiltinResource(systemType, ScriptingStringToCoreString(path));
}
