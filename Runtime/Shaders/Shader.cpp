/*
 * Turns stored shader data into the ShaderImpl used at run time and falls back to the error
 * shader's when that fails. Transfer fills m_ParsedForm and decompresses one platform's programs
 * into m_ProgramBlob; AwakeFromLoad then has Parse build the impl and drop both sources, after
 * which PostLoad finishes it. m_OwnsImpl separates an impl of the shader's own from one borrowed
 * from the error shader, and deletion, rechecks and IsSupported all depend on it. The built-in
 * shaders, the recheck list and the pass function are state shared by all shaders.
 */
#include "Runtime/Shaders/Shader.h"
#include <cstring>
#include <map>
#define XXH_INLINE_ALL
#include <xxhash.h>
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/ShaderConstruction.h"
#include "Runtime/Shaders/ShaderImpl/ShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/VirtualFileSystem/Compression/Compression.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Shaders/Shader"

VZ_DEFINE_OBJECT_CLASS(Shader)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Shader)

namespace
{
// Seeds both the render state key and the instanced value hash, so another value changes the
// results of both.
constexpr uint32_t kHashSeed = 0x8f37154b;
// The platform of renderers the table does not name.
constexpr uint32_t kOtherShaderCompilerPlatform = 21;

// Copies four bytes in the machine's own byte order, at any alignment. The caller must have
// checked that at + 4 does not pass the end, as GetProgramBlobEntry does before each call.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}
// The two built-in shaders are not owned here; the destructor clears the pointer when its shader
// goes away.
Shader* s_DefaultShader = nullptr;
Shader* s_ClearShader = nullptr;
bool s_ErrorShaderLookedUp = false;
bool s_ClearShaderLookedUp = false;
bool s_GlobalLODInitialized = false;
Shader::BuiltinShaderLookup s_BuiltinShaderLookup = nullptr;

// The built-in shader behind the path, looked up once: a missing one is reported by the lookup
// and not asked for again until it is forgotten.
Shader* LookUpBuiltinShader(Shader*& cache, bool& lookedUp, const char* path)
{
    // While no lookup function is installed the flag stays false, so a request made after
    // SetBuiltinShaderLookup can still succeed.
    if (cache == nullptr && !lookedUp && s_BuiltinShaderLookup != nullptr)
    {
        // Set before the call because the lookup can come back here: an error shader that fails to
        // parse asks for the error shader itself. It then gets null instead of starting another
        // lookup.
        lookedUp = true;
        cache = s_BuiltinShaderLookup(path);
    }
    return cache;
}
// Ids and not pointers, so a shader destroyed between scheduling and the recheck is simply not
// found.
std::vector<InstanceID> s_RecheckList;
ApplyShaderPassFunction s_ApplyPass = nullptr;

// The value bytes of a float, vector or matrix entry of the name, or null.
const uint8_t* FindValue(const ShaderPropertySheet& sheet, int32_t name, uint32_t& size)
{
    // Types are tried in numeric order, and the first one under which the sheet knows the name
    // wins. size is written only when a value is found.
    for (int32_t type = kShaderPropertyFloat; type <= kShaderPropertyMatrix; ++type)
    {
        const int32_t index = sheet.FindPropertyIndex(name, type);
        if (index >= 0)
        {
            const uint32_t word = sheet.GetOffsetWord(index);
            // One word packs the element count and the byte offset. An element of 16 bytes with a
            // count of 3 gives a size of 48.
            size = GetShaderPropertyElementSize(type) * uint32_t(ShaderPropertyOffsetWord::Count(word));
            return sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
        }
    }
    return nullptr;
}
}

// Both lists own their subshaders, so a subshader may stand in only one of them; otherwise it
// would be deleted twice.
ShaderImpl::~ShaderImpl()
{
    for (SubShader* subShader : subShaders)
        delete subShader;
    for (SubShader* subShader : removedSubShaders)
        delete subShader;
}

// Maps the device's renderer to the number used in a shader's platform list. Several renderers can
// share a platform, as 2 and 18 both give 4, so the mapping cannot be inverted.
uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    switch (renderer)
    {
        case 2: return 4;
        case kGfxRendererOpenGLES20: return 5;
        case kGfxRendererOpenGLES3x: return 9;
        case 13: return 11;
        case 14: return 12;
        case kGfxRendererMetal: return 14;
        case kGfxRendererOpenGLCore: return 15;
        case 18: return 4;
        case 21: return 18;
        case 22: return 19;
        case 23: return 20;
        default: return kOtherShaderCompilerPlatform;
    }
}

// Gives the position in the list, not the platform number: for platforms 9 and 15, a desktop
// OpenGL core device gets index 1. Without a real device, or with the null renderer, the first
// entry is taken and nothing is reported.
uint32_t FindShaderPlatformIndex(const std::vector<uint32_t>& platforms)
{
    const GfxDevice* device = GetRealGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return uint32_t(i);
    VZ_REPORT(kModeError, "Desired shader compiler platform %u is not available in shader blob", platform);
    // After the error the caller still goes on with the first platform's block.
    return 0;
}

// On success programBlob holds exactly decompressedLength bytes. On failure it is empty, which
// makes GetProgramBlobEntry refuse every index.
bool DecompressShaderPlatformBlock(IDecompressor& decompressor, const std::vector<uint8_t>& blob, std::vector<uint8_t>& programBlob,
                                   uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset)
{
    // The offset is tested before the subtraction, so that cannot wrap, while a 32-bit sum of
    // offset and length could. With 100 bytes, offset 90 and length 20, the test is 20 > 10 and
    // the block is refused. The upper limit bounds the allocation below.
    if (compressedLength == 0 || decompressedLength == 0 || decompressedLength > kMaxShaderProgramBlockSize || offset >= blob.size() ||
        compressedLength > blob.size() - offset)
    {
        VZ_REPORT(kModeError,
                  "Shader program block does not fit its data (offset %u, compressed length %u, decompressed length %u, %zu compressed bytes)",
                  offset,
                  compressedLength,
                  decompressedLength,
                  blob.size());
        programBlob.clear();
        return false;
    }
    programBlob.resize(decompressedLength);
    // produced takes the room in and brings the bytes made back, so a stream that ends early is
    // refused and no unfilled tail is kept.
    size_t consumed = compressedLength;
    size_t produced = decompressedLength;
    if (!decompressor.Decompress(blob.data() + offset, consumed, programBlob.data(), produced) || produced != decompressedLength)
    {
        VZ_REPORT(kModeError, "Shader program block does not decompress to its declared %u bytes", decompressedLength);
        programBlob.clear();
        return false;
    }
    return true;
}

// Starts with an empty form for Transfer to fill; Parse releases it once the impl is built.
Shader::Shader(MemLabelId label)
    : NamedObject(label)
    , m_ParsedForm(VZ_NEW(SerializedShader, kMemShader)())
{
}

Shader::~Shader()
{
    // A destroyed built-in shader is looked up again on the next request.
    if (s_DefaultShader == this)
    {
        s_DefaultShader = nullptr;
        s_ErrorShaderLookedUp = false;
    }
    if (s_ClearShader == this)
    {
        s_ClearShader = nullptr;
        s_ClearShaderLookedUp = false;
    }
    // Materials let go of the shader while its impl still exists, before the passes are destroyed.
    Material::ForgetShader(this);
    DestroyOwnImpl();
    VZ_DELETE(m_ParsedForm, kMemShader);
    // The pass a script applied may have been this shader's.
    SetScriptPassChannels(-1);
}

// The pointer is reset because Transfer, Parse and GetMessageName take null to mean that the form
// is gone.
void Shader::ReleaseParsedForm()
{
    VZ_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
}

// The blob begins with an entry count, followed by an offset and a length for each entry; offsets
// count from the start of the blob. The pair of entry 2 lies at 4 + 2 * 8 = 20 and needs 28 bytes
// to be present. On false, data and length are untouched. The pointer aims into m_ProgramBlob, so
// it is good only until Parse clears that.
bool Shader::GetProgramBlobEntry(uint32_t index, const uint8_t*& data, uint32_t& length) const
{
    const size_t size = m_ProgramBlob.size();
    if (size < 4 || index >= ReadWord(m_ProgramBlob, 0))
        return false;
    const size_t pair = 4 + size_t(index) * 8;
    if (pair + 8 > size)
        return false;
    const uint32_t offset = ReadWord(m_ProgramBlob, pair);
    const uint32_t entryLength = ReadWord(m_ProgramBlob, pair + 4);
    // Subtracting avoids the overflow that offset + entryLength could have. An offset equal to the
    // size passes only with a length of 0.
    if (offset > size || entryLength > size - offset)
        return false;
    data = m_ProgramBlob.data() + offset;
    length = entryLength;
    return true;
}

const char* Shader::GetMessageName() const
{
    // Before Parse has copied the form's name to the object, the form is the better source;
    // afterwards it is released and the object's name is used.
    return m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty() ? m_ParsedForm->m_Name.c_str() : GetName();
}

void Shader::ReadProgramBlocks(ShaderPlatformBlocks& blocks)
{
    if (blocks.platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    const uint32_t index = FindShaderPlatformIndex(blocks.platforms);
    // The stored lists may differ in length, so the index is checked against each one. The result
    // of the call can be dropped, since a failure leaves the program blob empty.
    if (index < blocks.decompressedLengths.size() && index < blocks.compressedLengths.size() && index < blocks.offsets.size())
        DecompressShaderPlatformBlock(*decompressor,
                                      blocks.compressedBlob,
                                      m_ProgramBlob,
                                      blocks.decompressedLengths[index],
                                      blocks.compressedLengths[index],
                                      blocks.offsets[index]);
    VZ_DELETE(decompressor, kMemTempAlloc);
}

// The member is a list of name indices with textures, while the stream holds a map keyed by the
// property's text, so no index number is stored.
template<typename TransferFunction>
void Shader::TransferNonModifiableTextures(TransferFunction& transfer)
{
    std::map<core::string, PPtr<Texture>> stored;
    if constexpr (!TransferFunction::IsReading())
        for (const auto& [name, texture] : m_NonModifiableTextures)
        {
            // Wraps the bare index only to get at its text.
            FastPropertyName property;
            property.index = name;
            stored.emplace(property.GetName(), texture);
        }
    // The remap changes the references in the temporary map, so they are copied back to the member
    // by name afterwards. The keys hold no references and are not sent.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& entry : stored)
            transfer.Transfer(entry.second, "second");
        for (auto& [name, texture] : m_NonModifiableTextures)
        {
            FastPropertyName property;
            property.index = name;
            texture = stored[core::string(property.GetName())];
        }
    }
    else
        transfer.Transfer(stored, "m_NonModifiableTextures");
    if constexpr (TransferFunction::IsReading())
    {
        // The stored map replaces the list; earlier entries are not kept.
        m_NonModifiableTextures.clear();
        for (const auto& [name, texture] : stored)
            m_NonModifiableTextures.emplace_back(FastPropertyName(name.c_str()).index, texture);
    }
}

template<typename TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    using serialized_shader_detail::TransferAligned;
    Super::Transfer(transfer);
    // Used when the form was released and the transfer neither reads nor writes binary data: such
    // a kind still gets a record to walk, and m_ParsedForm stays null.
    SerializedShader empty;
    SerializedShader* parsed = m_ParsedForm;
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        if (parsed == nullptr)
        {
            VZ_REPORT(kModeError,
                      "Trying to clone shader (%s) at runtime.\nAs we unload shader source data after loading it, we cannot create a copy, so error "
                      "shader will be used instead.",
                      GetName());
            m_ParsedForm = parsed = VZ_NEW(SerializedShader, kMemShader)();
        }
        // Has to run before the form is sent below. ResolveNameIndices is its counterpart and runs
        // once the form has been read.
        parsed->BuildNameIndices(m_KeywordSpace);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        if (parsed == nullptr)
            m_ParsedForm = parsed = VZ_NEW(SerializedShader, kMemShader)();
    }
    else if (parsed == nullptr)
        parsed = &empty;

    ShaderPlatformBlocks blocks;
    // A remap skips the form and the program blocks and goes straight to the dependencies and
    // textures, which hold the object references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(*parsed, "m_ParsedForm");
        if constexpr (TransferFunction::IsReading())
            parsed->ResolveNameIndices(m_KeywordSpace);
        // The blocks read at load live only in that call, so a write sends empty lists unless
        // m_BlocksToWrite supplies them.
        ShaderPlatformBlocks& stored =
            std::is_same_v<TransferFunction, BinaryWriteTransfer> && m_BlocksToWrite != nullptr ? *m_BlocksToWrite : blocks;
        TransferAligned(transfer, stored.platforms, "platforms");
        TransferAligned(transfer, stored.offsets, "offsets");
        TransferAligned(transfer, stored.compressedLengths, "compressedLengths");
        TransferAligned(transfer, stored.decompressedLengths, "decompressedLengths");
        TransferAligned(transfer, stored.compressedBlob, "compressedBlob");
        if constexpr (TransferFunction::IsReading())
            ReadProgramBlocks(blocks);
    }
    TransferAligned(transfer, m_Dependencies, "m_Dependencies");
    TransferNonModifiableTextures(transfer);
    // A binary write stores true whatever the member says. On the next load Parse then asks for
    // the creation of dependencies only.
    bool baked = std::is_same_v<TransferFunction, BinaryWriteTransfer> || m_ShaderIsBaked;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if constexpr (TransferFunction::IsReading())
        m_ShaderIsBaked = baked;
    transfer.Align();
}

// A borrowed impl is only let go, not deleted. The shadow caster pointer aims into the impl's
// subshaders, so it is cleared in either case.
void Shader::DestroyOwnImpl()
{
    if (m_OwnsImpl)
        VZ_DELETE(m_Impl, kMemShader);
    m_Impl = nullptr;
    m_OwnsImpl = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Takes ownership of any impl that is not null. Passing one that another shader owns would lead to
// it being deleted twice.
void Shader::SetShaderImpl(ShaderImpl* impl)
{
    if (impl != m_Impl)
        DestroyOwnImpl();
    m_Impl = impl;
    m_OwnsImpl = impl != nullptr;
    SetScriptPassChannels(-1);
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A shader that is already parsed must not be parsed again: its form has been released, so
    // Parse would replace a working impl with the error shader's.
    if (!m_NeedsParse && m_Impl != nullptr)
        return;
    Parse();
    PostLoad();
}

void Shader::DidReloadFromFile()
{
    Super::DidReloadFromFile();
    PrepareForReload();
}

// Drops only a borrowed impl, so that the next AwakeFromLoad parses the reloaded data. An own impl
// stays in use, and with no impl at all AwakeFromLoad parses anyway.
void Shader::PrepareForReload()
{
    if (m_Impl == nullptr || m_OwnsImpl)
        return;
    m_Impl = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsParse = true;
}

void Shader::Parse()
{
    m_NeedsParse = false;
    DestroyOwnImpl();
    SetScriptPassChannels(-1);
    ShaderImpl* impl = nullptr;
    if (m_ParsedForm != nullptr)
    {
        if (!m_ParsedForm->m_Name.empty())
            SetName(m_ParsedForm->m_Name.c_str());
        std::vector<InstanceID> dependencies;
        for (const PPtr<Shader>& dependency : m_Dependencies)
            dependencies.push_back(dependency.GetInstanceID());
        impl = CreateSupportedShaderImpl(*m_ParsedForm, dependencies, m_ShaderIsBaked ? kShaderCreateDependenciesOnly : 0, this);
    }
    // The form and the program blob are dropped only now, because the creation above is given the
    // form directly and can reach the blob through this shader.
    ReleaseParsedForm();
    m_ProgramBlob.clear();
    SetShaderImpl(impl);
    // Without a form of its own the shader has nothing to analyse: its per-material data is emptied.
    AnalyzePerMaterialConstants();
    if (impl != nullptr)
        return;
    PrintConsoleMessage("WARNING: Shader ");
    PrintConsoleMessage("Unsupported: '%s' - Setting to default shader.\n", GetName());
    // The error shader's impl is borrowed, so m_OwnsImpl stays false: it is not deleted here and
    // IsSupported answers no. If the error shader itself failed, the self test leaves it without
    // an impl.
    Shader* error = GetErrorShader();
    m_Impl = error != nullptr && error != this ? error->m_Impl : nullptr;
    m_OwnsImpl = false;
}

void Shader::PostLoad()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_Impl == nullptr)
        return;
    // This runs for a borrowed impl too. The search after it uses m_Impl without a test, which is
    // why null returned earlier.
    m_Impl->PostLoad(this);
    FindShadowCasterPass();
}

// The first matching pass wins, in order of subshader and then pass; once it is found the inner
// condition keeps later subshaders from replacing it. The index counts within that pass's own
// subshader, not across the shader.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    const ShaderTagIDs& ids = GetShaderTagIDs();
    for (SubShader* subShader : m_Impl->subShaders)
        for (int32_t i = 0; i < subShader->GetPassCount() && m_ShadowCasterPass == nullptr; ++i)
            if (subShader->GetPass(i).GetTag(ids.lightMode) == ids.shadowCaster)
            {
                m_ShadowCasterPass = &subShader->GetPass(i);
                m_ShadowCasterPassIndex = i;
            }
}

void Shader::RecheckScheduled()
{
    for (InstanceID id : s_RecheckList)
    {
        Object* object = id != kInstanceIDNone ? InstanceIDToObjectThreadSafe(id, false) : nullptr;
        if (object == nullptr || !object->Is<Shader>())
            continue;
        Shader& shader = *static_cast<Shader*>(object);
        // A borrowed impl belongs to the error shader, so it is not trimmed on behalf of this one.
        if (!shader.m_OwnsImpl)
            continue;
        shader.m_Impl->RemoveUnsupportedSubShaders();
        // The remembered pass may lie in a subshader that was just removed, so it is searched for
        // again.
        if (shader.m_ShadowCasterPass != nullptr)
            shader.FindShadowCasterPass();
        if (!shader.m_Impl->subShaders.empty())
            continue;
        // With no subshader left the shader falls back as in Parse. DestroyOwnImpl also clears
        // m_OwnsImpl, which marks the impl assigned below as borrowed.
        shader.DestroyOwnImpl();
        SetScriptPassChannels(-1);
        Shader* error = GetErrorShader();
        shader.m_Impl = error != nullptr && error != &shader ? error->m_Impl : nullptr;
    }
    s_RecheckList.clear();
}

bool Shader::IsSupported() const
{
    // A shader drawing with the error shader's impl has a non-null m_Impl but still counts as
    // unsupported.
    return m_Impl != nullptr && m_OwnsImpl;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_Impl != nullptr ? m_Impl->activeSubShader : 0;
}

ShaderPass* Shader::GetShadowCasterPass(int32_t subShaderIndex, int32_t& passIndex) const
{
    passIndex = 0;
    if (m_Impl == nullptr || subShaderIndex < 0 || size_t(subShaderIndex) >= m_Impl->subShaders.size())
        return nullptr;
    const SubShader& subShader = *m_Impl->subShaders[size_t(subShaderIndex)];
    if (!subShader.m_CastsShadows)
        return nullptr;
    if (subShader.m_ShadowCasterPass >= 0)
    {
        passIndex = subShader.m_ShadowCasterPass;
        return &subShader.GetPass(passIndex);
    }
    // The fallback is the pass found for the whole shader, so it and its index may belong to a
    // different subshader than the one asked for.
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int32_t Shader::GetActivePassCount() const
{
    if (m_Impl == nullptr || m_Impl->activeSubShader < 0 || size_t(m_Impl->activeSubShader) >= m_Impl->subShaderPassCounts.size())
        return 0;
    return m_Impl->subShaderPassCounts[size_t(m_Impl->activeSubShader)];
}

void Shader::SetBuiltinShaderLookup(BuiltinShaderLookup lookup)
{
    s_BuiltinShaderLookup = lookup;
}

Shader* Shader::GetErrorShader()
{
    return LookUpBuiltinShader(s_DefaultShader, s_ErrorShaderLookedUp, "Internal-ErrorShader.shader");
}

Shader* Shader::GetErrorShaderIfLoaded()
{
    // Unlike GetErrorShader, this starts no lookup.
    return s_DefaultShader;
}

Shader* Shader::GetClearShader()
{
    return LookUpBuiltinShader(s_ClearShader, s_ClearShaderLookedUp, "Internal-Clear.shader");
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
    // A given shader ends further lookups, while null reopens them, so the next GetErrorShader
    // asks again.
    s_ErrorShaderLookedUp = shader != nullptr;
}

// Forgets the built-in shaders without deleting them, and lets the next InitializeGlobalMaximumLOD
// set the limit afresh.
void Shader::UnloadDefaultResources()
{
    s_DefaultShader = nullptr;
    s_ClearShader = nullptr;
    s_ErrorShaderLookedUp = false;
    s_ClearShaderLookedUp = false;
    s_GlobalLODInitialized = false;
}

// Sets the largest possible limit once, so a lower limit chosen afterwards survives repeated
// calls.
void Shader::InitializeGlobalMaximumLOD()
{
    if (s_GlobalLODInitialized)
        return;
    s_GlobalLODInitialized = true;
    SetGlobalMaximumLOD(INT32_MAX);
}

void Shader::ScheduleRecheck(Shader* shader)
{
    // Null is queued as kInstanceIDNone, which RecheckScheduled passes over.
    s_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone);
}

const std::vector<InstanceID>& Shader::GetScheduledRechecks()
{
    return s_RecheckList;
}

bool Shader::IsNotErrorShader(const Shader* shader)
{
    if (shader == nullptr)
        return false;
    // Comparing impls and not shaders makes a shader that borrows the error impl count as the
    // error shader. While no error shader is loaded, every shader passes.
    return s_DefaultShader == nullptr || shader->m_Impl != s_DefaultShader->m_Impl;
}

// Each name adds one word, so the order of names matters. The material's value is preferred to the
// global one, and only its first four bytes count: a vector contributes just its first component.
// No names give 0 without hashing.
uint32_t ComputeRenderStateKey(const std::vector<int32_t>& names, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
{
    if (names.empty())
        return 0;
    std::vector<uint32_t> values;
    values.reserve(names.size());
    for (int32_t name : names)
    {
        uint32_t size = 0;
        const uint8_t* bytes = FindValue(material, name, size);
        if (bytes == nullptr)
            bytes = FindValue(global, name, size);
        // A missing property keeps its place with 0, so later values do not shift; it hashes the
        // same as a property whose value is 0.
        uint32_t value = 0;
        if (bytes != nullptr && size >= 4)
            std::memcpy(&value, bytes, 4);
        values.push_back(value);
    }
    return XXH32(values.data(), values.size() * sizeof(uint32_t), kHashSeed);
}

uint32_t Shader::ComputeStateValueHash(const ShaderPropertySheet& material, const ShaderPropertySheet& global) const
{
    return m_Impl == nullptr ? 0 : ComputeRenderStateKey(m_Impl->stateProperties, material, global);
}

// Hashes the keyword words and then the whole value of each instanced property, array elements
// included. Unlike the render state key, it looks only at the material, and a missing property
// adds nothing. Without an impl the result depends on the keywords alone.
uint32_t Shader::ComputeInstancedValueHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& material) const
{
    XXH32_state_t* state = XXH32_createState();
    XXH32_reset(state, kHashSeed);
    XXH32_update(state, keywords.m_Words, sizeof(keywords.m_Words));
    if (m_Impl != nullptr)
        for (int32_t name : m_Impl->instancedProperties)
        {
            uint32_t size = 0;
            if (const uint8_t* bytes = FindValue(material, name, size))
                XXH32_update(state, bytes, size);
        }
    const uint32_t hash = XXH32_digest(state);
    XXH32_freeState(state);
    return hash;
}

void Shader::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Shader>(row, false));
}

// Until a function is set here, GetApplyShaderPassFunction returns null.
void SetApplyShaderPassFunction(ApplyShaderPassFunction function)
{
    s_ApplyPass = function;
}

ApplyShaderPassFunction GetApplyShaderPassFunction()
{
    return s_ApplyPass;
}
