#pragma once
// The GL call layer: the only place of the OpenGL ES backend that calls GL. It owns the context's
// entry-point table (looked up by name), runs the start-up sequence (extensions, entry points,
// capabilities, translation tables), and keeps a copy of GL's binding and enable state so that a
// request equal to the cached state makes no GL call. Used only by the thread that owns its
// context; nothing in it is locked.
#include <cstdint>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/EntryPointsGLES.h"

class TranslateGLES;
struct GraphicsCaps;

// The context handle that stands for no context.
constexpr uint64_t kGLESNoContext = 0xDEADDEADDEADDEADull;
// The name a deleted handle gets, and the name handed to GL for another context's object.
constexpr GLuint kGLESInvalidName = 0xFFFFFFFFu;

// A GL object that belongs to one context (framebuffers, vertex arrays): its name and the handle
// of the context that owns it.
struct GLObjectPair
{
    GLuint name = kGLESInvalidName;
    uint64_t context = kGLESNoContext;

    bool operator==(const GLObjectPair&) const = default;
};

// Capabilities switched with glEnable and glDisable, by the index callers pass.
enum GLCapability : int32_t
{
    kGLCapBlend,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapDepthClamp,
    kGLCapCount,
};

// Buffer targets by the index callers pass; the first six are cached.
enum GLBufferTarget : int32_t
{
    kGLBufferTargetElementArray,
    kGLBufferTargetArray,
    kGLBufferTargetCopyWrite,
    kGLBufferTargetCopyRead,
    kGLBufferTargetDispatchIndirect,
    kGLBufferTargetDrawIndirect,
    kGLBufferTargetUniform,
    kGLBufferTargetTransformFeedback,
    kGLBufferTargetShaderStorage,
    kGLBufferTargetAtomicCounter,
    kGLBufferTargetCount,
    kGLCachedBufferTargetCount = kGLBufferTargetUniform,
};

enum GLFramebufferTarget : int32_t
{
    kGLFramebufferDraw = 0,
    kGLFramebufferRead = 1,
};

// Shader stages by the device layer's index.
enum GLShaderStage : int32_t
{
    kGLShaderStageVertex,
    kGLShaderStageTessControl,
    kGLShaderStageTessEvaluation,
    kGLShaderStageGeometry,
    kGLShaderStageFragment,
    kGLShaderStageCompute,
};

// What a blit copies: colour, depth, stencil, or depth and stencil.
enum GLBlitBuffer : int32_t
{
    kGLBlitColor,
    kGLBlitDepth,
    kGLBlitStencil,
    kGLBlitDepthStencil,
};

// The read buffer of a blit source: none, unchanged, the back buffer, colour attachments 0 to 7.
enum GLReadBuffer : int32_t
{
    kGLReadBufferNone = 0,
    kGLReadBufferUnchanged = 1,
    kGLReadBufferBack = 2,
    kGLReadBufferColor0 = 3,
};

// A stencil state as the device's state records hold it: compare functions and operations are
// the device layer's indices.
struct GLStencilState
{
    uint8_t enabled, readMask, writeMask;
    uint8_t frontCompare, frontPass, frontFail, frontDepthFail;
    uint8_t backCompare, backPass, backFail, backDepthFail;
};

// A texture's sampling settings: filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp,
// 2 mirror, 3 mirror once; comparison 0 compares (shadow sampling), 1 does not, others leave it.
struct GLSamplerSettings
{
    int32_t filter, wrapU, wrapV, wrapW, anisotropy;
    float lodBias;
    bool hasMipmaps;
    int32_t comparison;
};

// A texture region: offsets and sizes (z is the layer or depth offset).
struct GLRegion
{
    GLint x, y, z;
    GLsizei width, height, depth;
};

// One end of an image copy.
struct GLImageLocation
{
    GLuint texture;
    GLenum target;
    GLint level, x, y, z;
};

struct GLRect
{
    GLint x, y, width, height;
};

struct GLFramebufferBits
{
    GLint red, green, blue, alpha, depth, stencil, samples, sampleBuffers, coverageSamples, coverageBuffers;
};

class ApiGLES
{
public:
    static constexpr int32_t kMaxTextureUnits = 32;
    static constexpr int32_t kMaxVertexAttributes = 15;
    static constexpr int32_t kMaxUniformBufferBindings = 64;
    static constexpr int32_t kMaxTransformFeedbackBindings = 4;
    static constexpr int32_t kMaxShaderStorageBindings = 24;
    static constexpr int32_t kMaxAtomicCounterBindings = 8;

    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // The entry-point table: one pointer per GL function, named after it; null when the lookup
    // did not find it.
#define VZ_GLES_DECLARE_ENTRY_POINT(name, type) type name = nullptr;
    VZ_GLES_ENTRY_POINTS(VZ_GLES_DECLARE_ENTRY_POINT)
#undef VZ_GLES_DECLARE_ENTRY_POINT

    // ---- Start-up ----------------------------------------------------------------------------
    // The start-up sequence on the thread that owns the current context: records the context,
    // reads the extensions, loads the entry points for the requested level, runs capability
    // detection into the caps (which clamps the level and writes it back) and builds the
    // translation tables. Returns false when the context cannot be used (no glGetString).
    bool Init(GraphicsCaps& caps, int32_t& level);
    // Only glGetString, glGetIntegerv and glGetStringi: enough to read strings and extensions.
    void LoadBasicEntryPoints();
    // The whole table for a level: the core names, then the gaps filled from extension names.
    void LoadEntryPoints(int32_t level);
    // Whether the context has one extension, asked from GL directly (false under
    // "-no-extensions").
    bool QueryExtension(const char* name) const;

    // Brings GL and the cache to a known state (with the cache invalid throughout, so that every
    // step reaches GL). The two pairs are the context's default framebuffer and vertex array.
    void ResetState(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray);

    const TranslateGLES& GetTranslate() const
    {
        return *m_Translate;
    }
    // The tables' extra target lists grow as textures of new targets appear.
    TranslateGLES& GetTranslate()
    {
        return *m_Translate;
    }
    const GraphicsCaps& GetCaps() const
    {
        return *m_Caps;
    }
    uint64_t GetCurrentContext() const
    {
        return m_CurrentContext;
    }
    // Records the handle of a context the platform made current; the sentinel is refused.
    bool SetCurrentContext(uint64_t context);
    bool IsCacheValid() const
    {
        return m_CacheValid;
    }

    // ---- Fixed-function state ------------------------------------------------------------------
    void Enable(GLCapability capability);
    void Disable(GLCapability capability);
    bool IsEnabled(GLCapability capability) const
    {
        return (m_EnabledCapabilities & (1u << capability)) != 0;
    }
    // 0 off, 1 front, 2 back.
    void SetCullMode(int32_t mode);
    void SetPolygonMode(bool wireframe);
    void SetClipDistances(uint32_t mask);
    void SetPatchVertices(GLint count);
    // Cached on the (record, reference) pair, also while the cache is invalid.
    void SetStencilState(const GLStencilState* state, GLint reference);
    // glClear with the bits; the alpha-only flag writes alpha alone.
    void Clear(GLbitfield bits, const float color[4], bool alphaOnly, float depth, GLint stencil);
    // 0 glFlush, 1 glFinish.
    void Submit(int32_t kind);
    GLint GetInteger(GLenum parameter) const;

    // ---- Shaders and programs ------------------------------------------------------------------
    GLuint CreateShader(GLShaderStage stage, const char* source);
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    // Shaders in the order vertex, tessellation control, tessellation evaluation, geometry,
    // fragment; 0 for none.
    GLuint CreateProgram(const GLuint shaders[5]);
    GLuint CreateComputeProgram(GLuint shader);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    void DeleteProgram(GLuint& program);
    void DetachShaders(GLuint program, const GLuint shaders[5]);
    void UseProgram(GLuint program, bool hasTessellation = false);
    GLuint GetCurrentProgram() const
    {
        return m_CurrentProgram;
    }

    // ---- Framebuffers, renderbuffers -----------------------------------------------------------
    GLObjectPair CreateFramebuffer();
    void DeleteFramebuffer(GLObjectPair& framebuffer, GLObjectPair defaultFramebuffer);
    void BindFramebuffer(GLFramebufferTarget target, GLObjectPair framebuffer);
    GLObjectPair GetFramebufferBinding(GLFramebufferTarget target) const
    {
        return m_FramebufferBindings[target];
    }
    void BlitFramebuffer(GLObjectPair source, int32_t readBuffer, GLObjectPair destination, GLObjectPair intermediate, const GLRect& sourceRect,
                         const GLRect& destinationRect, GLBlitBuffer buffers, bool srgb);
    // Draws, clears and blits into the framebuffer are not issued to GL while it is the one bound
    // for drawing (its pixels are wanted by no one); every other call (bindings, states, uploads,
    // reads) still is. DropNoDraws issues everything again.
    void DropDrawsInto(GLObjectPair framebuffer)
    {
        m_DroppedFramebuffer = framebuffer;
        m_DropsDraws = true;
    }
    void DropNoDraws()
    {
        m_DropsDraws = false;
    }
    bool DropsDrawsInto(GLObjectPair framebuffer) const
    {
        return m_DropsDraws && framebuffer == m_DroppedFramebuffer;
    }
    void Blit(GLObjectPair source, int32_t readBuffer, GLObjectPair destination, GLint width, GLint height, GLBlitBuffer buffers);
    void SetDrawBuffers(GLsizei count, const GLenum* buffers);
    GLFramebufferBits GetFramebufferBits() const;
    GLuint CreateRenderbuffer(GLsizei samples, uint32_t graphicsFormat, GLsizei width, GLsizei height);
    void DeleteRenderbuffer(GLuint& renderbuffer);

    // ---- Textures and samplers -----------------------------------------------------------------
    GLuint GenTexture();
    void DeleteTexture(GLuint& texture);
    void UnbindTextureFromAllUnits(GLuint texture);
    void ActiveTexture(int32_t unit);
    void BindTexture(int32_t unit, GLuint texture, GLenum target);
    void BindTextureOnActiveUnit(GLuint texture, GLenum target);
    void GenerateMipmaps(GLuint texture, GLenum target);
    // Gives the texture storage for its format, size and levels (immutable where the format
    // allows it); returns the mip count used: the request, cut to the full chain of the size.
    int32_t CreateTexture(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t mipCount, int32_t samples, GLsizei width, GLsizei height,
                          GLsizei depth);
    // Sparse storage on the texture bound to the target; false (logged, no storage) when the size is
    // not a multiple of the format's tile size.
    bool CreateSparseTexture(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t mipCount, GLsizei width, GLsizei height,
                             GLint& tileWidth, GLint& tileHeight, GLint& sparseLevels);
    void TexPageCommitment(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height, GLsizei depth, bool commit);
    void SetTextureBuffer(GLuint texture, uint32_t graphicsFormat, GLuint buffer);
    // One level (or a region of it) of a texture, or of one face or layer: sub-image calls for a
    // texture with immutable storage, image calls otherwise; a compressed format's calls are given
    // the data's bytes. Restores the unit's binding.
    void UploadTexture(GLuint texture, GLenum target, int32_t faceOrLayer, uint32_t graphicsFormat, int32_t level, const GLRegion& region,
                       const void* data, uint64_t bytes);
    void UploadTextureSubImage(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t level, const GLRegion& region, const void* data);
    // Copies between textures, layer by layer and level by level (each level half the size of the
    // one before, at least 1); nothing without image copies.
    void CopyTextureImage(const GLImageLocation& source, const GLImageLocation& destination, GLsizei width, GLsizei height, GLsizei layers,
                          int32_t mipCount);
    // The GL target of an existing texture of a dimension (2 to 7), found by the method the
    // dimension's slot settled on; 0 when none fits.
    GLenum GetTextureTarget(int32_t dimension, GLuint texture);
    // Sampling state of the texture bound to the target (nothing for multisample targets).
    void SetTextureSamplerState(GLenum target, uint32_t graphicsFormat, const GLSamplerSettings& settings, int32_t srgbDecode);
    GLuint CreateSampler(GLenum target, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy, bool srgbDecode);
    // Four swizzle channel indices: 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
    void SetTextureSwizzle(GLenum target, const int32_t channels[4]);
    void DeleteSampler(GLuint& sampler);
    void BindSampler(int32_t unit, GLuint sampler);
    int32_t GetActiveTextureUnit() const
    {
        return m_ActiveTextureUnit;
    }
    GLuint GetBoundTexture(int32_t unit) const
    {
        return m_TextureUnits[unit].name;
    }

    // ---- Buffers -------------------------------------------------------------------------------
    // Binds to the upload target (or the given one on Mali) and returns the GL target used.
    GLenum BindBuffer(GLuint buffer, GLBufferTarget target);
    void BindElementArrayBuffer(GLuint buffer);
    void BindUniformBuffer(int32_t index, GLuint buffer);
    void BindUniformBufferRange(int32_t index, GLuint buffer, GLintptr offset, GLsizeiptr size);
    void BindShaderStorageBuffer(int32_t index, GLuint buffer);
    void BindAtomicCounterBuffer(int32_t index, GLuint buffer);
    GLuint CreateBuffer(GLBufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    void DeleteBuffer(GLuint& buffer);
    void BufferData(GLuint buffer, GLBufferTarget target, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBuffer(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length, GLbitfield access);
    void UnmapBuffer(GLuint buffer, GLBufferTarget target);
    void FlushMappedBufferRange(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    void ClearBuffer(GLuint buffer, GLBufferTarget target, GLintptr offset, GLsizeiptr length);

    // ---- Vertex input --------------------------------------------------------------------------
    GLObjectPair CreateVertexArray();
    void BindVertexArray(GLObjectPair vertexArray);
    bool IsVertexArray(GLObjectPair vertexArray) const;
    // Format is the vertex format (0 float, 1 half, 2 to 5 normalised, 6 to 11 integer).
    void SetVertexAttrib(int32_t index, GLuint buffer, uint32_t format, int32_t components, uint32_t stride, uint64_t offset);
    void DisableVertexAttrib(int32_t index);
    // DisableVertexAttrib for every attribute from 1 to limit - 1 outside the mask; with a valid
    // cache only those enabled or holding a constant are visited.
    void DisableVertexAttribsExcept(uint32_t keep, int32_t limit);

    // ---- Draws and compute ---------------------------------------------------------------------
    void DrawArrays(GfxPrimitiveType primitive, GLint first, GLsizei count, GLsizei instances);
    void DrawElements(GfxPrimitiveType primitive, uintptr_t indexOffset, GLsizei count, GLint baseVertex, GLsizei instances, int32_t indexSize);
    void DrawArraysIndirect(GfxPrimitiveType primitive, GLuint buffer, uintptr_t offset);
    void DrawElementsIndirect(GfxPrimitiveType primitive, GLuint buffer, uintptr_t offset, int32_t indexSize);
    void Dispatch(GLuint x, GLuint y, GLuint z);
    void DispatchIndirect(GLuint buffer, GLintptr offset);

    // ---- Debug labels (nothing unless the device has debug labels) ---------------------------------
    void SetObjectLabel(int32_t objectKind, GLuint name, const char* text);
    void GetObjectLabel(int32_t objectKind, GLuint name, GLsizei bufferSize, GLsizei* length, char* buffer);

private:
    struct TextureUnit
    {
        GLuint name;
        GLenum target;
    };
    struct UniformBufferBinding
    {
        GLuint name;
        int64_t offset;
        int64_t size;
    };
    struct VertexAttrib
    {
        GLuint buffer;
        uint16_t format;
        uint16_t components;
        uint32_t stride;
        uint64_t offset;
    };

    // The name handed to GL for a pair: 0xFFFFFFFF for another context's object.
    GLuint NameForContext(GLObjectPair pair) const;
    void SetCapability(GLCapability capability, bool enabled, bool cached);
    // The wrap mode GL gets for a wrap index (mirror once falls back where the device lacks it).
    GLint WrapMode(GLenum target, int32_t wrap) const;
    void EnableVertexAttrib(int32_t index);
    void BindCachedBuffer(GLBufferTarget target, GLuint buffer);
    void LoadExtensionEntryPoints(int32_t level);
    // Replaces glBindBuffer with a wrapper that rebinds the array buffer after every
    // element-array bind.
    void InstallBindBufferWrapper();
    bool HasInstancing() const;
    int32_t TextureUnitCount() const;
    int32_t VertexAttributeCount() const;

    // How a dimension's slot finds a texture's target.
    enum class TargetQuery : uint8_t
    {
        kSelfConfiguring,
        kTrivial,
        kByQuery,
        kByBinding,
        kByAttaching,
    };
    GLenum QueryTextureTarget(TargetQuery method, int32_t dimension, GLuint texture);
    void ConfigureTextureTargetQuery(int32_t dimension);
    void SubImage(GLenum imageTarget, uint32_t graphicsFormat, int32_t level, const GLRegion& region, const void* data, uint64_t bytes);
    bool HasImmutableStorage(uint32_t graphicsFormat) const;

    std::unique_ptr<TranslateGLES> m_Translate;
    TargetQuery m_TextureTargetQueries[8] = {};
    GLObjectPair m_ProbeFramebuffer;
    GraphicsCaps* m_Caps;
    GLuint m_CurrentProgram = 0;
    bool m_CurrentProgramHasTessellation = false;
    GLObjectPair m_FramebufferBindings[2];
    GLObjectPair m_DroppedFramebuffer;
    bool m_DropsDraws = false;
    GLuint m_BufferBindings[kGLCachedBufferTargetCount] = {};
    UniformBufferBinding m_UniformBufferBindings[kMaxUniformBufferBindings] = {};
    GLuint m_TransformFeedbackBindings[kMaxTransformFeedbackBindings] = {};
    GLuint m_ShaderStorageBindings[kMaxShaderStorageBindings] = {};
    GLuint m_AtomicCounterBindings[kMaxAtomicCounterBindings] = {};
    GLObjectPair m_VertexArrayBinding;
    GLObjectPair m_DefaultVertexArray;
    VertexAttrib m_VertexAttribs[kMaxVertexAttributes];
    uint32_t m_EnabledVertexAttribs = 0;
    // Attributes whose record holds a constant value (stride 0).
    uint32_t m_ConstantVertexAttribs = 0;
    int32_t m_CullMode = 0;
    const GLStencilState* m_StencilState = nullptr;
    GLint m_StencilReference = 0;
    GLint m_PatchVertices = 0;
    uint32_t m_EnabledCapabilities = 0;
    bool m_PolygonMode = false;
    uint32_t m_ClipDistances = 0;
    int32_t m_ActiveTextureUnit = 0;
    TextureUnit m_TextureUnits[kMaxTextureUnits];
    GLuint m_SamplerBindings[kMaxTextureUnits];
    uint64_t m_CurrentContext = kGLESNoContext;
    uint64_t m_OwningThread = 0;
    bool m_CacheValid = false;
};

// The call layer of the device initialised last, for code without a device at hand.
extern ApiGLES* gActiveApiGLES;

// The address of a GL function by name from the process's own symbol namespace, or null.
void* LoadGLEntryPoint(const char* name);

// Drains GL's error queue and logs each error (an assertion entry with the caller's file and
// line, prefixed by the message when one is given); stops reporting after eleven. True when no
// error was pending, and when there is no glGetError.
bool CheckGLError(const ApiGLES& api, const char* message, const char* file, int32_t line);
