// Writes the seed corpus of the GI file path's fuzz target: one file of each kind from the
// test-side writer behind the byte that chooses its kind, loaded through the file path, and each
// again behind the byte that drives the stream over it.
#include "Platform/GIKit/GIKitFileWriter.h"
#include <string>
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    using namespace GIKitFiles;
    const Geo::GeoGuid id{3, 4};
    const struct
    {
        const char* name;
        Bytes file;
    } seeds[] = {
        {"input-workspace", InputWorkspaceFile(id)},
        {"visibility", VisibilityFile()},
        {"system-core", RadSystemCoreFile(id, 4, 4, {Block{2, Bytes(8, 1)}, Block{3, Bytes(8, 2)}, Block{4, Bytes(8, 3)}})},
        {"rgbx-texture", RGBXFile(2, 2, 0x01020304u, "RTEX", {"INFO"})},
        {"chart-mask", ChartMaskFile(2, 2, {1, 1, 2, 2})},
        {"cluster-albedo", ClusterAlbedoFile(id)},
        {"probe-set-core", RadProbeSetCoreFile(id, 4)},
        {"probe-positions", ProbePositionsFile(4, 4)},
    };
    bool written = true;
    for (size_t i = 0; i < sizeof(seeds) / sizeof(seeds[0]); ++i)
    {
        for (const uint8_t mode : {uint8_t(0), uint8_t(8)})
        {
            Bytes bytes(1, uint8_t(i | mode));
            bytes.insert(bytes.end(), seeds[i].file.begin(), seeds[i].file.end());
            written = fuzz_support::WriteSeed(argv[1], std::string(mode ? "stream-" : "") + seeds[i].name, bytes) && written;
        }
    }
    return written ? 0 : 1;
}
