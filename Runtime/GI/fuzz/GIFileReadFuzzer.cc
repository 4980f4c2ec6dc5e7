// Fuzz target of the GI file path: the input's first byte chooses the kind of file, the rest is
// written as that kind's hash-named file in a GI folder and loaded through the virtual file system
// and the windowed stream (a loaded object is freed, a refused one leaves its slot null). With bit
// 3 of the first byte set the rest drives the stream itself instead: 9-byte steps of a position
// and a length code, each a seek and a read whose bytes, when the read answers them, are the
// file's own at that position.
#include <sys/stat.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/VuzadGeoStream.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
const Hash128 kHash(0x1234u, 0x5678u);

const std::string& Folder()
{
    static vfs_test::TempDirectory s_Folder;
    return s_Folder.Path();
}

template<typename T, typename Free>
void LoadAndFree(core::string_ref folder, Free free)
{
    T* slot = nullptr;
    if (LoadHashFileBlob(slot, folder, kHash, -1, true))
    {
        VZ_FUZZ_CHECK(slot != nullptr);
        free(slot);
    }
}

void DriveStream(core::string_ref folder, const core::string& relative, const uint8_t* file, size_t length)
{
    FileAccessor accessor;
    VZ_FUZZ_CHECK(OpenHashFile(accessor, folder, relative, true));
    VuzadGeoStream stream(accessor);
    VZ_FUZZ_CHECK(stream.GetLength() == length);
    std::vector<uint8_t> read;
    for (size_t at = 0; at + 9 <= length; at += 9)
    {
        uint64_t position = 0;
        std::memcpy(&position, file + at, 8);
        // Most steps stay near the file; a few go anywhere a stored offset could send them.
        if ((file[at + 8] & 0x80) == 0)
            position %= length + 8;
        const size_t size = size_t(file[at + 8] & 0x7F) * (file[at + 8] & 0x40 ? 97 : 1);
        VZ_FUZZ_CHECK(stream.Seek(position));
        read.assign(size, 0);
        if (stream.Read(read.data(), 1, size) == size && size > 0)
        {
            VZ_FUZZ_CHECK(position <= length && size <= length - position);
            VZ_FUZZ_CHECK(std::memcmp(read.data(), file + position, size) == 0);
            VZ_FUZZ_CHECK(stream.Tell() == position + size);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    static const bool registered = (vfs_test::EnsureVirtualFileSystem(), RegisterGILibrary(), true);
    (void)registered;
    if (size < 1 || Folder().empty())
        return 0;
    static const char* const kExtensions[] = {"iws.neo", "vis", "rsc.neo", "rgb", "ecm", "caw", "rpc.neo", "pos"};
    const int kind = data[0] & 7;
    const core::string relative = HashFileRelativePath(kHash, kExtensions[kind]);
    const std::string path = Folder() + "/" + relative.c_str();
    mkdir((Folder() + "/" + std::string(relative.c_str(), 2)).c_str(), 0755);
    VZ_FUZZ_CHECK(vfs_test::WriteWholeFile(path, data + 1, size - 1));
    const core::string folder(Folder().c_str());
    if (data[0] & 8)
    {
        DriveStream(folder, relative, data + 1, size - 1);
        return 0;
    }
    switch (kind)
    {
        case 0: LoadAndFree<Enlighten::InputWorkspace>(folder, Enlighten::FreeInputWorkspace); break;
        case 1: LoadAndFree<Enlighten::PrecomputedVisibilityData>(folder, Enlighten::FreeVisibilityData); break;
        case 2: LoadAndFree<Enlighten::RadSystemCore>(folder, Enlighten::FreeRadSystemCore); break;
        case 3: LoadAndFree<Geo::GeoRGBXTexture>(folder, [](Geo::GeoRGBXTexture* o) { o->Release(); }); break;
        case 4: LoadAndFree<ChartMask>(folder, ChartMask::Destroy); break;
        case 5: LoadAndFree<Enlighten::ClusterAlbedoWorkspaceMaterialData>(folder, Enlighten::FreeClusterAlbedoWorkspaceMaterialData); break;
        case 6: LoadAndFree<Enlighten::RadProbeSetCore>(folder, Enlighten::FreeRadProbeSetCore); break;
        default: LoadAndFree<ProbeSetPositions>(folder, ProbeSetPositions::Destroy); break;
    }
    return 0;
}
