#include "Runtime/GI/HashFile.h"
#include "Platform/GIKit/GIKit.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/VuzadGeoStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

namespace
{
const char* const kPlatformNames[] = {"ref", "sse", "nil", "nil", "nil", "neo"};
constexpr int32_t kRunningPlatform = 5;
constexpr uint32_t kOpenFlags = 3;

const char* BlockPlatformName(const Geo::DataBlock* block)
{
    return block != nullptr ? GetDataPlatformName(int32_t(block->m_PlatformIndex)) : kPlatformNames[0];
}

// Each kind: its extension, whether it carries the platform suffix, and its parse.
Enlighten::InputWorkspace* Parse(Enlighten::InputWorkspace*, Geo::IGeoStream& stream)
{
    return Enlighten::ReadInputWorkspace(stream, Enlighten::kAllBlocks);
}
Enlighten::PrecomputedVisibilityData* Parse(Enlighten::PrecomputedVisibilityData*, Geo::IGeoStream& stream)
{
    return Enlighten::ReadVisibilityData(stream);
}
Enlighten::RadSystemCore* Parse(Enlighten::RadSystemCore*, Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadSystemCore(stream, 4);
}
Enlighten::RadProbeSetCore* Parse(Enlighten::RadProbeSetCore*, Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadProbeSetCore(stream, Enlighten::kAllBlocks);
}
Enlighten::ClusterAlbedoWorkspaceMaterialData* Parse(Enlighten::ClusterAlbedoWorkspaceMaterialData*, Geo::IGeoStream& stream)
{
    return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream);
}
Geo::GeoRGBXTexture* Parse(Geo::GeoRGBXTexture*, Geo::IGeoStream& stream)
{
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    if (texture != nullptr && !texture->Load(stream))
    {
        texture->Release();
        texture = nullptr;
    }
    return texture;
}
ChartMask* Parse(ChartMask*, Geo::IGeoStream& stream)
{
    ChartMask* mask = ChartMask::Create(0, 0);
    if (mask != nullptr && !ChartMask::Read(*mask, stream))
    {
        ChartMask::Destroy(mask);
        mask = nullptr;
    }
    return mask;
}
ProbeSetPositions* Parse(ProbeSetPositions*, Geo::IGeoStream& stream)
{
    ProbeSetPositions* positions = ProbeSetPositions::Create();
    if (positions != nullptr && !ProbeSetPositions::Read(*positions, stream))
    {
        ProbeSetPositions::Destroy(positions);
        positions = nullptr;
    }
    return positions;
}

template<typename T>
bool Load(T*& slot, core::string_ref giFolder, const Hash128& hash, const char* extension, bool platformSuffix, int32_t platform, bool quiet)
{
    core::string fullExtension(extension, kMemString);
    if (platformSuffix)
    {
        fullExtension += ".";
        fullExtension += GetDataPlatformName(platform);
    }
    const core::string relativePath = HashFileRelativePath(hash, fullExtension);
    FileAccessor accessor;
    if (!OpenHashFile(accessor, giFolder, relativePath, quiet))
        return false;
    VuzadGeoStream stream(accessor);
    slot = Parse(static_cast<T*>(nullptr), stream);
    if (slot == nullptr && !quiet)
        VZ_REPORT(kModeError, "Failed reading from: '%s'.\n", relativePath.c_str());
    return slot != nullptr;
}
}

const char* GetDataPlatformName(int32_t platform)
{
    if (platform == -1)
        platform = kRunningPlatform;
    return platform >= 0 && platform <= 5 ? kPlatformNames[platform] : "nil";
}

const char* GetDataPlatformName(const Enlighten::InputWorkspace* workspace)
{
    return BlockPlatformName(workspace != nullptr ? &workspace->m_InputWorkspacePrecomp : nullptr);
}

const char* GetDataPlatformName(const Enlighten::RadSystemCore* core)
{
    return BlockPlatformName(core != nullptr ? &core->m_RadiosityPrecomp : nullptr);
}

const char* GetDataPlatformName(const Enlighten::RadProbeSetCore* core)
{
    return BlockPlatformName(core != nullptr ? &core->m_ProbeSetPrecomp : nullptr);
}

core::string HashFileRelativePath(const Hash128& hash, core::string_ref extension)
{
    const core::string digits = Hash128ToString(hash);
    const core::string folder(digits.c_str(), 2, kMemString);
    return AppendPathNameExtension(AppendPathName(folder, digits), extension);
}

bool OpenHashFile(FileAccessor& accessor, core::string_ref giFolder, core::string_ref relativePath, bool quiet)
{
    core::string absolutePath = AppendPathName(giFolder, relativePath);
    if (!IsAbsolutePath(giFolder))
        absolutePath = PathToAbsolutePath(absolutePath);
    FileEntryData entry(absolutePath.c_str());
    if (accessor.Open(entry, kFileRead, kOpenFlags))
        return true;
    if (!quiet)
    {
        const core::string relative(relativePath);
        VZ_REPORT(kModeError, "Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relative.c_str(), absolutePath.c_str());
    }
    return false;
}

bool LoadHashFileBlob(Enlighten::InputWorkspace*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "iws", true, platform, quiet);
}

bool LoadHashFileBlob(Enlighten::PrecomputedVisibilityData*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "vis", false, platform, quiet);
}

bool LoadHashFileBlob(Enlighten::RadSystemCore*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "rsc", true, platform, quiet);
}

bool LoadHashFileBlob(Geo::GeoRGBXTexture*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "rgb", false, platform, quiet);
}

bool LoadHashFileBlob(ChartMask*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "ecm", false, platform, quiet);
}

bool LoadHashFileBlob(Enlighten::ClusterAlbedoWorkspaceMaterialData*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform,
                      bool quiet)
{
    return Load(slot, giFolder, hash, "caw", false, platform, quiet);
}

bool LoadHashFileBlob(Enlighten::RadProbeSetCore*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "rpc", true, platform, quiet);
}

bool LoadHashFileBlob(ProbeSetPositions*& slot, core::string_ref giFolder, const Hash128& hash, int32_t platform, bool quiet)
{
    return Load(slot, giFolder, hash, "pos", false, platform, quiet);
}
