#pragma once
// Halos: soft glowing discs drawn around lights that ask for them. The manager keeps one entry per
// halo in insertion order; once per camera the render loop draws every visible one in one call:
// the entries are culled against the camera, turned into fans of 8 triangles (21 strip vertices)
// by geometry jobs of at most 64 halos each, and drawn with the built-in halo material.
#include <cstdint>
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class Material;
class ShaderPassContext;
class Transform;

struct HaloEntry
{
    Transform* transform = nullptr;
    Vector3f worldPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f viewPosition = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
    int32_t hierarchySystem = 0;
};

// 24 bytes: position, packed colour, texture coordinate.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "a halo vertex is 24 bytes");

// What one geometry job draws: up to 64 visible halos.
struct HaloBatch
{
    static constexpr uint32_t kMaxHalos = 64;
    static constexpr uint32_t kVerticesPerHalo = 21;

    HaloEntry halos[kMaxHalos];
    Vector3f cameraPosition;
    uint32_t count = 0;
    bool stereo = false;
};

// Writes a batch's 21 vertices per halo; linear converts the faded colours to linear space.
void BuildHaloVertices(const HaloBatch& batch, bool linear, HaloVertex* out);

class HaloManager : public ILightHaloRegistry
{
public:
    HaloManager();
    ~HaloManager() override;
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // Lights' halos are tracked by hierarchy system 1.
    int32_t AddHalo() override { return AddHalo(1); }
    int32_t AddHalo(int32_t hierarchySystem);
    void UpdateHalo(int32_t handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, Light& light, float size) override;
    void DeleteHalo(int32_t handle) override;

    bool HasHalos() const { return !m_Entries.empty(); }
    const dynamic_array<HaloEntry>& GetEntries() const { return m_Entries; }

    // Refreshes every entry's world and view position from view and copies the visible ones (in
    // front of the camera by at least their size, on a layer of cullingMask) into batches of 64.
    // Returns the number of visible halos.
    uint32_t CollectVisible(const Matrix4x4f& view, uint32_t cullingMask, const Vector3f& cameraPosition, bool stereo,
                            dynamic_array<HaloBatch>& batches);

    // Draws the camera's visible halos in one call with pass 0 of the halo material.
    void RenderHalos(Camera& camera, ShaderPassContext& passContext, const Matrix4x4f& view);

    // A transform that replaced an earlier one takes over the entries of the lights on it.
    static void OnTransformsReplaced(const struct TransformAccess* transforms, size_t count);

private:
    HaloEntry* Find(int32_t handle);
    static void SetTransform(HaloEntry& entry, Transform* transform);

    dynamic_array<HaloEntry> m_Entries;
    Material* m_Material = nullptr;
    // The material's identity, to tell whether it still exists when the manager goes.
    InstanceID m_MaterialID = kInstanceIDNone;
};

// The halo manager of the graphics settings' class initialiser, or null before it and after its clean-up.
HaloManager* GetHaloManagerPtr();
void InitializeHaloManager();
void CleanupHaloManager();
