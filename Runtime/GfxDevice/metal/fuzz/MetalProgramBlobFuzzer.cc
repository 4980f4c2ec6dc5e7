// Fuzz target of the Metal program blob reader: whatever the bytes, a usable blob's entry name is
// NUL-terminated inside the blob and its source lies inside it; program creation from the bytes
// (without a device, so nothing compiles) reads nothing outside them.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // An exact-size copy: a read past the end is caught.
    std::vector<uint8_t> blob(data, data + size);
    const MetalProgramBlob read = ReadMetalProgramBlob(blob.empty() ? nullptr : blob.data(), blob.size());
    if (read.usable)
    {
        const uint8_t* begin = blob.data();
        const uint8_t* end = begin + blob.size();
        const uint8_t* name = reinterpret_cast<const uint8_t*>(read.entryName);
        VZ_FUZZ_CHECK(name >= begin && name < end);
        VZ_FUZZ_CHECK(std::memchr(name, 0, size_t(end - name)) != nullptr);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(read.source);
        VZ_FUZZ_CHECK(source >= begin && source < end);
        VZ_FUZZ_CHECK(read.sourceLength == size_t(end - source));
        VZ_FUZZ_CHECK(read.header.magic == kMetalProgramMagic);
    }
    for (const int32_t type : {int32_t(kShaderGpuProgramMetalVS), int32_t(kShaderGpuProgramMetalFS)})
    {
        GpuProgramMetal* program = CreateGpuProgramMetal(type, blob.empty() ? nullptr : blob.data(), blob.size());
        VZ_FUZZ_CHECK(program != nullptr);
        VZ_FUZZ_CHECK(program->GetSource().size() == (read.usable ? read.sourceLength : 0));
        delete program;
    }
    return 0;
}
