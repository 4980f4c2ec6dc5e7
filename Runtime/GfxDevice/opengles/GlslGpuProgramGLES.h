#pragma once
// A GPU program of this backend made from one combined GLSL text holding every stage: the text is
// split into its "#ifdef VERTEX", "FRAGMENT", "GEOMETRY", "HULL" and "DOMAIN" blocks (the rest is
// common text put in front of each), each stage is patched for the running context, compiled and
// linked into one GL program whose vertex attributes are bound by the engine's attribute names.
// Programs whose text holds runtime-instancing array-size tokens keep their stage texts and build
// one variant per instancing array size on demand; with the program-binary cache switched on a
// variant is loaded from the binary its texts last linked to. The program owns the cache through which
// parameter values reach GL: values are staged and compared when the device applies them, and
// only the changed ones are uploaded just before a draw.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

class GfxDeviceGLES;
class Matrix4x4f;
struct GraphicsCaps;
struct GpuProgramCreateOutput;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // The program kind the device checks before it treats a program as one of these.
    static constexpr int32_t kProgramKind = 6;
    // Stage numbers; 0 is never used.
    enum Stage : int32_t
    {
        kStageVertex = 1,
        kStageFragment = 2,
        kStageGeometry = 3,
        kStageHull = 4,
        kStageDomain = 5,
        kStageSlots = 6,
    };
    static constexpr int32_t kBuiltinMatrixCount = 6;

    // Builds the default variant from the text and reflects its parameters into the output's
    // parameters; on failure the program has no variant (and stays unsupported).
    GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, size_t length, GpuProgramCreateOutput& output);
    ~GlslGpuProgramGLES() override;

    bool HasVariants() const { return !m_Variants.empty(); }
    bool HasStage(int32_t stage) const { return (m_StagesPresent & (1u << stage)) != 0; }
    // The primitive kind a geometry stage expects (0 triangles ... 5 points), -1 without one.
    int32_t GetGeometryInputKind() const { return m_GeometryInputKind; }
    // The GL program of the variant in use; 0 when there is none.
    GLuint GetCurrentGLProgram() const;
    // The variant in use's location of a built-in matrix (-1 when the program lacks it) and whether
    // the program declares it as four vectors.
    GLint GetBuiltinLocation(int32_t index) const;
    bool IsBuiltinVectorized(int32_t index) const { return m_BuiltinVectorized[index]; }
    int32_t GetVariantCount() const { return int32_t(m_Variants.size()); }
    int32_t GetCurrentVariantKey() const;

    // Stages the packed values (the device layer's packed layout): default-block values are
    // compared with the cache, constant-buffer values written into the device's buffers (bound
    // to their bind points when bindConstantBuffers is set); textures and samplers go to the
    // device.
    void ApplyParameters(uint64_t stamp, const GpuProgramParameters& parameters, const uint8_t* packed, bool bindConstantBuffers);
    // Selects (or builds) the variant of the instancing array size, binds it when needed and
    // uploads the values staged since that variant last drew.
    void PrepareDraw(uint64_t stamp, const GpuProgramParameters& parameters, int32_t instancingArraySize);
    // The device sets this whenever it sets the program for drawing.
    void MarkNeedsBinding() { m_CurrentVariant |= kNeedsBinding; }
    // Uploads a built-in matrix of the variant in use to its uniform unless the variant already
    // holds those values.
    void SetBuiltinMatrix(int32_t index, const Matrix4x4f& matrix);
    // Labels the GL program of every variant (and keeps the name for later variants).
    void SetDebugName(const char* name);

private:
    static constexpr uint32_t kNeedsBinding = 0x80000000u;

    struct Variant
    {
        int32_t key = 0;
        GLuint program = 0;
        uint64_t lastAppliedStamp = 0;
        std::vector<GLint> uniformLocations;
        GLint builtinLocations[kBuiltinMatrixCount] = {-1, -1, -1, -1, -1, -1};
        // The built-in matrices last uploaded (quiet NaNs until the first upload).
        float builtinValues[kBuiltinMatrixCount][16];
        Variant();
    };
    struct CacheRecord
    {
        int32_t nameID;
        int32_t offset;
        uint64_t stamp;
    };
    // 0 success, 1 a shader failed to compile, 2 the link failed, 3 an unsupported stage.
    enum CompileResult : int32_t
    {
        kCompiled = 0,
        kCompileFailed = 1,
        kLinkFailed = 2,
        kStageUnsupported = 3,
    };

    void SplitStages(const char* source, size_t length);
    bool RecordInstancingTokens();
    CompileResult CompileAndLink(Variant& variant, const std::string* texts, bool retry);
    // The program-binary cache: the file of the stage texts ("" when the cache is off or not
    // used for this program), a program loaded from it (0 on a miss, nothing left behind) and
    // the linked program's binary written to it.
    std::string ProgramBinaryPath(const std::string* texts) const;
    GLuint LoadProgramBinary(const std::string& path, const std::string& vertexText);
    void SaveProgramBinary(const std::string& path, GLuint program);
    bool CompileAndLinkWithRetry(Variant& variant, const std::string* texts);
    bool BindAttributes(GLuint program, const std::string& vertexText);
    bool ReadLinkedStageFacts(GLuint program);
    void BuildCache(const GpuProgramParameters& parameters);
    void MakeCurrent(const Variant& variant);
    bool BuildInstancingVariant(size_t position, int32_t arraySize, const GpuProgramParameters& parameters);
    void StageValue(uint64_t stamp, size_t parameterIndex, const float* values, int32_t count);
    void Upload(const Variant& variant, const GpuProgramParameters& parameters, uint64_t fromStamp);
    Variant* CurrentVariant();
    const Variant* CurrentVariant() const;
    void DeleteVariants();

    GfxDeviceGLES& m_Device;
    uint64_t m_DeviceSerial;
    std::vector<Variant> m_Variants;
    uint32_t m_CurrentVariant = 0;
    // Working stage texts (patched for instancing) and the unpatched ones kept for variants.
    std::string m_Stages[kStageSlots];
    std::string m_KeptStages[kStageSlots];
    std::vector<size_t> m_TokenOffsets[kStageSlots];
    bool m_KeepsStages = false;
    uint32_t m_StagesPresent = 0;
    uint32_t m_ClipDistanceMask = 0;
    GLint m_PatchVertices = 0;
    int32_t m_GeometryInputKind = -1;
    std::string m_DebugName;
    UniformTableGLES m_UniformTable;
    bool m_BuiltinVectorized[kBuiltinMatrixCount] = {};
    std::vector<CacheRecord> m_Cache;
    std::vector<float> m_CacheValues;
};

// The creator the device layer's program factory calls for the GLSL program types on this
// backend's renderers: a program of the real device, or null when it failed to build.
GpuProgram* CreateGlslGpuProgramGLES(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output);

// The vertex channels a combined text's vertex stage reads: the channel of every attribute name
// it holds, as a program of the text binds its inputs (the mask its programs link with).
uint32_t GetGlslVertexChannelsGLES(const char* source, size_t length);
// One stage's text as the running context compiles it: in vertex and fragment stages the defines
// of the Adreno ES3 and strip-transpose workarounds inserted after the header; the uniform-buffer
// and uniform-location defines switched off where the context lacks them; the "#version"
// directive raised to the context's version on the levels that need it (never "#version 100");
// in a fragment stage high precision forced on the retry after a failed link, the cube-map LOD
// functions of the extension rewritten on the second compile under their workaround, and dynamic
// indexing switched on where the context has it; in a vertex stage on an NVIDIA GPU without
// vertex textures the external-image extension directive removed.
std::string PatchGlslStageGLES(const GraphicsCaps& caps, int32_t stage, const std::string& text, bool retry, bool cubeLodRewrite = false);
// Where a stage text's header ends: the header is the longest prefix of whitespace, "#" and "//"
// lines and block comments (a block comment inside a "#" line belongs to that line); an
// unterminated block comment makes the whole text header.
size_t FindGlslHeaderEndGLES(const std::string& text);
