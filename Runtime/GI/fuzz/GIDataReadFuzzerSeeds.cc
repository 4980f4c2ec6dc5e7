// Writes the seed corpus of the GI data readers' fuzz target: one file of each kind from the
// test-side writer, behind the byte that chooses its reader.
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
        GIKitFiles::Bytes bytes(1, uint8_t(i));
        bytes.insert(bytes.end(), seeds[i].file.begin(), seeds[i].file.end());
        written = fuzz_support::WriteSeed(argv[1], seeds[i].name, bytes) && written;
    }
    return written ? 0 : 1;
}
