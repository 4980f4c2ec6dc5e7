/*
 * Keeps a material's shader, saved values and keywords next to a reference-counted data block that
 * rendering can hold on to. Edits go through Unshare, which copies the block when someone else
 * holds it, so a holder keeps the values it acquired. BuildProperties fills the block's sheet with
 * the shader's defaults and then the saved values. Setters write to the sheet, some also to the
 * saved values, and PropertyChanged marks the hashes out of date where needed.
 * AcquireSharedMaterialData and SetPass build and rehash before the data is used.
 */
#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/VuzadPropertySheetTransfer.h"
#include "Runtime/Utilities/Crc32.h"

VZ_DEFINE_OBJECT_CLASS(Material)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
constexpr uint32_t kMaterialMemoryOverhead = 196;

// Falls back to a static empty sheet while no global context exists, so callers can keep a
// reference without a null check.
const ShaderPropertySheet& GlobalPropertiesOrEmpty()
{
    static const ShaderPropertySheet s_Empty(kMemShader);
    return HasGlobalPassContext() ? GetGlobalPassContext().properties : s_Empty;
}

bool Contains(const std::vector<int32_t>& names, int32_t name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

const char* PropertyNameText(int32_t name)
{
    FastPropertyName property;
    property.index = name;
    return property.GetName();
}
}

SharedMaterialData::SharedMaterialData(MemLabelId label)
    : ThreadSharedObject(label)
    , properties(label)
    , disabledPasses(label)
{
}

// Copies the contents but not the reference count, and keeps just the three flags listed. The
// material ID is still the source's; a caller making the copy for another material has to change
// it.
SharedMaterialData::SharedMaterialData(MemLabelId label, const SharedMaterialData& source)
    : ThreadSharedObject(label)
    , shader(source.shader)
    , properties(label, source.properties)
    , keywords(source.keywords)
    , instancingHash(source.instancingHash)
    , stateHash(source.stateHash)
    , flags(source.flags & (kPropertiesBuilt | kInstancingVariants | kHashesOutOfDate))
    , material(source.material)
    , disabledPasses(source.disabledPasses, label)
    , tags(source.tags)
{
}

Material::Material(MemLabelId label)
    : NamedObject(label)
    , m_ShaderKeywords(label)
{
}

// Gives up this material's own reference. A block acquired by someone else lives on until that
// holder releases it.
Material::~Material()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

void Material::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Material>(row, false));
}

// ------------------------------------------------------------------------------------------------
// Creation

Material* Material::NewMaterialObject(AwakeFromLoadMode mode, MemLabelId label)
{
    Material* material = static_cast<Material*>(Object::Produce(nullptr, &Material::GetClassTypeStatic(), kInstanceIDNone, label, kCreateDefault));
    if (material == nullptr)
        return nullptr;
    // Reset comes first because it creates the data block and settles on a shader; AwakeFromLoad
    // then parses keywords and builds for that shader. The material returned is already built, for
    // the default shader if there is one.
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterialObject(kAwakeFromLoadCreatedOrInstantiated);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // The object was built for the default shader, so both steps below must run again. Keywords
    // are parsed in the new shader's keyword space before the build hashes them.
    material->m_Shader = shader;
    material->UpdateKeywordStateFromString();
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, uint32_t hideFlags)
{
    Material* material = NewMaterialObject(kAwakeFromLoadCreatedOrInstantiated);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // The saved values must be in place before BuildProperties, which copies them over the
    // shader's defaults.
    material->m_SavedProperties.AddNewSerializedProperties(source.m_SavedProperties);
    material->UpdateKeywordStateFromString();
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

// Gives a renderer its own copy of a material. The copy records the renderer as its owner, so
// passing it in again for the same renderer returns it unchanged instead of copying the copy.
Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool allowInEditMode)
{
    if (material == nullptr)
        return nullptr;
    if (material->m_OwnerRenderer == renderer.GetInstanceID())
        return material;
    // This only reports. The instance is still created.
    if (!allowInEditMode && !IsPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. You "
                          "most likely want to use renderer.sharedMaterial instead.",
                          renderer.GetInstanceID());
    // The source is built first so that the block copied below carries a filled sheet and its
    // built flag; the instance then needs no build of its own.
    material->BuildIfNeeded();
    Material* instance = NewMaterialObject(kAwakeFromLoadCreatedOrInstantiated);
    if (instance == nullptr)
        return nullptr;
    const core::string name = core::string(material->GetName()) + " (Instance)";
    instance->SetName(name.c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = renderer.GetInstanceID();
    SharedMaterialData* copy = VZ_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial, material->EnsureSharedData());
    // The copied block still names the source material and has to point at the new one.
    copy->material = instance->GetInstanceID();
    // Creation already gave the instance a block. It must be released before the pointer is
    // replaced, or that reference would be lost.
    if (instance->m_SharedData != nullptr)
        instance->m_SharedData->Release();
    instance->m_SharedData = copy;
    instance->CopySettingsFrom(*material);
    // The saved values are assigned whole to match the copied sheet. Going through the setters
    // would skip names the instance has no entry for.
    instance->m_SavedProperties.m_TexEnvs = material->m_SavedProperties.m_TexEnvs;
    instance->m_SavedProperties.m_Floats = material->m_SavedProperties.m_Floats;
    instance->m_SavedProperties.m_Colors = material->m_SavedProperties.m_Colors;
    return instance;
}

void Material::ForgetShader(Shader* shader)
{
    dynamic_array<Object*> materials;
    FindObjectsOfType<Material>(materials);
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        // Without a block there is no stored shader pointer to replace.
        if (material->m_SharedData == nullptr)
            continue;
        SharedMaterialData& data = material->Unshare();
        // The block holds a plain pointer, which would dangle once the shader is gone. It moves to
        // the default shader, or to null when the default is the very shader being forgotten.
        if (data.shader == shader)
            data.shader = Shader::GetDefault() != shader ? Shader::GetDefault() : nullptr;
    }
}

// ------------------------------------------------------------------------------------------------
// Life cycle

SharedMaterialData& Material::EnsureSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = VZ_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
    return *m_SharedData;
}

// Returns a block that only this material holds. References obtained from it earlier may belong to
// the old block after a copy, so fetch them again after a call that can unshare.
SharedMaterialData& Material::Unshare()
{
    SharedMaterialData& data = EnsureSharedData();
    // A count of 1 is the material's own reference, so writing in place disturbs nobody.
    if (data.GetRefCount() == 1)
        return data;
    SharedMaterialData* copy = VZ_NEW(SharedMaterialData, data.GetMemoryLabel())(data.GetMemoryLabel(), data);
    // Drops this material's reference only; the remaining holders keep the old block and its
    // values.
    data.Release();
    m_SharedData = copy;
    return *copy;
}

void Material::ClearSheet()
{
    SharedMaterialData& data = Unshare();
    data.properties.Clear(false);
    // With the flag down, the next BuildIfNeeded fills the sheet again. Leaving it set would pass
    // off the empty sheet as built.
    data.flags &= ~SharedMaterialData::kPropertiesBuilt;
}

void Material::Teardown()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= ~SharedMaterialData::kPropertiesBuilt;
        m_SharedData->Release();
        // Nulled so that the destructor does not release the same reference again.
        m_SharedData = nullptr;
    }
    Super::Teardown();
}

void Material::Reset()
{
    Super::Reset();
    // Also guarantees a private block, which the direct write to m_SharedData below depends on.
    ClearSheet();
    m_SavedProperties.Clear();
    // GetShader may return the default shader, and storing that result makes the fallback the
    // material's actual shader.
    Shader* shader = GetShader();
    m_SharedData->shader = shader;
    m_Shader = shader;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    if (shader == nullptr)
        return;
    ShaderChanged();
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureSharedData();
    UpdateKeywordStateFromString();
    ClearSheet();
    // The stored setting is the source and the flag in the block its copy, so the flag is
    // refreshed in both directions. ClearSheet has just unshared the block, which permits the
    // direct write.
    if (m_EnableInstancingVariants)
        m_SharedData->flags |= SharedMaterialData::kInstancingVariants;
    else
        m_SharedData->flags &= ~SharedMaterialData::kInstancingVariants;
    BuildProperties();
}

size_t Material::GetExtraMemorySize() const
{
    size_t size = Super::GetExtraMemorySize();
    if (IsBuilt())
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        // Eight bytes are counted per sheet entry on top of the values and the fixed overhead: ten
        // entries add 80 bytes.
        size += sheet.GetValueByteCount() + 4 * (2 * size_t(sheet.GetEntryCount())) + kMaterialMemoryOverhead;
    }
    return size;
}

// ------------------------------------------------------------------------------------------------
// Shader and settings

Shader* Material::GetShader() const
{
    // An unset or unloaded shader is replaced by the default one, so the result is null only when
    // there is no default either.
    Shader* shader = m_Shader.Get();
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    ShaderChanged();
}

// Drops the custom queue, then parses the keywords before building: the instancing hash computed
// by the build depends on the keyword set. Call it after m_Shader has been changed.
void Material::ShaderChanged()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag("RenderType", "");
    UpdateKeywordStateFromString();
    BuildProperties();
}

int32_t Material::GetPassCount() const
{
    const Shader* shader = GetShader();
    return shader != nullptr ? shader->GetActivePassCount() : 0;
}

void Material::SetOverrideTag(const char* name, const char* value)
{
    SharedMaterialData& data = Unshare();
    const int32_t nameID = GetShaderTagID(name);
    const int32_t valueID = GetShaderTagID(value);
    // Tags are kept sorted by name ID and each name occurs once. With IDs 3 and 8 present, a new 5
    // goes in between them.
    auto position = std::lower_bound(
        data.tags.begin(), data.tags.end(), nameID, [](const std::pair<int32_t, int32_t>& tag, int32_t id) { return tag.first < id; });
    const bool present = position != data.tags.end() && position->first == nameID;
    // A value ID of zero or less stands for no value and removes the tag; removing one that is
    // absent does nothing.
    if (valueID > 0)
    {
        if (present)
            position->second = valueID;
        else
            data.tags.insert(position, std::make_pair(nameID, valueID));
    }
    else if (present)
        data.tags.erase(position);
}

void Material::CopySettingsFrom(const Material& source)
{
    // The build runs before the settings are taken over, so it cannot disturb what is copied
    // below.
    BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    SharedMaterialData& data = Unshare();
    if (source.m_SharedData != nullptr)
    {
        data.tags = source.m_SharedData->tags;
        data.disabledPasses = source.m_SharedData->disabledPasses;
        // Takes over the instancing bit alone. The other flags describe the state of this
        // material's own sheet and hashes, which the source knows nothing about.
        data.flags = (data.flags & ~SharedMaterialData::kInstancingVariants) | (source.m_SharedData->flags & SharedMaterialData::kInstancingVariants);
    }
    // The bits are derived again from the copied string because this material may use another
    // shader with its own keyword space.
    UpdateKeywordStateFromString();
}

// ------------------------------------------------------------------------------------------------
// Keywords

void Material::UpdateKeywordStateFromString()
{
    SharedMaterialData& data = Unshare();
    // Without a shader there is no keyword space to parse in, so the current bits stay.
    if (Shader* shader = GetShader())
        ParseKeywordString(shader->GetKeywordSpace(), m_ShaderKeywords.c_str(), data.keywords);
    data.flags |= SharedMaterialData::kHashesOutOfDate;
}

// Expects a shader and an unshared block, both of which its callers ensure: it uses the shader
// unchecked and writes to the block directly. Names are joined by single spaces, the form the
// parser reads back.
void Material::UpdateKeywordStringFromState()
{
    std::vector<core::string> names;
    GetKeywordNames(GetShader()->GetKeywordSpace(), m_SharedData->keywords, names);
    core::string joined(GetMemoryLabel());
    for (const core::string& name : names)
    {
        if (!joined.empty())
            joined += " ";
        joined += name;
    }
    m_ShaderKeywords = joined;
    m_SharedData->flags |= SharedMaterialData::kHashesOutOfDate;
}

void Material::EnableKeyword(const char* name)
{
    SharedMaterialData& data = Unshare();
    Shader* shader = GetShader();
    // A result of zero means the set did not change, so the string and the hashes can stay as they
    // are.
    if (shader != nullptr && ::EnableKeyword(shader->GetKeywordSpace(), data.keywords, name) != 0)
        UpdateKeywordStringFromState();
}

void Material::DisableKeyword(const char* name)
{
    SharedMaterialData& data = Unshare();
    Shader* shader = GetShader();
    if (shader != nullptr && ::DisableKeyword(shader->GetKeywordSpace(), data.keywords, name) != 0)
        UpdateKeywordStringFromState();
}

bool Material::IsKeywordEnabled(const char* name)
{
    Shader* shader = GetShader();
    return shader != nullptr && ::IsKeywordEnabled(shader->GetKeywordSpace(), EnsureSharedData().keywords, name);
}

// ------------------------------------------------------------------------------------------------
// Building

void Material::BuildProperties()
{
    Shader* shader = GetShader();
    // Leaves the material unbuilt, so the next call that needs the sheet tries again.
    if (shader == nullptr || shader->GetShaderImpl() == nullptr)
        return;
    SharedMaterialData& data = Unshare();
    // The order decides which value wins. The defaults go in first, names missing from the saved
    // values are added to them, and then the saved values overwrite the defaults. A default of 1
    // with a saved 0.5 ends as 0.5.
    data.properties.CopyFrom(shader->GetShaderImpl()->defaultProperties);
    m_SavedProperties.AddNewShaderProperties(data.properties);
    m_SavedProperties.AssignDefinedPropertiesTo(data.properties);
    data.shader = shader;
    // Must be set, together with the shader, before the rest runs. UpdateStateHashes leaves both
    // hashes at zero for an unbuilt block, and SetTexture below would start another build and
    // recurse.
    data.flags |= SharedMaterialData::kPropertiesBuilt;
    data.material = GetInstanceID();
    UpdateStateHashes();
    const auto fixedTextures = shader->GetNonModifiableTextures();
    // Applied after the saved values, so a texture fixed by the shader wins over one saved in the
    // material.
    for (const auto& texture : fixedTextures)
        SetTexture(FastPropertyName(PropertyNameText(texture.first)), texture.second);
}

void Material::BuildForWrite()
{
    // Stricter than BuildIfNeeded: a built block whose shader was cleared by ForgetShader is built
    // again before it is written to.
    if (!IsBuilt() || m_SharedData->shader == nullptr)
        BuildProperties();
}

void Material::BuildIfNeeded()
{
    if (!IsBuilt())
        BuildProperties();
}

void Material::UpdateStateHashes()
{
    SharedMaterialData& data = Unshare();
    // Cleared up front and the hashes zeroed, so an early return leaves zero hashes rather than
    // values from a former shader.
    data.flags &= ~SharedMaterialData::kHashesOutOfDate;
    data.instancingHash = 0;
    data.stateHash = 0;
    Shader* shader = data.shader;
    if (shader == nullptr || !(data.flags & SharedMaterialData::kPropertiesBuilt) || shader->GetShaderImpl() == nullptr)
        return;
    const ShaderImpl& impl = *shader->GetShaderImpl();
    // The instancing keywords join the set only where the device draws instanced, which no device
    // of this build reports; the hash covers the material's own keywords.
    if (impl.hasInstancingInformation)
        data.instancingHash = shader->ComputeInstancedValueHash(data.keywords, data.properties);
    // Global values take part as well, so the same material can hash differently under other
    // global properties.
    data.stateHash = shader->ComputeStateValueHash(data.properties, GlobalPropertiesOrEmpty());
}

void Material::PropertyChanged(int32_t name)
{
    Shader* shader = GetShader();
    // An unbuilt sheet needs no mark, as building it computes the hashes anyway.
    if (shader == nullptr || !IsBuilt())
        return;
    // Written without unsharing: the setters call this right after they unshared the block.
    m_SharedData->shader = shader;
    const ShaderImpl* impl = shader->GetShaderImpl();
    // Only properties used for instancing or render state feed the hashes. Changing any other
    // value keeps them current and spares the rehash.
    if (impl != nullptr && (Contains(impl->instancedProperties, name) || Contains(impl->stateProperties, name)))
        m_SharedData->flags |= SharedMaterialData::kHashesOutOfDate;
}

void Material::ClearProperties()
{
    ClearSheet();
}

// Returns a built and hashed block with one added reference, which the caller must release. Later
// changes to the material then go to a copy, not to this block.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    BuildIfNeeded();
    SharedMaterialData& data = EnsureSharedData();
    if (data.flags & SharedMaterialData::kHashesOutOfDate)
        UpdateStateHashes();
    // Uses the member rather than the local reference, because UpdateStateHashes may have replaced
    // a shared block with a copy.
    m_SharedData->AddRef();
    return m_SharedData;
}

// Builds and hashes nothing: a block that is not ready gives null. A result that is not null
// carries a reference to release.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    if (!IsSharedMaterialDataReady())
        return nullptr;
    m_SharedData->AddRef();
    return m_SharedData;
}

bool Material::IsSharedMaterialDataReady() const
{
    return IsBuilt() && !(m_SharedData->flags & SharedMaterialData::kHashesOutOfDate);
}

int32_t Material::SetPass(int32_t passIndex, ShaderPassContext& passContext, int32_t subShaderIndex, int32_t flags)
{
    BuildIfNeeded();
    SharedMaterialData& data = EnsureSharedData();
    if (data.flags & SharedMaterialData::kHashesOutOfDate)
        UpdateStateHashes();
    Shader* shader = GetShader();
    ApplyShaderPassFunction apply = GetApplyShaderPassFunction();
    // Returns -1 before the context is touched, so nothing has to be restored.
    if (shader == nullptr || apply == nullptr)
        return -1;
    // The material's keywords count for this pass only: the context's set is restored afterwards.
    const ShaderKeywordSet saved = passContext.keywords;
    // Read from the member, as the rehash above may have moved the material to a new block.
    passContext.keywords |= m_SharedData->keywords;
    const int32_t result = apply(*shader, subShaderIndex, passIndex, m_SharedData->stateHash, m_SharedData->properties, passContext, flags);
    passContext.keywords = saved;
    return result;
}

uint32_t Material::ComputeCRC()
{
    SharedMaterialData& data = EnsureSharedData();
    uint32_t crc = Crc32::Begin();
    auto add = [&crc](const void* bytes, size_t size) { crc = Crc32::Update(crc, bytes, size); };
    // The shader and textures enter by instance ID, not by content: assigning another texture
    // changes the result, editing the pixels of the same one does not.
    const InstanceID shader = m_Shader.GetInstanceID();
    add(&shader, 4);
    add(&m_CustomRenderQueue, 4);
    add(&m_EnableInstancingVariants, 1);
    add(&m_DoubleSidedGI, 1);
    add(&m_LightmapFlags, 4);
    add(data.keywords.m_Words, sizeof(data.keywords.m_Words));
    for (int32_t pass : data.disabledPasses)
        add(&pass, 4);
    // Tags are sorted by name ID, so the order in which they were set does not matter. The
    // disabled passes above are added in list order, where it does.
    for (const auto& tag : data.tags)
    {
        add(&tag.first, 4);
        add(&tag.second, 4);
    }
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        const InstanceID texture = entry.second.m_Texture.GetInstanceID();
        add(&entry.first, 4);
        // Eight bytes are the two floats of the vector; a colour below has four floats and takes
        // 16.
        add(&entry.second.m_Scale, 8);
        add(&entry.second.m_Offset, 8);
        add(&texture, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Floats)
    {
        add(&entry.first, 4);
        add(&entry.second, 4);
    }
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        add(&entry.first, 4);
        add(&entry.second, 16);
    }
    return Crc32::Finish(crc);
}

// ------------------------------------------------------------------------------------------------
// Properties

void Material::ReportMissingProperty(const char* format, int32_t name)
{
    Shader* shader = m_Shader.Get();
    if (shader != nullptr && Shader::IsNotErrorShader(shader))
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), format, PropertyNameText(name));
}

void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name.index);
    // Just an existing entry is updated. This happens before the build, so a build started by the
    // next call already picks up the new value.
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    BuildForWrite();
    // Unshared only after the build, since the build itself may replace the block.
    Unshare().properties.SetFloat(name.index, 0, value);
    PropertyChanged(name.index);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name.index);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    BuildForWrite();
    // The sheet has no colour type; colours are kept as vectors, and GetColor looks them up that
    // way.
    Unshare().properties.SetVector(name.index, Vector4f(color.r, color.g, color.b, color.a), 0);
    PropertyChanged(name.index);
}

void Material::SetTexture(FastPropertyName name, PPtr<Texture> texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    BuildForWrite();
    const Shader* shader = GetShader();
    // A texture occupies several related names in the sheet, which are all derived from the one
    // name given.
    if (shader != nullptr && shader->GetShaderImpl() != nullptr)
        SetSheetTexture(Unshare().properties, TexturePropertyNames(name.index), texture);
    PropertyChanged(name.index);
}

// Writes to the sheet alone. A later rebuild starts again from the defaults and the saved values,
// which this call does not change. Matrices and arrays behave the same way.
void Material::SetVector(FastPropertyName name, const Vector4f& value)
{
    BuildForWrite();
    Unshare().properties.SetVector(name.index, value, 0);
    PropertyChanged(name.index);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    BuildForWrite();
    Unshare().properties.SetMatrix(name.index, value, 0);
    PropertyChanged(name.index);
}

// The type must match what values points to, as the pointer carries no type. The three functions
// below fix that pairing; count is in elements, not in bytes.
void Material::SetArray(FastPropertyName name, int32_t type, const void* values, int32_t count)
{
    BuildForWrite();
    Unshare().properties.SetArrayProperty(name.index, type, values, count);
    PropertyChanged(name.index);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, int32_t count)
{
    SetArray(name, kShaderPropertyFloat, values, count);
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, int32_t count)
{
    SetArray(name, kShaderPropertyVector, values, count);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count)
{
    SetArray(name, kShaderPropertyMatrix, values, count);
}

void Material::SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    // Saved values are updated as one pair before the build, for the same reason as in SetFloat.
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    BuildForWrite();
    Unshare().properties.SetTextureScaleOffset(TexturePropertyNames(name.index), scale.x, scale.y, offset.x, offset.y);
    PropertyChanged(name.index);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    // Scale and offset are stored as one vector, scale in x and y and offset in z and w, so the
    // half that stays must be read first. From (2, 2, 0, 0), an offset of (0.5, 0) gives (2, 2,
    // 0.5, 0).
    const Vector4f current = GetTextureScaleOffset(name);
    SetTextureScaleOffset(name, Vector2f(current.x, current.y), offset);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    const Vector4f current = GetTextureScaleOffset(name);
    SetTextureScaleOffset(name, scale, Vector2f(current.z, current.w));
}

float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    const int32_t index = sheet.FindPropertyIndex(name.index, kShaderPropertyFloat);
    if (index < 0)
    {
        // A missing property is reported and read as zero, so the caller cannot tell it from a
        // stored 0; HasProperty can.
        ReportMissingProperty("Material doesn't have a float or range property '%s'", name.index);
        return 0.0f;
    }
    return sheet.GetFloatByIndex(index);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    const int32_t index = sheet.FindPropertyIndex(name.index, kShaderPropertyVector);
    if (index < 0)
    {
        ReportMissingProperty("Material doesn't have a color property '%s'", name.index);
        return ColorRGBAf(0, 0, 0, 0);
    }
    const Vector4f value = sheet.GetVectorByIndex(index);
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

PPtr<Texture> Material::GetTexture(FastPropertyName name)
{
    BuildIfNeeded();
    // Answers from the saved values, not from the sheet, because they hold the object reference.
    // The build has to come first, as it adds entries for the shader's textures.
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved == m_SavedProperties.m_TexEnvs.end())
    {
        ReportMissingProperty("Material doesn't have a texture property '%s'", name.index);
        return PPtr<Texture>();
    }
    return saved->second.m_Texture;
}

Vector4f Material::GetTextureScaleOffset(FastPropertyName name)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = EnsureSharedData().properties;
    const int32_t index = sheet.FindPropertyIndex(name.index, kShaderPropertyTexture);
    // The texture's entry holds the index of its scale and offset vector, so the vector is read
    // without a second search by name.
    if (index >= 0)
        return sheet.GetScaleOffsetByIndex(sheet.GetTextureByIndex(index).companions[ShaderTextureProperty::kScaleOffset]);
    // The sheet does not know the name, but a value may still be saved, for instance from a shader
    // used before. Failing that, the result is scale 1 and offset 0, which leaves coordinates
    // unchanged.
    auto saved = m_SavedProperties.m_TexEnvs.find(name.index);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
    ReportMissingProperty("Material doesn't have a texture property '%s'", name.index);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return EnsureSharedData().properties.HasProperty(name.index);
}

// ------------------------------------------------------------------------------------------------
// Serialization

namespace
{
// Orders by raw bytes, independent of locale, so the same tags are written in the same order
// everywhere.
struct ByteLess
{
    bool operator()(const core::string& a, const core::string& b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::multimap<core::string, core::string, ByteLess> StoredTagMap;
}

// Replaces all tags and disabled passes with the ones read. The names become IDs here and the tags
// are sorted by ID again, since the stored order is by text. When a name occurs twice, the later
// value wins.
void Material::StoreTagsAndPasses(const std::vector<std::pair<core::string, core::string>>& tags, const std::vector<core::string>& passes)
{
    SharedMaterialData& data = Unshare();
    data.tags.clear();
    data.disabledPasses.clear();
    for (const auto& tag : tags)
    {
        const int32_t nameID = GetShaderTagID(tag.first.c_str());
        const int32_t valueID = GetShaderTagID(tag.second.c_str());
        auto position = std::lower_bound(
            data.tags.begin(), data.tags.end(), nameID, [](const std::pair<int32_t, int32_t>& t, int32_t id) { return t.first < id; });
        if (position != data.tags.end() && position->first == nameID)
            position->second = valueID;
        else
            data.tags.insert(position, std::make_pair(nameID, valueID));
    }
    for (const core::string& pass : passes)
        data.disabledPasses.push_back(GetShaderTagID(pass.c_str()));
}

template<typename TransferFunction>
void Material::TransferTagsAndPasses(TransferFunction& transfer)
{
    StoredTagMap tags;
    std::vector<core::string> passes;
    // Only writing fills the containers from the block. The other transfers start with them empty,
    // and a reading one stores the result at the end.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (m_SharedData != nullptr)
        {
            for (const auto& tag : m_SharedData->tags)
                tags.emplace(GetShaderTagName(tag.first), GetShaderTagName(tag.second));
            for (int32_t pass : m_SharedData->disabledPasses)
                passes.push_back(GetShaderTagName(pass));
        }
    }
    // Tags and passes are stored as names rather than as IDs, so the stored data does not depend
    // on how names are numbered.
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(passes, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        StoreTagsAndPasses(std::vector<std::pair<core::string, core::string>>(tags.begin(), tags.end()), passes);
}

template<typename TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        // A file always carries every property of its shader, also for a material never built.
        Shader* shader = GetShader();
        // A built material needs no such step, since BuildProperties has already added the
        // entries.
        if (!IsBuilt() && shader != nullptr && shader->GetShaderImpl() != nullptr)
            m_SavedProperties.AddNewShaderProperties(shader->GetShaderImpl()->defaultProperties);
    }
    transfer.Transfer(m_Shader, "m_Shader");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Data of class version 3 and older stores no keyword string: the current one stays.
        if (!transfer.IsVersionAtMost(3))
            transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    }
    else
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    // The two flags before this take less than four bytes, so padding is needed before the next
    // integer. Removing it would shift everything stored after it.
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    // Tags and pass names are plain text without object references, so a transfer that only remaps
    // references skips them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TransferTagsAndPasses(transfer);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
