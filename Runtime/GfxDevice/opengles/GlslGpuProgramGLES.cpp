// Turns a combined GLSL text into linked GL programs and feeds them their parameter values.
// Construction splits the text into stages, fills in the instancing array size, compiles, links
// and reflects the first variant; further variants, one per array size, are built from the kept
// texts when a draw asks for them. Default-block values take two steps: ApplyParameters decodes a
// packed stream into a cache shared by the variants and stamps what changed, and PrepareDraw makes
// a variant current and uploads what is stamped since that variant's last draw. Constant buffers,
// textures, buffers and samplers go straight to the device instead. Ahead of each compile, the
// stage texts are patched to suit the context's level and driver workarounds.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GfxDevice/opengles/GlslGpuProgramGLES"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Indexed by stage number. The loops over stages begin at kStageVertex, so the null in slot 0 is a
// filler that is not handed to ExtractIfdefBlocks.
constexpr const char* kStageNames[GlslGpuProgramGLES::kStageSlots] = {nullptr, "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"};
constexpr GLShaderStage kStageTypes[GlslGpuProgramGLES::kStageSlots] = {kGLShaderStageVertex,
                                                                        kGLShaderStageVertex,
                                                                        kGLShaderStageFragment,
                                                                        kGLShaderStageGeometry,
                                                                        kGLShaderStageTessControl,
                                                                        kGLShaderStageTessEvaluation};
constexpr char kInstancingToken[] = "VUZAD_RUNTIME_INSTANCING_ARRAY_SIZE";
// Length of kInstancingToken without its terminating zero. Token search, replacement and padding
// all use it, so it has to change together with the token.
constexpr size_t kInstancingTokenLength = 35;
constexpr uint32_t kShaderCapsGeometry = 1u << 12;
constexpr uint32_t kShaderCapsTessellation = 1u << 17;
constexpr uint32_t kCreateFlagKeepUniforms = 0x2000000u;
// Texture units belong to the whole program: its textures are handed over as one stage.
constexpr int32_t kTextureStage = 0;

// Vertex attribute names in probe order, with the vertex channel each stands for.
struct AttributeName
{
    const char* name;
    int32_t channel;
};
// The order matters: BindAttributes hands out locations while walking this table, so moving a row
// changes the locations programs are linked with. Several names may share a channel, such as
// _glesVertex and in_POSITION0 for channel 0.
constexpr AttributeName kAttributeNames[] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},        {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0}, {"_glesNormal", 1},
    {"in_NORMAL0", 1},          {"_glesTANGENT", 2},        {"in_TANGENT0", 2},          {"_glesColor", 3},          {"in_COLOR0", 3},
    {"_glesMultiTexCoord0", 4}, {"in_TEXCOORD0", 4},        {"_glesMultiTexCoord1", 5},  {"in_TEXCOORD1", 5},        {"_glesMultiTexCoord2", 6},
    {"in_TEXCOORD2", 6},        {"_glesMultiTexCoord3", 7}, {"in_TEXCOORD3", 7},         {"_glesMultiTexCoord4", 8}, {"in_TEXCOORD4", 8},
    {"_glesMultiTexCoord5", 9}, {"in_TEXCOORD5", 9},        {"_glesMultiTexCoord6", 10}, {"in_TEXCOORD6", 10},       {"_glesMultiTexCoord7", 11},
    {"in_TEXCOORD7", 11},       {"_glesBLENDWEIGHTS", 12},  {"in_BLENDWEIGHTS0", 12},    {"_glesBLENDINDICES", 13},  {"in_BLENDINDICES0", 13},
};

// Cuts blanks, newlines and tabs from both ends. A text of nothing else comes back empty, which
// callers read as "stage absent".
std::string Trimmed(const std::string& text)
{
    const char* kBlanks = " \n\t";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The stage texts of a combined text: each stage's "#ifdef" blocks behind the common rest of the
// text, trimmed; empty for a stage without blocks.
void SplitGlslStages(const char* source, size_t length, std::string* stages)
{
    core::string remainder(source, length, kMemShader);
    core::string stageTexts[GlslGpuProgramGLES::kStageSlots];
    // Each pass takes one stage's blocks out of the remainder and hands the rest to the next pass.
    // The common text is therefore complete only after the last stage, which is why joining waits
    // for a second loop.
    for (int32_t stage = GlslGpuProgramGLES::kStageVertex; stage < GlslGpuProgramGLES::kStageSlots; ++stage)
    {
        core::string rest(kMemShader);
        stageTexts[stage] = ExtractIfdefBlocks(kStageNames[stage], remainder, &rest);
        remainder = rest;
    }
    const std::string common(remainder.c_str(), remainder.size());
    for (int32_t stage = GlslGpuProgramGLES::kStageVertex; stage < GlslGpuProgramGLES::kStageSlots; ++stage)
    {
        std::string text(stageTexts[stage].c_str(), stageTexts[stage].size());
        // A stage with under three characters of its own does not get the common text. Otherwise
        // the common declarations alone would make an unused stage look present, and it would be
        // compiled.
        if (text.size() >= 3)
            text = common + text;
        stages[stage] = Trimmed(text);
    }
}

// Calls visit(attribute) for every attribute name the vertex text holds, in probe order, until
// visit answers false; answers whether every call answered true.
template<typename Visit>
bool VisitVertexAttributes(const std::string& vertexText, Visit visit)
{
    // A plain substring search over the whole vertex text, so a name counts wherever it stands, a
    // comment included.
    for (const AttributeName& attribute : kAttributeNames)
        if (vertexText.find(attribute.name) != std::string::npos && !visit(attribute))
            return false;
    return true;
}

// The array size as the instancing tokens are replaced: decimal, padded with blanks to the
// token's length.
std::string PaddedArraySize(uint32_t size)
{
    // 128 becomes "128" followed by 32 blanks. Because the text keeps its length, the token
    // offsets recorded in a stage stay valid after each replacement, in whatever order they are
    // applied.
    std::string text = std::to_string(size);
    text.resize(kInstancingTokenLength, ' ');
    return text;
}

// In "#define NAME 1" (first occurrence) the final character becomes the replacement.
void ReplaceDefineValue(std::string& text, const char* define, char replacement)
{
    // Writes over one character, so the text keeps its length: "#define
    // VUZAD_SUPPORTS_UNIFORM_LOCATION 1" with '0' ends in 0 instead. A text without the define is
    // left as it is.
    const size_t at = text.find(define);
    if (at != std::string::npos)
        text[at + std::strlen(define) - 1] = replacement;
}

// False for ES 2, ES 3.0 and desktop core 3.2 to 4.2, true for every other level. A false answer
// makes PatchGlslStageGLES switch the matching define off.
bool LevelHasExplicitUniformLocations(int32_t level)
{
    return !(level == kGfxLevelES2 || level == kGfxLevelES3 || (level >= kGfxLevelCore32 && level <= kGfxLevelCore42));
}

bool LevelRaisesVersion(int32_t level)
{
    return (level >= kGfxLevelES31 && level <= kGfxLevelES32) || (level >= kGfxLevelCore43 && level <= kGfxLevelCore45);
}

// The numbers are the engine-side values kept in m_GeometryInputKind. The -1 for other inputs,
// adjacency types among them, makes ReadLinkedStageFacts reject the program.
int32_t MapGeometryInput(GLint input)
{
    switch (input)
    {
        case GL_POINTS: return 5;
        case GL_LINES: return 3;
        case GL_LINE_STRIP: return 4;
        case GL_TRIANGLES: return 0;
        case GL_TRIANGLE_STRIP: return 1;
        default: return -1;
    }
}

// Elements of a value, 1 for a single one.
int32_t ElementCount(const GpuProgramParameters::ValueParameter& parameter)
{
    return std::max(parameter.m_ArraySize, 1);
}

bool IsMatrix(const GpuProgramParameters::ValueParameter& parameter)
{
    // Bit 0 marks a matrix. Bit 1 is a separate flag, tested in Upload, for matrices that are sent
    // as vectors, so comparing the field with 1 would miss those.
    return (parameter.m_IsMatrix & 1) != 0;
}

// Bytes one packed element of the parameter takes.
uint32_t PackedElementSize(const GpuProgramParameters::ValueParameter& parameter)
{
    // A matrix takes 16 floats in the stream even when the shader declares 3x3. Vectors of two,
    // three or four components all take 16 bytes, and a lone scalar takes 4. Every reader has to
    // step by this size to stay aligned with the next header.
    if (IsMatrix(parameter))
        return 64;
    return parameter.m_ColCount == 1 ? 4 : 16;
}

// Converts one packed entry into the parameter's own scalars (floats, or integers stored in float
// storage); false for a shape the program does not take.
bool ConvertEntry(const GpuProgramParameters::ValueParameter& parameter, const uint8_t* data, int32_t elements, std::vector<float>& out)
{
    // Callers reuse one vector for many entries, so the previous entry's scalars are dropped
    // first.
    out.clear();
    const bool integer = parameter.m_Type != 0;
    if (IsMatrix(parameter))
    {
        if (parameter.m_RowCount == 4 && parameter.m_ColCount == 4)
        {
            out.resize(size_t(elements) * 16);
            std::memcpy(out.data(), data, out.size() * 4);
            return true;
        }
        if (parameter.m_RowCount == 3 && parameter.m_ColCount == 3)
        {
            // Picks the upper-left 3x3 out of a 4x4 matrix: the first three floats of each of the
            // first three groups of four. Indices 3, 7 and 11 and the whole last group are
            // skipped, leaving 9 tightly packed floats per element.
            static constexpr int kUpperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
            for (int32_t e = 0; e < elements; ++e)
            {
                const float* matrix = reinterpret_cast<const float*>(data + size_t(e) * 64);
                for (int index : kUpperLeft)
                    out.push_back(matrix[index]);
            }
            return true;
        }
        return false;
    }
    const int32_t columns = parameter.m_ColCount;
    const uint32_t stride = PackedElementSize(parameter);
    for (int32_t e = 0; e < elements; ++e)
    {
        // The stream holds integers as floats too, so the value is read as a float here and
        // converted below. With three columns the stride is still 16 bytes: three floats are taken
        // and the fourth is stepped over, and the output is tightly packed.
        const float* element = reinterpret_cast<const float*>(data + size_t(e) * stride);
        for (int32_t c = 0; c < columns; ++c)
        {
            float value = element[c];
            if (integer)
            {
                // Truncated toward zero, stored as the integer's bits.
                const uint32_t bits = parameter.m_Type == 5 ? uint32_t(value) : uint32_t(int32_t(value));
                // The integer's bits go into a float's storage, so one cache can hold all types.
                // For a signed parameter, -1.7 is stored as the bits of -1. Such a slot must be
                // reinterpreted on upload, not converted.
                std::memcpy(&value, &bits, 4);
            }
            out.push_back(value);
        }
    }
    return true;
}

// Fill value for caches that are compared by memcmp. Ordinary numbers differ from this bit
// pattern, so the first real value, zero included, is seen as a change.
float QuietNaN()
{
    const uint32_t bits = 0x7FC00000u;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Moves the caller's cursor past the word it returns. The copy by memcpy puts no alignment demand
// on the stream. No end is checked here: the stream has to carry the end markers its readers look
// for.
uint32_t ReadWord(const uint8_t*& cursor)
{
    uint32_t word;
    std::memcpy(&word, cursor, 4);
    cursor += 4;
    return word;
}
}

// Does all the work of creation and reports failure through state, not an exception. Without
// usable source, or after a failed build, m_Variants is empty, which CreateGlslGpuProgramGLES
// checks. m_NotSupported starts true and is cleared in the last step, so every early return leaves
// the program marked as not supported.
GlslGpuProgramGLES::GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, size_t length, GpuProgramCreateOutput& output)
    : m_Device(device)
    , m_DeviceSerial(device.GetSerial())
{
    m_ProgramKind = kProgramKind;
    m_NotSupported = true;
    if (source == nullptr || length == 0)
        return;

    SplitStages(source, length);
    // Has to run before compiling, since it writes the array size into m_Stages, and before the
    // uniform table is chosen below, since it sets m_KeepsStages.
    RecordInstancingTokens();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gles.hasClipDistance)
    {
        const std::string& vertex = m_Stages[kStageVertex];
        // The decimal number after the 21-character prefix is itself a bit mask, and all masks
        // found are combined. "HLSLcc_ClipDistances_3" adds bits 0 and 1; a prefix without digits
        // adds nothing.
        for (size_t at = vertex.find("HLSLcc_ClipDistances_"); at != std::string::npos; at = vertex.find("HLSLcc_ClipDistances_", at + 1))
            m_ClipDistanceMask |= uint32_t(std::strtoul(vertex.c_str() + at + 21, nullptr, 10));
    }

    m_Variants.emplace_back();
    // The second call runs only when linking succeeded, as it queries the linked program. Its
    // failure counts like a failed link, and DeleteVariants then removes the program as well.
    const bool linked = CompileAndLinkWithRetry(m_Variants.back(), m_Stages) && ReadLinkedStageFacts(m_Variants.back().program);
    if (!linked)
    {
        DeleteVariants();
        PrintConsoleMessage("Note: Creation of internal variant of shader '%s' failed.\n",
                            output.shaderName != nullptr ? output.shaderName : "<unknown>");
        return;
    }

    Variant& variant = m_Variants.back();
    output.vertexChannelMask = m_VertexChannelMask;
    m_Device.GetDeviceState().SetProgram(variant.program, HasStage(kStageHull) || HasStage(kStageDomain), m_PatchVertices, 0);
    GpuProgramParameters& parameters = output.GetOrCreateParameters();
    // The uniform names are kept when asked for and whenever variants may be built later.
    UniformTableGLES* table = (output.flags & kCreateFlagKeepUniforms) != 0 || m_KeepsStages ? &m_UniformTable : nullptr;
    ReflectGpuProgramGLES(m_Device.GetApi(), variant.program, parameters, table);
    BuildCache(parameters);
    for (int32_t i = 0; i < kBuiltinMatrixCount; ++i)
    {
        const GpuProgramParameters::BuiltinMatrixSlot& slot = parameters.GetBuiltinMatrixSlot(i);
        // A location is kept for a matrix that the shader uses as a plain uniform. One that is
        // unused or sits in a constant buffer gets -1, which makes SetBuiltinMatrix return at
        // once.
        variant.builtinLocations[i] = slot.m_Flag != 0 && slot.m_ConstantBufferIndex < 0 ? slot.m_Offset : -1;
        m_BuiltinVectorized[i] = slot.m_Vectorized;
    }
    // The buffers are created without initial data. ApplyParameters later looks them up by the
    // same key and fills them.
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
        m_Device.CreateConstantBuffer(buffer.GetKey(), nullptr, uint32_t(buffer.m_Size));

    // A program over the limit keeps its linked variant and is still handed to the caller. It
    // merely stays marked as not supported.
    if (int32_t(parameters.GetTextureParams().size()) > caps.maxTexUnits)
        PrintConsoleMessage("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                            output.shaderName != nullptr ? output.shaderName : "<unknown>");
    else
        m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    DeleteVariants();
}

void GlslGpuProgramGLES::DeleteVariants()
{
    // A program that outlives its device (a shader kept past the device's destruction) only
    // forgets its names: they went with the device's contexts, and the device is gone.
    if (GfxDeviceGLES::IsLive(m_DeviceSerial))
        for (Variant& variant : m_Variants)
            m_Device.GetApi().DeleteProgram(variant.program);
    m_Variants.clear();
    m_CurrentVariant = 0;
}

// ---- Construction steps ------------------------------------------------------------------------

void GlslGpuProgramGLES::SplitStages(const char* source, size_t length)
{
    // Bit n of m_StagesPresent stands for stage n, and an empty text means the stage is absent.
    SplitGlslStages(source, length, m_Stages);
    for (int32_t stage = kStageVertex; stage < kStageSlots; ++stage)
        if (!m_Stages[stage].empty())
            m_StagesPresent |= 1u << stage;
}

// Finds the places where the array size goes, keeps the texts with their tokens for later
// variants, and fills the default size into m_Stages. Returns false and keeps nothing when no
// stage has a place to fill. BuildInstancingVariant relies on both m_KeptStages and
// m_TokenOffsets.
bool GlslGpuProgramGLES::RecordInstancingTokens()
{
    bool any = false;
    for (int32_t stage = kStageVertex; stage < kStageSlots; ++stage)
    {
        int32_t seen = 0;
        const std::string& text = m_Stages[stage];
        // The first two occurrences in each stage are left alone and the count restarts for the
        // next stage. With tokens at 100, 150, 900 and 2000, the offsets 900 and 2000 are
        // recorded.
        for (size_t at = text.find(kInstancingToken); at != std::string::npos; at = text.find(kInstancingToken, at + kInstancingTokenLength))
            if (++seen > 2)
                m_TokenOffsets[stage].push_back(at);
        any = any || !m_TokenOffsets[stage].empty();
    }
    if (!any)
        return false;
    m_KeepsStages = true;
    const std::string padded = PaddedArraySize(GetGraphicsCaps().gles.instancingArraySize);
    for (int32_t stage = kStageVertex; stage < kStageSlots; ++stage)
    {
        // Copied before the replacement, and for every stage, including those without tokens,
        // because a new variant is compiled from the full set of texts.
        m_KeptStages[stage] = m_Stages[stage];
        for (size_t offset : m_TokenOffsets[stage])
            m_Stages[stage].replace(offset, kInstancingTokenLength, padded);
    }
    return true;
}

// Gives the attribute names found in the vertex text consecutive locations and rebuilds the
// channel mask. A text with _glesVertex, _glesNormal and _glesMultiTexCoord0 gets locations 0, 1
// and 2 and channels 0, 1 and 4, mask 0x13. It has to run before LinkProgram, since GL applies
// attribute bindings at link time. False means there are more names than the platform allows.
bool GlslGpuProgramGLES::BindAttributes(GLuint program, const std::string& vertexText)
{
    ApiGLES& api = m_Device.GetApi();
    const int32_t maximum = GetGraphicsCaps().gles.maxVertexAttributes;
    GLuint location = 0;
    m_VertexChannelMask = 0;
    return VisitVertexAttributes(vertexText, [&](const AttributeName& attribute) {
        if (int32_t(location) >= maximum)
        {
            VZ_REPORT(kModeError, "Shader uses too many vertex attributes for this platform (max is %i)", maximum);
            return false;
        }
        api.glBindAttribLocation(program, location++, attribute.name);
        m_VertexChannelMask |= 1u << attribute.channel;
        return true;
    });
}

// Produces one linked program from a set of stage texts, from a stored binary if there is one.
// variant.program is set when the result is kCompiled. The result tells a link failure from the
// others because CompileAndLinkWithRetry repeats that one alone.
GlslGpuProgramGLES::CompileResult GlslGpuProgramGLES::CompileAndLink(Variant& variant, const std::string* texts, bool retry)
{
    ApiGLES& api = m_Device.GetApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The path is derived from the texts before patching. An empty path turns off both loading
    // here and saving after the link.
    const std::string binaryPath = ProgramBinaryPath(texts);
    if (!binaryPath.empty())
    {
        variant.program = LoadProgramBinary(binaryPath, texts[kStageVertex]);
        if (variant.program != 0)
            return kCompiled;
    }

    auto present = [&](int32_t stage) { return !texts[stage].empty(); };
    // Checked before any shader object is created, so this return has nothing to release.
    if ((present(kStageGeometry) && (caps.shaderCaps & kShaderCapsGeometry) == 0) ||
        ((present(kStageHull) || present(kStageDomain)) && (caps.shaderCaps & kShaderCapsTessellation) == 0))
        return kStageUnsupported;

    // Shaders by stage number; 0 for none.
    GLuint shaders[kStageSlots] = {};
    if (present(kStageVertex))
    {
        const std::string& vertex = texts[kStageVertex];
        if (!caps.gles.hasVertexTextures && (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
        else
            shaders[kStageVertex] = api.CreateShader(kGLShaderStageVertex, PatchGlslStageGLES(caps, kStageVertex, vertex, retry).c_str());
    }
    for (int32_t stage = kStageFragment; stage < kStageSlots; ++stage)
        if (present(stage))
            shaders[stage] = api.CreateShader(kStageTypes[stage], PatchGlslStageGLES(caps, stage, texts[stage], retry).c_str());

    bool compiled = true;
    constexpr int32_t kCheckOrder[] = {kStageVertex, kStageFragment, kStageGeometry, kStageHull, kStageDomain};
    for (int32_t stage : kCheckOrder)
    {
        // A slot of 0 has no shader to check. The loop goes on after a failure, so each of the
        // created shaders is checked.
        if (shaders[stage] == 0 || api.CheckShader(shaders[stage]))
            continue;
        // Clearing the slot keeps the failed name out of the attachment list and out of the
        // deletion at the end.
        shaders[stage] = 0;
        // Some drivers refuse the cube-map LOD functions of the extension: the fragment stage is
        // compiled once more with them rewritten.
        if (stage == kStageFragment && caps.gles.hasPowerVRCubeLodWorkaround)
        {
            shaders[stage] = api.CreateShader(kGLShaderStageFragment, PatchGlslStageGLES(caps, stage, texts[stage], retry, true).c_str());
            if (api.CheckShader(shaders[stage]))
                continue;
            shaders[stage] = 0;
        }
        compiled = false;
    }

    CompileResult result = kCompileFailed;
    if (compiled)
    {
        // Attachment order: vertex, hull, domain, geometry, fragment.
        const GLuint attached[5] = {
            shaders[kStageVertex], shaders[kStageHull], shaders[kStageDomain], shaders[kStageGeometry], shaders[kStageFragment]};
        GLuint program = api.CreateProgram(attached);
        if (!BindAttributes(program, texts[kStageVertex]))
        {
            api.DeleteProgram(program);
            result = kLinkFailed;
        }
        else
        {
            api.LinkProgram(program);
            if (!caps.gles.requireKeepShadersAttached)
            {
                GLuint detached[5] = {attached[0], attached[1], attached[2], attached[3], attached[4]};
                // Index 1 is the hull shader in the attachment order above. Zeroing it in this
                // copy leaves that shader attached while the others are detached.
                if (caps.gles.hasDomainStageBinaryWorkaround)
                    detached[1] = 0;
                api.DetachShaders(program, detached);
            }
            if (api.CheckProgram(program))
            {
                variant.program = program;
                if (!binaryPath.empty())
                    SaveProgramBinary(binaryPath, program);
                result = kCompiled;
            }
            else
                result = kLinkFailed;
        }
    }
    // Reached whether compiling and linking worked or not. GL keeps a deleted shader alive while
    // it is attached to a program, so this also holds when the shaders were left attached.
    for (GLuint& shader : shaders)
        api.DeleteShader(shader);
    return result;
}

// The second attempt patches the fragment stage so that its GL_FRAGMENT_PRECISION_HIGH branch is
// taken unconditionally. It is made after a link failure on a device without high precision in
// fragment shaders; compile errors and unsupported stages are final.
bool GlslGpuProgramGLES::CompileAndLinkWithRetry(Variant& variant, const std::string* texts)
{
    CompileResult result = CompileAndLink(variant, texts, false);
    if (result == kLinkFailed && !GetGraphicsCaps().gles.hasHighpFragmentShader)
        result = CompileAndLink(variant, texts, true);
    return result == kCompiled;
}

// Reads what draws need to know about the linked stages. It runs for the first variant, and the
// results serve all variants. Each query is guarded by its stage because GL reports an error when
// the program lacks the stage.
bool GlslGpuProgramGLES::ReadLinkedStageFacts(GLuint program)
{
    ApiGLES& api = m_Device.GetApi();
    if (HasStage(kStageHull))
        api.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (HasStage(kStageGeometry))
    {
        GLint input = 0;
        api.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        m_GeometryInputKind = MapGeometryInput(input);
        if (m_GeometryInputKind < 0)
        {
            ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
            return false;
        }
    }
    return true;
}

// Lays the default-block values out one after another, with offsets counted in floats. A
// 4-component vector, an array of two 4x4 matrices and a scalar get offsets 0, 4 and 36, 37 floats
// in all. Records, uniform locations and value parameters share one index, so none of them may be
// reordered alone. Stamp 0 marks a value that was not staged yet.
void GlslGpuProgramGLES::BuildCache(const GpuProgramParameters& parameters)
{
    Variant& variant = m_Variants.front();
    int32_t offset = 0;
    for (const GpuProgramParameters::ValueParameter& parameter : parameters.GetValueParams())
    {
        m_Cache.push_back(CacheRecord{parameter.m_Name, offset, 0});
        variant.uniformLocations.push_back(parameter.m_Index);
        offset += ElementCount(parameter) * parameter.m_RowCount * parameter.m_ColCount;
    }
    m_CacheValues.assign(size_t(offset), QuietNaN());
}

// ---- Variants ----------------------------------------------------------------------------------

GlslGpuProgramGLES::Variant::Variant()
{
    // Makes the first SetBuiltinMatrix on this variant differ from the remembered value, so the
    // matrix is sent.
    std::fill(&builtinValues[0][0], &builtinValues[0][0] + kBuiltinMatrixCount * 16, QuietNaN());
}

GlslGpuProgramGLES::Variant* GlslGpuProgramGLES::CurrentVariant()
{
    // m_CurrentVariant holds an index plus the kNeedsBinding flag, which has to be masked off
    // first. With no variants the result is null. The pointer must not be kept across
    // BuildInstancingVariant, which inserts into the list.
    const uint32_t index = m_CurrentVariant & ~kNeedsBinding;
    return index < m_Variants.size() ? &m_Variants[index] : nullptr;
}

const GlslGpuProgramGLES::Variant* GlslGpuProgramGLES::CurrentVariant() const
{
    const uint32_t index = m_CurrentVariant & ~kNeedsBinding;
    return index < m_Variants.size() ? &m_Variants[index] : nullptr;
}

GLuint GlslGpuProgramGLES::GetCurrentGLProgram() const
{
    const Variant* variant = CurrentVariant();
    return variant != nullptr ? variant->program : 0;
}

GLint GlslGpuProgramGLES::GetBuiltinLocation(int32_t index) const
{
    const Variant* variant = CurrentVariant();
    return variant != nullptr ? variant->builtinLocations[index] : -1;
}

int32_t GlslGpuProgramGLES::GetCurrentVariantKey() const
{
    const Variant* variant = CurrentVariant();
    return variant != nullptr ? variant->key : -1;
}

void GlslGpuProgramGLES::MakeCurrent(const Variant& variant)
{
    m_Device.GetDeviceState().SetProgram(variant.program, HasStage(kStageHull) || HasStage(kStageDomain), m_PatchVertices, m_ClipDistanceMask);
}

// Builds the variant for one array size and makes it current. The position has to be the lower
// bound for the size, since PrepareDraw's binary search needs the list sorted by key. On failure
// the list and the current variant stay unchanged, and false is returned.
bool GlslGpuProgramGLES::BuildInstancingVariant(size_t position, int32_t arraySize, const GpuProgramParameters& parameters)
{
    const std::string padded = PaddedArraySize(uint32_t(arraySize));
    std::string texts[kStageSlots];
    for (int32_t stage = kStageVertex; stage < kStageSlots; ++stage)
    {
        texts[stage] = m_KeptStages[stage];
        for (size_t offset : m_TokenOffsets[stage])
            texts[stage].replace(offset, kInstancingTokenLength, padded);
    }
    Variant built;
    if (!CompileAndLinkWithRetry(built, texts))
        return false;
    built.key = arraySize;
    const auto inserted = m_Variants.insert(m_Variants.begin() + std::ptrdiff_t(position), std::move(built));
    // Inserting shifts the variants behind this position, so the old index could now name another
    // one. Setting it here keeps index and list in step.
    m_CurrentVariant = uint32_t(position);
    MakeCurrent(*inserted);
    // A newly linked program may place its uniforms elsewhere, so the locations are looked up
    // again for this variant, by the names the constructor kept in m_UniformTable.
    ResolveVariantUniformsGLES(
        m_Device.GetApi(), inserted->program, parameters, m_UniformTable, inserted->uniformLocations, inserted->builtinLocations);
    if (!m_DebugName.empty())
        m_Device.GetApi().SetObjectLabel(2, inserted->program, m_DebugName.c_str());
    return true;
}

// Picks the variant for the array size, makes it current and brings its uniforms up to date. If no
// variant has the size and the texts were not kept, or the build fails, the draw goes on with the
// variant that was current.
void GlslGpuProgramGLES::PrepareDraw(uint64_t stamp, const GpuProgramParameters& parameters, int32_t instancingArraySize)
{
    if (m_Variants.empty())
        return;
    if (CurrentVariant()->key != instancingArraySize)
    {
        const auto found = std::lower_bound(
            m_Variants.begin(), m_Variants.end(), instancingArraySize, [](const Variant& variant, int32_t key) { return variant.key < key; });
        const size_t position = size_t(found - m_Variants.begin());
        if (found != m_Variants.end() && found->key == instancingArraySize)
            m_CurrentVariant = uint32_t(position) | (m_CurrentVariant & kNeedsBinding);
        else if (m_KeepsStages)
            BuildInstancingVariant(position, instancingArraySize, parameters);
    }
    // Made current for every draw: code that draws with a program of its own (the blitter) may
    // have bound it since, and the call layer drops the call when GL already has this one.
    Variant& variant = *CurrentVariant();
    MakeCurrent(variant);
    m_CurrentVariant &= ~kNeedsBinding;
    // Follows MakeCurrent because glUniform calls act on the program in use. The stamp is noted
    // per variant, since each GL program has its own uniform values: a variant that sat out
    // several draws still receives everything staged meanwhile.
    Upload(variant, parameters, variant.lastAppliedStamp);
    variant.lastAppliedStamp = stamp;
}

// Sends the matrix straight to GL unless this variant already holds the same 64 bytes. The variant
// has to be the program in use, as after PrepareDraw, because glUniform calls take no program.
void GlslGpuProgramGLES::SetBuiltinMatrix(int32_t index, const Matrix4x4f& matrix)
{
    Variant* variant = CurrentVariant();
    if (variant == nullptr || variant->builtinLocations[index] < 0 || std::memcmp(variant->builtinValues[index], matrix.m_Data, 64) == 0)
        return;
    std::memcpy(variant->builtinValues[index], matrix.m_Data, 64);
    ApiGLES& api = m_Device.GetApi();
    // A vectorized matrix is declared in the shader as four 4-component vectors, so the same 16
    // floats go out as vectors.
    if (m_BuiltinVectorized[index])
        api.glUniform4fv(variant->builtinLocations[index], 4, matrix.m_Data);
    else
        api.glUniformMatrix4fv(variant->builtinLocations[index], 1, GL_FALSE, matrix.m_Data);
}

void GlslGpuProgramGLES::SetDebugName(const char* name)
{
    // The name is remembered when variants may still be built, so that BuildInstancingVariant can
    // label them too. A null name is stored as empty, and later variants then get no label.
    if (m_KeepsStages)
        m_DebugName = name != nullptr ? name : "";
    for (const Variant& variant : m_Variants)
        m_Device.GetApi().SetObjectLabel(2, variant.program, name);
}

// ---- Parameter values --------------------------------------------------------------------------

void GlslGpuProgramGLES::StageValue(uint64_t stamp, size_t parameterIndex, const float* values, int32_t count)
{
    CacheRecord& record = m_Cache[parameterIndex];
    float* cached = m_CacheValues.data() + record.offset;
    // Values up to the size of one 4x4 matrix are compared, and an equal one keeps its old stamp,
    // so it is not uploaded again on its account. Longer arrays are copied and stamped without
    // comparing.
    if (count <= 16 && std::memcmp(cached, values, size_t(count) * 4) == 0)
        return;
    std::memcpy(cached, values, size_t(count) * 4);
    record.stamp = stamp;
}

// Walks one packed stream from front to back: default-block values, the constant buffers in order,
// textures, buffers, samplers. No section has a length, so each must be consumed exactly for the
// next to be found. Default-block values are only staged here and reach GL in PrepareDraw.
void GlslGpuProgramGLES::ApplyParameters(uint64_t stamp, const GpuProgramParameters& parameters, const uint8_t* packed, bool bindConstantBuffers)
{
    if (packed == nullptr || m_Variants.empty())
        return;
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = parameters.GetValueParams();
    std::vector<float> converted;
    const uint8_t* cursor = packed;
    // Default-block values.
    for (uint32_t header = ReadWord(cursor); (header & 0xFFFF) != 0xFFFF; header = ReadWord(cursor))
    {
        // The low 16 bits are the parameter index and the high 16 bits the element count; index
        // 0xFFFF ends the list. 0x00030002 announces three elements of parameter 2, which for a
        // 4-component vector means 48 bytes of data.
        const size_t index = header & 0xFFFF;
        const int32_t elements = int32_t(header >> 16);
        // Without the parameter the size of its data is unknown, so the rest of the stream cannot
        // be located and is given up.
        if (index >= values.size())
            return;
        const GpuProgramParameters::ValueParameter& parameter = values[index];
        // Limits the staged floats to the room BuildCache reserved for this parameter. The cursor
        // below still moves by the stream's own count, surplus elements included.
        const int32_t wanted = std::min(elements, ElementCount(parameter));
        if (ConvertEntry(parameter, cursor, wanted, converted) && index < m_Cache.size())
            StageValue(stamp, index, converted.data(), int32_t(converted.size()));
        cursor += size_t(elements) * PackedElementSize(parameter);
    }
    // Constant buffers, in the parameters' order.
    ConstantBufferSetGLES& buffers = m_Device.GetConstantBuffers();
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        // A buffer the device does not know has a negative index. Its entries are still walked,
        // without being written, so that the cursor reaches the next buffer's list.
        const int32_t bufferIndex = buffers.FindIndex(buffer.GetKey());
        if (bufferIndex >= 0 && bindConstantBuffers)
            buffers.SetBinding(bufferIndex, buffer.m_BindIndex);
        for (uint32_t header = ReadWord(cursor); (header & 0xFFFF) != 0xFFFF; header = ReadWord(cursor))
        {
            const size_t index = header & 0xFFFF;
            const int32_t elements = int32_t(header >> 16);
            if (index >= buffer.m_ValueParams.size())
                return;
            const GpuProgramParameters::ValueParameter& parameter = buffer.m_ValueParams[index];
            if (bufferIndex >= 0 && ConvertEntry(parameter, cursor, std::min(elements, ElementCount(parameter)), converted))
            {
                // Constant-buffer arrays put every element of a scalar or vector in its own
                // 16-byte slot; a single vector writes only its own components.
                const int32_t columns = IsMatrix(parameter) ? 0 : parameter.m_ColCount;
                if (IsMatrix(parameter))
                    buffers.SetData(bufferIndex, uint32_t(parameter.m_Index), converted.data(), uint32_t(converted.size() * 4));
                else if (elements <= 1)
                    buffers.SetData(bufferIndex, uint32_t(parameter.m_Index), converted.data(), uint32_t(columns * 4));
                else
                    for (int32_t e = 0; e < int32_t(converted.size()) / columns; ++e)
                    {
                        float slot[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                        std::memcpy(slot, converted.data() + size_t(e) * columns, size_t(columns) * 4);
                        buffers.SetData(bufferIndex, uint32_t(parameter.m_Index + e * 16), slot, 16);
                    }
            }
            cursor += size_t(elements) * PackedElementSize(parameter);
        }
    }
    // Textures, then buffers (parameter index and buffer pairs up to -1), then samplers: handed to
    // the device.
    cursor = ApplyPackedTextures(cursor, m_Device, kTextureStage);
    const dynamic_array<GpuProgramParameters::BufferBinding>& bufferParams = parameters.GetBufferParams();
    for (uint32_t index = ReadWord(cursor); index != 0xFFFFFFFFu; index = ReadWord(cursor))
    {
        // Both words of the pair are read before the checks, so skipping a pair leaves the cursor
        // at the next one.
        const int32_t buffer = int32_t(ReadWord(cursor));
        if (buffer == 0 || index >= bufferParams.size())
            continue;
        const GpuProgramParameters::BufferBinding& binding = bufferParams[index];
        // A counter without a storage block of its name has binding -1: only the counter binds.
        const int32_t bufferBinding = binding.m_Index == -1 ? GfxDeviceGLES::kNoBufferBinding : binding.m_Index;
        m_Device.BindBufferForRandomWrite(buffer, bufferBinding, binding.m_Values[0], binding.m_Values[1], true, false);
    }
    ApplyPackedSamplers(cursor, m_Device, kTextureStage);
}

// Sends the staged values to the program in use, which has to be this variant's. Works from the
// cache alone and changes no stamps.
void GlslGpuProgramGLES::Upload(const Variant& variant, const GpuProgramParameters& parameters, uint64_t fromStamp)
{
    ApiGLES& api = m_Device.GetApi();
    const dynamic_array<GpuProgramParameters::ValueParameter>& values = parameters.GetValueParams();
    const size_t count = std::min(m_Cache.size(), values.size());
    for (size_t i = 0; i < count; ++i)
    {
        const CacheRecord& record = m_Cache[i];
        // A value never staged keeps GL's own initial value.
        if (record.stamp == 0 || record.stamp < fromStamp)
            continue;
        // The parameter may not exist in this variant; such a uniform has a negative location and
        // is left out.
        const GLint location = i < variant.uniformLocations.size() ? variant.uniformLocations[i] : -1;
        if (location < 0)
            continue;
        const GpuProgramParameters::ValueParameter& parameter = values[i];
        const GLsizei elements = ElementCount(parameter);
        const float* data = m_CacheValues.data() + record.offset;
        // The matrix is declared as an array of vectors in the shader, so the count becomes
        // vectors instead of matrices: two 4x4 matrices go out as eight 4-component vectors.
        const bool vectors = (parameter.m_IsMatrix & 2) != 0;
        if (IsMatrix(parameter))
        {
            if (parameter.m_RowCount == 4 && parameter.m_ColCount == 4)
                vectors ? api.glUniform4fv(location, 4 * elements, data) : api.glUniformMatrix4fv(location, elements, GL_FALSE, data);
            else if (parameter.m_RowCount == 3 && parameter.m_ColCount == 3)
                vectors ? api.glUniform3fv(location, 3 * elements, data) : api.glUniformMatrix3fv(location, elements, GL_FALSE, data);
            continue;
        }
        if (parameter.m_RowCount != 1 || parameter.m_ColCount < 1 || parameter.m_ColCount > 4)
            continue;
        // Views of the same storage, not conversions: ConvertEntry stored integers as raw bits.
        const GLint* integers = reinterpret_cast<const GLint*>(data);
        const GLuint* unsignedIntegers = reinterpret_cast<const GLuint*>(data);
        // Type 0 is float, 5 is unsigned, and every other type is sent as signed integers,
        // matching the split in ConvertEntry.
        switch (parameter.m_Type == 0 ? 0 : parameter.m_Type == 5 ? 5 : 1)
        {
            case 0:
            {
                decltype(api.glUniform1fv) calls[4] = {api.glUniform1fv, api.glUniform2fv, api.glUniform3fv, api.glUniform4fv};
                // The table is indexed by column count, which the check above limits to 1 to 4.
                calls[parameter.m_ColCount - 1](location, elements, data);
                break;
            }
            case 5:
            {
                decltype(api.glUniform1uiv) calls[4] = {api.glUniform1uiv, api.glUniform2uiv, api.glUniform3uiv, api.glUniform4uiv};
                calls[parameter.m_ColCount - 1](location, elements, unsignedIntegers);
                break;
            }
            default:
            {
                decltype(api.glUniform1iv) calls[4] = {api.glUniform1iv, api.glUniform2iv, api.glUniform3iv, api.glUniform4iv};
                calls[parameter.m_ColCount - 1](location, elements, integers);
                break;
            }
        }
    }
}

// Position of the first character that is not blank, comment or preprocessor directive; the text's
// size if there is none. For "#version 300 es\nvoid main" it is 16. Defines are inserted here
// because GLSL wants "#version" ahead of everything but blanks and comments. Conditional
// directives are passed like any other, without being evaluated.
size_t FindGlslHeaderEndGLES(const std::string& text)
{
    const size_t size = text.size();
    // The end of the block comment opened at the position, or npos when it is not closed.
    auto skipComment = [&](size_t at) {
        const size_t close = text.find("*/", at + 2);
        return close == std::string::npos ? close : close + 2;
    };
    size_t at = 0;
    while (at < size)
    {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            ++at;
        else if (text.compare(at, 2, "/*") == 0)
        {
            at = skipComment(at);
            if (at == std::string::npos)
                return size;
        }
        else if (text.compare(at, 2, "//") == 0)
        {
            // Stops at the line end without consuming it; the blank branch takes it on the next
            // round.
            while (at < size && text[at] != '\n' && text[at] != '\r')
                ++at;
        }
        else if (c == '#')
        {
            // A directive runs to the end of its line; a block comment inside it belongs to it,
            // also when the comment spans lines.
            while (at < size && text[at] != '\n' && text[at] != '\r')
            {
                if (text.compare(at, 2, "/*") == 0)
                {
                    at = skipComment(at);
                    if (at == std::string::npos)
                        return size;
                }
                else
                    ++at;
            }
        }
        else
            break;
    }
    return at;
}

// Returns a patched copy of one stage's text; the source stays as it is, so the caller can patch
// it again with other flags. Each step searches the text anew, because insertions and the erase
// move what follows.
std::string PatchGlslStageGLES(const GraphicsCaps& caps, int32_t stage, const std::string& source, bool retry, bool cubeLodRewrite)
{
    const GraphicsCaps::GLES& gles = caps.gles;
    const int32_t level = gles.featureLevel;
    const bool vertex = stage == GlslGpuProgramGLES::kStageVertex;
    const bool fragment = stage == GlslGpuProgramGLES::kStageFragment;
    std::string text = source;
    if ((vertex || fragment) && gles.hasAdrenoES3Workaround)
        text.insert(FindGlslHeaderEndGLES(text), "#define VUZAD_ADRENO_ES3 1\n");
    // The shader text is written with the feature on, so this and the next step switch off what
    // the context lacks.
    if (!gles.hasUniformBuffer)
        ReplaceDefineValue(text, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", '0');
    if (!LevelHasExplicitUniformLocations(level))
        ReplaceDefineValue(text, "#define VUZAD_SUPPORTS_UNIFORM_LOCATION 1", '0');
    if (LevelRaisesVersion(level))
    {
        const size_t at = text.find("#version ");
        // The number starts 9 characters after "#version ". Its first two digits are replaced: 300
        // becomes 310 on a 3.1 context, and 150 becomes 450 on a 4.5 one. Version 100 texts are
        // left alone, as that is a different language version with its own syntax.
        if (at != std::string::npos && text.compare(at + 9, 3, "100") != 0 && at + 10 < text.size())
        {
            text[at + 9] = char('0' + gles.majorVersion);
            text[at + 10] = char('0' + gles.minorVersion);
        }
    }
    if (fragment && retry)
    {
        const size_t at = text.find("#ifdef GL_FRAGMENT_PRECISION_HIGH");
        if (at != std::string::npos)
        {
            // Padded to the replaced line's 33 characters.
            std::string always("#if 1");
            always.resize(33, ' ');
            // The line becomes a condition that holds, and it still opens a conditional, so the
            // "#else" and "#endif" that follow keep their partner. The first occurrence is the one
            // replaced.
            text.replace(at, 33, always);
        }
    }
    if (fragment && cubeLodRewrite && gles.hasPowerVRCubeLodWorkaround &&
        (text.find("textureCubeLodEXT") != std::string::npos || text.find("textureCubeGradEXT") != std::string::npos))
    {
        PrintConsoleMessage("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
        PrintConsoleMessage("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
        PrintConsoleMessage("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
        // "textureCube" has 11 characters, so the suffix is compared at 11. In textureCubeLodEXT
        // the "EXT" starts at 14 and is blanked; in textureCubeGradEXT it starts at 15 and becomes
        // "ARB". Neither changes the length, and other textureCube calls stay as they are.
        for (size_t at = text.find("textureCube"); at != std::string::npos; at = text.find("textureCube", at + 11))
        {
            if (text.compare(at + 11, 6, "LodEXT") == 0)
                text.replace(at + 14, 3, "   ");
            else if (text.compare(at + 11, 7, "GradEXT") == 0)
                text.replace(at + 15, 3, "ARB");
        }
    }
    if (fragment && gles.hasDynamicIndexingInFragmentShaders)
        ReplaceDefineValue(text, "#define VUZAD_DYNAMIC_INDEX_ES2 0", '1');
    // If the Adreno define was inserted above, the header now ends behind it, so this one follows
    // it.
    if ((vertex || fragment) && gles.hasStripTransposeWorkaround)
        text.insert(FindGlslHeaderEndGLES(text), "#define VUZAD_GLSL_STRIP_TRANSPOSE\n");
    if (vertex && !gles.hasVertexTextures && gles.isNvidiaGpu)
    {
        // Looks for the extension's name, then back to the nearest "#extension" before it, and
        // removes that directive up to its line end. The newline stays, so later lines keep their
        // numbers.
        const size_t name = text.find("GL_OES_EGL_image_external");
        const size_t directive = name != std::string::npos ? text.rfind("#extension", name) : std::string::npos;
        if (directive != std::string::npos)
        {
            const size_t lineEnd = text.find('\n', directive);
            text.erase(directive, lineEnd == std::string::npos ? std::string::npos : lineEnd - directive);
        }
    }
    return text;
}

// Creates a program on the real device and gives it to the caller, who owns it. Null means no
// device or no linked variant. A program with too many textures is still returned, marked as not
// supported.
GpuProgram* CreateGlslGpuProgramGLES(int32_t, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output)
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Compiled program data may carry its terminating zero.
    const char* text = reinterpret_cast<const char*>(source.data());
    // Stops at the first zero byte or at the end of the data, so the length excludes a terminator
    // but does not depend on one.
    const size_t length = text != nullptr ? strnlen(text, source.size()) : 0;
    GlslGpuProgramGLES* program = new GlslGpuProgramGLES(*static_cast<GfxDeviceGLES*>(device), text, length, output);
    if (!program->HasVariants())
    {
        delete program;
        return nullptr;
    }
    return program;
}

// Works out the vertex channels from the text alone, without device or compilation. It uses the
// same split and the same name table as BindAttributes, but visits every name, with no attribute
// limit to stop it.
uint32_t GetGlslVertexChannelsGLES(const char* source, size_t length)
{
    std::string stages[GlslGpuProgramGLES::kStageSlots];
    SplitGlslStages(source, length, stages);
    uint32_t channels = 0;
    VisitVertexAttributes(stages[GlslGpuProgramGLES::kStageVertex], [&](const AttributeName& attribute) {
        channels |= 1u << attribute.channel;
        return true;
    });
    return channels;
}
