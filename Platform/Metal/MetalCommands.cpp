/*
 * Emulates Metal command encoding, submission and layer drawables on the CPU. Encoders write their
 * calls as text lines into the command buffer's log; clears, resolves, blits and presents are also
 * queued as closures, while draws and dispatches leave only the log line. Committing passes the
 * buffer to its queue, which takes buffers in enqueue order, and Run calls the scheduled handlers,
 * the closures in the order added, then the completed handlers. The closures hold references, so a
 * caller may release a resource right after encoding it. A drawable borrows a texture slot from
 * its layer until it is presented or destroyed.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include "Platform/Metal/Metal.h"

namespace
{
// A reference held by queued GPU work: copies retain, destruction releases.
template<typename T>
class Held
{
public:
    explicit Held(T* object)
        : m_Object(MTLRetain(object))
    {
    }
    // std::function needs a copyable callable, so copying a queued closure takes one more
    // reference and each copy later gives back its own. No move constructor exists, so a move
    // lands here as well; it costs an extra retain and release but leaves the count right.
    Held(const Held& other)
        : m_Object(MTLRetain(other.m_Object))
    {
    }
    // Closures only construct and destroy their captures. Assignment would also have to release
    // the object held before, so it is ruled out.
    Held& operator=(const Held&) = delete;
    ~Held() { MTLRelease(m_Object); }
    T* operator->() const { return m_Object; }
    // Const, yet it returns a mutable pointer: captures are const inside a lambda not marked
    // mutable, and the queued work still has to write to the object.
    T* get() const { return m_Object; }

private:
    T* m_Object;
};

// The epoch of the steady clock is arbitrary, so only the difference between two readings means
// anything. A change of the wall clock cannot put a buffer's GPU end time before its start time.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Names an object in the log. Unlabelled objects all read "object", so two of them can't be told
// apart there; give them labels when the log has to show which one was bound.
std::string Describe(const MTLObject* object)
{
    if (object == nullptr)
        return "nil";
    return object->label().empty() ? "object" : object->label();
}

// Converts a 32-bit float to the bits of a 16-bit one by moving the exponent from bias 127 to bias
// 15 and cutting the mantissa from 23 bits to 10. For 1.0 the exponent becomes 127 - 127 + 15 = 15
// and the mantissa is 0, which gives 0x3C00.
uint16_t HalfOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity and NaN share the all-ones exponent. The NaN payload is dropped, but one mantissa
    // bit is set, since with a zero mantissa the NaN would turn into infinity.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0));
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    if (exponent <= 0)
    {
        // Magnitudes below 2^-25 are less than half of the smallest half-float step, 2^-24, and
        // become zero with the sign kept. The test also limits the shift below to 24.
        if (exponent < -10)
            return uint16_t(sign);
        // A subnormal result has no implied leading one, so it is made explicit before the shift.
        // For 2^-24 the exponent is -9 and the shift 23: (0x800000 + 0x400000) >> 23 = 1, the
        // smallest subnormal. The added half step rounds to nearest.
        mantissa |= 0x800000u;
        const uint32_t shift = uint32_t(14 - exponent);
        return uint16_t(sign | ((mantissa + (1u << (shift - 1))) >> shift));
    }
    const uint32_t half = sign | (uint32_t(exponent) << 10) | (mantissa >> 13);
    // Adds the highest dropped bit to round. A carry out of the mantissa runs into the exponent,
    // which is the wanted result: 65520 gives 0x7BFF plus 1 = 0x7C00, infinity.
    return uint16_t(half + ((mantissa >> 12) & 1u));
}

// Expects a value already clamped to 0 to 1. The lower branch is the straight segment near black;
// 0.5 takes the power branch and gives about 0.735.
double LinearToSRGB(double value)
{
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// The bytes of one pixel of the format cleared to the colour; empty when the kit does not encode
// the format.
std::vector<uint8_t> EncodeClearColor(uint32_t format, const MTLClearColor& color)
{
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(format);
    double rgba[4] = {color.red, color.green, color.blue, color.alpha};
    // Clear colours are given in linear light, so sRGB formats need red, green and blue encoded
    // before they are stored. Alpha stays linear: a clear to 0.5 in all four channels stores 188,
    // 188, 188 and 128.
    if (layout.sRGB)
        for (int i = 0; i < 3; ++i)
            rgba[i] = LinearToSRGB(std::clamp(rgba[i], 0.0, 1.0));
    // lrint rounds to nearest where a plain cast would cut off: 0.5 * 255 = 127.5 is stored as 128
    // in the default rounding mode, not 127. The clamp comes first so that the result fits the
    // byte.
    auto unorm8 = [](double v) { return uint8_t(std::lrint(std::clamp(v, 0.0, 1.0) * 255.0)); };
    auto unorm16 = [](double v) { return uint16_t(std::lrint(std::clamp(v, 0.0, 1.0) * 65535.0)); };
    std::vector<uint8_t> pixel;
    auto put = [&](const void* bytes, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        pixel.insert(pixel.end(), p, p + size);
    };
    switch (format)
    {
        case MTLPixelFormatA8Unorm: pixel = {unorm8(rgba[3])}; break;
        case MTLPixelFormatR8Unorm:
        case MTLPixelFormatR8Unorm_sRGB: pixel = {unorm8(rgba[0])}; break;
        case MTLPixelFormatRG8Unorm:
        case MTLPixelFormatRG8Unorm_sRGB: pixel = {unorm8(rgba[0]), unorm8(rgba[1])}; break;
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB: pixel = {unorm8(rgba[0]), unorm8(rgba[1]), unorm8(rgba[2]), unorm8(rgba[3])}; break;
        case MTLPixelFormatBGRA8Unorm:
        // Blue comes first in memory, so red and blue change places: opaque red is stored as 0, 0,
        // 255, 255.
        case MTLPixelFormatBGRA8Unorm_sRGB: pixel = {unorm8(rgba[2]), unorm8(rgba[1]), unorm8(rgba[0]), unorm8(rgba[3])}; break;
        case MTLPixelFormatR16Unorm:
        case MTLPixelFormatRG16Unorm:
        case MTLPixelFormatRGBA16Unorm:
            for (int i = 0; i < (format == MTLPixelFormatR16Unorm ? 1 : format == MTLPixelFormatRG16Unorm ? 2 : 4); ++i)
            {
                const uint16_t v = unorm16(rgba[i]);
                put(&v, 2);
            }
            break;
        case MTLPixelFormatR16Float:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatRGBA16Float:
            for (int i = 0; i < (format == MTLPixelFormatR16Float ? 1 : format == MTLPixelFormatRG16Float ? 2 : 4); ++i)
            {
                // Float formats take the colour unclamped, so negative values and values above 1
                // survive, unlike in the unorm cases.
                const uint16_t v = HalfOf(float(rgba[i]));
                put(&v, 2);
            }
            break;
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG32Float:
        case MTLPixelFormatRGBA32Float:
            for (int i = 0; i < (format == MTLPixelFormatR32Float ? 1 : format == MTLPixelFormatRG32Float ? 2 : 4); ++i)
            {
                const float v = float(rgba[i]);
                put(&v, 4);
            }
            break;
        // The vector stays empty here, and QueueClears takes that as the sign to report the format
        // instead of queuing a fill.
        default: break;
    }
    return pixel;
}

// Fills every sample of a level's plane (one depth plane of a volume) with a pixel pattern.
void FillPlane(MTLTexture* texture, uint32_t level, uint32_t slice, uint32_t depthPlane, const std::vector<uint8_t>& pixel, size_t pixelStride,
               size_t offsetInPixel)
{
    uint8_t* memory = texture->levelMemory(level, slice);
    if (memory == nullptr || pixel.empty())
        return;
    const size_t planeBytes = texture->levelPlaneBytes(level);
    // For a volume the plane size covers all its depth planes, so one of them is the total divided
    // by the level's depth.
    const size_t depthBytes = planeBytes / texture->levelDepth(level);
    for (uint32_t sample = 0; sample < texture->sampleCount(); ++sample)
    {
        // Samples are stored as whole planes one after another. In a volume level of 1024 bytes
        // and depth 4, a depth plane has 256 bytes and plane 2 starts at byte 512.
        uint8_t* start = memory + sample * planeBytes + (texture->textureType() == MTLTextureType3D ? depthPlane * depthBytes : 0);
        const size_t bytes = texture->textureType() == MTLTextureType3D ? depthBytes : planeBytes;
        // The stride may be larger than the pattern; the bytes between are left alone, which lets
        // depth and stencil be cleared separately in one combined plane. The stride must not be
        // zero, or the loop would not end. A remainder shorter than one stride is not written.
        for (size_t at = 0; at + pixelStride <= bytes; at += pixelStride)
            std::memcpy(start + at + offsetInPixel, pixel.data(), pixel.size());
    }
}

// Takes one reference on the texture and one on the resolve texture. The struct itself holds plain
// pointers, so each result needs exactly one ReleaseAttachments; copying the struct adds no
// reference. The clear value is left to CopyAttachments, because it differs between colour, depth
// and stencil.
MTLRenderPassAttachments::Attachment CopyAttachment(const MTLRenderPassAttachmentDescriptor& d)
{
    MTLRenderPassAttachments::Attachment a;
    a.texture = MTLRetain(d.texture());
    a.resolveTexture = MTLRetain(d.resolveTexture());
    a.level = d.level;
    a.slice = d.slice;
    a.depthPlane = d.depthPlane;
    a.resolveLevel = d.resolveLevel;
    a.resolveSlice = d.resolveSlice;
    a.resolveDepthPlane = d.resolveDepthPlane;
    a.loadAction = d.loadAction;
    a.storeAction = d.storeAction;
    return a;
}

// Gives an encoder its own snapshot of the pass: changes made to the descriptor afterwards don't
// reach it, and store actions set on the encoder don't write back to the descriptor.
MTLRenderPassAttachments CopyAttachments(const MTLRenderPassDescriptor& d)
{
    MTLRenderPassAttachments copy;
    for (int i = 0; i < MTLRenderPassDescriptor::kColorAttachmentCount; ++i)
    {
        copy.color[i] = CopyAttachment(*d.colorAttachments[i]);
        copy.color[i].clearColor = d.colorAttachments[i]->clearColor;
    }
    copy.depth = CopyAttachment(*d.depthAttachment);
    copy.depth.clearDepth = d.depthAttachment->clearDepth;
    copy.stencil = CopyAttachment(*d.stencilAttachment);
    copy.stencil.clearStencil = d.stencilAttachment->clearStencil;
    return copy;
}

void ReleaseAttachments(MTLRenderPassAttachments& attachments)
{
    auto drop = [](MTLRenderPassAttachments::Attachment& a) {
        MTLRelease(a.texture);
        MTLRelease(a.resolveTexture);
        // Cleared so that a second call on the same struct does not release the textures twice.
        a.texture = a.resolveTexture = nullptr;
    };
    for (auto& a : attachments.color)
        drop(a);
    drop(attachments.depth);
    drop(attachments.stencil);
}

// Queues the load clears of a pass.
void QueueClears(MTLCommandBuffer* commandBuffer, const MTLRenderPassAttachments& attachments)
{
    for (const auto& a : attachments.color)
    {
        if (a.texture == nullptr || a.loadAction != MTLLoadActionClear)
            continue;
        const std::vector<uint8_t> pixel = EncodeClearColor(a.texture->pixelFormat(), a.clearColor);
        if (pixel.empty())
        {
            a.texture->device()->ReportValidationError("the kit does not clear pixel format " + std::to_string(a.texture->pixelFormat()));
            continue;
        }
        // The captured copy of the attachment carries plain pointers only. The Held beside it is
        // what keeps the texture alive until the work has run, even if the encoder and its
        // attachments are gone by then.
        commandBuffer->AddWork(
            [texture = Held<MTLTexture>(a.texture), a, pixel] { FillPlane(texture.get(), a.level, a.slice, a.depthPlane, pixel, pixel.size(), 0); });
    }
    if (attachments.depth.texture != nullptr && attachments.depth.loadAction == MTLLoadActionClear)
    {
        const auto& a = attachments.depth;
        const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(a.texture->pixelFormat());
        if (layout.depth)
        {
            // Depth is written as a 32-bit float at the start of each block, while the step is the
            // full block size. In a combined format the stencil byte is therefore skipped and
            // keeps its value, so a pass can clear depth and load stencil.
            const float depth = float(a.clearDepth);
            std::vector<uint8_t> pixel(4);
            std::memcpy(pixel.data(), &depth, 4);
            commandBuffer->AddWork([texture = Held<MTLTexture>(a.texture), a, pixel, stride = layout.bytesPerBlock] {
                FillPlane(texture.get(), a.level, a.slice, a.depthPlane, pixel, stride, 0);
            });
        }
    }
    if (attachments.stencil.texture != nullptr && attachments.stencil.loadAction == MTLLoadActionClear)
    {
        const auto& a = attachments.stencil;
        const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(a.texture->pixelFormat());
        if (layout.stencil)
        {
            // The stencil byte follows the 32-bit depth in combined formats.
            const std::vector<uint8_t> pixel = {uint8_t(a.clearStencil)};
            // A block of one byte is stencil alone, hence offset 0; a larger block has it at
            // offset 4. With a stride of 8, for example, the stencil byte of the third pixel is at
            // 2 * 8 + 4 = 20.
            commandBuffer->AddWork(
                [texture = Held<MTLTexture>(a.texture), a, pixel, stride = layout.bytesPerBlock, offset = layout.bytesPerBlock > 1 ? 4u : 0u] {
                    FillPlane(texture.get(), a.level, a.slice, a.depthPlane, pixel, stride, offset);
                });
        }
    }
}

// Queues the resolves of a pass and reports store actions left unknown.
void QueueStores(MTLCommandBuffer* commandBuffer, const MTLRenderPassAttachments& attachments)
{
    // Runs at the end of the pass, after any setter has had its chance to fill in an unknown
    // action. Plain store and don't-care queue nothing, because the texture memory already holds
    // the result.
    auto store = [&](const MTLRenderPassAttachments::Attachment& a, const char* what) {
        if (a.texture == nullptr)
            return;
        if (a.storeAction == MTLStoreActionUnknown)
        {
            a.texture->device()->ReportValidationError(std::string("the ") + what + " store action is still unknown at the end of the encoder");
            return;
        }
        const bool resolve = a.storeAction == MTLStoreActionMultisampleResolve || a.storeAction == MTLStoreActionStoreAndMultisampleResolve;
        if (!resolve || a.resolveTexture == nullptr)
            return;
        // Both textures are held apart from the encoder, which may be released before this runs.
        // The smaller of the two plane sizes is copied, so the copy stays within both when their
        // sizes differ.
        commandBuffer->AddWork([source = Held<MTLTexture>(a.texture), target = Held<MTLTexture>(a.resolveTexture), a] {
            const uint8_t* from = source->levelMemory(a.level, a.slice);
            uint8_t* to = target->levelMemory(a.resolveLevel, a.resolveSlice);
            if (from == nullptr || to == nullptr)
                return;
            // Sample 0 of the multisampled plane becomes the single-sample plane.
            std::memcpy(to, from, std::min(source->levelPlaneBytes(a.level), target->levelPlaneBytes(a.resolveLevel)));
        });
    };
    for (const auto& a : attachments.color)
        store(a, "color");
    store(attachments.depth, "depth");
    store(attachments.stencil, "stencil");
}

// Only an attachment whose descriptor left the action unknown can be given one here. Once a known
// action is in place it is final for the encoder, and a second call is reported and ignored.
void SetStoreAction(MTLDevice* device, MTLRenderPassAttachments::Attachment& a, uint32_t action)
{
    if (a.storeAction != MTLStoreActionUnknown)
    {
        device->ReportValidationError("a store action set on an attachment whose store action was not left unknown");
        return;
    }
    a.storeAction = action;
}

// The numbers, each after a space.
std::string Numbers(std::initializer_list<long long> numbers)
{
    std::string line;
    for (long long n : numbers)
    {
        line += ' ';
        line += std::to_string(n);
    }
    return line;
}
// Builds a log line: Join("setCullMode", {2}) gives "setCullMode 2", and the encoder's Log puts
// its kind in front, "render setCullMode 2". The braces reject narrowing, so callers cast size_t
// to long long, while uint32_t goes in as it is.
std::string Join(const char* call, std::initializer_list<long long> numbers)
{
    return std::string(call) + Numbers(numbers);
}
}

// ---- Queue ----

MTLCommandQueue::MTLCommandQueue(MTLDevice* device)
    : m_Device(device)
{
}

MTLCommandQueue::~MTLCommandQueue()
{
    for (MTLCommandBuffer* waiting : m_Enqueued)
        waiting->release();
}

// The caller owns the returned reference. The queue doesn't know the buffer until it is enqueued,
// so the order in which buffers are created has no effect on the order in which they run.
MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    return new MTLCommandBuffer(this);
}

void MTLCommandQueue::Enqueue(MTLCommandBuffer* commandBuffer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The queue's own reference lets the caller release the buffer right after committing;
    // Committed gives it back once the device has been handed the buffer.
    m_Enqueued.push_back(MTLRetain(commandBuffer));
}

// If A and B are enqueued in that order and B is committed first, the front is still A and nothing
// happens. When A is committed, the loop takes A and then B, so one call may hand over several
// buffers or none.
void MTLCommandQueue::Committed()
{
    // Buffers go to the GPU in the order they were enqueued: a committed buffer waits for the
    // ones enqueued before it. Run at commit, a buffer runs outside the lock (its handlers may
    // commit again).
    for (;;)
    {
        MTLCommandBuffer* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_Enqueued.empty() || m_Enqueued.front()->status() != MTLCommandBufferStatusCommitted)
                return;
            next = m_Enqueued.front();
            m_Enqueued.erase(m_Enqueued.begin());
            // A device that runs buffers later gets them while the lock is still held. Two threads
            // committing at once could otherwise pop in order but hand over in the opposite order.
            if (!m_Device->executesAtCommit())
            {
                m_Device->Execute(next);
                next->release();
                continue;
            }
        }
        m_Device->Execute(next);
        // Balances the retain in Enqueue. It comes after Execute because this may be the last
        // reference to the buffer.
        next->release();
    }
}

// ---- Command buffer ----

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue)
    : m_Queue(MTLRetain(queue))
{
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    // Work that never ran still holds its textures, buffers and drawables. It is dropped here,
    // before the queue reference goes; a drawable whose last reference this was returns its slot
    // to the layer.
    m_Work.clear();
    MTLRelease(m_Queue);
}

MTLDevice* MTLCommandBuffer::device() const
{
    return m_Queue->device();
}

// The status is atomic, but it is still stored under the lock: a waiter that has just tested its
// condition and is about to sleep holds that lock, so the notification can't fall in between and
// be missed.
void MTLCommandBuffer::SetStatus(uint32_t status)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Status.store(status, std::memory_order_release);
    }
    m_StatusChanged.notify_all();
}

// Reserves the buffer's place in the queue before it is committed. Later calls do nothing, so
// commit can call it without checking whether the place is already taken.
void MTLCommandBuffer::enqueue()
{
    if (status() != MTLCommandBufferStatusNotEnqueued)
        return;
    SetStatus(MTLCommandBufferStatusEnqueued);
    m_Queue->Enqueue(this);
}

void MTLCommandBuffer::commit()
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        device()->ReportValidationError("commit of a command buffer already committed");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // This is reported, but the commit goes on. Any resolves the open encoder tries to queue
        // when it ends are then refused by AddWork.
        if (m_OpenEncoder != nullptr)
            device()->ReportValidationError("commit with an encoder still open");
    }
    // The order matters. The buffer must be in the queue's list and its status must read committed
    // before Committed looks at the front; otherwise the loop would stop there and leave the
    // buffer waiting.
    enqueue();
    SetStatus(MTLCommandBufferStatusCommitted);
    m_Queue->Committed();
}

void MTLCommandBuffer::waitUntilScheduled()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_Status.load(std::memory_order_acquire) < MTLCommandBufferStatusCommitted)
        return; // nothing would ever schedule it
    m_StatusChanged.wait(lock, [this] { return m_Status.load(std::memory_order_acquire) >= MTLCommandBufferStatusScheduled; });
}

// Returns at once for a buffer that isn't committed. It must not be called from one of the
// buffer's own completed handlers: the handler list is emptied only after they have all returned,
// so the handler would wait for itself.
void MTLCommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_Status.load(std::memory_order_acquire) < MTLCommandBufferStatusCommitted)
        return;
    // Completed, and its handlers have run (they are what a waiter usually waits for).
    m_StatusChanged.wait(
        lock, [this] { return m_Status.load(std::memory_order_acquire) >= MTLCommandBufferStatusCompleted && m_CompletedHandlers.empty(); });
}

void MTLCommandBuffer::addCompletedHandler(Handler handler)
{
    // Run takes the handler list once. A handler added while the completed ones are being called
    // would be cleared with the rest and never called, so late additions are refused.
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        device()->ReportValidationError("a completion handler added after the commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_CompletedHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::addScheduledHandler(Handler handler)
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        device()->ReportValidationError("a scheduled handler added after the commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ScheduledHandlers.push_back(std::move(handler));
}

// The present is queued like any other work, so it runs after the work encoded before it and sees
// its results. Until then the closure keeps the drawable, and with it the layer's texture slot. A
// null drawable is ignored and not logged.
void MTLCommandBuffer::presentDrawable(CAMetalDrawable* drawable)
{
    if (drawable == nullptr)
        return;
    Log("presentDrawable " + std::to_string(drawable->index()));
    AddWork([held = Held<CAMetalDrawable>(drawable)] { held->present(); });
}

// The duration appears only in the log; the present itself runs at its place in the work order,
// without a delay.
void MTLCommandBuffer::presentDrawableAfterMinimumDuration(CAMetalDrawable* drawable, double duration)
{
    if (drawable == nullptr)
        return;
    Log("presentDrawable " + std::to_string(drawable->index()) + " after " + std::to_string(duration));
    AddWork([held = Held<CAMetalDrawable>(drawable)] { held->present(); });
}

// The caller owns the encoder and has to end it before releasing it. The constructor queues the
// load clears, so creating an encoder already has an effect on the attachments even if nothing is
// drawn.
MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLRenderCommandEncoder(this, descriptor, true) : nullptr;
}
MTLParallelRenderCommandEncoder* MTLCommandBuffer::parallelRenderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLParallelRenderCommandEncoder(this, descriptor) : nullptr;
}
MTLComputeCommandEncoder* MTLCommandBuffer::computeCommandEncoder()
{
    return new MTLComputeCommandEncoder(this);
}
MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    return new MTLBlitCommandEncoder(this);
}

std::vector<std::string> MTLCommandBuffer::log() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Log;
}

void MTLCommandBuffer::Log(std::string line)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Log.push_back(std::move(line));
}

// Queues one step for Run. Steps run in the order they are added, and that is all that orders
// clears, copies, resolves and presents against each other. After the commit nothing more is
// accepted, since Run may already have taken the list.
void MTLCommandBuffer::AddWork(std::function<void()> work)
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        device()->ReportValidationError("work encoded after the commit");
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Work.push_back(std::move(work));
}

void MTLCommandBuffer::EncoderOpened(MTLCommandEncoder* encoder)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_OpenEncoder != nullptr)
        device()->ReportValidationError("an encoder opened while another is open");
    // The newest encoder takes the place even after the report. The pointer holds no reference;
    // the encoder removes itself through EncoderEnded when it ends or is destroyed.
    m_OpenEncoder = encoder;
}

void MTLCommandBuffer::EncoderEnded(MTLCommandEncoder* encoder)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // An older encoder that ends late must not clear the entry of the one opened after it.
    if (m_OpenEncoder == encoder)
        m_OpenEncoder = nullptr;
}

void MTLCommandBuffer::Run()
{
    std::vector<Handler> scheduled;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // The lists are moved out so that handlers and work run without the lock. A handler that
        // calls log() takes the same mutex and would deadlock otherwise.
        scheduled.swap(m_ScheduledHandlers);
        work.swap(m_Work);
    }
    SetStatus(MTLCommandBufferStatusScheduled);
    for (Handler& handler : scheduled)
        handler(this);
    m_GPUStartTime = SteadySeconds();
    for (std::function<void()>& step : work)
        step();
    // Drops the references held by the closures before the completed handlers run, so a handler
    // finds this buffer no longer holding the resources it used.
    work.clear();
    m_GPUEndTime = SteadySeconds();
    std::vector<Handler> completed;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Copied, not swapped: the member list stays filled while the handlers run, and that is
        // what keeps waitUntilCompleted asleep. The status already reads completed, so a handler
        // that asks for it gets the final value.
        completed = m_CompletedHandlers;
        m_Status.store(MTLCommandBufferStatusCompleted, std::memory_order_release);
    }
    // Waiters wake once every handler has run.
    retain();
    // A handler may release the last outside reference to the buffer. The extra one taken above
    // keeps it alive while the list is cleared and the waiters are woken.
    for (Handler& handler : completed)
        handler(this);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_CompletedHandlers.clear();
    }
    m_StatusChanged.notify_all();
    release();
}

// ---- Encoders ----

MTLCommandEncoder::MTLCommandEncoder(MTLCommandBuffer* commandBuffer, const char* kind, bool tracked)
    : m_CommandBuffer(MTLRetain(commandBuffer))
    , m_Kind(kind)
    , m_Tracked(tracked)
{
    // Encoders made by a parallel encoder are untracked, so several can exist at once without
    // being reported as overlapping.
    if (m_Tracked)
        m_CommandBuffer->EncoderOpened(this);
    Log("begin");
}

// Dropping an encoder without ending it is reported, and its entry as the open encoder is removed
// so that no dangling pointer stays behind. The step that queues resolves belongs to endEncoding,
// so a pass dropped this way is not resolved.
MTLCommandEncoder::~MTLCommandEncoder()
{
    if (!m_Ended)
    {
        m_CommandBuffer->device()->ReportValidationError(std::string("a ") + m_Kind + " encoder released without endEncoding");
        if (m_Tracked)
            m_CommandBuffer->EncoderEnded(this);
    }
    m_CommandBuffer->release();
}

// Prefixes the call with the encoder's kind, as in "blit endEncoding". On an ended encoder the
// call is reported and leaves no log line.
void MTLCommandEncoder::Log(const std::string& call)
{
    if (m_Ended)
    {
        m_CommandBuffer->device()->ReportValidationError(std::string(m_Kind) + " " + call + " on an ended encoder");
        return;
    }
    m_CommandBuffer->Log(std::string(m_Kind) + " " + call);
}

void MTLCommandEncoder::pushDebugGroup(const std::string& name)
{
    ++m_DebugDepth;
    Log("pushDebugGroup " + name);
}

void MTLCommandEncoder::popDebugGroup()
{
    // An unmatched pop is reported and not logged, so the depth, which is only ever counted up by
    // a push, can't wrap below zero.
    if (m_DebugDepth == 0)
    {
        m_CommandBuffer->device()->ReportValidationError("popDebugGroup without an open group");
        return;
    }
    --m_DebugDepth;
    Log("popDebugGroup");
}

void MTLCommandEncoder::insertDebugSignpost(const std::string& name)
{
    Log("insertDebugSignpost " + name);
}

void MTLCommandEncoder::endEncoding()
{
    if (m_Ended)
    {
        m_CommandBuffer->device()->ReportValidationError(std::string("endEncoding of an ended ") + m_Kind + " encoder");
        return;
    }
    // The resolves are queued here, at the very end, so they follow all the work the encoder has
    // added. The flag is set only after the log line, because Log refuses calls on an ended
    // encoder.
    WillEnd();
    Log("endEncoding");
    m_Ended = true;
    if (m_Tracked)
        m_CommandBuffer->EncoderEnded(this);
}

// With passSetup the encoder owns the whole pass: it is tracked, clears at the start and resolves
// at the end. Without it, it is one part of a parallel pass, logs as "parallel.render" and leaves
// clears and resolves to the parallel encoder; if it cleared too, each part would queue the clear
// again.
MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor* descriptor, bool passSetup)
    : MTLCommandEncoder(commandBuffer, passSetup ? "render" : "parallel.render", passSetup)
    , m_Attachments(CopyAttachments(*descriptor))
    , m_PassSetup(passSetup)
{
    if (passSetup)
        QueueClears(m_CommandBuffer, m_Attachments);
}

MTLRenderCommandEncoder::~MTLRenderCommandEncoder()
{
    ReleaseAttachments(m_Attachments);
}

void MTLRenderCommandEncoder::WillEnd()
{
    if (m_PassSetup)
        QueueStores(m_CommandBuffer, m_Attachments);
}

void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    Log("setRenderPipelineState " + Describe(state));
}
void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    Log("setDepthStencilState " + Describe(state));
}
void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Log(Join("setStencilReferenceValue", {value}));
}
void MTLRenderCommandEncoder::setStencilFrontReferenceValue(uint32_t front, uint32_t back)
{
    Log(Join("setStencilFrontReferenceValue", {front, back}));
}
void MTLRenderCommandEncoder::setCullMode(uint32_t mode)
{
    Log(Join("setCullMode", {mode}));
}
void MTLRenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    Log(Join("setFrontFacingWinding", {winding}));
}
void MTLRenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    Log("setDepthBias " + std::to_string(depthBias) + " " + std::to_string(slopeScale) + " " + std::to_string(clamp));
}
void MTLRenderCommandEncoder::setDepthClipMode(uint32_t mode)
{
    Log(Join("setDepthClipMode", {mode}));
}
void MTLRenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    Log(Join("setTriangleFillMode", {mode}));
}
void MTLRenderCommandEncoder::setViewport(const MTLViewport& v)
{
    // Only the rectangle is logged, rounded to whole numbers with halves away from zero: a width
    // of 640.5 reads 641. The depth range is left out.
    Log(Join("setViewport", {std::llround(v.originX), std::llround(v.originY), std::llround(v.width), std::llround(v.height)}));
}
void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& r)
{
    Log(Join("setScissorRect", {r.x, r.y, r.width, r.height}));
}
void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, size_t offset, uint32_t index)
{
    Log("setVertexBuffer " + Describe(buffer) + Numbers({(long long)offset, index}));
}
void MTLRenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    Log(Join("setVertexBufferOffset", {(long long)offset, index}));
}
// The arrays are not read, here and in the other plural setters. The log shows the first index and
// the count, not which objects were bound.
void MTLRenderCommandEncoder::setVertexBuffers(MTLBuffer* const*, const size_t*, uint32_t first, uint32_t count)
{
    Log(Join("setVertexBuffers", {first, count}));
}
void MTLRenderCommandEncoder::setVertexBytes(const void*, size_t length, uint32_t index)
{
    Log(Join("setVertexBytes", {(long long)length, index}));
}
void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, size_t offset, uint32_t index)
{
    Log("setFragmentBuffer " + Describe(buffer) + Numbers({(long long)offset, index}));
}
void MTLRenderCommandEncoder::setFragmentBufferOffset(size_t offset, uint32_t index)
{
    Log(Join("setFragmentBufferOffset", {(long long)offset, index}));
}
void MTLRenderCommandEncoder::setFragmentBuffers(MTLBuffer* const*, const size_t*, uint32_t first, uint32_t count)
{
    Log(Join("setFragmentBuffers", {first, count}));
}
void MTLRenderCommandEncoder::setFragmentBytes(const void*, size_t length, uint32_t index)
{
    Log(Join("setFragmentBytes", {(long long)length, index}));
}
void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, uint32_t index)
{
    Log("setVertexTexture " + Describe(texture) + Numbers({index}));
}
void MTLRenderCommandEncoder::setVertexTextures(MTLTexture* const*, uint32_t first, uint32_t count)
{
    Log(Join("setVertexTextures", {first, count}));
}
void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, uint32_t index)
{
    Log("setFragmentTexture " + Describe(texture) + Numbers({index}));
}
void MTLRenderCommandEncoder::setFragmentTextures(MTLTexture* const*, uint32_t first, uint32_t count)
{
    Log(Join("setFragmentTextures", {first, count}));
}
void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    Log("setVertexSamplerState " + Describe(sampler) + Numbers({index}));
}
void MTLRenderCommandEncoder::setVertexSamplerStates(MTLSamplerState* const*, uint32_t first, uint32_t count)
{
    Log(Join("setVertexSamplerStates", {first, count}));
}
void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    Log("setFragmentSamplerState " + Describe(sampler) + Numbers({index}));
}
void MTLRenderCommandEncoder::setFragmentSamplerStates(MTLSamplerState* const*, uint32_t first, uint32_t count)
{
    Log(Join("setFragmentSamplerStates", {first, count}));
}
// Draws queue no work, so they change no texture; a frame's visible contents come from clears,
// copies, resolves and fills. The log line lists the arguments in parameter order.
void MTLRenderCommandEncoder::drawPrimitives(uint32_t primitiveType, size_t vertexStart, size_t vertexCount, size_t instanceCount,
                                             size_t baseInstance)
{
    Log(Join("drawPrimitives", {primitiveType, (long long)vertexStart, (long long)vertexCount, (long long)instanceCount, (long long)baseInstance}));
}
void MTLRenderCommandEncoder::drawPrimitivesIndirect(uint32_t primitiveType, MTLBuffer*, size_t indirectOffset)
{
    Log(Join("drawPrimitivesIndirect", {primitiveType, (long long)indirectOffset}));
}
// The index buffer is not logged, only its offset. The base vertex is signed and shows up negative
// when it is.
void MTLRenderCommandEncoder::drawIndexedPrimitives(uint32_t primitiveType, size_t indexCount, uint32_t indexType, MTLBuffer*, size_t indexOffset,
                                                    size_t instanceCount, int64_t baseVertex, size_t baseInstance)
{
    Log(Join("drawIndexedPrimitives",
             {primitiveType,
              (long long)indexCount,
              indexType,
              (long long)indexOffset,
              (long long)instanceCount,
              (long long)baseVertex,
              (long long)baseInstance}));
}
void MTLRenderCommandEncoder::drawIndexedPrimitivesIndirect(uint32_t primitiveType, uint32_t indexType, MTLBuffer*, size_t indexOffset, MTLBuffer*,
                                                            size_t indirectOffset)
{
    Log(Join("drawIndexedPrimitivesIndirect", {primitiveType, indexType, (long long)indexOffset, (long long)indirectOffset}));
}
void MTLRenderCommandEncoder::setTessellationFactorBuffer(MTLBuffer* buffer, size_t offset, size_t instanceStride)
{
    Log("setTessellationFactorBuffer " + Describe(buffer) + Numbers({(long long)offset, (long long)instanceStride}));
}
void MTLRenderCommandEncoder::setTessellationFactorScale(float scale)
{
    Log("setTessellationFactorScale " + std::to_string(scale));
}
void MTLRenderCommandEncoder::drawPatches(uint32_t controlPoints, size_t patchStart, size_t patchCount, MTLBuffer*, size_t patchIndexOffset,
                                          size_t instanceCount, size_t baseInstance)
{
    Log(Join("drawPatches",
             {controlPoints,
              (long long)patchStart,
              (long long)patchCount,
              (long long)patchIndexOffset,
              (long long)instanceCount,
              (long long)baseInstance}));
}
void MTLRenderCommandEncoder::setColorStoreAction(uint32_t action, uint32_t index)
{
    // Logged before the range check: an index of 8 or more leaves a log line but changes no
    // attachment.
    Log(Join("setColorStoreAction", {action, index}));
    if (index < 8)
        SetStoreAction(m_CommandBuffer->device(), m_Attachments.color[index], action);
}
void MTLRenderCommandEncoder::setDepthStoreAction(uint32_t action)
{
    Log(Join("setDepthStoreAction", {action}));
    SetStoreAction(m_CommandBuffer->device(), m_Attachments.depth, action);
}
void MTLRenderCommandEncoder::setStencilStoreAction(uint32_t action)
{
    Log(Join("setStencilStoreAction", {action}));
    SetStoreAction(m_CommandBuffer->device(), m_Attachments.stencil, action);
}
void MTLRenderCommandEncoder::waitForFence(MTLFence* fence, uint32_t beforeStages)
{
    Log("waitForFence " + Describe(fence) + Numbers({beforeStages}));
}
void MTLRenderCommandEncoder::updateFence(MTLFence* fence, uint32_t afterStages)
{
    Log("updateFence " + Describe(fence) + Numbers({afterStages}));
}

// The descriptor is retained besides being copied, because renderCommandEncoder needs it again for
// each child. The const_cast only serves the reference count. The clears are queued here, once for
// the whole pass and ahead of any child.
MTLParallelRenderCommandEncoder::MTLParallelRenderCommandEncoder(MTLCommandBuffer* commandBuffer, const MTLRenderPassDescriptor* descriptor)
    : MTLCommandEncoder(commandBuffer, "parallel")
    , m_Descriptor(MTLRetain(const_cast<MTLRenderPassDescriptor*>(descriptor)))
    , m_Attachments(CopyAttachments(*descriptor))
{
    QueueClears(m_CommandBuffer, m_Attachments);
}

MTLParallelRenderCommandEncoder::~MTLParallelRenderCommandEncoder()
{
    ReleaseAttachments(m_Attachments);
    m_Descriptor->release();
}

MTLRenderCommandEncoder* MTLParallelRenderCommandEncoder::renderCommandEncoder()
{
    // The parallel encoder stays the command buffer's open encoder.
    return new MTLRenderCommandEncoder(m_CommandBuffer, m_Descriptor, false);
}

void MTLParallelRenderCommandEncoder::WillEnd()
{
    QueueStores(m_CommandBuffer, m_Attachments);
}
// The store actions of a parallel pass count only when set here. A child has its own copy of the
// attachments and never queues stores, so an action set on the child doesn't reach the resolve.
void MTLParallelRenderCommandEncoder::setColorStoreAction(uint32_t action, uint32_t index)
{
    Log(Join("setColorStoreAction", {action, index}));
    if (index < 8)
        SetStoreAction(m_CommandBuffer->device(), m_Attachments.color[index], action);
}
void MTLParallelRenderCommandEncoder::setDepthStoreAction(uint32_t action)
{
    Log(Join("setDepthStoreAction", {action}));
    SetStoreAction(m_CommandBuffer->device(), m_Attachments.depth, action);
}
void MTLParallelRenderCommandEncoder::setStencilStoreAction(uint32_t action)
{
    Log(Join("setStencilStoreAction", {action}));
    SetStoreAction(m_CommandBuffer->device(), m_Attachments.stencil, action);
}

MTLComputeCommandEncoder::MTLComputeCommandEncoder(MTLCommandBuffer* commandBuffer)
    : MTLCommandEncoder(commandBuffer, "compute")
{
}
void MTLComputeCommandEncoder::setComputePipelineState(MTLComputePipelineState* state)
{
    // Compute pipelines are logged by function name, not by label as other objects are, so a
    // dispatch can be traced to its kernel from the line before it.
    Log("setComputePipelineState " + (state != nullptr ? state->functionName : std::string("nil")));
}
void MTLComputeCommandEncoder::setBuffer(MTLBuffer* buffer, size_t offset, uint32_t index)
{
    Log("setBuffer " + Describe(buffer) + Numbers({(long long)offset, index}));
}
void MTLComputeCommandEncoder::setBufferOffset(size_t offset, uint32_t index)
{
    Log(Join("setBufferOffset", {(long long)offset, index}));
}
void MTLComputeCommandEncoder::setBuffers(MTLBuffer* const*, const size_t*, uint32_t first, uint32_t count)
{
    Log(Join("setBuffers", {first, count}));
}
void MTLComputeCommandEncoder::setBytes(const void*, size_t length, uint32_t index)
{
    Log(Join("setBytes", {(long long)length, index}));
}
void MTLComputeCommandEncoder::setTexture(MTLTexture* texture, uint32_t index)
{
    Log("setTexture " + Describe(texture) + Numbers({index}));
}
void MTLComputeCommandEncoder::setTextures(MTLTexture* const*, uint32_t first, uint32_t count)
{
    Log(Join("setTextures", {first, count}));
}
void MTLComputeCommandEncoder::setSamplerState(MTLSamplerState* sampler, uint32_t index)
{
    Log("setSamplerState " + Describe(sampler) + Numbers({index}));
}
void MTLComputeCommandEncoder::setSamplerStates(MTLSamplerState* const*, uint32_t first, uint32_t count)
{
    Log(Join("setSamplerStates", {first, count}));
}
void MTLComputeCommandEncoder::setStageInRegion(MTLRegion region)
{
    Log(Join("setStageInRegion", {region.origin.x, region.origin.y, region.origin.z, region.size.width, region.size.height, region.size.depth}));
}
void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize groups, MTLSize threads)
{
    Log(Join("dispatchThreadgroups", {groups.width, groups.height, groups.depth, threads.width, threads.height, threads.depth}));
}
void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(MTLBuffer*, size_t indirectOffset, MTLSize threads)
{
    Log(Join("dispatchThreadgroupsWithIndirectBuffer", {(long long)indirectOffset, threads.width, threads.height, threads.depth}));
}
void MTLComputeCommandEncoder::waitForFence(MTLFence* fence)
{
    Log("waitForFence " + Describe(fence));
}
void MTLComputeCommandEncoder::updateFence(MTLFence* fence)
{
    Log("updateFence " + Describe(fence));
}

MTLBlitCommandEncoder::MTLBlitCommandEncoder(MTLCommandBuffer* commandBuffer)
    : MTLCommandEncoder(commandBuffer, "blit")
{
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin,
                                            MTLSize sourceSize, MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                                            MTLOrigin destinationOrigin)
{
    Log(Join("copyFromTexture",
             {sourceSlice,
              sourceLevel,
              sourceOrigin.x,
              sourceOrigin.y,
              sourceSize.width,
              sourceSize.height,
              destinationSlice,
              destinationLevel,
              destinationOrigin.x,
              destinationOrigin.y}));
    // One size serves both regions. Neither the z origins nor the depth are in the log line, but
    // they are part of the regions that are checked and copied.
    const MTLRegion from{sourceOrigin, sourceSize}, to{destinationOrigin, sourceSize};
    // The checks run while encoding, so a bad copy is reported at the call that made it and queues
    // nothing. Formats may differ as long as a block has the same number of bytes, because the
    // bytes are moved without conversion.
    if (source == nullptr || destination == nullptr || !source->IsInside(from, sourceLevel, sourceSlice) ||
        !destination->IsInside(to, destinationLevel, destinationSlice) ||
        MTLGetPixelFormatLayout(source->pixelFormat()).bytesPerBlock != MTLGetPixelFormatLayout(destination->pixelFormat()).bytesPerBlock)
    {
        m_CommandBuffer->device()->ReportValidationError("copyFromTexture outside a texture or between formats of other sizes");
        return;
    }
    m_CommandBuffer->AddWork([src = Held<MTLTexture>(source),
                              dst = Held<MTLTexture>(destination),
                              from,
                              to,
                              sourceSlice,
                              sourceLevel,
                              destinationSlice,
                              destinationLevel] {
        const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(src->pixelFormat());
        // Sizes are counted in blocks and rounded up. With blocks of 4x4 texels and 8 bytes, a
        // width of 10 gives (10 + 3) / 4 = 3 blocks, or 24 bytes a row. Uncompressed formats have
        // 1x1 blocks, so nothing changes for them.
        const size_t rowBytes = (from.size.width + layout.blockWidth - 1) / layout.blockWidth * layout.bytesPerBlock;
        const size_t rows = (from.size.height + layout.blockHeight - 1) / layout.blockHeight;
        // The whole region is read out before anything is written, so source and destination may
        // overlap within one texture. A depth of 0 still gets room for one image.
        std::vector<uint8_t> staging(rowBytes * rows * std::max(1u, from.size.depth));
        // The kit reads and writes its own memory whatever the textures' CPU access.
        src->ReadRegion(staging.data(), rowBytes, rowBytes * rows, from, sourceLevel, sourceSlice);
        dst->WriteRegion(to, destinationLevel, destinationSlice, staging.data(), rowBytes, rowBytes * rows);
    });
}

void MTLBlitCommandEncoder::copyFromTextureToBuffer(MTLTexture* source, uint32_t sourceSlice, uint32_t sourceLevel, MTLOrigin sourceOrigin,
                                                    MTLSize sourceSize, MTLBuffer* destination, size_t destinationOffset,
                                                    size_t destinationBytesPerRow, size_t destinationBytesPerImage)
{
    Log(Join("copyFromTextureToBuffer",
             {sourceSlice,
              sourceLevel,
              sourceOrigin.x,
              sourceOrigin.y,
              sourceSize.width,
              sourceSize.height,
              (long long)destinationOffset,
              (long long)destinationBytesPerRow}));
    const MTLRegion from{sourceOrigin, sourceSize};
    // A size of zero counts as one row or one image; without that, the subtraction below would
    // wrap round to a huge unsigned number.
    const size_t rows = std::max(1u, sourceSize.height), images = std::max(1u, sourceSize.depth);
    // The end of the last row that will be touched. With offset 256, rows of 64 bytes, 4 rows and
    // 2 images of 256 bytes: 256 + 256 + 3 * 64 + 64 = 768. The last row counts in full, even if
    // the texels fill only part of it.
    const size_t need = destinationOffset + (images - 1) * destinationBytesPerImage + (rows - 1) * destinationBytesPerRow + destinationBytesPerRow;
    if (source == nullptr || destination == nullptr || !source->IsInside(from, sourceLevel, sourceSlice) || need > destination->length())
    {
        m_CommandBuffer->device()->ReportValidationError("copyFromTextureToBuffer outside the texture or the buffer");
        return;
    }
    m_CommandBuffer->AddWork([src = Held<MTLTexture>(source),
                              dst = Held<MTLBuffer>(destination),
                              from,
                              sourceLevel,
                              sourceSlice,
                              destinationOffset,
                              destinationBytesPerRow,
                              destinationBytesPerImage] {
        src->ReadRegion(dst->memory() + destinationOffset, destinationBytesPerRow, destinationBytesPerImage, from, sourceLevel, sourceSlice);
    });
}

void MTLBlitCommandEncoder::copyFromBufferToTexture(MTLBuffer* source, size_t sourceOffset, size_t sourceBytesPerRow, size_t sourceBytesPerImage,
                                                    MTLSize sourceSize, MTLTexture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                                                    MTLOrigin destinationOrigin)
{
    Log(Join("copyFromBufferToTexture",
             {(long long)sourceOffset,
              (long long)sourceBytesPerRow,
              sourceSize.width,
              sourceSize.height,
              destinationSlice,
              destinationLevel,
              destinationOrigin.x,
              destinationOrigin.y}));
    const MTLRegion to{destinationOrigin, sourceSize};
    const size_t rows = std::max(1u, sourceSize.height), images = std::max(1u, sourceSize.depth);
    const size_t need = sourceOffset + (images - 1) * sourceBytesPerImage + (rows - 1) * sourceBytesPerRow + sourceBytesPerRow;
    if (source == nullptr || destination == nullptr || !destination->IsInside(to, destinationLevel, destinationSlice) || need > source->length())
    {
        m_CommandBuffer->device()->ReportValidationError("copyFromBufferToTexture outside the buffer or the texture");
        return;
    }
    m_CommandBuffer->AddWork([src = Held<MTLBuffer>(source),
                              dst = Held<MTLTexture>(destination),
                              to,
                              sourceOffset,
                              sourceBytesPerRow,
                              sourceBytesPerImage,
                              destinationLevel,
                              destinationSlice] {
        // The source buffer is read when the command buffer runs, not when the copy is encoded.
        // Its contents must stay as they are until the buffer has completed, or the texture
        // receives the newer bytes.
        dst->WriteRegion(to, destinationLevel, destinationSlice, src->memory() + sourceOffset, sourceBytesPerRow, sourceBytesPerImage);
    });
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, size_t sourceOffset, MTLBuffer* destination, size_t destinationOffset, size_t size)
{
    Log(Join("copyFromBuffer", {(long long)sourceOffset, (long long)destinationOffset, (long long)size}));
    if (source == nullptr || destination == nullptr || sourceOffset + size > source->length() || destinationOffset + size > destination->length())
    {
        m_CommandBuffer->device()->ReportValidationError("copyFromBuffer outside a buffer");
        return;
    }
    m_CommandBuffer->AddWork([src = Held<MTLBuffer>(source), dst = Held<MTLBuffer>(destination), sourceOffset, destinationOffset, size] {
        // memmove, because source and destination may be overlapping ranges of the same buffer.
        std::memmove(dst->memory() + destinationOffset, src->memory() + sourceOffset, size);
    });
}

void MTLBlitCommandEncoder::fillBuffer(MTLBuffer* buffer, size_t offset, size_t length, uint8_t value)
{
    Log(Join("fillBuffer", {(long long)offset, (long long)length, value}));
    // The range may end exactly at the end of the buffer: offset 192 with length 64 fits in 256
    // bytes.
    if (buffer == nullptr || offset + length > buffer->length())
    {
        m_CommandBuffer->device()->ReportValidationError("fillBuffer outside the buffer");
        return;
    }
    m_CommandBuffer->AddWork([dst = Held<MTLBuffer>(buffer), offset, length, value] { std::memset(dst->memory() + offset, value, length); });
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    Log("generateMipmapsForTexture " + Describe(texture));
    if (texture == nullptr)
        return;
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(texture->pixelFormat());
    // The averaging below treats each channel as one byte and looks at four texels of a single
    // plane. Wider channels, volumes and multisampled textures don't fit that scheme and are
    // refused.
    if (layout.eightBitChannels == 0 || texture->textureType() == MTLTextureType3D || texture->sampleCount() > 1)
    {
        m_CommandBuffer->device()->ReportValidationError("the kit makes mipmaps of 2D textures with 8-bit channels only");
        return;
    }
    m_CommandBuffer->AddWork([held = Held<MTLTexture>(texture), channels = layout.eightBitChannels] {
        MTLTexture* t = held.get();
        // Levels are built in rising order within each slice, since each one is averaged from the
        // level just above it. Level 0 is only read.
        for (uint32_t slice = 0; slice < t->sliceCount(); ++slice)
            for (uint32_t level = 1; level < t->mipmapLevelCount(); ++level)
            {
                const uint8_t* above = t->levelMemory(level - 1, slice);
                uint8_t* below = t->levelMemory(level, slice);
                const uint32_t aw = t->levelWidth(level - 1), ah = t->levelHeight(level - 1);
                for (uint32_t y = 0; y < t->levelHeight(level); ++y)
                    for (uint32_t x = 0; x < t->levelWidth(level); ++x)
                        for (uint32_t c = 0; c < channels; ++c)
                        {
                            // A side of one texel repeats it.
                            const uint32_t x0 = std::min(2 * x, aw - 1), x1 = std::min(2 * x + 1, aw - 1);
                            // Texel (1, 1) of a level averages columns 2 and 3 of rows 2 and 3
                            // above it. In a level of 1x4 above, both columns clamp to 0, so each
                            // of the two texels is counted twice and the average still comes from
                            // four values.
                            const uint32_t y0 = std::min(2 * y, ah - 1), y1 = std::min(2 * y + 1, ah - 1);
                            // Rows are taken as tightly packed, with aw * channels bytes each. In
                            // a 4x4 level with 4 channels, texel (2, 2) starts at (2 * 4 + 2) * 4
                            // = 40.
                            const uint32_t sum = above[(y0 * aw + x0) * channels + c] + above[(y0 * aw + x1) * channels + c] +
                                                 above[(y1 * aw + x0) * channels + c] + above[(y1 * aw + x1) * channels + c];
                            // Adding 2 before dividing rounds to nearest: 10 + 11 + 11 + 11 = 43
                            // gives 45 / 4 = 11, where plain division would give 10. The sum is
                            // held in 32 bits, so four bytes can't overflow it.
                            below[(y * t->levelWidth(level) + x) * channels + c] = uint8_t((sum + 2) / 4);
                        }
            }
    });
}

void MTLBlitCommandEncoder::optimizeContentsForGPUAccess(MTLTexture* texture)
{
    Log("optimizeContentsForGPUAccess " + Describe(texture));
}
void MTLBlitCommandEncoder::waitForFence(MTLFence* fence)
{
    Log("waitForFence " + Describe(fence));
}
void MTLBlitCommandEncoder::updateFence(MTLFence* fence)
{
    Log("updateFence " + Describe(fence));
}

// ---- Layer and drawables ----

CAMetalDrawable::CAMetalDrawable(CAMetalLayer* layer, int index, MTLTexture* texture)
    : m_Layer(MTLRetain(layer))
    , m_Index(index)
    , m_Texture(MTLRetain(texture))
{
}

// A drawable that was never presented frees its slot here; without this the layer would run out of
// drawables after a few skipped frames. The layer is released last because the slot is returned
// through it.
CAMetalDrawable::~CAMetalDrawable()
{
    if (!m_Presented)
        m_Layer->DrawableReturned(m_Index);
    m_Texture->release();
    m_Layer->release();
}

// Counts once. Later calls do nothing, so a frame isn't recorded twice and a slot already given to
// another drawable isn't freed by mistake.
void CAMetalDrawable::present()
{
    if (m_Presented)
        return;
    m_Presented = true;
    m_Layer->DrawablePresented(this);
}

CAMetalLayer::CAMetalLayer() = default;

CAMetalLayer::~CAMetalLayer()
{
    DropTexturesLocked();
}

// The setters call this with the layer's lock held. Drawables still out have their own reference
// to their texture and keep it; their slots stay taken until they come back. New textures are made
// on demand by nextDrawable.
void CAMetalLayer::DropTexturesLocked()
{
    for (MTLTexture*& texture : m_Textures)
    {
        MTLRelease(texture);
        texture = nullptr;
    }
}

void CAMetalLayer::setDevice(MTLDevice* device)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Device = device;
    DropTexturesLocked();
}
void CAMetalLayer::setPixelFormat(uint32_t format)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_PixelFormat = format;
    DropTexturesLocked();
}
void CAMetalLayer::setDrawableSize(uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Setting the same size again keeps the textures, so a caller may set it each frame without
    // forcing new ones.
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    DropTexturesLocked();
}
void CAMetalLayer::setFramebufferOnly(bool framebufferOnly)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FramebufferOnly = framebufferOnly;
    DropTexturesLocked();
}
void CAMetalLayer::setMaximumDrawableCount(uint32_t count)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Requests outside 2 to 3 are moved into that range: 1 becomes 2 and 5 becomes 3. The textures
    // are kept, and the new count applies from the next nextDrawable.
    m_MaximumDrawableCount = std::clamp(count, 2u, 3u);
}

CAMetalDrawable* CAMetalLayer::nextDrawable()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Refuses || m_Device == nullptr || m_Width == 0 || m_Height == 0)
        return nullptr;
    // The lists grow but never shrink. After the count drops from 3 to 2, slot 2 may still be out,
    // and its flag must exist when that drawable comes back; the loop below simply stops handing
    // the slot out.
    m_Textures.resize(std::max<size_t>(m_Textures.size(), m_MaximumDrawableCount), nullptr);
    m_Out.resize(m_Textures.size(), false);
    for (uint32_t i = 0; i < m_MaximumDrawableCount; ++i)
    {
        if (m_Out[i])
            continue;
        if (m_Textures[i] == nullptr)
        {
            MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(m_PixelFormat, m_Width, m_Height, false);
            // Shaders may read the texture only when the layer is not framebuffer-only. That is
            // why changing the setting has to drop the existing textures.
            descriptor->usage = MTLTextureUsageRenderTarget | (m_FramebufferOnly ? 0u : uint32_t(MTLTextureUsageShaderRead));
            m_Textures[i] = m_Device->newTextureWithDescriptor(descriptor);
            descriptor->release();
            if (m_Textures[i] == nullptr)
                return nullptr;
            m_Textures[i]->setFramebufferOnly(m_FramebufferOnly);
            m_Textures[i]->setLabel("CAMetalLayer Drawable");
        }
        // The slot is taken before the drawable exists, and only DrawablePresented or
        // DrawableReturned frees it. The caller owns the new drawable, which holds the layer and
        // the texture.
        m_Out[i] = true;
        return new CAMetalDrawable(this, int(i), m_Textures[i]);
    }
    // With all slots taken the call returns null at once and doesn't wait for one to come free, so
    // the caller has to cope with a frame without a drawable.
    return nullptr;
}

// Records the presented image as a copy of the bytes of level 0, then frees the slot. The copy has
// to come first: once the slot is free, the next drawable reuses the same texture and overwrites
// it.
void CAMetalLayer::DrawablePresented(CAMetalDrawable* drawable)
{
    MTLTexture* texture = drawable->texture();
    const uint8_t* memory = texture->levelMemory(0, 0);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Presents.push_back(Present{drawable->index(), std::vector<uint8_t>(memory, memory + texture->levelPlaneBytes(0))});
    if (size_t(drawable->index()) < m_Out.size())
        m_Out[size_t(drawable->index())] = false;
}

void CAMetalLayer::DrawableReturned(int index)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A negative index turns into a huge unsigned number and is ignored by the same test as one
    // past the end.
    if (size_t(index) < m_Out.size())
        m_Out[size_t(index)] = false;
}

std::vector<CAMetalLayer::Present> CAMetalLayer::presents() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Presents;
}

// Gives the number alone, whereas presents() copies the pixels of each recorded frame.
size_t CAMetalLayer::presentCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Presents.size();
}
