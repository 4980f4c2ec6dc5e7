// The readers of the kit's precomputed data: the shared file framing (magic, version, blocks
// selected by a presence mask) and one reader per kind. Every size read from a file is checked
// against the bytes left before anything is allocated for it, and a reader that fails frees what
// it had allocated.
#include <cstddef>
#include <cstring>
#include <new>
#include "Platform/GIKit/GIKit.h"

// The core readers copy the fixed part from the file straight over the start of the object, so the
// fields ahead of the first block must have the file's layout. A field added or resized there
// stops the build here instead of shifting what is read.
static_assert(offsetof(Enlighten::RadSystemCore, m_RadiosityPrecomp) == Enlighten::kRadSystemCoreFixedSize, "48-byte fixed part");
static_assert(offsetof(Enlighten::RadProbeSetCore, m_ProbeSetPrecomp) == Enlighten::kRadProbeSetCoreFixedSize, "192-byte fixed part");

namespace Geo
{
// Reads one block header and then keeps or passes over its payload. Required blocks are read with
// kAllBlocks as both mask and bit, so the test below succeeds. On failure the block is either
// empty or owns its allocation, and the caller is expected to release it through FreeDataBlock.
bool ReadDataBlock(DataBlock& block, IGeoStream& stream, uint32_t mask, uint32_t bit)
{
    uint16_t type = 0;
    uint16_t platform = 0;
    int32_t length = 0;
    stream.Read(&type, sizeof(type), 1);
    stream.Read(&platform, sizeof(platform), 1);
    stream.Read(&length, sizeof(length), 1);
    // A negative length is no size at all: the file is corrupt.
    if (!stream.IsOk() || length < 0)
        return false;
    if ((mask & bit) == 0)
    {
        // Skipped: the block stays empty and the payload is passed over (a payload that would end
        // past the file is a truncated file).
        if (length == 0)
            return true;
        // Checked before seeking because a stream may accept a position past its end, as the
        // tests' MemoryStream does, and the truncation would then go unnoticed here.
        if (uint64_t(length) > RemainingBytes(stream))
            return false;
        stream.Seek(stream.Tell() + uint64_t(length));
        return true;
    }
    block.m_Type = type;
    block.m_PlatformIndex = platform;
    block.m_Length = length;
    block.m_DataStart = nullptr;
    if (length == 0)
        return true;
    if (uint64_t(length) > RemainingBytes(stream))
    {
        // Resets the length so that it never describes a payload that is not there.
        block.m_Length = 0;
        return false;
    }
    block.m_DataStart = GeoAlignedMalloc(size_t(length), DataBlock::GetRequiredAlignment(), "block->m_Length block->GetRequiredAlignment()");
    if (block.m_DataStart == nullptr)
    {
        block.m_Length = 0;
        return false;
    }
    // After a short read the payload stays attached to the block; the reader's failure path frees
    // it together with the object.
    return stream.Read(block.m_DataStart, 1, size_t(length)) == size_t(length);
}

// Works on empty and skipped blocks too, since GeoAlignedFree ignores null, and a second call does
// nothing more.
void FreeDataBlock(DataBlock& block)
{
    GeoAlignedFree(block.m_DataStart, "block->m_DataStart");
    block.m_DataStart = nullptr;
    block.m_Length = 0;
    block.m_Type = 0;
}
}

namespace Enlighten
{
namespace
{
// Reads the magic and the version; a wrong magic is logged (the reader's name given), a wrong
// version is not.
bool ReadHeader(Geo::IGeoStream& stream, int32_t version, const char* reader)
{
    // Starts at zero so that a file too short for its header is compared against defined values.
    int32_t header[2] = {0, 0};
    stream.Read(&header[0], sizeof(int32_t), 1);
    stream.Read(&header[1], sizeof(int32_t), 1);
    if (header[0] != kFileMagic)
    {
        Geo::GeoLog(Geo::kGeoLogError, "%s failed : invalid data format", reader);
        return false;
    }
    return header[1] == version;
}

// Constructs the object in kit memory, or returns null when the allocation fails. The failure
// paths free all blocks of an object, including those not yet reached, so they rely on T() leaving
// the blocks empty.
template<typename T>
T* NewObject(size_t alignment, const char* label)
{
    void* memory = Geo::GeoAlignedMalloc(sizeof(T), alignment, label);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Counterpart of NewObject: the memory did not come from operator new, so the destructor is called
// by hand. Block payloads must be released before this, while their pointers can still be reached.
template<typename T>
void DeleteObject(T* object, const char* label)
{
    if (object == nullptr)
        return;
    object->~T();
    Geo::GeoAlignedFree(object, label);
}
}

// The first block is required; mask bits 2, 8 and 16 select the others in file order. A mask of 2
// keeps the projected point data and passes over the last two payloads. The caller owns the result
// and releases it with FreeInputWorkspace.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t mask)
{
    if (!ReadHeader(stream, kInputWorkspaceVersion, "ReadInputWorkspace"))
        return nullptr;
    InputWorkspace* workspace = NewObject<InputWorkspace>(8, "InputWorkspace");
    if (workspace == nullptr)
        return nullptr;
    stream.Read(&workspace->m_SystemId, sizeof(Geo::GeoGuid), 1);
    bool ok = stream.IsOk() && Geo::ReadDataBlock(workspace->m_InputWorkspacePrecomp, stream, kAllBlocks, kAllBlocks);
    // Each step runs only if the one before succeeded, because after a failed block the stream no
    // longer stands at a block header.
    ok = ok && Geo::ReadDataBlock(workspace->m_ProjectedPointData, stream, mask, 2);
    ok = ok && Geo::ReadDataBlock(workspace->m_ThirdBlock, stream, mask, 8);
    ok = ok && Geo::ReadDataBlock(workspace->m_FourthBlock, stream, mask, 16);
    if (!ok || !stream.IsOk())
    {
        Geo::GeoLog(Geo::kGeoLogError, "ReadInputWorkspace failed : corrupt data");
        FreeInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

// The bits do not rise with file order: the second, third and fourth blocks answer to 8, 4 and 1.
// A mask of 4 therefore keeps the required block and the third.
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t mask)
{
    if (!ReadHeader(stream, kRadSystemCoreVersion, "ReadRadSystemCore"))
        return nullptr;
    RadSystemCore* core = NewObject<RadSystemCore>(8, "RadSystemCore");
    if (core == nullptr)
        return nullptr;
    // Fills the object's first 48 bytes, up to m_RadiosityPrecomp, and leaves the block members as
    // constructed.
    stream.Read(core, kRadSystemCoreFixedSize, 1);
    bool ok = stream.IsOk() && Geo::ReadDataBlock(core->m_RadiosityPrecomp, stream, kAllBlocks, kAllBlocks);
    ok = ok && Geo::ReadDataBlock(core->m_SecondBlock, stream, mask, 8);
    ok = ok && Geo::ReadDataBlock(core->m_ThirdBlock, stream, mask, 4);
    ok = ok && Geo::ReadDataBlock(core->m_FourthBlock, stream, mask, 1);
    if (!ok || !stream.IsOk())
    {
        Geo::GeoLog(Geo::kGeoLogError, "ReadRadSystemCore failed : corrupt data");
        FreeRadSystemCore(core);
        return nullptr;
    }
    return core;
}

// No block is required here: even the first is subject to the mask, so a mask of 0 gives an object
// with its fixed fields and five empty blocks. In file order the bits are 1, 8, 2, 4 and 16; a
// mask of 9 keeps the first two.
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t mask)
{
    if (!ReadHeader(stream, kRadProbeSetCoreVersion, "ReadRadProbeSetCore"))
        return nullptr;
    RadProbeSetCore* core = NewObject<RadProbeSetCore>(16, "RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    stream.Read(core, kRadProbeSetCoreFixedSize, 1);
    bool ok = stream.IsOk() && Geo::ReadDataBlock(core->m_ProbeSetPrecomp, stream, mask, 1);
    ok = ok && Geo::ReadDataBlock(core->m_EntireProbeSetPrecomp, stream, mask, 8);
    ok = ok && Geo::ReadDataBlock(core->m_InterpolationData, stream, mask, 2);
    ok = ok && Geo::ReadDataBlock(core->m_FourthBlock, stream, mask, 4);
    ok = ok && Geo::ReadDataBlock(core->m_ProbeSetDebugData, stream, mask, 16);
    if (!ok || !stream.IsOk())
    {
        Geo::GeoLog(Geo::kGeoLogError, "ReadRadProbeSetCore failed : corrupt data");
        FreeRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

// Takes no mask, as both blocks are required. Corrupt data after the header returns null without a
// log line, unlike in the three readers above.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    if (!ReadHeader(stream, kClusterAlbedoWorkspaceMaterialDataVersion, "ReadClusterAlbedoWorkspaceMaterialData"))
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* data = NewObject<ClusterAlbedoWorkspaceMaterialData>(8, "ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    stream.Read(&data->m_SystemId, sizeof(Geo::GeoGuid), 1);
    // A truncated file is refused: bytes that could not be read would otherwise be kept as data.
    bool ok = stream.IsOk() && Geo::ReadDataBlock(data->m_ClusterMaterials, stream, kAllBlocks, kAllBlocks);
    ok = ok && Geo::ReadDataBlock(data->m_MaterialGuids, stream, kAllBlocks, kAllBlocks);
    if (!ok || !stream.IsOk())
    {
        FreeClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    return data;
}

// The payload is the returned object: one allocation holds its header and the data behind it, with
// no constructor run. That is why FreeVisibilityData releases a single pointer.
PrecomputedVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream)
{
    // Kept signed, and compared with a signed size below, so that a length of -16 is refused as
    // too small; an unsigned comparison would see a huge number.
    int32_t length = 0;
    if (stream.Read(&length, sizeof(length), 1) != 1)
        return nullptr;
    // A length below the payload's own header, or beyond the file, is refused before allocating.
    if (length < int32_t(sizeof(PrecomputedVisibilityData)) || uint64_t(length) > Geo::RemainingBytes(stream))
        return nullptr;
    void* payload = Geo::GeoAlignedMalloc(size_t(length), 16, "visLength 16");
    if (payload == nullptr)
        return nullptr;
    stream.Read(payload, 1, size_t(length));
    if (!stream.IsOk())
    {
        Geo::GeoAlignedFree(payload, "visibilityData");
        return nullptr;
    }
    return static_cast<PrecomputedVisibilityData*>(payload);
}

// Returns 0 when the count cannot be had: no payload, a payload under 40 bytes, or a different
// signature. The limit of 40 is the end of the count, 4 bytes at offset 36.
int32_t GetInputWorkspacePointCount(const InputWorkspace& workspace)
{
    const Geo::DataBlock& block = workspace.m_InputWorkspacePrecomp;
    if (block.m_DataStart == nullptr || block.m_Length < 40)
        return 0;
    int32_t signature = 0;
    int32_t points = 0;
    memcpy(&signature, static_cast<const uint8_t*>(block.m_DataStart) + 32, sizeof(signature));
    memcpy(&points, static_cast<const uint8_t*>(block.m_DataStart) + 36, sizeof(points));
    return signature == kInputWorkspaceSignature ? points : 0;
}

// Both accepted modes give the same output size. On false, width and height are left untouched;
// zero dimensions are accepted.
bool GetTextureSize(const RadSystemCore& core, int32_t mode, int32_t& width, int32_t& height)
{
    if ((mode != kOutputTextureSize && mode != kAlbedoTextureSize) || core.m_OutputWidth < 0 || core.m_OutputHeight < 0)
        return false;
    width = core.m_OutputWidth;
    height = core.m_OutputHeight;
    return true;
}

// Null is accepted, so a reader's result can be passed on unchecked. The reader also calls this on
// a partly read object, whose remaining blocks are still empty.
void FreeInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    Geo::FreeDataBlock(workspace->m_InputWorkspacePrecomp);
    Geo::FreeDataBlock(workspace->m_ProjectedPointData);
    Geo::FreeDataBlock(workspace->m_ThirdBlock);
    Geo::FreeDataBlock(workspace->m_FourthBlock);
    DeleteObject(workspace, "InputWorkspace inputWorkspace");
}

void FreeRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    Geo::FreeDataBlock(core->m_RadiosityPrecomp);
    Geo::FreeDataBlock(core->m_SecondBlock);
    Geo::FreeDataBlock(core->m_ThirdBlock);
    Geo::FreeDataBlock(core->m_FourthBlock);
    DeleteObject(core, "RadSystemCore system");
}

void FreeRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    Geo::FreeDataBlock(core->m_ProbeSetPrecomp);
    Geo::FreeDataBlock(core->m_EntireProbeSetPrecomp);
    Geo::FreeDataBlock(core->m_InterpolationData);
    Geo::FreeDataBlock(core->m_FourthBlock);
    Geo::FreeDataBlock(core->m_ProbeSetDebugData);
    DeleteObject(core, "RadProbeSetCore probeSet");
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return;
    Geo::FreeDataBlock(data->m_ClusterMaterials);
    Geo::FreeDataBlock(data->m_MaterialGuids);
    DeleteObject(data, "ClusterAlbedoWorkspaceMaterialData materialData");
}

void FreeVisibilityData(PrecomputedVisibilityData* data)
{
    Geo::GeoAlignedFree(data, "visibilityData");
}
}
