#pragma once
// The seed files of the GI readers' fuzz targets: one file of each kind, from the test-side
// writer, in the order of the byte that chooses its kind.
#include <vector>
#include "Platform/GIKit/GIKitFileWriter.h"

struct GISeedFile
{
    const char* name;
    GIKitFiles::Bytes file;
};

inline std::vector<GISeedFile> GISeedFiles()
{
    using namespace GIKitFiles;
    const Geo::GeoGuid id{3, 4};
    return {
        {"input-workspace", InputWorkspaceFile(id)},
        {"visibility", VisibilityFile()},
        {"system-core", RadSystemCoreFile(id, 4, 4, {Block{2, Bytes(8, 1)}, Block{3, Bytes(8, 2)}, Block{4, Bytes(8, 3)}})},
        {"rgbx-texture", RGBXFile(2, 2, 0x01020304u, "RTEX", {"INFO"})},
        {"chart-mask", ChartMaskFile(2, 2, {1, 1, 2, 2})},
        {"cluster-albedo", ClusterAlbedoFile(id)},
        {"probe-set-core", RadProbeSetCoreFile(id, 4)},
        {"probe-positions", ProbePositionsFile(4, 4)},
    };
}
