#pragma once
// The shader asset as materials use it: its name, its keyword space (the global keywords and its
// own local ones), its stored form (the parsed tree and the compiled programs of the running
// platform, read from one LZ4 block per shader compiler platform) and, once parsed, its runtime
// form (ShaderImpl) with the default property values, the subshaders with their passes and
// programs, the properties its render state and its instanced programs read, and its
// non-modifiable textures. Applying its passes is the shader runtime's; until a pass applier is
// installed, no pass applies.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Shader;
class Texture;
class ShaderPassContext;
class SubShader;
class ShaderPass;
class IDecompressor;
struct SerializedShader;

// The parsed form of a shader.
class ShaderImpl
{
public:
    explicit ShaderImpl(MemLabelId label = kMemShader)
        : defaultProperties(label)
    {
    }
    ~ShaderImpl();
    ShaderImpl(const ShaderImpl&) = delete;
    ShaderImpl& operator=(const ShaderImpl&) = delete;

    core::string name;
    core::string customEditorName;
    // Empty, or another shader's name.
    core::string fallbackName;
    std::vector<std::pair<core::string, core::string>> dependencies;
    // Owned.
    std::vector<SubShader*> subShaders;
    ShaderPropertySheet defaultProperties;
    // Pass count of each subshader, and the subshader in use.
    std::vector<int32_t> subShaderPassCounts;
    // The first usable subshader.
    int32_t activeSubShader = 0;
    // The subshader serving each rendering path (bits 0 to 5), -1 for none.
    int32_t subShaderPerPath[6] = {-1, -1, -1, -1, -1, -1};
    int32_t renderQueue = 2000;
    // -1: the global maximum applies.
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    // 1 batching disabled, 2 disabled for LOD fading.
    int32_t batching = 0;
    bool litPaths = false;
    // Taken out as unsupported; kept until FreeRemovedSubShaders.
    std::vector<SubShader*> removedSubShaders;

    // Subshader choice per path, queue and flags; owner names messages (may be null).
    void PostLoad(const Shader* owner);
    // Moves subshaders that cannot run to the removed list.
    void RemoveUnsupportedSubShaders();
    void FreeRemovedSubShaders();
    // The value id of the tag on the first usable subshader, or on the first that has it.
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    // Appends clones of the fallback shader's subshaders; a missing fallback is reported.
    void AddFallback(const SerializedShader& stored, std::vector<InstanceID>& found, uint32_t flags);
    // Reports missing dependency shaders, drops what cannot run and gathers the properties the
    // passes' render states read.
    void ResolveDependencies(const SerializedShader& stored, std::vector<InstanceID>& found, uint32_t flags);
    // Property names render state reads, and those the instanced programs read.
    std::vector<int32_t> stateProperties;
    std::vector<int32_t> instancedProperties;
    bool hasInstancingInformation = false;
    bool hasInstancingVariants = false;
    bool hasProceduralInstancingVariants = false;
};

// The queue a "QUEUE" tag names: "Background" 1000, "Geometry" 2000, "AlphaTest" 2450,
// "Transparent" 3000, "Overlay" 4000 (any case), optionally followed by a signed offset. False for
// any other text.
bool ParseShaderQueue(const char* text, int32_t& queue);
// The largest subshader level of detail that runs when a shader sets none.
int32_t GetGlobalMaximumLOD();
void SetGlobalMaximumLOD(int32_t lod);

// The stored program blocks: per block its shader compiler platform, offset inside the
// concatenated compressed bytes, compressed and decompressed length.
struct ShaderPlatformBlocks
{
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};

// The largest decompressed program block a shader may declare.
inline constexpr uint32_t kMaxShaderProgramBlockSize = 256u * 1024u * 1024u;

// The shader compiler platform of a renderer (the null device's included).
uint32_t GetShaderCompilerPlatform(int32_t renderer);
// The block of the real device's platform; 0 on the null device, and 0 after an error when no
// block is stored for the platform.
uint32_t FindShaderPlatformIndex(const std::vector<uint32_t>& platforms);
// Decodes the block at offset within blob into programBlob. A block that does not lie inside the
// blob, declares an empty or oversized output or does not decode to exactly its declared length
// is reported and leaves programBlob empty.
bool DecompressShaderPlatformBlock(IDecompressor& decompressor, const std::vector<uint8_t>& blob, std::vector<uint8_t>& programBlob,
                                   uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset);

// One member of the per-material constant buffer ("VuzadPerMaterial") as the shader's programs
// declare it: kind 0 float, 1 vector, 2 matrix; value type as the program's parameter has it.
struct ShaderPerMaterialMember
{
    int32_t name;
    int32_t kind;
    int32_t offset;
    int32_t elementCount;
    int32_t byteSize;
    int32_t valueType;
};

// A texture property the programs read as a material texture: its name and dimension.
struct ShaderPerMaterialTexture
{
    int32_t name = -1;
    int32_t dimension = 0;
};

inline constexpr int kShaderPerMaterialTextureCapacity = 64;

class Shader : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit Shader(MemLabelId label);
    ~Shader() override;

    // The stored tree; null once the runtime form has taken it (ReleaseParsedForm).
    SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    void ReleaseParsedForm();
    // The decompressed program block of the running platform: an entry count, then per entry its
    // offset and length.
    const std::vector<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    std::vector<uint8_t>& GetProgramBlob() { return m_ProgramBlob; }
    // The entry's bytes; false without a block, for an index past the count or for an entry that
    // does not lie inside the block.
    bool GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& length) const;
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    // The name messages use: the parsed name, else the object's.
    const char* GetMessageName() const;
    // The blocks the writing kind stores instead of none (the data builder's; not owned).
    void SetBlocksToWrite(ShaderPlatformBlocks* blocks) { m_BlocksToWrite = blocks; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The parsed form, or null before parsing. The shader owns an installed form; the error
    // shader's form, taken when its own cannot run, is shared.
    ShaderImpl* GetShaderImpl() const { return m_Impl; }
    void SetShaderImpl(ShaderImpl* impl);

    // Builds the runtime form when flagged or when there is none, then post-loads it.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // After the fields were read from a file (on loading and on a reload): PrepareForReload.
    void DidReloadFromFile() override;
    // A shader on the error shader's shared form drops it and is flagged, so that the following
    // awakening parses what was read.
    void PrepareForReload();
    // Builds the runtime form from the stored tree and drops the tree and the program block; a
    // shader none of whose subshaders can run warns "Unsupported: '%s' - Setting to default
    // shader." and runs on the error shader's form.
    void Parse();
    // Subshader choice and the shader-wide shadow-caster pass.
    void PostLoad();
    // True when the shader runs on a form of its own.
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;
    // Null (index 0) when the subshader casts no shadows; its own shadow-caster pass, else the
    // shader-wide one.
    ShaderPass* GetShadowCasterPass(int32_t subShaderIndex, int32_t& passIndex) const;
    ShaderKeywordSpace& GetKeywordSpace() { return m_KeywordSpace; }
    int32_t GetActivePassCount() const;

    // Textures the shader fixes: (property name, texture).
    std::vector<std::pair<int32_t, PPtr<Texture>>>& GetNonModifiableTextures() { return m_NonModifiableTextures; }

    // Finds a built-in shader by its resource path ("Internal-ErrorShader.shader"), null when missing;
    // installed by the player over its built-in resources.
    typedef Shader* (*BuiltinShaderLookup)(const char* path);
    static void SetBuiltinShaderLookup(BuiltinShaderLookup lookup);
    // The built-in error shader, looked up once on first use and kept; its form is the one shaders
    // that cannot run share. Null without it.
    static Shader* GetErrorShader();
    static Shader* GetErrorShaderIfLoaded();
    // The built-in clear shader, looked up once on first use and kept.
    static Shader* GetClearShader();
    // The shader that stands in for a missing one: the error shader.
    static Shader* GetDefault() { return GetErrorShader(); }
    // Installs the error shader directly (tests, and a shader set up by hand); null forgets it.
    static void SetDefault(Shader* shader);
    // Shutdown: forgets the error and clear shaders and re-arms the one-time level-of-detail start.
    static void UnloadDefaultResources();
    // Sets the global level-of-detail limit to the largest value, once until the next unload.
    static void InitializeGlobalMaximumLOD();
    static bool IsNotErrorShader(const Shader* shader);
    // Shaders whose passes kept failing variant selection, to be checked again (0 for none).
    static void ScheduleRecheck(Shader* shader);
    static const std::vector<InstanceID>& GetScheduledRechecks();
    // Drops again what cannot run from each listed shader that runs on its own form; one left
    // without subshaders takes the error shader's form. Empties the list.
    static void RecheckScheduled();

    // Finds out whether the materials of each subshader can be drawn with the per-material
    // constant-buffer path: the members of the programs' "VuzadPerMaterial" buffers (one size for
    // all), the material textures and built-in per-object textures they read, the "VuzadPerDraw"
    // layout of each subshader and the instanced blocks; fills the variants' bindings and gives
    // each subshader a compatibility code (0 when it can). Runs on every parse.
    void AnalyzePerMaterialConstants();
    const std::vector<ShaderPerMaterialMember>& GetPerMaterialLayout() const { return m_PerMaterialLayout; }
    int32_t GetPerMaterialBufferSize() const { return m_PerMaterialBufferSize; }
    int32_t GetPerMaterialTextureCount() const { return m_PerMaterialTextureCount; }
    const ShaderPerMaterialTexture& GetPerMaterialTexture(int32_t index) const { return m_PerMaterialTextures[index]; }
    uint32_t GetInstancingFlags() const { return m_InstancingFlags; }
    bool IsPerMaterialCompatible() const { return m_PerMaterialCompatible; }

    // Hash of the values the render state reads: for each state property the 32-bit value in the
    // material's sheet, else the global sheet, else 0; xxHash32 with the device caches' seed.
    uint32_t ComputeStateValueHash(const ShaderPropertySheet& material, const ShaderPropertySheet& global) const;
    // Hash of the values the instanced programs read (the bytes of each instanced property in the
    // sheet) and of the keyword set they are chosen with.
    uint32_t ComputeInstancedValueHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& material) const;

private:
    template<typename TransferFunction>
    void TransferNonModifiableTextures(TransferFunction& transfer);
    void ReadProgramBlocks(ShaderPlatformBlocks& blocks);

    void DestroyOwnImpl();
    void FindShadowCasterPass();

    ShaderImpl* m_Impl = nullptr;
    bool m_OwnsImpl = false;
    bool m_NeedsParse = false;
    ShaderPass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    ShaderKeywordSpace m_KeywordSpace;
    std::vector<std::pair<int32_t, PPtr<Texture>>> m_NonModifiableTextures;
    SerializedShader* m_ParsedForm = nullptr;
    std::vector<uint8_t> m_ProgramBlob;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    ShaderPlatformBlocks* m_BlocksToWrite = nullptr;
    ShaderPerMaterialTexture m_PerMaterialTextures[kShaderPerMaterialTextureCapacity];
    int32_t m_PerMaterialTextureCount = 0;
    std::vector<ShaderPerMaterialMember> m_PerMaterialLayout;
    int32_t m_PerMaterialBufferSize = -1;
    uint32_t m_InstancingFlags = 0;
    bool m_PerMaterialCompatible = false;
};

// Applies one pass of a shader: makes its programs and render state current for the keyword set
// and property values of the pass context and the material's sheet; the vertex channels the pass
// uses, or -1 when it cannot be applied. The shader runtime installs it.
typedef int32_t (*ApplyShaderPassFunction)(Shader& shader, int32_t subShaderIndex, int32_t passIndex, uint32_t stateHash,
                                           const ShaderPropertySheet& material, ShaderPassContext& context, int32_t flags);
void SetApplyShaderPassFunction(ApplyShaderPassFunction function);
ApplyShaderPassFunction GetApplyShaderPassFunction();
