#pragma once
// The device's engine-level view of GL state above the call layer's own cache: what each texture
// unit holds with which sampler settings, one sampler object per sampler key, the current
// program, the fixed-function state objects (made once per distinct description, handed out by
// pointer for the device's life) and the binding of a draw's vertex channels to GL attributes.
// Used only by the thread that owns the GL context.
#include <cstdint>
#include <cstring>
#include <set>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Orders state descriptions by their bytes (equal bytes are equal states).
template<typename Desc>
bool StateDescLessGLES(const Desc& a, const Desc& b)
{
    return std::memcmp(&a, &b, sizeof(Desc)) < 0;
}

// The state objects of this backend.
struct DeviceBlendState
{
    struct GLTarget
    {
        uint16_t srcColor, dstColor, srcAlpha, dstAlpha;
        uint16_t colorEquation, alphaEquation;
        // 0 ordinary, bit 0 uses min or max, bit 1 advanced.
        uint8_t equationClass;
    };
    BlendStateDesc desc;
    GLTarget glTargets[8];
    uint8_t blendEnabled;
    // The GL values follow from the description, so it alone orders the objects (as in the
    // other three).
    bool operator<(const DeviceBlendState& other) const { return StateDescLessGLES(desc, other.desc); }
};

struct DeviceDepthState
{
    DepthStateDesc desc;
    uint16_t glCompare;
    bool operator<(const DeviceDepthState& other) const { return StateDescLessGLES(desc, other.desc); }
};

struct DeviceStencilState
{
    StencilStateDesc desc;
    uint16_t frontCompare, backCompare;
    uint16_t frontPass, frontFail, frontDepthFail, backPass, backFail, backDepthFail;
    // The record the call layer applies (engine indices, the description's values); the call
    // layer caches on its address.
    GLStencilState forApi;
    bool operator<(const DeviceStencilState& other) const { return StateDescLessGLES(desc, other.desc); }
};

struct DeviceRasterState
{
    RasterStateDesc desc;
    bool operator<(const DeviceRasterState& other) const { return StateDescLessGLES(desc, other.desc); }
};

// GL values of the engine's indices (GL_ALWAYS for an index outside a table).
GLenum TranslateCompareFunctionGLES(uint32_t compare);
GLenum TranslateBlendFactorGLES(uint32_t factor);
GLenum TranslateStencilOpGLES(uint32_t operation);
GLenum TranslateBlendOpGLES(uint32_t operation);

class DeviceStateGLES
{
public:
    static constexpr int32_t kTextureUnitCount = 64;
    static constexpr uint32_t kSamplerKeyCount = 512;

    struct TextureUnit
    {
        GLuint name;
        uint32_t samplerKey;
        GLenum target;
    };

    DeviceStateGLES() = default;
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;

    // Forgets every cached binding, then Invalidate with the context's default framebuffer and
    // vertex array.
    void Init(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray);
    // Resets the call layer's cached GL state and re-fetches the default state objects; the
    // current state objects become unknown, so the next set reaches GL.
    void Invalidate(GLObjectPair defaultFramebuffer, GLObjectPair defaultVertexArray);

    // Binds a texture on a unit with the sampler of the key (keys of 512 or more use sampler 0);
    // a unit at or above the device's texture-unit count logs "OpenGL Error: Invalid texture
    // unit!" and binds nothing.
    void SetTexture(GLuint texture, GLenum target, int32_t unitIndex, uint32_t samplerKey);
    // Every unit holding the texture forgets it, so that its next bind reaches the call layer.
    void ForgetTexture(GLuint texture);
    void SetProgram(GLuint program, bool hasTessellation, GLint patchVertices, uint32_t clipDistanceMask);
    // Deletes the cached sampler objects (when the caps report sampler objects).
    void DeleteSamplers();

    // The state objects: equal descriptions always give the same pointer.
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc);
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc);
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc);
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc);

    // A sampler key: bits 0-1 filter, 2-3 wrap U, 4-5 wrap V, 6-7 wrap W.
    static uint32_t MakeSamplerKey(int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW)
    {
        return static_cast<uint32_t>((filter & 3) | ((wrapU & 3) << 2) | ((wrapV & 3) << 4) | ((wrapW & 3) << 6));
    }

    ApiGLES* api = nullptr;
    // Set when the element-array binding or the program changes; the draw code clears it.
    bool vertexInputDirty = false;
    TextureUnit textureUnits[kTextureUnitCount];
    int32_t unitsInUse = 0;
    uint32_t activeUnit = 0xFFFFFFFFu;
    GLuint samplers[kSamplerKeyCount] = {};
    const DeviceDepthState* defaultDepthState = nullptr;
    const DeviceStencilState* defaultStencilState = nullptr;
    const DeviceRasterState* defaultRasterState = nullptr;
    const DeviceBlendState* defaultBlendState = nullptr;
    // The objects last applied to GL; null when unknown.
    const DeviceBlendState* currentBlendState = nullptr;
    const DeviceDepthState* currentDepthState = nullptr;
    const DeviceStencilState* currentStencilState = nullptr;
    const DeviceRasterState* currentRasterState = nullptr;
    int32_t currentStencilRef = 0;

private:
    int32_t TextureUnitLimit() const;

    std::set<DeviceBlendState> m_BlendStates;
    std::set<DeviceDepthState> m_DepthStates;
    std::set<DeviceStencilState> m_StencilStates;
    std::set<DeviceRasterState> m_RasterStates;
};

// The device state in use, published by the device at initialisation.
extern DeviceStateGLES* gActiveDeviceStateGLES;

class BufferGLES;

// Binds the channels of a draw to GL attributes: the n-th set bit of the mask is attribute n.
// Channel descriptors come from the vertex layout; a stream index equal to the stream count means
// the extra buffer. Attributes past the device's limit print "OpenGL warning: Trying to bind too
// many vertex attributes (got %i max is %i).\n"; attributes from 1 up that got nothing are
// disabled.
void BindVertexChannelsGLES(DeviceStateGLES& state, uint32_t channelMask, const VertexChannelsInfo::Channel* channels, BufferGLES* const* streams,
                            const uint32_t* strides, int32_t streamCount, int32_t baseVertex, BufferGLES* extraBuffer);

// Writes a marker into GL's debug output when the device has KHR debug.
void InsertDebugMarkerGLES(const char* text);
