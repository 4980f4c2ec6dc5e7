#pragma once
// The translation tables: engine enumerations to GL values that depend on the context (graphics
// formats to GL internal format, client format and type; vertex formats to attribute types; GLSL
// sampler types and texture targets to texture dimensions; object kinds to label enums; the draw
// and read framebuffer targets). Built once per call-layer start-up, read-only afterwards.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"

struct GraphicsCaps;

struct FormatDescGLES
{
    enum Flags : uint32_t
    {
        kFlagImmutableStorage = 0x1, // may be given storage with glTexStorage2D or 3D
    };
    uint32_t internalFormat;
    uint32_t externalFormat; // the client format
    uint32_t type;
    uint32_t flags;
};

// Texture dimensions as the device layer numbers them.
enum TextureDimensionGLES : int32_t
{
    kTexDimUnknown = -1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
    kTexDimBuffer = 7,
};

class TranslateGLES
{
public:
    static constexpr uint64_t kVertexTypeInteger = 1ull << 32;
    static constexpr uint64_t kVertexTypeNormalized = 1ull << 33;
    static constexpr int32_t kVertexFormatCount = 12;
    static constexpr int32_t kObjectLabelCount = 10;

    // Builds the format table, the sampler-type map, the vertex types, the label enums and the
    // framebuffer targets from the final capabilities and level.
    void Init(const GraphicsCaps& caps, int32_t level);

    // A zero entry for formats without a GL equivalent and for values of 151 or more.
    const FormatDescGLES& GetFormat(uint32_t graphicsFormat) const;
    // Low 32 bits the GL type, bit 32 integer attribute, bit 33 normalised; 0 out of range.
    uint64_t GetVertexType(uint32_t vertexFormat) const;
    GLenum GetObjectLabelType(int32_t objectKind) const;
    // 0 draw, 1 read.
    GLenum GetFramebufferTarget(int32_t target) const { return m_FramebufferTargets[target != 0 ? 1 : 0]; }
    // The dimension of a GL texture target or GLSL sampler type, -1 when unknown.
    int32_t GetTextureDimension(GLenum targetOrSamplerType) const;
    // The candidate targets of a dimension: its own target first, then the extra ones.
    int32_t GetTargetCount(int32_t dimension) const;
    GLenum GetTarget(int32_t dimension, int32_t index) const;
    // Adds a further target a texture of the dimension may have.
    void AddExtraTarget(int32_t dimension, GLenum target);

private:
    void InitFormats(const GraphicsCaps& caps, int32_t level);

    FormatDescGLES m_Formats[kGraphicsFormatCount] = {};
    uint64_t m_VertexTypes[kVertexFormatCount] = {};
    GLenum m_ObjectLabels[kObjectLabelCount] = {};
    GLenum m_FramebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER};
    std::vector<GLenum> m_ExtraTargets[kTexDimBuffer + 1];
    struct SamplerDimension
    {
        GLenum samplerType;
        int32_t dimension;
    };
    std::vector<SamplerDimension> m_SamplerTypes;
};
