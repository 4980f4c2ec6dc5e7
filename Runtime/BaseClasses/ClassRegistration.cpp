/*
 * Holds the fixed table of engine classes and joins it to the registration functions that
 * libraries bind by class name. Bindings are gathered first through AddClassBindings;
 * RegisterAllClasses then walks the table and looks up a binding for each row. The order of
 * registration therefore comes from the rows, whatever order the libraries were added in, and a
 * binding added after that walk has no effect on it.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include <cstring>
#include <iterator>
#include "Runtime/BaseClasses/RegistrationBindings.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
// Row order is behaviour, not layout: moving a row changes when its class is registered. Bases
// need not come first. GlobalGameManager stands above GameManager, its base, so a registration
// function must cope with a base that is registered later.
const ClassRegistration kClassRegistrations[] = {
    {"Core", "Camera", 20, ""},
    {"Core", "Behaviour", 8, ""},
    {"Core", "Component", 2, "Vuzad"},
    {"Core", "EditorExtension", 18, ""},
    {"Core", "ReflectionProbe", 215, ""},
    {"Core", "QualitySettings", 47, ""},
    {"Core", "GlobalGameManager", 6, ""},
    {"Core", "GameManager", 9, ""},
    {"Core", "TrailRenderer", 96, ""},
    {"Core", "Renderer", 25, ""},
    {"Core", "LineRenderer", 120, ""},
    {"Core", "Shader", 48, ""},
    {"Core", "NamedObject", 130, ""},
    {"Core", "Material", 21, ""},
    {"Core", "Light", 108, ""},
    {"Core", "MeshFilter", 33, ""},
    {"Core", "MeshRenderer", 23, ""},
    {"Core", "GraphicsSettings", 30, ""},
    {"Core", "Mesh", 43, ""},
    {"Core", "Texture", 27, ""},
    {"Core", "Texture2D", 28, ""},
    {"Core", "Cubemap", 89, ""},
    {"Core", "Texture3D", 117, ""},
    {"Core", "Texture2DArray", 187, ""},
    {"Core", "CubemapArray", 188, ""},
    {"Core", "RenderTexture", 84, ""},
    {"Core", "GUIElement", 133, ""},
    {"Core", "GUILayer", 92, ""},
    {"Core", "GameObject", 1, ""},
    {"Core", "MonoBehaviour", 114, ""},
    {"Core", "TextAsset", 49, ""},
    {"Core", "ComputeShader", 72, ""},
    {"Core", "LowerResBlitTexture", 1480428607, ""},
    {"Core", "PreloadData", 150, ""},
    {"Core", "RectTransform", 224, "UI"},
    {"Core", "Transform", 4, ""},
    {"Core", "SpriteRenderer", 212, ""},
    {"Core", "Sprite", 213, ""},
    {"Core", "SpriteAtlas", 687078895, ""},
    {"Audio", "AudioClip", 83, ""},
    {"Audio", "SampleClip", 271, ""},
    {"Audio", "AudioSource", 82, ""},
    {"Audio", "AudioBehaviour", 180, ""},
    {"Audio", "AudioMixer", 240, ""},
    {"UI", "CanvasGroup", 225, "UI"},
    {"UI", "CanvasRenderer", 222, "UI"},
    {"UI", "Canvas", 223, "UI"},
    {"TextRendering", "Font", 128, "TextRendering"},
    {"Physics", "Rigidbody", 54, ""},
    {"Physics", "Collider", 56, ""},
    {"Physics2D", "Rigidbody2D", 50, ""},
    {"Animation", "Animator", 95, ""},
    {"Animation", "AnimatorOverrideController", 221, ""},
    {"Animation", "RuntimeAnimatorController", 93, ""},
    {"ParticleSystem", "ParticleSystem", 198, ""},
    {"ParticleSystem", "ParticleSystemRenderer", 199, ""},
    {"Video", "VideoPlayer", 328, ""},
    {"Video", "VideoClip", 329, ""},
    {"Physics", "BoxCollider", 65, ""},
    {"Core", "MonoScript", 115, ""},
    {"VuzadConnect", "VuzadConnectSettings", 310, ""},
    {"Audio", "AudioManager", 11, ""},
    {"Core", "PlayerSettings", 129, ""},
    {"Physics", "PhysicsManager", 55, ""},
    {"Core", "TimeManager", 5, ""},
    {"Core", "InputManager", 13, ""},
    {"Core", "TagManager", 78, ""},
    {"Core", "DelayedCallManager", 98, ""},
    {"Core", "BuildSettings", 141, ""},
    {"Core", "RuntimeInitializeOnLoadManager", 300, ""},
    {"Core", "ResourceManager", 147, ""},
    {"Core", "ScriptMapper", 94, ""},
    {"Core", "MonoManager", 116, ""},
    {"Physics2D", "Physics2DSettings", 19, ""},
    {"Animation", "AnimationClip", 74, ""},
    {"Animation", "Motion", 207, ""},
    {"Audio", "AudioListener", 81, ""},
    {"Animation", "AnimatorController", 91, ""},
    {"Core", "LightmapSettings", 157, ""},
    {"Core", "LevelGameManager", 3, ""},
    {"Core", "FlareLayer", 124, ""},
    {"Core", "RenderSettings", 104, ""},
    {"Core", "LightProbes", 258, ""},
    {"Animation", "Avatar", 90, ""},
    {"Physics", "MeshCollider", 64, ""},
};
// Adding or removing a row means changing this number, and also the total and the per-module
// counts that the ClassTable test expects.
static_assert(std::size(kClassRegistrations) == 85);

// Constant initialization makes the object ready before any dynamic initializer runs, so bindings
// may be added from static constructors in other translation units. The member pointer names the
// field that serves as the key.
constinit RegistrationBindings<ClassBinding, &ClassBinding::className> s_ClassBindings;
}

const ClassRegistration* GetClassRegistrations(size_t& count)
{
    count = std::size(kClassRegistrations);
    return kClassRegistrations;
}

// Scans the rows with strcmp, so className must not be null and case matters. The result points
// into the static table and stays valid for the life of the program.
const ClassRegistration* FindClassRegistration(const char* className)
{
    for (const ClassRegistration& row : kClassRegistrations)
        if (std::strcmp(row.className, className) == 0)
            return &row;
    return nullptr;
}

void AddClassBindings(const ClassBinding* bindings, size_t count)
{
    // The lambda rejects names without a row. The two strings go into the reports, as in "Class
    // NoSuchClass is bound but not in the class table".
    s_ClassBindings.Add(
        bindings, count, [](const char* name) { return FindClassRegistration(name) != nullptr; }, "Class", "class table");
}

void RegisterAllClasses()
{
    RegisterMessageParameterTypes();
    for (const ClassRegistration& row : kClassRegistrations)
        if (const ClassBinding* binding = s_ClassBindings.Find(row.className))
            binding->registerClass(row);
}
