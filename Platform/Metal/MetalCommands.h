#pragma once
// The Metal kit stand-in's command side: queues, command buffers with their life (not enqueued,
// enqueued, committed, scheduled, completed), the render, parallel render, compute and blit
// encoders, and the layer that hands out drawables and records their presents. Included by
// Metal.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MTLCommandQueue : public MTLObject
{
public:
    explicit MTLCommandQueue(MTLDevice* device);
    MTLDevice* device() const { return m_Device; }
    MTLCommandBuffer* commandBuffer();

    // The kit: a buffer takes its place in the queue's order when enqueued, and the queue hands
    // committed buffers to the GPU in that order.
    void Enqueue(MTLCommandBuffer* commandBuffer);
    void Committed();

protected:
    ~MTLCommandQueue() override;

private:
    MTLDevice* m_Device;
    std::mutex m_Lock;
    std::vector<MTLCommandBuffer*> m_Enqueued;
};

class MTLCommandEncoder;
class MTLRenderCommandEncoder;
class MTLParallelRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLBlitCommandEncoder;
class MTLRenderPassDescriptor;

class MTLCommandBuffer : public MTLObject
{
public:
    typedef std::function<void(MTLCommandBuffer*)> Handler;

    explicit MTLCommandBuffer(MTLCommandQueue* queue);
    MTLDevice* device() const;
    MTLCommandQueue* commandQueue() const { return m_Queue; }
    uint32_t status() const { return m_Status.load(std::memory_order_acquire); }

    void enqueue();
    // Enqueues first when not enqueued. A second commit is a validation error.
    void commit();
    void waitUntilScheduled();
    void waitUntilCompleted();
    // Handlers run once the buffer completed, on the GPU thread, in the order added; only before
    // the commit.
    void addCompletedHandler(Handler handler);
    void addScheduledHandler(Handler handler);
    // Steady-clock seconds at which the GPU started and finished the buffer; 0 before it ran.
    double GPUStartTime() const { return m_GPUStartTime; }
    double GPUEndTime() const { return m_GPUEndTime; }

    // Presents the drawable once the buffer has run (after at least the duration in seconds since
    // the previous present, which the kit only records).
    void presentDrawable(CAMetalDrawable* drawable);
    void presentDrawableAfterMinimumDuration(CAMetalDrawable* drawable, double duration);

    // One encoder is open at a time; opening another while one is open is a validation error.
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLParallelRenderCommandEncoder* parallelRenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLComputeCommandEncoder* computeCommandEncoder();
    MTLBlitCommandEncoder* blitCommandEncoder();

    // Every call encoded into the buffer, one line each ("render setViewport 0 0 64 64", ...).
    std::vector<std::string> log() const;

    // The kit: lines and the work the GPU does when it runs the buffer.
    void Log(std::string line);
    void AddWork(std::function<void()> work);
    void EncoderOpened(MTLCommandEncoder* encoder);
    void EncoderEnded(MTLCommandEncoder* encoder);
    void Run();

protected:
    ~MTLCommandBuffer() override;

private:
    void SetStatus(uint32_t status);

    MTLCommandQueue* m_Queue;
    std::atomic<uint32_t> m_Status{MTLCommandBufferStatusNotEnqueued};
    double m_GPUStartTime = 0.0, m_GPUEndTime = 0.0;
    mutable std::mutex m_Lock;
    std::condition_variable m_StatusChanged;
    std::vector<std::string> m_Log;
    std::vector<std::function<void()>> m_Work;
    std::vector<Handler> m_CompletedHandlers;
    std::vector<Handler> m_ScheduledHandlers;
    MTLCommandEncoder* m_OpenEncoder = nullptr;
};

// The calls every encoder has: label, debug groups, end.
class MTLCommandEncoder : public MTLObject
{
public:
    MTLCommandBuffer* commandBuffer() const { return m_CommandBuffer; }
    void pushDebugGroup(const std::string& name);
    void popDebugGroup();
    void insertDebugSignpost(const std::string& name);
    // A second end is a validation error.
    void endEncoding();
    bool isEnded() const { return m_Ended; }
    // Debug groups open now (pushed and not popped).
    int debugGroupDepth() const { return m_DebugDepth; }

protected:
    // tracked: the encoder is its command buffer's open encoder until it ends (a parallel
    // encoder's own render encoders are not).
    MTLCommandEncoder(MTLCommandBuffer* commandBuffer, const char* kind, bool tracked = true);
    ~MTLCommandEncoder() override;
    // One line of the command buffer's log, prefixed by the encoder's kind.
    void Log(const std::string& call);
    // Work the encoder queues when it ends, before the end is logged.
    virtual void WillEnd() {}

    MTLCommandBuffer* m_CommandBuffer;

private:
    const char* m_Kind;
    bool m_Tracked;
    bool m_Ended = false;
    int m_DebugDepth = 0;
};

// A render pass's attachments as the encoder was opened on them: the clears run when the
// encoder starts, the stores and resolves when it ends.
struct MTLRenderPassAttachments
{
    struct Attachment
    {
        MTLTexture* texture = nullptr;
        MTLTexture* resolveTexture = nullptr;
        uint32_t level = 0, slice = 0, depthPlane = 0;
        uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
        uint32_t loadAction = 0, storeAction = 0;
        MTLClearColor clearColor;
        double clearDepth = 1.0;
        uint32_t clearStencil = 0;
    };
    Attachment color[8];
    Attachment depth;
    Attachment stencil;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    // Opened alone on a pass (passSetup true: clears now, stores at the end) or as one of a
    // parallel encoder's encoders (neither).
    MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor* descriptor, bool passSetup);

    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setStencilFrontReferenceValue(uint32_t front, uint32_t back);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    void setDepthClipMode(uint32_t mode);
    void setTriangleFillMode(uint32_t mode);
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);
    void setVertexBuffer(MTLBuffer* buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setVertexBuffers(MTLBuffer* const* buffers, const size_t* offsets, uint32_t first, uint32_t count);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBuffer(MTLBuffer* buffer, size_t offset, uint32_t index);
    void setFragmentBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffers(MTLBuffer* const* buffers, const size_t* offsets, uint32_t first, uint32_t count);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexTexture(MTLTexture* texture, uint32_t index);
    void setVertexTextures(MTLTexture* const* textures, uint32_t first, uint32_t count);
    void setFragmentTexture(MTLTexture* texture, uint32_t index);
    void setFragmentTextures(MTLTexture* const* textures, uint32_t first, uint32_t count);
    void setVertexSamplerState(MTLSamplerState* sampler, uint32_t index);
    void setVertexSamplerStates(MTLSamplerState* const* samplers, uint32_t first, uint32_t count);
    void setFragmentSamplerState(MTLSamplerState* sampler, uint32_t index);
    void setFragmentSamplerStates(MTLSamplerState* const* samplers, uint32_t first, uint32_t count);
    void drawPrimitives(uint32_t primitiveType, size_t vertexStart, size_t vertexCount, size_t instanceCount = 1, size_t baseInstance = 0);
    void drawPrimitivesIndirect(uint32_t primitiveType, MTLBuffer* indirectBuffer, size_t indirectOffset);
    void drawIndexedPrimitives(uint32_t primitiveType, size_t indexCount, uint32_t indexType, MTLBuffer* indexBuffer, size_t indexOffset,
                               size_t instanceCount = 1, int64_t baseVertex = 0, size_t baseInstance = 0);
    void drawIndexedPrimitivesIndirect(uint32_t primitiveType, uint32_t indexType, MTLBuffer* indexBuffer, size_t indexOffset,
                                       MTLBuffer* indirectBuffer, size_t indirectOffset);
    void drawPatches(uint32_t controlPoints, size_t patchStart, size_t patchCount, MTLBuffer* patchIndexBuffer, size_t patchIndexOffset,
                     size_t instanceCount, size_t baseInstance);
    // The tessellation factors of the patch draws that follow.
    void setTessellationFactorBuffer(MTLBuffer* buffer, size_t offset, size_t instanceStride);
    void setTessellationFactorScale(float scale);
    // Store actions left unknown when the encoder was opened are chosen before it ends.
    void setColorStoreAction(uint32_t action, uint32_t index);
    void setDepthStoreAction(uint32_t action);
    void setStencilStoreAction(uint32_t action);
    void waitForFence(MTLFence* fence, uint32_t beforeStages);
    void updateFence(MTLFence* fence, uint32_t afterStages);

    const MTLRenderPassAttachments& attachments() const { return m_Attachments; }

protected:
    ~MTLRenderCommandEncoder() override;
    void WillEnd() override;

private:
    friend class MTLParallelRenderCommandEncoder;
    MTLRenderPassAttachments m_Attachments;
    bool m_PassSetup;
};

// A render pass shared by several render encoders: clears when opened, stores when it ends.
class MTLParallelRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLParallelRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor* descriptor);
    MTLRenderCommandEncoder* renderCommandEncoder();
    void setColorStoreAction(uint32_t action, uint32_t index);
    void setDepthStoreAction(uint32_t action);
    void setStencilStoreAction(uint32_t action);

protected:
    ~MTLParallelRenderCommandEncoder() override;
    void WillEnd() override;

private:
    MTLRenderPassDescriptor* m_Descriptor;
    MTLRenderPassAttachments m_Attachments;
};

class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLComputeCommandEncoder(MTLCommandBuffer* commandBuffer);
    void setComputePipelineState(MTLComputePipelineState* state);
    void setBuffer(MTLBuffer* buffer, size_t offset, uint32_t index);
    void setBufferOffset(size_t offset, uint32_t index);
    void setBuffers(MTLBuffer* const* buffers, const size_t* offsets, uint32_t first, uint32_t count);
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setTexture(MTLTexture* texture, uint32_t index);
    void setTextures(MTLTexture* const* textures, uint32_t first, uint32_t count);
    void setSamplerState(MTLSamplerState* sampler, uint32_t index);
    void setSamplerStates(MTLSamplerState* const* samplers, uint32_t first, uint32_t count);
    // The grid region a kernel's stage input reads.
    void setStageInRegion(MTLRegion region);
    void dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup);
    void dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, size_t indirectOffset, MTLSize threadsPerThreadgroup);
    void waitForFence(MTLFence* fence);
    void updateFence(MTLFence* fence);
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    explicit MTLBlitCommandEncoder(MTLCommandBuffer* commandBuffer);
    // Region copies; a region outside either side is a validation error and copies nothing.
    void copyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                         MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void copyFromTextureToBuffer(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                 MTLBuffer* destination, size_t destinationOffset, size_t destinationBytesPerRow, size_t destinationBytesPerImage);
    void copyFromBufferToTexture(MTLBuffer* source, size_t sourceOffset, size_t sourceBytesPerRow, size_t sourceBytesPerImage, MTLSize sourceSize,
                                 MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void copyFromBuffer(MTLBuffer* source, size_t sourceOffset, MTLBuffer* destination, size_t destinationOffset, size_t size);
    void fillBuffer(MTLBuffer* buffer, size_t offset, size_t length, uint8_t value);
    // Each level from the one above with a 2 x 2 box filter; textures of 8-bit channels only.
    void generateMipmapsForTexture(MTLTexture* texture);
    void optimizeContentsForGPUAccess(MTLTexture* texture);
    void waitForFence(MTLFence* fence);
    void updateFence(MTLFence* fence);
};

// ---- The layer and its drawables ----

class CAMetalLayer;

class CAMetalDrawable : public MTLObject
{
public:
    CAMetalDrawable(CAMetalLayer* layer, int index, MTLTexture* texture);
    MTLTexture* texture() const { return m_Texture; }
    CAMetalLayer* layer() const { return m_Layer; }
    // The drawable's place in its layer's pool.
    int index() const { return m_Index; }
    void present();

protected:
    ~CAMetalDrawable() override;

private:
    CAMetalLayer* m_Layer;
    int m_Index;
    MTLTexture* m_Texture;
    bool m_Presented = false;
};

// A layer with a pool of drawables: a drawable is out from nextDrawable until it is presented or
// dropped; with every drawable out, nextDrawable answers nil.
class CAMetalLayer : public MTLObject
{
public:
    CAMetalLayer();
    void setDevice(MTLDevice* device);
    MTLDevice* device() const { return m_Device; }
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setPixelFormat(uint32_t format);
    uint32_t drawableWidth() const { return m_Width; }
    uint32_t drawableHeight() const { return m_Height; }
    void setDrawableSize(uint32_t width, uint32_t height);
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool framebufferOnly);
    uint32_t maximumDrawableCount() const { return m_MaximumDrawableCount; }
    // 2 or 3.
    void setMaximumDrawableCount(uint32_t count);
    // Tests: every later nextDrawable answers nil while set.
    void setRefusesDrawables(bool refuses) { m_Refuses = refuses; }

    CAMetalDrawable* nextDrawable();

    struct Present
    {
        int drawableIndex;
        // The texture's contents at the present (level 0, slice 0, sample 0).
        std::vector<uint8_t> contents;
    };
    // Every present in order; any thread.
    std::vector<Present> presents() const;
    size_t presentCount() const;

    // The kit: a drawable presented or dropped.
    void DrawablePresented(CAMetalDrawable* drawable);
    void DrawableReturned(int index);

protected:
    ~CAMetalLayer() override;

private:
    void DropTexturesLocked();

    mutable std::mutex m_Lock;
    MTLDevice* m_Device = nullptr;
    uint32_t m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    uint32_t m_Width = 0, m_Height = 0;
    bool m_FramebufferOnly = true;
    uint32_t m_MaximumDrawableCount = 3;
    bool m_Refuses = false;
    std::vector<MTLTexture*> m_Textures;
    std::vector<bool> m_Out;
    std::vector<Present> m_Presents;
};
