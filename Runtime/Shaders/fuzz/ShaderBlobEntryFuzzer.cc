// Fuzz target of the reader of a shader's compiled variants, which come from data files: the
// input is one entry of a program block, copied into a buffer of exactly its size. A variant that
// reads must place its code inside the entry.
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    const std::vector<uint8_t> entry(data, data + size);
    const uint8_t* start = entry.data();
    const uint8_t* end = start + entry.size();
    ReadEntryProgramType(start, end);
    static ShaderKeywordSpace* space = new ShaderKeywordSpace();
    size_t codeOffset = 0;
    std::unique_ptr<SerializedSubProgram> read{ReadSubProgramEntry(start, end, codeOffset, *space)};
    if (read != nullptr)
        VZ_FUZZ_CHECK(codeOffset <= entry.size());
    return 0;
}
