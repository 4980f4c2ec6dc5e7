// Fuzz target of the GI data readers: the first byte chooses the kind (input workspace,
// visibility, system core, RGBX texture, chart mask, cluster albedo material data, probe-set core,
// probe positions), the rest is the file read through the kit's stream interface. What a reader
// accepts must hold together: every block's payload inside the file and of its stated length, a
// texture's or mask's values no more than the file held.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// Checks one block of an accepted object against the size of the input it came from. An absent
// block, with a null start and a length of zero, passes.
void CheckBlock(const Geo::DataBlock& block, size_t size)
{
    // The sign comes first: a negative length would turn into a huge value in the cast to size_t
    // below.
    VZ_FUZZ_CHECK(block.m_Length >= 0);
    VZ_FUZZ_CHECK((block.m_DataStart == nullptr) == (block.m_Length == 0));
    VZ_FUZZ_CHECK(size_t(block.m_Length) <= size);
    if (block.m_DataStart != nullptr)
    {
        // The payload is readable to its last byte.
        volatile uint8_t last = static_cast<const uint8_t*>(block.m_DataStart)[block.m_Length - 1];
        (void)last;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // The initialiser of a function-local static runs once per process, so the library is
    // registered on the first input only. The comma expression merely gives it a value.
    static const bool registered = (RegisterGILibrary(), true);
    (void)registered;
    // An empty input has no byte to choose a reader with.
    if (size < 1)
        return 0;
    // The kind byte is not part of the file, so the bounds below use size - 1.
    GIKitFiles::MemoryStream stream(data + 1, size - 1);
    const size_t fileSize = size - 1;
    // The remainder makes every byte value usable: 13 selects case 5, and a remainder of 7 reaches
    // the default.
    switch (data[0] % 8)
    {
        case 0:
            // A null result means the reader refused the data, which is a valid outcome with
            // nothing to check or free.
            if (Enlighten::InputWorkspace* o = Enlighten::ReadInputWorkspace(stream, Enlighten::kAllBlocks))
            {
                for (const Geo::DataBlock* block : {&o->m_InputWorkspacePrecomp, &o->m_ProjectedPointData, &o->m_ThirdBlock, &o->m_FourthBlock})
                    CheckBlock(*block, fileSize);
                // The count is discarded; the call runs the function on whatever data the reader
                // accepted.
                Enlighten::GetInputWorkspacePointCount(*o);
                Enlighten::FreeInputWorkspace(o);
            }
            break;
        case 1:
            if (Enlighten::PrecomputedVisibilityData* o = Enlighten::ReadVisibilityData(stream))
            {
                // No blocks are looked at here; the check is that the reader did not move the
                // stream past the end.
                VZ_FUZZ_CHECK(stream.Tell() <= fileSize);
                Enlighten::FreeVisibilityData(o);
            }
            break;
        case 2:
            // Called with 4 instead of kAllBlocks: the second and fourth blocks must then come
            // back without data, even if the file has them.
            if (Enlighten::RadSystemCore* o = Enlighten::ReadRadSystemCore(stream, 4))
            {
                for (const Geo::DataBlock* block : {&o->m_RadiosityPrecomp, &o->m_SecondBlock, &o->m_ThirdBlock, &o->m_FourthBlock})
                    CheckBlock(*block, fileSize);
                VZ_FUZZ_CHECK(o->m_SecondBlock.m_DataStart == nullptr && o->m_FourthBlock.m_DataStart == nullptr);
                Enlighten::FreeRadSystemCore(o);
            }
            break;
        case 3:
            if (Geo::GeoRGBXTexture* o = Geo::GeoRGBXTexture::Create())
            {
                // The object exists before loading, so it is released whether Load succeeds or
                // not. The size is multiplied in 64 bits so that large dimensions do not wrap in
                // 32 and slip under the limit.
                if (o->Load(stream))
                    VZ_FUZZ_CHECK(uint64_t(o->GetWidth()) * uint64_t(o->GetHeight()) * 4u <= fileSize);
                o->Release();
            }
            break;
        case 4:
            if (ChartMask* o = ChartMask::Create(0, 0))
            {
                // The mask starts at 0 x 0 and takes its size from the file. An accepted mask may
                // still have no data, and then there are no values to bound.
                if (ChartMask::Read(*o, stream) && o->data != nullptr)
                    VZ_FUZZ_CHECK(uint64_t(o->width) * uint64_t(o->height) * 4u <= fileSize);
                ChartMask::Destroy(o);
            }
            break;
        case 5:
            if (Enlighten::ClusterAlbedoWorkspaceMaterialData* o = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream))
            {
                // Both blocks are measured against the whole file, each on its own; their sum is
                // not checked.
                CheckBlock(o->m_ClusterMaterials, fileSize);
                CheckBlock(o->m_MaterialGuids, fileSize);
                Enlighten::FreeClusterAlbedoWorkspaceMaterialData(o);
            }
            break;
        case 6:
            if (Enlighten::RadProbeSetCore* o = Enlighten::ReadRadProbeSetCore(stream, Enlighten::kAllBlocks))
            {
                for (const Geo::DataBlock* block :
                     {&o->m_ProbeSetPrecomp, &o->m_EntireProbeSetPrecomp, &o->m_InterpolationData, &o->m_FourthBlock, &o->m_ProbeSetDebugData})
                    CheckBlock(*block, fileSize);
                Enlighten::FreeRadProbeSetCore(o);
            }
            break;
        default:
            if (ProbeSetPositions* o = ProbeSetPositions::Create())
            {
                // The positions are held in a container rather than a block, so their total size
                // in bytes is compared instead.
                if (ProbeSetPositions::Read(*o, stream))
                    VZ_FUZZ_CHECK(o->positions.size() * sizeof(ProbePosition) <= fileSize);
                ProbeSetPositions::Destroy(o);
            }
            break;
    }
    // Failures are raised by the checks themselves; libFuzzer expects 0 from an ordinary run.
    return 0;
}
