#pragma once
// The asset that pairs a shader with the values of its properties, its keywords, tags and a few
// rendering settings. It keeps the saved, name-keyed values (m_SavedProperties) and the built
// state renderers draw with (SharedMaterialData: the property sheet, the keyword bits, the tags,
// the disabled passes and the value hashes). Holders of the shared data only read it; every change
// of the material first makes the shared data its own when anyone else still holds it.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/Utilities/SharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class Texture;
class ShaderPassContext;

class SharedMaterialData : public ThreadSharedObject<SharedMaterialData, SharedObjectFactory<SharedMaterialData>>
{
public:
    enum Flags : uint8_t
    {
        kPropertiesBuilt = 1,
        kInstancingVariants = 2,
        kHashesOutOfDate = 4,
    };

    explicit SharedMaterialData(MemLabelId label);
    // A copy of every member under the given label.
    SharedMaterialData(MemLabelId label, const SharedMaterialData& source);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t instancingHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    InstanceID material = kInstanceIDNone;
    // Shader tag ids of the disabled pass names.
    dynamic_array<int32_t> disabledPasses;
    // Override tags as (name id, value id), sorted by name id, one per name.
    std::vector<std::pair<int32_t, int32_t>> tags;
};

class Material : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Material, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit Material(MemLabelId label);
    ~Material() override;

    // A new registered material: Reset, then AwakeFromLoad(mode).
    static Material* NewMaterialObject(AwakeFromLoadMode mode, MemLabelId label = kMemMaterial);
    // A new material of the shader, named after it, with its keyword state and properties built.
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    // A new material with the source's name, shader, saved values and settings.
    static Material* CreateMaterial(const Material& source, uint32_t hideFlags);
    // The material a renderer owns: the material itself when the renderer owns it, else a new
    // "<name> (Instance)" copy owned by the renderer; null for a null material.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool allowInEditMode);
    // For every loaded material: unshares it and moves shared data built for the shader to the
    // default shader. Shader destruction calls it.
    static void ForgetShader(Shader* shader);

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override;

    // Shader and settings.
    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    int32_t GetPassCount() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    InstanceID GetOwnerRenderer() const { return m_OwnerRenderer; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    // An empty value removes the tag.
    void SetOverrideTag(const char* name, const char* value);
    void CopySettingsFrom(const Material& source);

    // Properties.
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetTexture(FastPropertyName name, PPtr<Texture> texture);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int32_t count);
    void SetVectorArray(FastPropertyName name, const Vector4f* values, int32_t count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int32_t count);
    void SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    PPtr<Texture> GetTexture(FastPropertyName name);
    // (scale x, scale y, offset x, offset y).
    Vector4f GetTextureScaleOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);
    void ClearProperties();

    // Keywords, by name in the shader's keyword space; the enabled names are kept sorted in
    // m_ShaderKeywords, separated by single spaces.
    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    bool IsKeywordEnabled(const char* name);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }

    // Building and drawing.
    void BuildProperties();
    // The built shared data with an added reference (the caller releases it).
    SharedMaterialData* AcquireSharedMaterialData();
    // The same when it is built and its hashes are up to date, else null without any work.
    SharedMaterialData* TryAcquireSharedMaterialData();
    bool IsSharedMaterialDataReady() const;
    // Applies one pass with the material's keywords merged into the context for the call; the
    // vertex channels the pass uses, or -1.
    int32_t SetPass(int32_t passIndex, ShaderPassContext& passContext, int32_t subShaderIndex, int32_t flags);
    uint32_t ComputeCRC();
    const VuzadPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    VuzadPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    SharedMaterialData& EnsureSharedData();
    SharedMaterialData& Unshare();
    bool IsBuilt() const { return m_SharedData != nullptr && (m_SharedData->flags & SharedMaterialData::kPropertiesBuilt); }
    void ShaderChanged();
    void UpdateKeywordStateFromString();
    void UpdateKeywordStringFromState();
    void UpdateStateHashes();
    void PropertyChanged(int32_t name);
    void BuildIfNeeded();
    // Before a value is written: builds when the data is not built or has no shader.
    void BuildForWrite();
    void SetArray(FastPropertyName name, int32_t type, const void* values, int32_t count);
    // The missing-property error, logged only for a material whose shader resolves and is usable.
    void ReportMissingProperty(const char* format, int32_t name);
    void ClearSheet();

    template<typename TransferFunction>
    void TransferTagsAndPasses(TransferFunction& transfer);
    void StoreTagsAndPasses(const std::vector<std::pair<core::string, core::string>>& tags, const std::vector<core::string>& passes);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    InstanceID m_OwnerRenderer = kInstanceIDNone;
    VuzadPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};
