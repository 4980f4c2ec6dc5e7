// Writes the seed corpus of the shader blob-entry fuzzer: entries of the current version with and
// without keywords and channel bindings.
#include <string>
#include <vector>
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char code[] = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n";
    const std::vector<ShaderBlobChannel> channels = {{0, 0}, {3, 3}, {4, 4}};
    const bool written = fuzz_support::WriteSeed(argv[1], "plain", WriteSubProgramEntry(1, {}, {}, code, sizeof(code) - 1, {})) &&
                         fuzz_support::WriteSeed(
                             argv[1], "keywords", WriteSubProgramEntry(25, {"FOG_LINEAR", "SHADOWS"}, {"LOCAL_A"}, code, sizeof(code) - 1, channels));
    return written ? 0 : 1;
}
