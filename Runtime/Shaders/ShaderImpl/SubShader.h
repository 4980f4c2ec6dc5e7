#pragma once
// The runtime objects a parsed shader is made of: subshaders with their passes, each pass with its
// render state (values taken from material properties where the stored state names one) and a
// program per stage, each program with its compiled variants. Programs are shared between the
// passes that use-passes copy, by reference count.
#include <sparsehash/dense_hash_map>
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/BuiltinPerRenderer.h"
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GpuProgram;
class ShaderPropertySheet;
class Shader;
class GrabPasses;
class ShaderPassContext;
struct ShaderStateOverride;

// A render-state value: the constant, or the property that supplies it at draw time (value 0).
struct ShaderStateValue
{
    float value = 0.0f;
    int32_t property = -1;
};

struct ShaderPassState
{
    struct Blend
    {
        ShaderStateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    };
    struct Stencil
    {
        ShaderStateValue comp, pass, fail, zFail;
    };
    ShaderStateValue stencilRef;
    Blend rtBlend[8];
    ShaderStateValue alphaToMask;
    bool rtSeparateBlend = false;
    ShaderStateValue zWrite, zTest, culling, offsetUnits, offsetFactor, zClip, stencilReadMask, stencilWriteMask;
    Stencil stencilOp, stencilOpFront, stencilOpBack;
    int32_t gpuProgramID = -1;
};

// The layout flags of an instanced constant buffer: for "VuzadInstancing_PerDraw0", 1
// "vuzad_ObjectToWorldArray" at 0, 2 "vuzad_WorldToObjectArray" at 64, 4
// "vuzad_PreviousMatrixArray" at 128, 8 "vuzad_PreviousMatrixIArray" at 192 and 0x80000000 for
// any other member; 0 for other buffers.
uint32_t GetInstancingBufferLayoutFlags(const GpuProgramParameters::ConstantBuffer& buffer);

// How one variant binds what the per-material constant-buffer path fills itself: the built-in
// per-object textures (lightmaps, probes, reflection cubes, shadow mask), the material's
// textures, the per-material and per-draw constant buffers and the instanced matrix block.
struct ShaderSubProgramBindings
{
    static constexpr int kBuiltinTextureSlots = 8;
    struct Texture
    {
        int32_t bindIndex = -1;
        int32_t sampler = -1;
    };
    struct MaterialTexture
    {
        // Position in the shader's per-material texture list.
        int32_t shaderIndex;
        int32_t bindIndex;
        int32_t sampler;
    };
    Texture builtinTextures[kBuiltinTextureSlots];
    int32_t builtinTextureCount = 0;
    std::vector<MaterialTexture> materialTextures;
    int32_t perMaterialBuffer = -1;
    int32_t perDrawBuffer = -1;
    // The instanced block's layout flags and bind index.
    uint32_t instancingFlags = 0;
    int32_t instancingBuffer = -1;
};

// One compiled variant; its GPU program is made on first use.
class ShaderSubProgram
{
public:
    static constexpr int kVertexAttributeTableSize = 56;

    ShaderSubProgram(const char* shaderName, int32_t programType, const std::vector<uint8_t>& code, const ShaderKeywordSet& keywords,
                     const std::vector<int32_t>& stateProperties);
    ~ShaderSubProgram();
    ShaderSubProgram(const ShaderSubProgram&) = delete;
    ShaderSubProgram& operator=(const ShaderSubProgram&) = delete;

    // The stored parameters, or those the GPU program reflected once it was created.
    GpuProgramParameters& GetParameters() { return m_ReflectedParameters != nullptr ? *m_ReflectedParameters : m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    // Creates the GPU program through the real device's backend; the parameters it reflects
    // replace the stored ones.
    GpuProgram* CreateGpuProgramNow();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    bool IsGpuProgramValid() const;

    int32_t m_UsedVertexChannels = -1;
    uint8_t m_VertexAttributes[kVertexAttributeTableSize];
    // Filled by the shader's per-material constant-buffer analysis.
    ShaderSubProgramBindings m_Bindings;

private:
    core::string m_ShaderName;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    ShaderKeywordSet m_Keywords;
    std::vector<int32_t> m_StateProperties;
    GpuProgramParameters m_Parameters;
    GpuProgramParameters* m_ReflectedParameters = nullptr;
    GpuProgram* m_GpuProgram = nullptr;
    bool m_GpuProgramCreated = false;
};

// The 32-bit xxHash of a keyword set's 40 bytes, the key of the variant caches.
struct ShaderKeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& set) const;
};

// Status of a variant look-up: 0 usable (or nothing to do), 2 no usable variant.
enum ShaderVariantStatus : int32_t
{
    kShaderVariantUsable = 0,
    kShaderVariantNone = 2,
};

// One stage's variants, shared by reference count. A keyword set is answered by the variant that
// shares the most of its keywords and has the fewest others (each extra keyword costs 16), the
// earlier on a tie; answers are cached per set, and sets whose variant could not be created are
// remembered as failing so that variant is not chosen again. On a stage that a shader-compiler
// extension handles, a request holding a keyword an extension reserved is not answered from the
// cache by a variant without any reserved keyword.
class ShaderProgram
{
public:
    ShaderProgram(int32_t variantCount, int32_t stage, int32_t gpuProgramID);
    // Takes the variant; one whose GPU program exists but is invalid on a real device is destroyed
    // and its set listed as failing.
    void AddVariant(ShaderSubProgram* subProgram);
    const std::vector<ShaderSubProgram*>& GetSubPrograms() const { return m_SubPrograms; }
    int32_t GetStage() const { return m_Stage; }
    bool HasVariants() const { return m_HasVariants; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    int32_t m_GpuProgramID;

    // The variant for the requested set, or null. Status 2 when none is usable; a variant whose
    // program could not be created is still returned (uncached) and its own set reported in
    // failedSet (hasFailedSet true).
    ShaderSubProgram* FindVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& failedSet, bool& hasFailedSet, int32_t& status);
    void AddFailingKeywords(const ShaderKeywordSet& keywords);
    bool IsFailing(const ShaderKeywordSet& keywords);
    std::vector<ShaderKeywordSet> GetFailingKeywords();
    // Drops (and destroys) every variant whose set is listed; the cache is emptied.
    void RemoveVariantsWithKeywords(const std::vector<ShaderKeywordSet>& sets);
    // Keywords of the variant shared with the request minus 16 for each keyword it has besides.
    static int32_t Score(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested);

    void AddReference() { ++m_References; }
    // Destroys the program at zero.
    void Release();

private:
    friend class ShaderProgramTestAccess;
    typedef google::dense_hash_map<ShaderKeywordSet, ShaderSubProgram*, ShaderKeywordSetHash> VariantCache;

    ~ShaderProgram();
    void ResetCache();
    // The first variant with the highest score that is not failing; -1 when none.
    int32_t FindBestMatch(const ShaderKeywordSet& requested);

    int32_t m_Stage;
    int32_t m_References = 1;
    std::vector<ShaderSubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_VariantKeywords;
    VariantCache m_Cache;
    std::vector<ShaderKeywordSet> m_FailingKeywords;
    ReadWriteSpinLock m_FailingLock;
    bool m_HasVariants = false;
    bool m_UsesShadowKeywords = false;
};

// The stage slots of a pass that selection treats specially.
enum ShaderStage : int32_t
{
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
};

// What selecting a pass's programs answers: use them, draw with the error shader's first pass, or
// skip the pass.
enum ShaderSelectResult : int32_t
{
    kShaderSelectUse = 0,
    kShaderSelectErrorShader = 1,
    kShaderSelectSkip = 2,
};

enum ShaderPassKind : int32_t
{
    kShaderPassNormal = 0,
    kShaderPassGrab = 2,
};

class ShaderPass
{
public:
    static constexpr int kStageSlots = 6;

    // A new pass holds one reference; subshaders sharing it (use-passes, fallback clones) add theirs.
    explicit ShaderPass(ShaderPassKind kind);
    // A copy with one reference, holding its own references to the programs.
    ShaderPass(const ShaderPass& other);
    ~ShaderPass();
    ShaderPass& operator=(const ShaderPass&) = delete;

    void AddReference() { ++m_References; }
    // Destroys the pass when the last reference goes.
    void Release();

    // Installs the stage's program with a reference of its own; a program without any variant is
    // not installed and marks the pass as failing. Its failing sets join the pass's list.
    void SetProgram(int32_t stage, ShaderProgram* program);
    // After loading: removes variants whose sets failed on another stage.
    void ResolveLoadedPrograms() { RemoveConflictingVariants(); }
    ShaderProgram* GetProgram(int32_t stage) const { return m_Programs[stage]; }

    // The variant of each stage slot for the keyword set. A stage without a usable variant lists
    // the set as failing on every stage and selection starts again; the tenth failure, or variants
    // that keep conflicting, skip the pass (the owner is scheduled for a re-check).
    ShaderSelectResult SelectPrograms(Shader* owner, const ShaderKeywordSet& keywords, ShaderSubProgram* out[kStageSlots]);
    // Set when a stage was left without any usable variant: the pass is unsupported.
    bool HasVariantFailure() const { return m_VariantFailure; }

    // Device states for a material state key: added once per key (the first record, key 0, when
    // the pass is created); false when the key had a record.
    bool AddCachedStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global);
    // The key's record, else the first; evaluated afresh when the state reads undeclared properties.
    ShaderDeviceStates GetDeviceStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global);
    // Sets blend, depth, raster and stencil (with the evaluated reference) on the device, each
    // replaced where the override block's flags say; without stencil by passes only the reference
    // reaches the device.
    void ApplyDeviceStates(GfxDevice& device, uint32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global,
                           bool applyStencilState = true, const ShaderStateOverride* overrides = nullptr);
    // Makes the device ready to draw with the pass: a normal pass binds its variants for the
    // context's keywords (the error shader's first pass when they fail to run) with the material's
    // and the context's values and sets its states; a grab pass puts its grab texture into the
    // context's sheet (the prepared one of the set when given, else grabbed now). Answers the
    // vertex channels the bound vertex variant uses, -1 when nothing was bound (grab and other
    // passes always). outPrograms (six slots, may be null) receives the chosen variants.
    int32_t ApplyPass(uint32_t stateKey, const ShaderPropertySheet& material, ShaderPassContext& context, Shader* shader, GrabPasses* grabPasses,
                      ShaderSubProgram** outPrograms, const ShaderStateOverride* overrides);
    // The properties the state reads, merged into the shader-wide list (see
    // CollectShaderStatePropertyNames).
    void CollectStatePropertyNames(const ShaderPropertySheet& defaults, std::vector<int32_t>& shaderWide);
    bool StateUsesGlobals() const { return m_StateUsesGlobals; }
    const std::vector<int32_t>& GetStatePropertyNames() const { return m_StatePropertyNames; }

    ShaderPassKind m_Kind;
    core::string m_Name;
    std::vector<std::pair<int32_t, int32_t>> m_Tags;
    ShaderPassState m_State;
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    int32_t m_GrabTextureName = -1;
    std::vector<int32_t> m_StateProperties;

    // The tag's value id, 0 without the tag.
    int32_t GetTag(int32_t name) const;
    void SetTag(int32_t name, int32_t value);

    // Light mode (the index of its "LIGHTMODE" value; 0 without one, 13 for a value not known)
    // and pass flags (bit 0 "SOFTVEGETATION" required, bit 1 "ONLYDIRECTIONAL") from the tags.
    void AnalyzeTags();
    // False for a use-pass, a normal pass missing its vertex or fragment program (reported), a
    // stage left without variants, or a blend state the device cannot do.
    bool IsSupported(const char* shaderName) const;
    int32_t m_LightMode = 0;
    uint32_t m_PassFlags = 0;

private:
    // Merges the stages' failing sets into the pass's list; true when some stage still holds a
    // variant of a listed set, which is then removed from every stage.
    bool RemoveConflictingVariants();

    int32_t m_References = 1;
    ShaderProgram* m_Programs[kStageSlots] = {};
    std::vector<ShaderDeviceStates> m_CachedStates;
    std::vector<int32_t> m_StatePropertyNames;
    bool m_StateUsesGlobals = false;
    std::vector<ShaderKeywordSet> m_FailingKeywords;
    ReadWriteSpinLock m_FailingLock;
    bool m_VariantFailure = false;
};

class SubShader
{
public:
    SubShader() = default;
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    ShaderPass& GetPass(int32_t index) const { return *m_Passes[size_t(index)]; }
    // Takes over the caller's reference on the pass.
    void AddPass(ShaderPass* pass) { m_Passes.push_back(pass); }
    // Appends, each with a reference added, the passes whose name equals name in any ASCII case.
    void FindPassesByName(const char* name, std::vector<ShaderPass*>& found) const;
    std::vector<ShaderPass*>& GetPasses() { return m_Passes; }

    std::vector<std::pair<int32_t, int32_t>> m_Tags;
    int32_t m_LOD = 0;
    // Pass index by LightMode tag id - 1; -1 where no pass has that light mode.
    std::vector<int16_t> m_PassTypeTable;

    // The tag's value id, 0 without the tag.
    int32_t GetTag(int32_t name) const;
    // The rendering-path mask, flags, shadow-caster pass and queue from the passes and tags.
    void PostLoad(const char* shaderName);
    // Drops the passes the device cannot run (and those sharing their light mode or path); false
    // when the subshader cannot run at all.
    bool RemoveUnsupportedPasses(const char* shaderName);
    // A subshader sharing this one's passes (a reference each), for a fallback; derived data starts
    // cleared.
    SubShader* Clone() const;

    uint32_t m_PathMask = 0;
    bool m_FromFallback = false;
    bool m_HasForwardAddPass = false;
    bool m_ForwardBaseOnlyDirectional = false;
    bool m_ForwardAddShadowSupport = false;
    bool m_LitPaths = false;
    bool m_CastsShadows = true;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_Queue = -1;
    // 0 when the subshader's materials can be drawn through the per-material constant-buffer path,
    // else the reason code of the first obstacle and the name it concerns; the per-draw layout
    // its variants share (reset unless the code is 0).
    int32_t m_PerMaterialCompatibility = 1;
    core::string m_PerMaterialOffendingName;
    PerDrawLayoutRecord m_PerDrawLayout;

private:
    std::vector<ShaderPass*> m_Passes;
};
