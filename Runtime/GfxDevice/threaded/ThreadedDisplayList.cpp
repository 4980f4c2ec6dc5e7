/*
 * Keeps a recorded command stream with the patches that mark which of its bytes take fresh values
 * at each call. Values come from the device's built-in tables or a property sheet, with defaults
 * where neither supplies one. When the client is not recording, they are written straight into the
 * stream, which the worker then replays. When it is recording, the call is written as a command.
 * Values can also be packed into a separate block by FetchPatches and spread over the stream by
 * ReadPatchValues, so those two must walk the patches identically.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Bytes per element of each kind: float, vector, matrix, texture binding, buffer handle.
constexpr uint32_t kElementSize[kPatchKindCount] = {4, 16, 64, 16, 4};
// Indexed by patch kind like kElementSize, so both tables must keep the order of the kinds.
constexpr int32_t kSheetType[kPatchKindCount] = {
    kShaderPropertyFloat, kShaderPropertyVector, kShaderPropertyMatrix, kShaderPropertyTexture, kShaderPropertyBuffer};

uint32_t BuiltinKind(int32_t name)
{
    // The top two bits choose the source: 0 is a sheet property, 1 to 3 a built-in table, and the
    // low 30 bits are then the index. 0x80000005 gives kind 2, index 5. Without the unsigned cast
    // a negative name would shift to a negative number.
    return static_cast<uint32_t>(name) >> 30;
}

// Copies up to count elements of size bytes from the table's entry index (entrySize apart),
// staying inside the table; answers the elements copied.
uint32_t CopyBuiltin(const void* table, size_t tableBytes, size_t entrySize, uint32_t index, uint32_t count, uint32_t size, uint8_t* destination)
{
    const size_t start = size_t(index) * entrySize;
    // Besides rejecting an index past the end, this keeps the unsigned subtraction below from
    // wrapping to a huge size.
    if (start >= tableBytes)
        return 0;
    // The division rounds down, so only whole elements are copied: 40 bytes left with size 16
    // gives at most 2.
    const uint32_t copied = static_cast<uint32_t>(std::min<size_t>(count, (tableBytes - start) / size));
    std::memcpy(destination, static_cast<const uint8_t*>(table) + start, size_t(copied) * size);
    return copied;
}

// Copies up to count elements from the sheet's value bytes at offset; answers the elements copied.
uint32_t CopyFromSheet(const ShaderPropertySheet& sheet, size_t offset, uint32_t count, uint32_t size, uint8_t* destination)
{
    if (offset >= sheet.GetValueByteCount())
        return 0;
    const uint32_t copied = static_cast<uint32_t>(std::min<size_t>(count, (sheet.GetValueByteCount() - offset) / size));
    std::memcpy(destination, sheet.GetValueBytes() + offset, size_t(copied) * size);
    return copied;
}

// The value's offset and element count in the sheet, looked up by name; false when absent.
bool LookUp(const ShaderPropertySheet& sheet, int32_t name, int32_t type, uint32_t& offset, uint32_t& count)
{
    if (sheet.IsEmpty())
        return false;
    const int32_t index = sheet.FindPropertyIndex(name, type);
    // offset and count stay untouched on failure, so callers must not use them then.
    if (index < 0)
        return false;
    offset = ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(index));
    count = static_cast<uint32_t>(ShaderPropertyOffsetWord::Count(sheet.GetOffsetWord(index)));
    return true;
}

// Always fills wantedCount elements, whatever the source held, so the destination needs
// wantedCount times the element size.
void FetchValue(int32_t kind, const DisplayListPatch& patch, const GfxDevice& device, const ShaderPropertySheet& sheet, uint8_t* destination)
{
    const uint32_t size = kElementSize[kind];
    const uint32_t wanted = patch.wantedCount;
    uint32_t copied = 0;
    const GfxDeviceState& state = device.GetState();
    const uint32_t index = static_cast<uint32_t>(patch.name) & 0x3FFFFFFF;
    switch (BuiltinKind(patch.name))
    {
        case 1: copied = CopyBuiltin(state.builtinRows, sizeof(state.builtinRows), 16, index, wanted, size, destination); break;
        case 2: copied = CopyBuiltin(state.builtinMatrices, sizeof(state.builtinMatrices), 64, index, wanted, size, destination); break;
        case 3: copied = CopyBuiltin(state.builtinEntries, sizeof(state.builtinEntries), 24, index, wanted, size, destination); break;
        default:
        {
            uint32_t offset = 0, found = 0;
            // A stored offset skips the search by name, so it fits only a sheet with the same
            // layout. Limiting the copy to the found count keeps a short array from pulling in the
            // bytes of the property after it.
            if (patch.sheetOffset >= 0)
                copied = CopyFromSheet(sheet, uint32_t(patch.sheetOffset), std::min<uint32_t>(patch.foundCount, wanted), size, destination);
            else if (LookUp(sheet, patch.name, kSheetType[kind], offset, found))
                copied = CopyFromSheet(sheet, offset, std::min(found, wanted), size, destination);
            break;
        }
    }
    // What the sheet did not give: zeros, and identity matrices.
    for (uint32_t i = copied; i < wanted; ++i)
    {
        // With 4 vectors wanted and 2 copied, elements 2 and 3 are filled here, bytes 32 to 63.
        uint8_t* element = destination + size_t(i) * size;
        if (kind == kPatchMatrices)
        {
            const Matrix4x4f identity = MakeIdentityMatrix4x4();
            std::memcpy(element, &identity, size);
        }
        else
            std::memset(element, 0, size);
    }
}

void FetchTexture(const DisplayListPatch& patch, const GfxDevice& device, const ShaderPropertySheet& sheet, uint8_t* destination)
{
    // The texture id is the first word of a sheet's texture value and of a built-in entry.
    int32_t texture = 0;
    bool found = false;
    if (BuiltinKind(patch.name) != 0)
    {
        const GfxDeviceState& state = device.GetState();
        found = CopyBuiltin(state.builtinEntries,
                            sizeof(state.builtinEntries),
                            24,
                            static_cast<uint32_t>(patch.name) & 0x3FFFFFFF,
                            1,
                            4,
                            reinterpret_cast<uint8_t*>(&texture)) == 1;
    }
    else if (patch.sheetOffset >= 0)
        found = CopyFromSheet(sheet, uint32_t(patch.sheetOffset), 1, 4, reinterpret_cast<uint8_t*>(&texture)) == 1;
    // Stays all zero when no texture is found; the patch's bind and sampler indices are used only
    // together with a texture.
    GfxTextureBinding binding{0, 0, 0, TextureID()};
    if (found)
    {
        binding.bindIndex = patch.extra[0];
        binding.samplerIndex = patch.extra[1];
        binding.texture = TextureID(static_cast<uint32_t>(texture));
    }
    std::memcpy(destination, &binding, sizeof(binding));
}

void FetchBuffer(const DisplayListPatch& patch, const ShaderPropertySheet& sheet, uint8_t* destination)
{
    // Zero is the result for a missing buffer. The copy's answer can be ignored because a failed
    // copy leaves the handle as it is.
    int32_t handle = 0;
    uint32_t offset = 0, count = 0;
    if (patch.sheetOffset >= 0)
        CopyFromSheet(sheet, uint32_t(patch.sheetOffset), 1, 4, reinterpret_cast<uint8_t*>(&handle));
    else if (LookUp(sheet, patch.name, kShaderPropertyBuffer, offset, count))
        CopyFromSheet(sheet, offset, 1, 4, reinterpret_cast<uint8_t*>(&handle));
    std::memcpy(destination, &handle, sizeof(handle));
}

// The bytes one patch takes in a call's block.
uint32_t PatchBytes(int32_t kind, const DisplayListPatch& patch)
{
    // Only the kinds before kPatchTextures are arrays: 3 vectors take 48 bytes, while a texture
    // patch takes 16 whatever its wantedCount.
    return kind < kPatchTextures ? uint32_t(patch.wantedCount) * kElementSize[kind] : kElementSize[kind];
}
}

// Copies the bytes, patches and stages, so the list does not depend on the context's or caller's
// memory afterwards.
ThreadedDisplayList::ThreadedDisplayList(MemLabelId label, const uint8_t* bytes, uint32_t byteCount, const GfxRecordingContext& context)
    : m_Label(label)
    , m_StageInfoSet(context.stageInfoSet)
    , m_ContextValue(context.contextValue)
{
    m_Bytes.resize_uninitialized(byteCount);
    if (byteCount != 0)
        std::memcpy(m_Bytes.data(), bytes, byteCount);
    for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
    {
        m_Patches[kind].assign(context.patches[kind].begin(), context.patches[kind].end());
        if (kind < kPatchTextures)
            m_TotalElements[kind] = context.totals[kind];
    }
    std::memcpy(m_Stages, context.stages, sizeof(m_Stages));
}

void ThreadedDisplayList::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means this was the last reference.
    // Acquire-release ordering makes other threads' earlier writes to the list visible before it
    // is destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label is a member, so it must be read before the destructor runs.
        const MemLabelId label = m_Label;
        this->~ThreadedDisplayList();
        VZ_FREE(label, this);
    }
}

uint32_t ThreadedDisplayList::GetPatchBlockSize(int32_t kind) const
{
    // The stored total must equal the sum of the patches' wantedCount, since FetchPatches advances
    // by that sum when it fills a block.
    if (kind < kPatchTextures)
        return static_cast<uint32_t>(m_TotalElements[kind]) * kElementSize[kind];
    return static_cast<uint32_t>(m_Patches[kind].size()) * kElementSize[kind];
}

void ThreadedDisplayList::FetchPatches(int32_t kind, const GfxDevice& device, const ShaderPropertySheet& sheet, uint8_t* destination, bool inPlace)
{
    for (const DisplayListPatch& patch : m_Patches[kind])
    {
        // In place, the target is the patch's own offset in the stream; otherwise values are
        // packed one after another without padding.
        uint8_t* at = inPlace ? m_Bytes.data() + patch.offset : destination;
        if (kind == kPatchTextures)
            FetchTexture(patch, device, sheet, at);
        else if (kind == kPatchBuffers)
            FetchBuffer(patch, sheet, at);
        else
            FetchValue(kind, patch, device, sheet, at);
        // In place there is no destination to move along (it may be null).
        if (!inPlace)
            destination += PatchBytes(kind, patch);
    }
}

void ThreadedDisplayList::ReadPatchValues(int32_t kind, const uint8_t* block)
{
    // The block carries no offsets, so position alone ties values to patches: after a patch of 2
    // vectors, the next one's values start at byte 32.
    for (const DisplayListPatch& patch : m_Patches[kind])
    {
        const uint32_t bytes = PatchBytes(kind, patch);
        std::memcpy(m_Bytes.data() + patch.offset, block, bytes);
        block += bytes;
    }
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet)
{
    // Stands in for a null sheet: sheet properties then get their defaults, while built-in values
    // still come from the device state.
    static const ShaderPropertySheet kEmpty(kMemGfxDevice);
    const ShaderPropertySheet& properties = sheet != nullptr ? *sheet : kEmpty;
    if (client.IsRecording())
    {
        // The written command holds its own reference, taken first, so the caller may release the
        // list before the command runs. It needs one matching Release.
        AddRef();
        client.WriteDisplayListCall(this, properties);
    }
    else
    {
        // All kinds must be patched before the replay reads the stream. Every patch is rewritten
        // on each call, so no value from an earlier call remains.
        for (int32_t kind = 0; kind < kPatchKindCount; ++kind)
            FetchPatches(kind, client, properties, nullptr, true);
        client.GetWorker()->ReplayStream(*this);
    }
    // Applied on both paths, so the client's own state afterwards matches what the list recorded;
    // without recorded stage info, the client's stages are left alone.
    if (m_StageInfoSet)
        client.SetStageInfo(m_Stages);
    client.SetGlobalStencilRefBits(m_ContextValue);
}
