/*
 * Keeps textures whose pixels are drawn by materials up to date. UpdateCustomRenderTextures drives
 * the single manager, which rescans dependencies, lets the textures refresh their zones, second
 * buffers and material hashes, then runs the initialization passes and after them the update
 * passes. An update pass makes each selected face or slice the active target and draws the zone
 * batches there; when sorted, it handles a texture after the custom textures it reads. A
 * double-buffered texture is drawn into its second buffer, which is copied back at the start of
 * its next update, so its shader can sample the previous result.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(CustomRenderTexture)

namespace
{
// Shared by the two kinds of object created here: the second buffers and the blit material.
constexpr uint32_t kInternalHideFlags = 61;
constexpr int32_t kDimension3D = 3;
constexpr int32_t kDimensionCube = 4;
constexpr uint32_t kClearColor = 1;
constexpr uint32_t kDepthCompareAlways = 8;

struct PropertyNames
{
    FastPropertyName centers{"CustomRenderTextureCenters"};
    FastPropertyName sizesAndRotations{"CustomRenderTextureSizesAndRotations"};
    FastPropertyName primitiveIDs{"CustomRenderTexturePrimitiveIDs"};
    FastPropertyName parameters{"CustomRenderTextureParameters"};
    FastPropertyName info{"_CustomRenderTextureInfo"};
    FastPropertyName self2D{"_SelfTexture2D"};
    FastPropertyName self3D{"_SelfTexture3D"};
    FastPropertyName selfCube{"_SelfTextureCube"};
    FastPropertyName color{"_Color"};
    FastPropertyName mainTex{"_MainTex"};
};

// The names are built on the first call. The manager's constructor makes that call, so they exist
// before any pass needs them.
const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

CustomRenderTextureManager* s_Manager = nullptr;

// Never below 1, so Parameters can divide by it and a texture without a volume depth counts as one
// slice.
int32_t Depth(const RenderTexture& texture)
{
    return std::max(texture.GetRenderTextureDesc().volumeDepth, 1);
}

// "CustomRenderTextureParameters": pixel-space flag, slice fraction, volume flag.
Vector4f Parameters(const CustomRenderTexture& texture, int32_t pass)
{
    const bool volume = texture.GetDimension() == kDimension3D;
    // The slice fraction is the slice's lower edge, not its middle: slice 3 of 8 gives 0.375.
    return Vector4f(texture.m_UpdateZoneSpace == 1 ? 1.0f : 0.0f, float(pass) / float(Depth(texture)), volume ? 1.0f : 0.0f, 0.0f);
}

Vector4f Info(const CustomRenderTexture& texture, int32_t pass)
{
    return Vector4f(float(texture.GetGLWidth()), float(texture.GetGLHeight()), float(Depth(texture)), float(pass));
}

CustomRenderTexture* AsCustom(Texture* texture)
{
    // Null for a null pointer or any other kind of texture; the dependency scan skips those.
    return dynamic_cast<CustomRenderTexture*>(texture);
}
} // namespace

// Fingerprint of what a material draws with: its shader, property values and keywords. A null
// material, or one without shared data, gives 0. Update compares it with the value
// RebuildDependencies stored, so whatever is left out of the hash cannot trigger a redraw.
int32_t ComputeMaterialHash(Material* material)
{
    if (material == nullptr)
        return 0;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data == nullptr)
        return 0;
    struct
    {
        InstanceID shader;
        uint32_t properties;
    } key{material->GetShaderInstanceID(), data->properties.ComputeHash()};
    // The shader id, the property hash and the raw keyword bytes are laid end to end so that one
    // XXH32 call covers them all.
    uint8_t bytes[sizeof(key) + sizeof(data->keywords)];
    std::memcpy(bytes, &key, sizeof(key));
    std::memcpy(bytes + sizeof(key), &data->keywords, sizeof(data->keywords));
    const uint32_t hash = XXH32(bytes, sizeof(bytes), 0x8F37154Bu);
    data->Release();
    return int32_t(hash);
}

// ---- The texture -------------------------------------------------------------------------------

CustomRenderTexture::CustomRenderTexture(MemLabelId label)
    : RenderTexture(label)
{
}

CustomRenderTexture::~CustomRenderTexture()
{
    ReleaseSecondBuffer();
}

void CustomRenderTexture::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CustomRenderTexture>(row, false));
}

// The second buffer belongs to this texture alone: EnsureSecondBuffer creates it, and it is
// destroyed here when double buffering is turned off, the shape changes or the texture dies.
// Calling this without a buffer does nothing.
void CustomRenderTexture::ReleaseSecondBuffer()
{
    if (m_SecondBuffer == nullptr)
        return;
    m_SecondBuffer->Release();
    DestroySingleObject(m_SecondBuffer);
    m_SecondBuffer = nullptr;
}

// Runs for each managed texture before the passes of the same manager update, so the zones and the
// second buffer are ready when they draw, and an update triggered here is carried out in that same
// call.
void CustomRenderTexture::Update(float deltaTime)
{
    m_Elapsed += deltaTime;
    RenderTexture::EnsureCreated(this);
    BuildUpdateZones();
    EnsureSecondBuffer();
    Material* material = m_Material;
    Material* initMaterial = m_InitMaterial;
    const bool updateChanged = material != nullptr && ComputeMaterialHash(material) != m_MaterialHash;
    // The init material matters only while m_InitSource is 1; otherwise its changes are ignored.
    const bool initChanged = m_InitSource == 1 && initMaterial != nullptr && ComputeMaterialHash(initMaterial) != m_InitMaterialHash;
    if (updateChanged || initChanged)
    {
        // Also stores the new hashes, so one material change triggers one update instead of
        // repeating every frame. TriggerUpdate ignores the request when m_UpdateMode is 1.
        RebuildDependencies();
        if (s_Manager != nullptr)
            s_Manager->TriggerUpdate(this, 1);
    }
}

// Appends one zone to the three parallel arrays and counts it into a batch. Batches own
// consecutive runs of those arrays, so zones must be added in drawing order and a zone can only
// join the last batch.
void CustomRenderTexture::AddZone(const Vector3f& center, const Vector3f& size, float rotation, int32_t pass, bool swap, float primitiveID)
{
    m_ZoneCenters.push_back(Vector4f(center.x, center.y, center.z, 0.0f));
    m_ZoneSizesAndRotations.push_back(Vector4f(size.x, size.y, size.z, rotation));
    m_ZonePrimitiveIDs.push_back(primitiveID);
    // Pass -1 stands for the texture's own m_ShaderPass, so with m_ShaderPass 2 a zone of pass -1
    // and one of pass 2 share a batch.
    const auto ownPass = [&](int32_t p) { return p == -1 || p == m_ShaderPass; };
    if (!m_ZoneBatches.empty())
    {
        CustomRenderTextureZoneBatch& last = m_ZoneBatches.back();
        // A zone asking for a swap has to open a batch, because Draw copies the buffers only
        // between batches. Later zones without a swap may still join the batch it opened.
        if (last.count < kZonesPerBatch && !swap && (last.pass == pass || (ownPass(last.pass) && ownPass(pass))))
        {
            ++last.count;
            return;
        }
    }
    m_ZoneBatches.push_back(CustomRenderTextureZoneBatch{pass, 1, swap});
}

// Rebuilds the zone arrays and batches from m_UpdateZones when they are marked dirty. With no
// zones set, one zone covering the whole texture is used, in pixels or in 0..1 units according to
// m_UpdateZoneSpace.
void CustomRenderTexture::BuildUpdateZones()
{
    if (!m_ZonesDirty)
        return;
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_ZoneBatches.clear();
    const bool pixels = m_UpdateZoneSpace == 1;
    const float width = float(GetGLWidth()), height = float(GetGLHeight());
    if (m_UpdateZones.empty())
    {
        const float depth = float(Depth(*this));
        if (pixels)
            AddZone(Vector3f(width / 2, height / 2, depth / 2), Vector3f(width, height, depth), 0.0f, -1, false, 0.0f);
        else
            AddZone(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), 0.0f, -1, false, 0.0f);
    }
    for (size_t i = 0; i < m_UpdateZones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& zone = m_UpdateZones[i];
        // The primitive ID is the zone's index in m_UpdateZones. Wrapped copies reuse it, so a
        // shader sees them as the same zone.
        const float id = float(i);
        AddZone(zone.center, zone.size, zone.rotation, zone.pass, zone.swap, id);
        if (!m_WrapUpdateZones)
            continue;
        const float x = pixels ? zone.center.x / width : zone.center.x;
        const float y = pixels ? zone.center.y / height : zone.center.y;
        // Half the diagonal reaches every corner whatever the rotation, so the edge tests need not
        // look at the angle; a zone may get a copy it does not strictly need.
        const float r = std::sqrt(zone.size.x * zone.size.x + zone.size.y * zone.size.y) * 0.5f;
        const float dx = pixels ? width : 1.0f, dy = pixels ? height : 1.0f;
        const bool right = x + r > 1, left = x - r<0, top = y + r> 1, bottom = y - r < 0;
        const auto copy = [&](float ox, float oy) {
            AddZone(Vector3f(zone.center.x + ox, zone.center.y + oy, zone.center.z), zone.size, zone.rotation, zone.pass, zone.swap, id);
        };
        // A zone crossing an edge is repeated one texture size away so that it re-enters on the
        // opposite side. In 0..1 units, a 0.3 by 0.4 zone centred at (0.9, 0.5) has r = 0.25: it
        // passes the right edge only and gets one copy centred at x = -0.1. Crossing two adjacent
        // edges adds the diagonal copy as well.
        if (right)
            copy(-dx, 0);
        if (left)
            copy(dx, 0);
        if (top)
            copy(0, -dy);
        if (bottom)
            copy(0, dy);
        if (right && top)
            copy(-dx, -dy);
        if (right && bottom)
            copy(-dx, dy);
        if (left && top)
            copy(dx, -dy);
        if (left && bottom)
            copy(dx, dy);
    }
    m_ZonesDirty = false;
}

// Makes the second buffer match the texture: none without double buffering, the existing one if
// size, depth, dimension, formats and mip flags agree, otherwise a new one. Replacing it discards
// the pixels it held.
void CustomRenderTexture::EnsureSecondBuffer()
{
    if (!m_DoubleBuffered)
    {
        ReleaseSecondBuffer();
        return;
    }
    const RenderTextureDesc& own = GetRenderTextureDesc();
    if (m_SecondBuffer != nullptr)
    {
        const RenderTextureDesc& other = m_SecondBuffer->GetRenderTextureDesc();
        const uint32_t shapeFlags = kRTFlagMipMap | kRTFlagGenerateMips;
        const bool same = other.width == own.width && other.height == own.height && other.volumeDepth == own.volumeDepth &&
                          m_SecondBuffer->GetUsableColorFormat() == GetUsableColorFormat() && other.dimension == own.dimension &&
                          IsSRGBFormat(m_SecondBuffer->GetUsableColorFormat()) == IsSRGBFormat(GetUsableColorFormat()) &&
                          (other.flags & shapeFlags) == (own.flags & shapeFlags) && other.depthFormat == own.depthFormat;
        if (same)
            return;
        ReleaseSecondBuffer();
    }
    RenderTexture* second = VZ_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject);
    second->AllocateAndRegisterInstanceID();
    second->Reset();
    second->SetHideFlags(kInternalHideFlags);
    second->SetName(Format("%s_2", GetName()).c_str());
    RenderTextureDesc desc = own;
    // The comparison above uses the usable format, so the copy is created with that format rather
    // than the requested one.
    desc.colorFormat = GetUsableColorFormat();
    second->SetRenderTextureDesc(desc);
    second->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    second->Create();
    m_SecondBuffer = second;
}

// Finds the custom textures this one reads and links both directions: m_Dependencies here,
// m_Dependents on the other side. The links hold instance IDs, so a texture destroyed in the
// meantime is simply not found.
void CustomRenderTexture::RebuildDependencies()
{
    Material* material = m_Material;
    Material* initMaterial = m_InitSource == 1 ? static_cast<Material*>(m_InitMaterial) : nullptr;
    m_MaterialHash = ComputeMaterialHash(material);
    m_InitMaterialHash = ComputeMaterialHash(initMaterial);
    // The back links are removed by walking the old list, so this must happen before it is
    // cleared.
    for (InstanceID id : m_Dependencies)
        if (CustomRenderTexture* former = dynamic_cast<CustomRenderTexture*>(FindRegisteredObject(id)))
            former->m_Dependents.erase(GetInstanceID());
    m_Dependencies.clear();
    const auto depend = [&](CustomRenderTexture* other) {
        // Reading itself is not a dependency; a double-buffered texture gets its own last result
        // through the self textures bound in Draw.
        if (other == nullptr || other == this)
            return;
        m_Dependencies.insert(other->GetInstanceID());
        other->m_Dependents.insert(GetInstanceID());
    };
    depend(dynamic_cast<CustomRenderTexture*>(static_cast<Texture*>(m_InitTexture)));
    for (Material* source : {material, initMaterial})
    {
        if (source == nullptr)
            continue;
        // The material's texture properties: its saved values and the built sheet's textures.
        for (const auto& [name, env] : source->GetSavedProperties().m_TexEnvs)
            depend(AsCustom(static_cast<Texture*>(env.m_Texture)));
        SharedMaterialData* data = source->AcquireSharedMaterialData();
        if (data == nullptr)
            continue;
        const ShaderPropertySheet& sheet = data->properties;
        for (int32_t i = sheet.GetBoundary(kShaderPropertyTexture); i < sheet.GetBoundary(kShaderPropertyTexture + 1); ++i)
        {
            const ShaderTextureProperty value = sheet.GetTextureByIndex(i);
            if (value.textureID != 0)
                depend(AsCustom(Texture::FindTextureWithID(TextureID(uint32_t(value.textureID)))));
        }
        data->Release();
    }
}

// The buffer to draw into. Without a second buffer it is the texture itself.
RenderTexture* CustomRenderTexture::GetRenderTarget()
{
    return m_DoubleBuffered && m_SecondBuffer != nullptr ? m_SecondBuffer : this;
}

// Despite the name, nothing is exchanged: the second buffer is copied over the texture and both
// keep their roles. Both then hold the latest drawn content.
void CustomRenderTexture::SwapBuffers()
{
    if (m_DoubleBuffered && m_SecondBuffer != nullptr)
        CopyTexture(m_SecondBuffer, this);
}

// ---- The manager -------------------------------------------------------------------------------

CustomRenderTextureManager::CustomRenderTextureManager()
{
    Names();
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    if (m_BlitMaterial != nullptr)
        DestroySingleObject(m_BlitMaterial);
}

// Runs on the first update and again after a device is recreated. If the blit shader is not found
// the material stays null, and Initialize falls back to clearing with the init colour.
void CustomRenderTextureManager::CreateResources()
{
    GfxDevice* device = GetGfxDevice();
    if (m_BlitMaterial == nullptr)
    {
        Shader* blit = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader("Hidden/BlitCopy") : nullptr;
        if (blit != nullptr)
            m_BlitMaterial = Material::CreateMaterial(blit, kInternalHideFlags);
    }
    if (device != nullptr)
    {
        DepthStateDesc desc;
        // The zones must draw over the target whatever its depth holds, and leave that depth
        // unchanged.
        desc.depthWrite = 0;
        desc.depthFunc = kDepthCompareAlways;
        m_DepthState = device->CreateDepthState(desc);
    }
    m_ResourcesReady = true;
}

// Queues count updates for the next UpdatePass over m_Triggered. Repeats are kept on purpose: a
// count of 3 runs the texture three times in one pass. Textures in update mode 1 are paced by
// their period there and ignore triggers.
void CustomRenderTextureManager::TriggerUpdate(CustomRenderTexture* texture, int32_t count)
{
    if (texture == nullptr || texture->m_UpdateMode == 1)
        return;
    for (int32_t i = 0; i < count; ++i)
        m_Triggered.push_back(texture);
}

void CustomRenderTextureManager::TriggerInitialization(CustomRenderTexture* texture)
{
    if (texture == nullptr || texture->m_InitMode == 1)
        return;
    // Unlike updates, a second initialization would only repeat the first, so a texture is queued
    // once.
    if (std::find(m_PendingInitialization.begin(), m_PendingInitialization.end(), texture) == m_PendingInitialization.end())
        m_PendingInitialization.push_back(texture);
}

void CustomRenderTextureManager::OnDeviceRecreated()
{
    if (m_BlitMaterial != nullptr)
        DestroySingleObject(m_BlitMaterial);
    m_BlitMaterial = nullptr;
    CreateResources();
    // The zone arrays are set at the full batch length, although Draw later writes only the
    // entries a batch uses.
    const std::vector<Vector4f> zeros(CustomRenderTexture::kZonesPerBatch, Vector4f(0, 0, 0, 0));
    const std::vector<float> zeroIDs(CustomRenderTexture::kZonesPerBatch, 0.0f);
    for (CustomRenderTexture* texture : m_All)
    {
        if (Material* material = texture->m_Material)
        {
            material->SetVectorArray(Names().centers, zeros.data(), int32_t(zeros.size()));
            material->SetVectorArray(Names().sizesAndRotations, zeros.data(), int32_t(zeros.size()));
            material->SetFloatArray(Names().primitiveIDs, zeroIDs.data(), int32_t(zeroIDs.size()));
        }
        // Queues the texture to be filled and drawn again; the work itself happens in the next
        // Update.
        TriggerInitialization(texture);
        TriggerUpdate(texture, 1);
    }
}

// Does its work once per frame number unless forced. The order matters: dependencies are known
// before sorting, each texture is prepared before it is drawn, and initialization comes before
// updates so that a texture queued for both starts from its initial content.
void CustomRenderTextureManager::Update(bool force, int32_t frameCount, float deltaTime)
{
    if (frameCount == m_LastFrame && !force)
        return;
    m_LastFrame = frameCount;
    if (!m_ResourcesReady)
        CreateResources();
    // Dependency scans: a rescan may queue further scans on the other list.
    while (!m_ScanLists[m_CurrentScanList].empty())
    {
        std::vector<CustomRenderTexture*> scans;
        // The list is emptied before the rescans, so entries added meanwhile are not lost. The
        // loop changes lists after each round and ends when the one it turns to is empty.
        scans.swap(m_ScanLists[m_CurrentScanList]);
        for (CustomRenderTexture* texture : scans)
            texture->RebuildDependencies();
        m_CurrentScanList ^= 1;
    }
    for (CustomRenderTexture* texture : m_All)
        texture->Update(deltaTime);
    InitializePass(m_PendingInitialization);
    InitializePass(m_InitializeEveryUpdate);
    UpdatePass(m_Triggered, true);
    // The every-frame list keeps its sorted order between frames, so it is sorted again only when
    // flagged; the triggered list is filled afresh and sorted each time.
    UpdatePass(m_UpdateEveryFrame, m_SortUpdateEveryFrame);
    m_Triggered.clear();
    m_PendingInitialization.clear();
    m_SortUpdateEveryFrame = false;
}

// Fills the currently active target for one face or slice, so the caller must have set it. Init
// source 1 with a material draws that material; otherwise the init texture is blitted with the
// init colour, and without a texture or blit material the target is cleared to that colour.
void CustomRenderTextureManager::Initialize(CustomRenderTexture& texture, int32_t pass)
{
    GfxDevice* device = GetGfxDevice();
    RenderTexture* target = RenderTexture::GetActive();
    const int32_t face = texture.GetDimension() == kDimensionCube ? pass : -1;
    const int32_t slice = texture.GetDimension() == kDimension3D ? pass : 0;
    Material* initMaterial = texture.m_InitMaterial;
    Texture* initTexture = texture.m_InitTexture;
    if (texture.m_InitSource == 1 && initMaterial != nullptr)
    {
        initMaterial->SetVector(Names().parameters, Parameters(texture, pass));
        initMaterial->SetVector(Names().info, Info(texture, pass));
        ImageFilterBlit::BlitWithMaterial(GetGlobalPassContext(), nullptr, target, slice, *initMaterial, 0, 0, face, Vector2f(1, 1), Vector2f(0, 0));
    }
    else if (initTexture == nullptr || m_BlitMaterial == nullptr)
    {
        if (device != nullptr)
            device->Clear(kClearColor, texture.m_InitColor, 1.0f, 0);
    }
    else
    {
        m_BlitMaterial->SetColor(Names().color, texture.m_InitColor);
        m_BlitMaterial->SetTexture(Names().mainTex, PPtr<Texture>(initTexture));
        ImageFilterBlit::BlitWithMaterial(
            GetGlobalPassContext(), initTexture, target, slice, *m_BlitMaterial, 0, 0, face, Vector2f(1, 1), Vector2f(0, 0));
    }
}

// Initializes every face or slice: one for 2D, six for a cube, the depth for a volume.
void CustomRenderTextureManager::InitializePass(std::vector<CustomRenderTexture*>& textures)
{
    RenderTexture* noted = RenderTexture::GetActive();
    bool initialised = false;
    for (CustomRenderTexture* texture : textures)
    {
        const int32_t dimension = texture->GetDimension();
        const int32_t passes = dimension == 2 ? 1 : (dimension == kDimensionCube ? 6 : Depth(*texture));
        for (int32_t i = 0; i < passes; ++i)
        {
            const int32_t face = dimension == kDimensionCube ? i : -1;
            const int32_t slice = dimension == kDimension3D ? i : 0;
            RenderTexture::SetActive(texture->GetRenderTarget(), 0, face, slice);
            Initialize(*texture, i);
            if (texture->m_DoubleBuffered)
            {
                // With double buffering the texture itself is filled too, since the first update
                // samples it while drawing into the second buffer.
                RenderTexture::SetActive(texture, 0, face, slice);
                Initialize(*texture, i);
            }
            initialised = true;
        }
    }
    // The active target is put back only if a texture was handled, as nothing else here changes
    // it.
    if (initialised)
        RenderTexture::SetActive(noted);
}

// Draws the zone batches of one face or slice into the active target, six vertices per zone. The
// material's zone arrays are loaded from the start of each batch.
void CustomRenderTextureManager::Draw(CustomRenderTexture& texture, int32_t pass)
{
    Material* material = texture.m_Material;
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    device->SetViewport(RectInt{0, 0, texture.GetGLWidth(), texture.GetGLHeight()});
    material->SetVector(Names().info, Info(texture, pass));
    material->SetVector(Names().parameters, Parameters(texture, pass));
    const int32_t dimension = texture.GetDimension();
    // The texture is offered for sampling only when double-buffered, because otherwise it is the
    // target being drawn. The slots of the other dimensions get an empty reference, which also
    // clears what an earlier draw with the same material left there.
    const auto self = [&](int32_t kind) { return texture.m_DoubleBuffered && dimension == kind ? PPtr<Texture>(&texture) : PPtr<Texture>(); };
    material->SetTexture(Names().self2D, self(2));
    material->SetTexture(Names().selfCube, self(kDimensionCube));
    material->SetTexture(Names().self3D, self(kDimension3D));
    device->SetDepthState(m_DepthState);
    size_t first = 0;
    for (size_t b = 0; b < texture.m_ZoneBatches.size(); ++b)
    {
        const CustomRenderTextureZoneBatch& batch = texture.m_ZoneBatches[b];
        // The first batch needs no copy because UpdatePass made one before drawing.
        if (b > 0 && batch.swap)
            texture.SwapBuffers();
        material->SetVectorArray(Names().centers, texture.m_ZoneCenters.data() + first, batch.count);
        material->SetVectorArray(Names().sizesAndRotations, texture.m_ZoneSizesAndRotations.data() + first, batch.count);
        material->SetFloatArray(Names().primitiveIDs, texture.m_ZonePrimitiveIDs.data() + first, batch.count);
        material->SetPass(batch.pass == -1 ? texture.m_ShaderPass : batch.pass, GetGlobalPassContext(), -1, 0);
        device->DrawProcedural(kPrimitiveTriangles, uint32_t(batch.count) * 6u, 1);
        // first counts the zones already drawn: after batches of 3 and 2, a third batch reads from
        // index 5.
        first += size_t(batch.count);
    }
}

// Draws each listed texture once per entry. The copy through SwapBuffers comes first, so the
// shader samples the result of the previous update while the new one goes into the second buffer.
void CustomRenderTextureManager::UpdatePass(std::vector<CustomRenderTexture*>& textures, bool sort)
{
    if (sort)
        SortByDependencies(textures);
    RenderTexture* noted = RenderTexture::GetActive();
    bool drawn = false;
    for (CustomRenderTexture* texture : textures)
    {
        // Elapsed time builds up in the texture's Update. With a period of 0.5 and frames of 0.2
        // it draws on the third frame at 0.6; the reset to 0 drops the extra 0.1.
        if (texture->m_UpdateMode == 1 && texture->m_UpdatePeriod > texture->m_Elapsed)
            continue;
        texture->m_Elapsed = 0.0f;
        texture->SwapBuffers();
        const int32_t dimension = texture->GetDimension();
        std::vector<std::pair<int32_t, int32_t>> passes; // (face, slice)
        if (dimension == kDimensionCube)
        {
            for (int32_t f = 0; f < 6; ++f)
                if ((texture->m_CubemapFaceMask & (1u << f)) != 0)
                    passes.push_back({f, 0});
        }
        else if (dimension == kDimension3D)
        {
            const int32_t depth = Depth(*texture);
            int32_t begin = 0, end = depth;
            if (!texture->m_UpdateZones.empty())
            {
                const float scale = texture->m_UpdateZoneSpace == 1 ? 1.0f : float(depth);
                // The slices run from the lowest start to the highest end of all zones, including
                // gaps between them. In 0..1 units with depth 8, a zone centred at z 0.5 with size
                // 0.5 starts at slice 2 and spans 4, so slices 2 to 5 are drawn.
                begin = INT32_MAX;
                end = INT32_MIN;
                for (const CustomRenderTextureUpdateZone& zone : texture->m_UpdateZones)
                {
                    const int32_t start = int32_t((zone.center.z - zone.size.z / 2) * scale);
                    const int32_t size = int32_t(zone.size.z * scale);
                    begin = std::min(begin, start);
                    end = std::max(end, start + size);
                }
            }
            for (int32_t s = begin; s < end; ++s)
                passes.push_back({-1, s});
        }
        else
            passes.push_back({-1, 0});
        for (const auto& [face, slice] : passes)
        {
            RenderTexture::SetActive(texture->GetRenderTarget(), 0, face, slice);
            // Draw takes one index for both cases: the face of a cube, otherwise the slice.
            Draw(*texture, face >= 0 ? face : slice);
            drawn = true;
        }
        ++texture->m_UpdateCount;
    }
    if (drawn)
        RenderTexture::SetActive(noted);
}

void CustomRenderTextureManager::SortByDependencies(std::vector<CustomRenderTexture*>& textures)
{
    // Depth-first, dependencies first (walking every texture they read, directly or through
    // others), starting with the textures that read none. A texture listed more than once keeps
    // its place count.
    std::vector<CustomRenderTexture*> starts(textures);
    std::stable_partition(starts.begin(), starts.end(), [](const CustomRenderTexture* t) { return t->m_Dependencies.empty(); });
    std::map<CustomRenderTexture*, int32_t> listed;
    for (CustomRenderTexture* texture : textures)
        ++listed[texture];
    // Marking a texture before following its dependencies ends the walk when textures read each
    // other in a circle.
    std::set<InstanceID> visited;
    std::vector<CustomRenderTexture*> ordered;
    const std::function<void(CustomRenderTexture*)> visit = [&](CustomRenderTexture* texture) {
        if (!visited.insert(texture->GetInstanceID()).second)
            return;
        for (InstanceID id : texture->m_Dependencies)
            if (auto* dependency = dynamic_cast<CustomRenderTexture*>(FindRegisteredObject(id)))
                visit(dependency);
        const auto found = listed.find(texture);
        // Textures reached only as dependencies are walked for ordering but not added. For the
        // list A, B, A where A reads B, the result is B, A, A.
        if (found != listed.end())
            ordered.insert(ordered.end(), size_t(found->second), texture);
    };
    for (CustomRenderTexture* texture : starts)
        visit(texture);
    textures.swap(ordered);
}

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return s_Manager;
}

namespace
{
// Registered with the device's recreate callbacks for as long as the manager exists.
void RecreateCustomRenderTextureResources(uint32_t)
{
    if (s_Manager != nullptr)
        s_Manager->OnDeviceRecreated();
}
} // namespace

void CreateCustomRenderTextureManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = VZ_NEW(CustomRenderTextureManager, kMemDefault)();
    GetGfxDeviceRecreateCallbacks().Register(&RecreateCustomRenderTextureResources);
}

void DestroyCustomRenderTextureManager()
{
    if (s_Manager == nullptr)
        return;
    // Unregistered before the manager is deleted, so no device callback can reach it while it is
    // being destroyed.
    GetGfxDeviceRecreateCallbacks().Unregister(&RecreateCustomRenderTextureResources);
    DeleteObjectWithLabel(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

void UpdateCustomRenderTextures(int32_t frameCount, float deltaTime)
{
    GfxDevice* device = GetGfxDevice();
    // Skips the frame without a manager or a device in a valid state; since m_LastFrame is then
    // untouched, a later call with the same frame number can still do the work.
    if (s_Manager != nullptr && device != nullptr && device->IsValidState())
        s_Manager->Update(false, frameCount, deltaTime);
}
