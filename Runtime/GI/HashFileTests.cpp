/*
 * Tests the loading of hash-named GI data with real files in a temporary folder. The fixture
 * prepares the virtual file system and the GI library before each test, and its Write puts bytes
 * at the path HashFileRelativePath gives, so LoadHashFileBlob looks in the same place. The load
 * tests check the return value together with what is left in the slot or what was logged. File
 * contents come from the GIKitFiles builders; damaged files are made by patching a valid one or by
 * building one with impossible sizes.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

using namespace GIKitFiles;

namespace
{
// The digits follow the bytes in memory, which on a little-endian machine start with the low byte
// of each 64-bit half. This value is therefore named efcdab89674523011032547698badcfe and lies in
// the folder ef.
const Hash128 kHash(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
const Geo::GeoGuid kId{7, 9};

// The test framework builds a new fixture for each test, so the tests can share kHash without
// finding each other's files.
class GIDataFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        RegisterGILibrary();
    }
    // Writes the bytes where the file of the hash and extension is looked up.
    void Write(const Hash128& hash, const char* extension, const Bytes& bytes)
    {
        const core::string relative = HashFileRelativePath(hash, extension);
        const std::string path = m_Folder / relative.c_str();
        // The result is not checked because the folder may already exist: files of one hash share
        // it. If the folder really could not be made, the write below fails.
        mkdir((m_Folder / std::string(relative.c_str(), 2)).c_str(), 0755);
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(vfs_test::WriteWholeFile(path, bytes));
    }
    core::string Folder() const { return core::string(m_Folder.Path().c_str()); }
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    vfs_test::TempDirectory m_Folder;
};
}

TEST_F(GIDataFiles, FileNamesAreTheHashDigitsInTheFolderOfTheFirstTwo)
{
    EXPECT_EQ(HashFileRelativePath(Hash128(), "ecm"), core::string("00/00000000000000000000000000000000.ecm"));
    Hash128 hash;
    // Byte 0 gives the first two digits and byte 15 the last two, so the expected name pins both
    // the digit order and the zero padding.
    hash.bytes()[0] = 0x3a;
    hash.bytes()[15] = 0xf0;
    EXPECT_EQ(HashFileRelativePath(hash, "rsc.neo"), core::string("3a/3a0000000000000000000000000000f0.rsc.neo"));
    EXPECT_STREQ(GetDataPlatformName(-1), "neo");
    EXPECT_STREQ(GetDataPlatformName(0), "ref");
    EXPECT_STREQ(GetDataPlatformName(6), "nil");
    // The cast picks one of the three pointer overloads; a bare nullptr would be ambiguous.
    EXPECT_STREQ(GetDataPlatformName(static_cast<const Enlighten::RadSystemCore*>(nullptr)), "ref");
}

// Each kind is found under its extension: the three platform kinds with the second extension
// "neo", the other five without.
TEST_F(GIDataFiles, EveryKindLoadsFromItsOwnExtension)
{
    // All eight files carry the same hash, so only the extension tells them apart. A loader using
    // another kind's extension would open the wrong bytes.
    Write(kHash, "iws.neo", InputWorkspaceFile(kId));
    Write(kHash, "vis", VisibilityFile());
    Write(kHash, "rsc.neo", RadSystemCoreFile(kId, 8, 8));
    Write(kHash, "rgb", RGBXFile(2, 2, 5));
    Write(kHash, "ecm", ChartMaskFile(2, 1, {4, 5}));
    Write(kHash, "caw", ClusterAlbedoFile(kId));
    Write(kHash, "rpc.neo", RadProbeSetCoreFile(kId, 2));
    Write(kHash, "pos", ProbePositionsFile(2, 2));
    ScopedLogCapture capture;
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibility = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Geo::GeoRGBXTexture* texture = nullptr;
    ChartMask* mask = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* albedo = nullptr;
    Enlighten::RadProbeSetCore* probeSet = nullptr;
    ProbeSetPositions* positions = nullptr;
    EXPECT_TRUE(LoadHashFileBlob(workspace, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(visibility, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(core, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(texture, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(mask, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(albedo, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(probeSet, Folder(), kHash));
    EXPECT_TRUE(LoadHashFileBlob(positions, Folder(), kHash));
    // A successful load must be silent, so a stray message from a reader fails the test too.
    EXPECT_TRUE(capture.GetEntries().empty());
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_SystemId, kId);
    EXPECT_STREQ(GetDataPlatformName(workspace), "neo");
    EXPECT_EQ(Enlighten::GetInputWorkspacePointCount(*workspace), 10);
    EXPECT_EQ(visibility->m_Signature, Enlighten::kVisibilitySignature);
    EXPECT_EQ(core->m_OutputWidth, 8);
    EXPECT_EQ(texture->GetWidth(), 2);
    ASSERT_NE(mask->data, nullptr);
    // The mask is 2 wide and 1 high with the values 4 and 5, so index 1 is the second column.
    EXPECT_EQ(mask->data[1], 5);
    EXPECT_EQ(albedo->m_SystemId, kId);
    EXPECT_EQ(probeSet->m_NumProbes, 2);
    ASSERT_EQ(positions->positions.size(), 2u);
    EXPECT_EQ(positions->positions[1].x, 1.0f);
    // The caller owns what a load puts in the slot and must give it back in the way of its kind: a
    // kit Free function, Release for the texture, or Destroy for the engine's own types.
    Enlighten::FreeInputWorkspace(workspace);
    Enlighten::FreeVisibilityData(visibility);
    Enlighten::FreeRadSystemCore(core);
    texture->Release();
    ChartMask::Destroy(mask);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(albedo);
    Enlighten::FreeRadProbeSetCore(probeSet);
    ProbeSetPositions::Destroy(positions);
}

TEST_F(GIDataFiles, AMissingFileLogsBothPathsAndLeavesTheSlot)
{
    ScopedLogCapture capture;
    // A made-up address that is never dereferenced. Starting from null, the test could not tell an
    // untouched slot from one that was cleared.
    Enlighten::RadSystemCore* core = reinterpret_cast<Enlighten::RadSystemCore*>(uintptr_t(16));
    EXPECT_FALSE(LoadHashFileBlob(core, Folder(), kHash));
    EXPECT_EQ(core, reinterpret_cast<Enlighten::RadSystemCore*>(uintptr_t(16)));
    const std::string relative = "ef/efcdab89674523011032547698badcfe.rsc.neo";
    const std::vector<std::string> expected = {"Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + m_Folder.Path() +
                                               "/" + relative + "'.\n"};
    EXPECT_EQ(Messages(capture), expected);
    EXPECT_STREQ(capture.GetEntries()[0].file.c_str(), "Runtime/GI/HashFile");
    ScopedLogCapture quiet;
    // The platform is passed as its default of -1 only to reach the quiet argument behind it.
    EXPECT_FALSE(LoadHashFileBlob(core, Folder(), kHash, -1, true));
    EXPECT_TRUE(quiet.GetEntries().empty());
}

TEST_F(GIDataFiles, AWrongVersionLogsOneLineAndAWrongMagicTwo)
{
    Bytes wrongVersion = RadSystemCoreFile(kId, 4, 4);
    // The version is the 32-bit value at byte 4. The reader refuses a mismatch without a message
    // of its own, so only the loader's line is expected.
    PatchValue(wrongVersion, 4, int32_t(36));
    Write(kHash, "rsc.neo", wrongVersion);
    const std::string failed = "Failed reading from: 'ef/efcdab89674523011032547698badcfe.rsc.neo'.\n";
    {
        ScopedLogCapture capture;
        Enlighten::RadSystemCore* core = nullptr;
        EXPECT_FALSE(LoadHashFileBlob(core, Folder(), kHash));
        EXPECT_EQ(core, nullptr);
        EXPECT_EQ(Messages(capture), std::vector<std::string>{failed});
    }
    Bytes wrongMagic = RadSystemCoreFile(kId, 4, 4);
    // The magic is the 32-bit value at byte 0. Here the reader logs first and the loader second,
    // and the comparison below fixes that order.
    PatchValue(wrongMagic, 0, int32_t(0));
    Write(kHash, "rsc.neo", wrongMagic);
    ScopedLogCapture capture;
    Enlighten::RadSystemCore* core = nullptr;
    EXPECT_FALSE(LoadHashFileBlob(core, Folder(), kHash));
    EXPECT_EQ(Messages(capture), (std::vector<std::string>{"ReadRadSystemCore failed : invalid data format", failed}));
}

TEST_F(GIDataFiles, AChartMaskWithoutRowsOrColumnsLoadsEmpty)
{
    // No rows is a valid mask and not a failure: the load succeeds and keeps the sizes 4 and 0,
    // but data stays null. Code using a mask must therefore test data before reading it.
    Write(kHash, "ecm", ChartMaskFile(4, 0, {}));
    ChartMask* mask = nullptr;
    ASSERT_TRUE(LoadHashFileBlob(mask, Folder(), kHash));
    EXPECT_EQ(mask->data, nullptr);
    EXPECT_EQ(mask->width, 4);
    EXPECT_EQ(mask->height, 0);
    ChartMask::Destroy(mask);
}

// Sizes read from the engine's own files are checked before anything is allocated for them.
TEST_F(GIDataFiles, BadSizesInChartMasksPositionsAndVisibilityAreRefused)
{
    // The sizes are chosen to get past weaker checks. -2 times -2 is 4, which matches the four
    // bytes present, so testing the product alone would accept it; 0x10000 times 0x10000 is 2 to
    // the power 32, which wraps to 0 in 32 bits.
    const struct
    {
        const char* name;
        const char* extension;
        Bytes file;
    } rows[] = {
        {"positions counting more records than the file holds", "pos", ProbePositionsFile(3, 2)},
        {"positions of the largest count", "pos", ProbePositionsFile(0xFFFFFFFFu, 1)},
        {"a chart mask of two negative sizes", "ecm", ChartMaskFile(-2, -2, {1, 2, 3, 4})},
        {"a chart mask whose size overflows 32 bits", "ecm", ChartMaskFile(0x10000, 0x10000, {1})},
        {"a chart mask without its height", "ecm", Bytes(4, 1)},
        {"visibility of negative length",
         "vis",
         [] {
             // Only the first 32-bit value is changed, so the negative length is the one reason to
             // refuse the file.
             Bytes bytes = VisibilityFile();
             PatchValue(bytes, 0, int32_t(-1));
             return bytes;
         }()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Write(kHash, row.extension, row.file);
        ScopedLogCapture capture;
        bool loaded = true;
        if (std::string(row.extension) == "pos")
        {
            ProbeSetPositions* positions = nullptr;
            loaded = LoadHashFileBlob(positions, Folder(), kHash);
            EXPECT_EQ(positions, nullptr);
        }
        else if (std::string(row.extension) == "ecm")
        {
            ChartMask* mask = nullptr;
            loaded = LoadHashFileBlob(mask, Folder(), kHash);
            EXPECT_EQ(mask, nullptr);
        }
        else
        {
            Enlighten::PrecomputedVisibilityData* visibility = nullptr;
            loaded = LoadHashFileBlob(visibility, Folder(), kHash);
            EXPECT_EQ(visibility, nullptr);
        }
        EXPECT_FALSE(loaded);
        // An ASSERT, because the next line indexes entry 0. A single entry also shows that the
        // reader added no line of its own.
        ASSERT_EQ(capture.GetEntries().size(), 1u);
        EXPECT_EQ(capture.GetEntries()[0].message.rfind("Failed reading from: '", 0), 0u);
        // The engine's own readers refuse before they reserve anything.
        MemoryStream stream(row.file);
        // The loader leaves a null slot on failure, which hides whether memory was reserved;
        // reading into a local object shows it. Visibility is skipped because the kit parses it.
        if (std::string(row.extension) == "pos")
        {
            ProbeSetPositions positions;
            EXPECT_FALSE(ProbeSetPositions::Read(positions, stream));
            // Capacity and not size, since a vector that reserved and then failed would still have
            // size 0.
            EXPECT_EQ(positions.positions.capacity(), 0u);
        }
        else if (std::string(row.extension) == "ecm")
        {
            ChartMask mask;
            EXPECT_FALSE(ChartMask::Read(mask, stream));
            EXPECT_EQ(mask.data, nullptr);
        }
    }
}
