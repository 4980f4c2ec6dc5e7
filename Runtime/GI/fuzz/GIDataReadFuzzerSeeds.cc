// Writes the seed corpus of the GI data readers' fuzz target: one file of each kind from the
// test-side writer, behind the byte that chooses its reader.
#include "Platform/GIKit/GIKitFileWriter.h"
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
        Bytes bytes(1, uint8_t(i));
        bytes.insert(bytes.end(), seeds[i].file.begin(), seeds[i].file.end());
        written = fuzz_support::WriteSeed(argv[1], seeds[i].name, bytes) && written;
    }
    return written ? 0 : 1;
}
