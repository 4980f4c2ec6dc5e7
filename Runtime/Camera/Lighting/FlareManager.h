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
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Material;
class Texture;
class ShaderPassContext;

// One sprite of a flare: which image of the texture, where along the line from the light (0) to
// the screen centre (1), its size and colour, and how the light's colour and the flare's
// brightness act on it.
struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f;
    float size = 0.0f;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    bool useLightColor = false;
    bool rotate = false;
    bool zoom = false;
    bool fade = false;
};

// What the flare asset a light references provides to the flare drawing.
class IFlareAsset
{
public:
    virtual const dynamic_array<FlareElement>& GetFlareElements() const = 0;
    virtual Texture* GetFlareTexture() const = 0;
    virtual int32_t GetFlareTextureLayout() const = 0;
    virtual bool GetFlareUseFog() const = 0;

protected:
    ~IFlareAsset() = default;
};

struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "a flare vertex is 24 bytes");

// Everything one flare's geometry is built from.
struct FlareGeometryInput
{
    Matrix4x4f view;
    Matrix4x4f inverseView;
    float brightness = 0.0f;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t textureLayout = 0;
    float fogDensity = 0.0f;
    // How far in front of the camera a directional flare sits: twice the near clip distance.
    float directionalDistance = 0.0f;
    bool directional = false;
    bool useFog = false;
    // The world position, or the light's forward axis when directional.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    bool stereo = false;
    Vector2f halfTexel = Vector2f(0.0f, 0.0f);
    uint32_t elementCount = 0;
    const FlareElement* elements = nullptr;
};

// Four vertices and six 16-bit indices per element: quads in view space (world space when both
// eyes are rendered) along the line from the flare through the screen centre.
void BuildFlareGeometry(const FlareGeometryInput& flare, bool linear, FlareVertex* vertices, uint16_t* indices);

// Calls draw(first, count) for each run of consecutive flares sharing one texture, in order.
template<typename Draw>
void ForEachFlareTextureRun(const Texture* const* textures, size_t count, Draw&& draw)
{
    size_t first = 0;
    for (size_t i = 1; i <= count; ++i)
        if (i == count || textures[i] != textures[first])
        {
            draw(first, i - first);
            first = i;
        }
}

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

    // Fades the camera's brightness, then draws the visible flares with the built-in lens-flare
    // material, one draw per run of consecutive flares sharing a texture. Returns the draw count.
    uint32_t RenderFlares(Camera& camera, ShaderPassContext& passContext, const Matrix4x4f& view, float dt);

    // A transform that replaced an earlier one takes over the entries of the lights on it.
    static void OnTransformsReplaced(const struct TransformAccess* transforms, size_t count);

private:
    static void SetTransform(FlareEntry& entry, Transform* transform);

    std::map<const Camera*, dynamic_array<float>> m_CameraBrightness;
    dynamic_array<FlareEntry> m_Entries;
    Material* m_Material = nullptr;
};

FlareManager* GetFlareManagerPtr();
void InitializeFlareManager();
void CleanupFlareManager();
