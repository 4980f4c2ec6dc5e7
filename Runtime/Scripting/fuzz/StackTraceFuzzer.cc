// Fuzz target of stack-trace rewriting: any text is rewritten as a managed stack trace, with a
// project folder set so that its stripping runs too. Every kept frame is one line ended by a
// line feed, and no line is made that the input did not have.
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static const bool folderSet = (VirtualFileSystem::SetCurrentDirectory("/projects/lantern"), true);
    (void)folderSet;

    // The text in a buffer of exactly its length and terminator.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    core::string output("untouched");
    ProcessStackTrace(text.data(), output);
    VZ_FUZZ_CHECK(output.empty() || output[output.size() - 1] == '\n');
    const size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
    VZ_FUZZ_CHECK(static_cast<size_t>(std::count(output.begin(), output.end(), '\n')) <= lines);

    IsEngineOrSystemFrame(core::string_ref(text.data(), size));
    ProcessStackTrace(nullptr, output);
    return 0;
}
