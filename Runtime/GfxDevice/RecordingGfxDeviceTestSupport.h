/*
 * Turns device calls into lines of text that a test can compare in order. Each logging override
 * formats its arguments through Log, which appends one string to m_Calls, and a few also keep the
 * value so that the matching getter can answer it. Buffers are real objects owned by the device
 * from CreateBuffer until DeleteBuffer or the device's destruction, while state objects, surfaces
 * and textures have nothing behind them. The derived observing device adds log lines for shared
 * operations and owns the vertex declarations it hands out.
 */
#pragma once
// Test helper: a threadable device that implements only the abstract operations, writing every call it receives with its arguments into a call log. Buffers are
// memory-backed, so the bytes the shared bodies upload can be read back.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/Graphics/MeshVertexFormat.h"

// The byte vector starts zeroed at the described size and is not resized here, so pointers into it
// hold until the buffer is deleted.
class RecordingGfxBuffer : public GfxBuffer
{
public:
    RecordingGfxBuffer(const GfxBufferDesc& desc, int32_t id)
        : GfxBuffer(desc, id)
        , m_Bytes(desc.size)
    {
    }
    std::vector<uint8_t> m_Bytes;
};

class RecordingVertexDeclaration : public VertexDeclaration
{
public:
    explicit RecordingVertexDeclaration(const VertexChannelsInfo& layout)
        : VertexDeclaration(layout)
        , m_Layout(layout)
    {
    }
    // A copy of its own, so a test can read the layout after the caller's has gone.
    VertexChannelsInfo m_Layout;
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    RecordingGfxDevice() = default;
    ~RecordingGfxDevice() override
    {
        // Called here because in a base destructor virtual calls would no longer reach the
        // overrides of this class, DeleteBuffer among them.
        ReleaseDefaultBuffers();
        for (RecordingGfxBuffer* buffer : m_LiveBuffers)
        {
            // Deletes directly instead of through DeleteBuffer, which would erase from
            // m_LiveBuffers while this loop walks it and would add log lines.
            UnlinkBuffer(buffer);
            delete buffer;
        }
    }

    std::vector<std::string> m_Calls;
    std::vector<RecordingGfxBuffer*> m_LiveBuffers;
    // Nothing in this class writes the two active surfaces, not even SetRenderTargetsImpl; a test
    // assigns them to choose what the getters answer.
    RenderSurfaceHandle m_ActiveColor;
    RenderSurfaceHandle m_ActiveDepth;
    // Set to false to make both platform surface creations report failure.
    bool m_PlatformSurfaceResult = true;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;

    // Builds one line such as "SetViewport(0, 0, 64, 32)", or "BeginFrame()" without arguments.
    // The fold runs left to right: the separator is empty for the first argument and ", " from
    // then on.
    template<typename... Args>
    void Log(const char* name, const Args&... args)
    {
        std::ostringstream text;
        text << name << '(';
        // With no arguments the fold is empty and never reads the separator, hence the attribute.
        [[maybe_unused]] const char* separator = "";
        ((text << separator << Show(args), separator = ", "), ...);
        text << ')';
        m_Calls.push_back(text.str());
    }

    // Abstract operations.
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int32_t stencil) override
    {
        Log("Clear", flags, color.r, color.g, color.b, color.a, depth, stencil);
    }
    // The state creators log only their name and answer null, so a caller gets no state object and
    // the description does not show in the log.
    DeviceBlendState* CreateBlendState(const BlendStateDesc&) override
    {
        Log("CreateBlendState");
        return nullptr;
    }
    DeviceDepthState* CreateDepthState(const DepthStateDesc&) override
    {
        Log("CreateDepthState");
        return nullptr;
    }
    DeviceStencilState* CreateStencilState(const StencilStateDesc&) override
    {
        Log("CreateStencilState");
        return nullptr;
    }
    DeviceRasterState* CreateRasterState(const RasterStateDesc&) override
    {
        Log("CreateRasterState");
        return nullptr;
    }
    void SetBlendState(const DeviceBlendState*) override { Log("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { Log("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { Log("SetDepthState"); }
    // Only the reference value is logged; the state pointer is left out.
    void SetStencilState(const DeviceStencilState*, int32_t ref) override { Log("SetStencilState", ref); }
    void SetSRGBWrite(bool enable) override
    {
        Log("SetSRGBWrite", enable);
        m_SRGBWrite = enable;
    }
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override { Log("SetInvertCulling", invert); }
    void SetForceCullMode(int32_t mode) override { Log("SetForceCullMode", mode); }
    void SetWireframe(bool enable) override
    {
        Log("SetWireframe", enable);
        m_Wireframe = enable;
    }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool mirrored) override { Log("SetOddNegativeScale", mirrored); }
    void SetViewport(const RectInt& rect) override
    {
        Log("SetViewport", rect.x, rect.y, rect.width, rect.height);
        m_Viewport = rect;
    }
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override
    {
        Log("SetScissorRect", rect.x, rect.y, rect.width, rect.height);
        m_Scissor = rect;
        // Setting a rectangle also turns the scissor on; there is no separate enable call here.
        m_ScissorEnabled = true;
    }
    void DisableScissor() override
    {
        Log("DisableScissor");
        // The rectangle is kept, so GetScissorRect still answers the last one set.
        m_ScissorEnabled = false;
    }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding*) override { Log("SetTextures", stage, count); }
    void SetTextureParams(TextureID texture, const GfxTextureParams&) override { Log("SetTextureParams", texture.m_ID); }
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { Log("SetShaderPropertiesCopied"); }
    // True for a negative stage only; stage 0 and above count as having no active shader.
    bool IsShaderActive(int32_t stage) const override { return stage < 0; }
    void DestroySubProgram(ShaderSubProgram*) override { Log("DestroySubProgram"); }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        Log("CreateBuffer", desc.size, desc.stride, desc.usage, desc.mode);
        // The device keeps ownership: the caller gets a plain pointer and gives it back through
        // DeleteBuffer, or leaves it for the destructor.
        RecordingGfxBuffer* buffer = new RecordingGfxBuffer(desc, CreateBufferID());
        m_LiveBuffers.push_back(buffer);
        return buffer;
    }
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        Log("InitializeBuffer", Id(buffer), data != nullptr, flags);
        RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
        // Copies the whole buffer size, so non-null data must hold at least that many bytes. Null
        // leaves the contents as they were, zero for a new buffer.
        if (data != nullptr)
            std::memcpy(recording->m_Bytes.data(), data, recording->m_Bytes.size());
        LinkBuffer(buffer);
    }
    // Records the call without touching m_Bytes; contents change through InitializeBuffer and
    // BeginBufferWrite.
    void UpdateBuffer(GfxBuffer* buffer, const void*, uint32_t flags) override { Log("UpdateBuffer", Id(buffer), flags); }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        Log("BeginBufferWrite", Id(buffer), offset, size);
        // Points straight into the buffer's bytes, so what the caller writes is visible at once
        // and EndBufferWrite has nothing to copy. The offset and size must lie inside the buffer.
        return static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override { Log("EndBufferWrite", Id(buffer), bytesWritten); }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Logged before the search because Id reads the buffer's size, which is gone after the
        // delete. A null or unknown buffer is logged and otherwise ignored.
        Log("DeleteBuffer", Id(buffer));
        for (size_t i = 0; i < m_LiveBuffers.size(); ++i)
            if (m_LiveBuffers[i] == buffer)
            {
                m_LiveBuffers.erase(m_LiveBuffers.begin() + long(i));
                UnlinkBuffer(buffer);
                delete static_cast<RecordingGfxBuffer*>(buffer);
                return;
            }
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override { Log("ResolveColorSurface"); }
    void DiscardContents(RenderSurfaceHandle&) override { Log("DiscardContents"); }
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t) const override { return m_ActiveColor; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    // Follows m_ActiveColor: one target when it is valid, none otherwise, even if a depth surface
    // is set.
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveColor.IsValid() ? 1 : 0; }
    size_t GetRenderSurfaceRecordSize(bool isColor) const override { return sizeof(RenderSurfaceBase) + (isColor ? 16 : 8); }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override
    {
        Log("CreateColorRenderSurfacePlatform", surface->width, surface->height, format);
        return m_PlatformSurfaceResult;
    }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override
    {
        Log("CreateDepthRenderSurfacePlatform", surface->width, surface->height, format);
        return m_PlatformSurfaceResult;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override { Log("DestroyRenderSurfacePlatform", surface->width, surface->height); }
    // The uploads log sizes and some of the format arguments but keep no pixels, so a test can
    // check that an upload happened and how large it was, not its contents.
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t*, size_t size, int32_t width, int32_t height, uint32_t format, int32_t mips,
                         uint32_t) override
    {
        Log("UploadTexture2D", texture.m_ID, size, width, height, format, mips);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t*, size_t size, int32_t mip, const RectInt&, uint32_t) override
    {
        Log("UploadTextureSubData2D", texture.m_ID, size, mip);
    }
    void UploadTextureCube(TextureID texture, const uint8_t*, size_t size, int32_t faceSize, uint32_t, int32_t, uint32_t) override
    {
        Log("UploadTextureCube", texture.m_ID, size, faceSize);
    }
    void UploadTexture3D(TextureID texture, const uint8_t*, size_t size, int32_t, int32_t, int32_t depth, uint32_t, int32_t, uint32_t) override
    {
        Log("UploadTexture3D", texture.m_ID, size, depth);
    }
    void DeleteTexture(TextureID texture) override { Log("DeleteTexture", texture.m_ID); }
    bool PresentsAfterDraw() const override { return true; }
    void BeginFrame() override
    {
        Log("BeginFrame");
        // Keeps the shared inside-frame state in step with the calls, as a backend's frame start
        // would; EndFrame clears it again.
        SetInsideFrame(true);
    }
    void EndFrame() override
    {
        Log("EndFrame");
        SetInsideFrame(false);
    }
    void PresentFrameImpl() override { Log("PresentFrameImpl"); }
    void FinishRendering() override { Log("FinishRendering"); }
    void RestartFrameTiming() override { Log("RestartFrameTiming"); }
    // Both read-back calls answer false and leave the destination untouched, so callers take their
    // failure path.
    bool ReadbackImage(int32_t x, int32_t y, int32_t w, int32_t h, ImageReference&) override
    {
        Log("ReadbackImage", x, y, w, h);
        return false;
    }
    bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t*, uint32_t format) override
    {
        Log("ReadPixels", x, y, w, h, format);
        return false;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        Log("GrabIntoRenderTexture", x, y, w, h);
    }
    void BeforeDrawCall() override { Log("BeforeDrawCall"); }
    void SetRenderTargetsImpl(const GfxRenderTargetSetup&) override { Log("SetRenderTargetsImpl"); }

protected:
    // Names a buffer by its size, as in "buffer 256", because an address would differ between
    // runs. Two buffers of equal size therefore look the same in the log.
    static std::string Id(const GfxBuffer* buffer) { return buffer != nullptr ? "buffer " + std::to_string(buffer->GetSize()) : "null"; }
    template<typename T>
    static std::string Show(const T& value)
    {
        std::ostringstream text;
        // Without this branch a stream would print bools as 1 and 0. Byte-sized integers would
        // print as characters, so callers convert those to int first.
        if constexpr (std::is_same_v<T, bool>)
            text << (value ? "true" : "false");
        else
            text << value;
        return text.str();
    }
};

// The same device observing shared operations that backends may override: constant-buffer
// updates and switches, vertex declarations (a new one per call) and stereo-aware draws.
class ObservingGfxDevice : public RecordingGfxDevice
{
public:
    // Held by pointer so that declarations already handed out stay at their address when the
    // vector grows. They live as long as the device.
    std::vector<std::unique_ptr<RecordingVertexDeclaration>> m_Declarations;

    // As a device's declaration cache does: the interned mesh formats let go of the declarations
    // that go with the device, so that a device made later is not handed them.
    ~ObservingGfxDevice() override { ForgetMeshVertexDeclarations(); }

    void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size) override
    {
        // Logs the low 32 bits of the key and the first data byte as a number, or -1 for null
        // data. Key 7 with 16 bytes starting with 200 gives "UpdateConstantBuffer(7, 16, 200)".
        Log("UpdateConstantBuffer", int32_t(key), size, data != nullptr ? int(*static_cast<const uint8_t*>(data)) : -1);
    }
    void SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount) override
    {
        // Writes old and new keys as hexadecimal pairs: old {0x1a, 0} and new {0x2b, 5} give
        // "1a>2b 0>5". The instance count goes through another stream and stays decimal.
        std::ostringstream keys;
        for (int32_t i = 0; i < count; ++i)
            keys << (i != 0 ? " " : "") << std::hex << oldKeys[i] << '>' << newKeys[i];
        Log("SetConstantBuffers", keys.str(), instanceCount);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // One line per request, with the first channel's offset to tell layouts apart. Behind a
        // RecentVertexDeclarations front, a repeated layout still held there adds no line.
        Log("GetVertexDeclaration", int(layout.channels[0].offset));
        m_Declarations.push_back(std::make_unique<RecordingVertexDeclaration>(layout));
        return m_Declarations.back().get();
    }
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        // Each stream shows as its buffer and stride, so a 48-byte buffer of stride 12 reads
        // "buffer 48/12".
        std::ostringstream streams;
        for (int32_t i = 0; i < streamCount; ++i)
            streams << (i != 0 ? " " : "") << Id(vertexBuffers[i]) << '/' << strides[i];
        std::ostringstream drawn;
        // Each range shows as first index byte, base vertex and first vertex, for example
        // "12:4:0"; its other values and the declaration are not logged.
        for (int32_t i = 0; i < rangeCount; ++i)
            drawn << (i != 0 ? " " : "") << ranges[i].firstIndexByte << ':' << ranges[i].baseVertex << ':' << ranges[i].firstVertex;
        Log("DrawBuffersStereoAware", Id(indexBuffer), indexStride, streams.str(), drawn.str());
    }
};
