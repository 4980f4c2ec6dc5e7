// Writes the seed corpus of the GI file path's fuzz target: one file of each kind from the
// test-side writer behind the byte that chooses its kind, loaded through the file path, and each
// again behind the byte that drives the stream over it.
#include <string>
#include "Runtime/GI/fuzz/GISeedFiles.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::vector<GISeedFile> seeds = GISeedFiles();
    bool written = true;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        for (const uint8_t mode : {uint8_t(0), uint8_t(8)})
        {
            GIKitFiles::Bytes bytes(1, uint8_t(i | mode));
            bytes.insert(bytes.end(), seeds[i].file.begin(), seeds[i].file.end());
            written = fuzz_support::WriteSeed(argv[1], std::string(mode ? "stream-" : "") + seeds[i].name, bytes) && written;
        }
    }
    return written ? 0 : 1;
}
