// Writes the seed corpus of the archive fuzzer: one small archive of every kind and compression.
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestWriter.h"

int main(int argc, char** argv)
{
    // The first argument is the destination handed to WriteSeed; without it nothing is written.
    if (argc < 2)
        return 1;
    using namespace archive_test;
    // The seeds are all built from these three nodes, so they differ in container, compression and
    // layout rather than in content.
    std::vector<Node> nodes = {{"level0", SampleData(3000, 1), 4}, {"dir", "", 1}, {"dir/a.resource", SampleData(700, 2), 0}};
    struct Seed
    {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"fs-stored", BuildVuzadFS(nodes)},
        {"fs-lz4", BuildVuzadFS(nodes, Options{2, 1024, false, 2, false, false})},
        {"fs-lz4hc-end", BuildVuzadFS(nodes, Options{3, 1024, false, 3, true, false})},
        {"fs-lzma", BuildVuzadFS(nodes, Options{1, 2048, false, 1, false, false})},
        {"fs-lzma-streamed", BuildVuzadFS(nodes, Options{1, 4096, true, 0, false, false})},
        {"web6", BuildVuzadFS(nodes, Options{2, 1024, false, 0, false, true})},
        {"archive", BuildVuzadArchive(nodes, Options{2, 1024, false, 0, false, false})},
        {"archive-streamed", BuildVuzadArchive(nodes, Options{1, 4096, true, 0, false, false})},
        {"raw", BuildLegacy(nodes, false)},
        {"web", BuildLegacy(nodes, true)},
    };
    // A streamed block whose properties claim a 4 GiB dictionary for a few KiB of data.
    Bytes hugeDictionary = BuildVuzadFS(nodes, Options{1, 4096, true, 0, false, false});
    // Applied to a finished archive built with the same options as "fs-lzma-streamed", so the two
    // seeds differ by the claimed dictionary size.
    ClaimLzmaDictionary(hugeDictionary, 0xFFFFFFFFu);
    if (!fuzz_support::WriteSeed(argv[1], "fs-lzma-streamed-4gib-dictionary", hugeDictionary))
        return 1;
    // The first seed that cannot be written ends the program with exit code 1. Seeds written
    // before it stay, so a failed run can leave a partial corpus.
    for (const Seed& seed : seeds)
    {
        if (!fuzz_support::WriteSeed(argv[1], seed.name, seed.bytes))
            return 1;
    }
    return 0;
}
