// Fuzz target of the asynchronous texture upload, which sizes its read, its reserve and its
// post-processing (padding, cube gather, Crunch) from a loaded texture's header and then works on
// the bytes of a resource file. Input: the kind (2D, cube, 2D array), the top levels to skip, the
// length of the stored texture as four little-endian bytes, the stored texture, then the resource
// file's bytes. The texture's streamed range is kept but names that file (its size bounded by the
// file's, as a loaded range lies in its file); its upload then runs to its end on a recording
// device, and waiting for it must end with the texture's done flag set.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Headers of larger textures are the 2D reader's to fuzz: their reserves would only cost memory.
constexpr int64_t kMostTexels = 1 << 20;

RecordingGfxDevice& Device()
{
    static RecordingGfxDevice* device = [] {
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
        if (GetAsyncReadManager() == nullptr)
            CreateAsyncReadManager();
        RecordingGfxDevice* made = new RecordingGfxDevice();
        SetGfxDevice(made);
        SetRealGfxDevice(made);
        return made;
    }();
    return *device;
}

const std::string& ResourceFile()
{
    return fuzz_support::ScratchFile("vz-async-texture-fuzz", ".resS");
}

void Upload(Texture& texture, const uint8_t* file, size_t fileSize, int32_t skip)
{
    const int64_t sides[3] = {texture.GetGLWidth(), texture.GetGLHeight(), std::max(texture.GetGLDepth(), 1)};
    int64_t texels = 1;
    for (int64_t side : sides)
    {
        if (side < 0 || side > kMostTexels)
            return;
        texels *= side;
        if (texels > kMostTexels)
            return;
    }
    if (!WriteBytesToFile(file, fileSize, ResourceFile().c_str()))
        return;
    StreamingInfo stream = texture.GetStreamData();
    stream.path = ResourceFile().c_str();
    stream.offset = uint32_t(std::min<uint64_t>(stream.offset, fileSize));
    stream.size = uint32_t(std::min<uint64_t>(stream.size, fileSize - stream.offset));
    texture.SetStreamData(stream);
    texture.StartAsyncUpload(skip);
    const AsyncUploadHandle handle = texture.GetAsyncUploadHandle();
    if (handle.IsValid())
    {
        AsyncUploadBufferSettings settings;
        Device().WaitForAsyncUpload(handle, &settings);
        VZ_FUZZ_CHECK(GetAsyncUploadManager().IsRequestDone(handle));
    }
    VZ_FUZZ_CHECK(texture.IsPendingDataArrived());
    Device().m_Calls.clear();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    Device();
    if (size < 6)
        return 0;
    const uint8_t kind = data[0] % 3;
    const int32_t skip = data[1] % 4;
    const size_t stored = std::min<size_t>(size - 6, size_t(data[2]) | size_t(data[3]) << 8 | size_t(data[4]) << 16 | size_t(data[5]) << 24);
    const uint8_t* form = data + 6;
    const uint8_t* file = form + stored;
    const size_t fileSize = size - 6 - stored;
    if (kind == 0)
        Upload(*fuzz_support::ReadStored<Texture2D>(form, stored), file, fileSize, skip);
    else if (kind == 1)
        Upload(*fuzz_support::ReadStored<Cubemap>(form, stored), file, fileSize, skip);
    else
        Upload(*fuzz_support::ReadStored<Texture2DArray>(form, stored), file, fileSize, skip);
    return 0;
}
