#pragma once
// Render textures whose content a material produces: initialised once or on every update (from a
// colour, a texture or an initialisation material), then updated by drawing their update zones
// with their material, every update period or when triggered. Textures that read others through
// their materials are drawn after them; a double-buffered texture keeps a second render texture so
// its shader can read the previous result.
#include <cstdint>
#include <set>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Material;
struct DeviceDepthState;

struct CustomRenderTextureUpdateZone
{
    Vector3f center{0.5f, 0.5f, 0.5f};
    Vector3f size{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    int32_t pass = -1; // -1: the texture's shader pass
    bool swap = false; // copy the second buffer into the texture before this zone's batch
};

// Consecutive zones drawn together.
struct CustomRenderTextureZoneBatch
{
    int32_t pass = -1;
    int32_t count = 0;
    bool swap = false;
};

class CustomRenderTexture : public RenderTexture
{
    VZ_DECLARE_OBJECT_CLASS(CustomRenderTexture, RenderTexture)
public:
    static constexpr int32_t kZonesPerBatch = 16;

    explicit CustomRenderTexture(MemLabelId label);
    ~CustomRenderTexture() override;

    // Accumulates the time step, creates the surfaces, rebuilds zones and the second buffer, and
    // rescans and triggers an update when a material changed.
    void Update(float deltaTime);
    void BuildUpdateZones();
    void EnsureSecondBuffer();
    void RebuildDependencies();
    RenderTexture* GetRenderTarget();
    void SwapBuffers();

    // Fields.
    PPtr<Material> m_Material;
    int32_t m_ShaderPass = 0;
    int32_t m_MaterialHash = 0;
    int32_t m_InitSource = 0; // 1: from the initialisation material
    PPtr<Material> m_InitMaterial;
    int32_t m_InitMaterialHash = 0;
    int32_t m_InitMode = 0; // 1: on every update
    ColorRGBAf m_InitColor{1, 1, 1, 1};
    PPtr<Texture> m_InitTexture;
    int32_t m_UpdateMode = 0; // 1: every update period
    float m_UpdatePeriod = 0.0f;
    float m_Elapsed = 0.0f;
    int32_t m_UpdateZoneSpace = 0; // 1: pixels
    std::vector<CustomRenderTextureUpdateZone> m_UpdateZones;
    bool m_ZonesDirty = true;
    std::vector<Vector4f> m_ZoneCenters;
    std::vector<Vector4f> m_ZoneSizesAndRotations;
    std::vector<float> m_ZonePrimitiveIDs;
    std::vector<CustomRenderTextureZoneBatch> m_ZoneBatches;
    uint32_t m_CubemapFaceMask = 0x3F;
    bool m_DoubleBuffered = false;
    RenderTexture* m_SecondBuffer = nullptr;
    bool m_WrapUpdateZones = false;
    std::set<InstanceID> m_Dependencies;
    std::set<InstanceID> m_Dependents;
    // Updates run so far (also those that drew nothing).
    int32_t m_UpdateCount = 0;

private:
    void AddZone(const Vector3f& center, const Vector3f& size, float rotation, int32_t pass, bool swap, float primitiveID);
    void ReleaseSecondBuffer();
};

// A hash of a material's shader, keywords and properties; 0 without material.
int32_t ComputeMaterialHash(Material* material);

class CustomRenderTextureManager
{
public:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    // One run per frame (frame count and time step from the time manager); force runs again
    // within the same frame.
    void Update(bool force, int32_t frameCount, float deltaTime);
    void TriggerUpdate(CustomRenderTexture* texture, int32_t count);
    void TriggerInitialization(CustomRenderTexture* texture);
    // Resources were recreated: new blit material and depth state, every texture initialised and
    // updated again.
    void OnDeviceRecreated();

    // The lists; how textures enter and leave them belongs to the class's loading code.
    std::vector<CustomRenderTexture*> m_All;
    std::vector<CustomRenderTexture*> m_PendingInitialization;
    std::vector<CustomRenderTexture*> m_InitializeEveryUpdate;
    std::vector<CustomRenderTexture*> m_Triggered;
    std::vector<CustomRenderTexture*> m_UpdateEveryFrame;
    bool m_SortUpdateEveryFrame = false;
    std::vector<CustomRenderTexture*> m_ScanLists[2];
    int32_t m_CurrentScanList = 0;

    // Orders textures after those they depend on, directly or through others.
    static void SortByDependencies(std::vector<CustomRenderTexture*>& textures);

private:
    void CreateResources();
    void InitializePass(std::vector<CustomRenderTexture*>& textures);
    void UpdatePass(std::vector<CustomRenderTexture*>& textures, bool sort);
    void Initialize(CustomRenderTexture& texture, int32_t pass);
    void Draw(CustomRenderTexture& texture, int32_t pass);

    Material* m_BlitMaterial = nullptr;
    DeviceDepthState* m_DepthState = nullptr;
    bool m_ResourcesReady = false;
    int32_t m_LastFrame = -1;
};

CustomRenderTextureManager* GetCustomRenderTextureManager();
void CreateCustomRenderTextureManager();
void DestroyCustomRenderTextureManager();
// The player-loop step's update function (when the player renders this frame and the device is
// ready), with the time manager's frame count and time step.
void UpdateCustomRenderTextures(int32_t frameCount, float deltaTime);
