#pragma once
// The GI data files of a scene's GI folder: one file per object and kind, named by the object's
// 128-bit hash ("3a/3a….rsc.neo"), opened through the virtual file system and parsed by the kit's
// readers (or, for chart masks and probe positions, the engine's own).
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;
struct ChartMask;
struct ProbeSetPositions;
namespace Geo
{
class GeoRGBXTexture;
}
namespace Enlighten
{
struct InputWorkspace;
struct PrecomputedVisibilityData;
struct RadSystemCore;
struct RadProbeSetCore;
struct ClusterAlbedoWorkspaceMaterialData;
}

// The data platform's name for an index ("ref", "sse", "nil", "nil", "nil", "neo"; -1 is the
// running platform, "neo"; other indices "nil").
const char* GetDataPlatformName(int32_t platform);
// The name for the platform index of a kit object's first block ("ref" for null).
const char* GetDataPlatformName(const Enlighten::InputWorkspace* workspace);
const char* GetDataPlatformName(const Enlighten::RadSystemCore* core);
const char* GetDataPlatformName(const Enlighten::RadProbeSetCore* core);

// The first two hash digits, "/", the 32 digits, "." and the extension.
core::string HashFileRelativePath(const Hash128& hash, core::string_ref extension);
// Opens GI folder + relative path for reading; unless quiet, a failure logs the relative and the
// absolute path.
bool OpenHashFile(FileAccessor& accessor, core::string_ref giFolder, core::string_ref relativePath, bool quiet);

// Loads one file into the slot. False when the file cannot be opened (the slot untouched) or
// parsing fails (the slot null, "Failed reading from" logged unless quiet).
bool LoadHashFileBlob(Enlighten::InputWorkspace*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
bool LoadHashFileBlob(Enlighten::PrecomputedVisibilityData*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1,
                      bool quiet = false);
bool LoadHashFileBlob(Enlighten::RadSystemCore*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
bool LoadHashFileBlob(Geo::GeoRGBXTexture*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
bool LoadHashFileBlob(ChartMask*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
bool LoadHashFileBlob(Enlighten::ClusterAlbedoWorkspaceMaterialData*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1,
                      bool quiet = false);
bool LoadHashFileBlob(Enlighten::RadProbeSetCore*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
bool LoadHashFileBlob(ProbeSetPositions*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform = -1, bool quiet = false);
