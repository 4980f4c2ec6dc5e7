#pragma once
// Lens flares: rows of textured sprites along the line from a light's screen position through the
// screen centre, seen by cameras with an enabled FlareLayer. The manager keeps one entry per flare
// source and, per flare-seeing camera, one brightness per entry that fades towards 1 while the
// source is on screen and unoccluded and towards 0 otherwise.
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;

// Marks a camera that sees lens flares: while enabled and active it keeps flare brightness in the
// flare manager for the camera of its game object.
class FlareLayer : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

    explicit FlareLayer(MemLabelId label)
        : Behaviour(label)
    {
    }

    void AddToManager() override;
    void RemoveFromManager() override;
};

struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t flare = 0;
    Transform* transform = nullptr;
    uint32_t layerMask = ~0u;
    uint32_t ignoredLayers = ~0u;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    int32_t hierarchySystem = 0;
    bool directional = false;
    bool used = true;
};

// One entry's occlusion test input: its brightness slot for the camera and its viewport point.
struct FlareVisibility
{
    float* brightness;
    Vector3f viewportPoint;
    Vector3f position;
    float fadeSpeed;
    uint32_t ignoredLayers;
    bool directional;
};

// Moves the brightness one frame of dt seconds towards 1 when the flare is on screen (and, unless
// directional, nearer than the far plane) and the installed raycast (none: nothing occludes) hits
// nothing between the camera and it, else towards 0 at half the speed.
void UpdateFlareBrightness(const FlareVisibility& flare, const Vector3f& cameraPosition, float farClip, int32_t scene, float dt);

// The texture rectangle (umin, vmin, umax, vmax) of image index in a flare texture of the layout,
// with half-texel insets (tx, ty).
void FlareImageRect(int32_t image, int32_t layout, float tx, float ty, float rect[4]);

class FlareManager : public ILightFlareRegistry
{
public:
    FlareManager() = default;
    ~FlareManager() override;
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    int32_t AddFlare(int32_t hierarchySystem) override;
    void UpdateFlare(int32_t index, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color, uint32_t layerMask,
                     uint32_t ignoredLayers, float brightness, float fadeSpeed) override;
    void FreeFlare(int32_t index) override;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // The camera's brightness per entry, or null for a camera without a flare layer.
    const dynamic_array<float>* GetCameraBrightness(const Camera& camera) const;
    const dynamic_array<FlareEntry>& GetEntries() const { return m_Entries; }

    // Refreshes the used entries' positions and fades the camera's brightness by one frame of dt
    // seconds; nothing for a camera without a flare layer.
    void UpdateVisibility(Camera& camera, float dt);

    // A transform that replaced an earlier one takes over the entries of the lights on it.
    static void OnTransformsReplaced(const struct TransformAccess* transforms, size_t count);

private:
    static void SetTransform(FlareEntry& entry, Transform* transform);

    std::map<const Camera*, dynamic_array<float>> m_CameraBrightness;
    dynamic_array<FlareEntry> m_Entries;
};

FlareManager* GetFlareManagerPtr();
void InitializeFlareManager();
void CleanupFlareManager();
