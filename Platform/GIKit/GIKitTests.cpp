/*
 * Exercises the readers on files built in memory, both sound and deliberately damaged. Each test
 * puts a KitRecorder in place of the kit's allocator and log handler, builds a file with the
 * writer, optionally patches or cuts it, and reads it through a MemoryStream. The checks then
 * cover the result, the log lines, the allocations by label and the number still live. Whatever a
 * test reads must be freed while its recorder is installed, because the kit frees through the
 * current allocator.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitFileWriter.h"

using namespace GIKitFiles;

namespace
{
// Records the kit's allocations by label and its log lines while installed.
class KitRecorder final : public Geo::IGeoAllocator
{
public:
    // The log handler is given no context, so it finds the recorder through the static s_Current,
    // which is set before the handler is installed. One recorder at a time: a second would take
    // over the pointer, and its destructor would clear it.
    KitRecorder()
    {
        s_Current = this;
        Geo::SetAllocator(this);
        Geo::SetLogHandler([](int32_t severity, const char* message) { s_Current->lines.push_back({severity, message}); });
    }
    // The hooks are removed before s_Current is cleared, so no log line can arrive with a null
    // recorder. Passing null puts the kit's defaults back.
    ~KitRecorder() override
    {
        Geo::SetLogHandler(nullptr);
        Geo::SetAllocator(nullptr);
        s_Current = nullptr;
    }
    void* Allocate(size_t size, size_t alignment, const char* label) override
    {
        void* pointer = nullptr;
        if (posix_memalign(&pointer, alignment < sizeof(void*) ? sizeof(void*) : alignment, size == 0 ? 1 : size) != 0)
            return nullptr;
        // Counted once the memory has been obtained, so a failed request leaves both counters
        // alone.
        ++allocations[label];
        ++live;
        return pointer;
    }
    void Free(void* pointer, const char*) override
    {
        --live;
        free(pointer);
    }

    // Totals by label that never go down, whereas live is the balance of allocations and frees. A
    // test can thus tell "never allocated" from "allocated and freed".
    std::map<std::string, int> allocations;
    int live = 0;
    std::vector<std::pair<int32_t, std::string>> lines;

private:
    static KitRecorder* s_Current;
};
KitRecorder* KitRecorder::s_Current = nullptr;

const Geo::GeoGuid kId{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull};

// The offset of a system core file's n-th block header (0 is the precomputed block).
size_t CoreBlockOffset(const Bytes& file, int n)
{
    // Block 0 starts at 8 + 48 = 56. Each step adds the 8-byte header and the payload, so a
    // 16-byte first payload puts block 1 at 56 + 8 + 16 = 80.
    size_t offset = 8 + Enlighten::kRadSystemCoreFixedSize;
    for (int i = 0; i < n; ++i)
    {
        int32_t length;
        // The length lies 4 bytes into the block header, after type and platform.
        memcpy(&length, file.data() + offset + 4, 4);
        // A negative length counts as no payload, so the offset cannot run backwards in a patched
        // file.
        offset += 8 + size_t(length > 0 ? length : 0);
    }
    return offset;
}
}

TEST(GIKitReaders, ASystemCoreWithEveryOptionalBlockKeepsOnlyTheMaskedOneAndEndsAfterTheLast)
{
    KitRecorder recorder;
    // The three payloads differ in size and fill byte, so a block stored in the wrong member would
    // show up in the checks below.
    const Bytes file = RadSystemCoreFile(kId, 8, 4, {Block{2, Bytes(12, 2)}, Block{3, Bytes(20, 3)}, Block{7, Bytes(28, 4)}});
    MemoryStream stream(file);
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, 4);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->m_SystemId, kId);
    EXPECT_EQ(core->m_OutputWidth, 8);
    EXPECT_EQ(core->m_OutputHeight, 4);
    EXPECT_EQ(core->m_RadiosityPrecomp.m_Type, Enlighten::kBlockRadiosityPrecomp);
    EXPECT_EQ(core->m_SecondBlock.m_DataStart, nullptr);
    EXPECT_EQ(core->m_SecondBlock.m_Length, 0);
    ASSERT_NE(core->m_ThirdBlock.m_DataStart, nullptr);
    EXPECT_EQ(core->m_ThirdBlock.m_Length, 20);
    EXPECT_EQ(core->m_ThirdBlock.m_Type, 3);
    // The last of the 20 bytes: the payload was read to its end and came from the third block.
    EXPECT_EQ(static_cast<const uint8_t*>(core->m_ThirdBlock.m_DataStart)[19], 3);
    EXPECT_EQ(core->m_FourthBlock.m_DataStart, nullptr);
    // The fourth block is masked out, yet its payload has been passed over as well, leaving the
    // stream at the end of the file.
    EXPECT_EQ(stream.Tell(), file.size());
    Enlighten::FreeRadSystemCore(core);
    EXPECT_EQ(recorder.live, 0);
}

TEST(GIKitReaders, AZeroLengthBlockHasNoPayloadAndTheNextBlockFollowsItsHeader)
{
    KitRecorder recorder;
    // Used only for its size: it matches the file below except for a 16-byte first payload, which
    // the last check confirms.
    const Bytes file = ClusterAlbedoFile(kId);
    Bytes empty = HeaderFile(Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion,
                             &kId,
                             sizeof(kId),
                             {Block{Enlighten::kBlockClusterMaterials, {}}, Block{Enlighten::kBlockMaterialGuids, Bytes(16, 3)}});
    MemoryStream stream(empty);
    Enlighten::ClusterAlbedoWorkspaceMaterialData* data = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_ClusterMaterials.m_DataStart, nullptr);
    EXPECT_EQ(data->m_ClusterMaterials.m_Length, 0);
    EXPECT_EQ(data->m_MaterialGuids.m_Type, Enlighten::kBlockMaterialGuids);
    EXPECT_EQ(data->m_MaterialGuids.m_Length, 16);
    EXPECT_EQ(stream.Tell(), empty.size());
    // One payload allocation for two blocks: the empty one never reached the allocator.
    EXPECT_EQ(recorder.allocations["block->m_Length block->GetRequiredAlignment()"], 1);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(data);
    EXPECT_EQ(recorder.live, 0);
    EXPECT_EQ(file.size(), empty.size() + 16);
}

TEST(GIKitReaders, AWrongMagicIsLoggedAsInvalidAndAWrongVersionIsSilent)
{
    KitRecorder recorder;
    Bytes wrongVersion = InputWorkspaceFile(kId);
    // The version follows the 4-byte magic, hence offset 4 here and offset 0 for the magic below.
    PatchValue(wrongVersion, 4, int32_t(16));
    MemoryStream versionStream(wrongVersion);
    EXPECT_EQ(Enlighten::ReadInputWorkspace(versionStream, Enlighten::kAllBlocks), nullptr);
    EXPECT_TRUE(recorder.lines.empty());
    Bytes wrongMagic = InputWorkspaceFile(kId);
    PatchValue(wrongMagic, 0, int32_t(0x12345678));
    MemoryStream magicStream(wrongMagic);
    EXPECT_EQ(Enlighten::ReadInputWorkspace(magicStream, Enlighten::kAllBlocks), nullptr);
    // Still a single line in total, as the version case before it logged nothing.
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].first, Geo::kGeoLogError);
    EXPECT_EQ(recorder.lines[0].second, "ReadInputWorkspace failed : invalid data format");
    // Both files are turned away at the header, before any object is allocated.
    EXPECT_EQ(recorder.live, 0);
}

TEST(GIKitReaders, TheRGBXTextureSkipsUnknownChunksAndRefusesAnotherFormType)
{
    KitRecorder recorder;
    // The extra chunk sits between the version and the body, so the texture loads only if the
    // reader steps over it by its size.
    const Bytes file = RGBXFile(3, 2, 0x11223344u, "RTEX", {"EXTR"});
    MemoryStream stream(file);
    Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(texture->Load(stream));
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(texture->GetHeight(), 2);
    // Index 5 is the last of the 3 * 2 texels.
    EXPECT_EQ(texture->GetTexels()[5], 0x11223344u);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].second, "Unknown block : EXTR\n");
    texture->Release();

    const Bytes other = RGBXFile(1, 1, 0, "RIMG");
    MemoryStream otherStream(other);
    texture = Geo::GeoRGBXTexture::Create();
    EXPECT_FALSE(texture->Load(otherStream));
    // Takes the last line because the first texture's line is still in the recorder.
    EXPECT_EQ(recorder.lines.back().second, "Stream is not a GeoRGBXTexture object");
    texture->Release();
    EXPECT_EQ(recorder.live, 0);
}

// Every kind of bad file is refused: nothing is kept, and a size that the file cannot hold is
// never allocated.
TEST(GIKitReaders, BadFilesAreRefusedWithoutAllocatingTheirSizes)
{
    // These callables free whatever the reader returned, which may be null, and report whether
    // there was anything. They are named variables because the table rows hold references to them.
    const std::function<bool(Geo::IGeoStream&)> readWorkspace = [](Geo::IGeoStream& s) {
        Enlighten::InputWorkspace* o = Enlighten::ReadInputWorkspace(s, Enlighten::kAllBlocks);
        Enlighten::FreeInputWorkspace(o);
        return o != nullptr;
    };
    const std::function<bool(Geo::IGeoStream&)> readCore = [](Geo::IGeoStream& s) {
        // With a mask of 4 the second and fourth blocks take the skipping path, so a single core
        // file can test both kept and skipped blocks.
        Enlighten::RadSystemCore* o = Enlighten::ReadRadSystemCore(s, 4);
        Enlighten::FreeRadSystemCore(o);
        return o != nullptr;
    };
    const std::function<bool(Geo::IGeoStream&)> readProbeSet = [](Geo::IGeoStream& s) {
        Enlighten::RadProbeSetCore* o = Enlighten::ReadRadProbeSetCore(s, Enlighten::kAllBlocks);
        Enlighten::FreeRadProbeSetCore(o);
        return o != nullptr;
    };
    const std::function<bool(Geo::IGeoStream&)> readAlbedo = [](Geo::IGeoStream& s) {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* o = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s);
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(o);
        return o != nullptr;
    };
    const std::function<bool(Geo::IGeoStream&)> readVisibility = [](Geo::IGeoStream& s) {
        Enlighten::PrecomputedVisibilityData* o = Enlighten::ReadVisibilityData(s);
        Enlighten::FreeVisibilityData(o);
        return o != nullptr;
    };
    const std::function<bool(Geo::IGeoStream&)> readTexture = [](Geo::IGeoStream& s) {
        Geo::GeoRGBXTexture* o = Geo::GeoRGBXTexture::Create();
        const bool ok = o->Load(s);
        o->Release();
        return ok;
    };
    // Its block headers lie at 56, 80, 96 and 112 and the file ends at 128. Dropping 8 + 8 + 4 =
    // 20 bytes leaves 108, which is inside the third block's payload at 104 to 112.
    const Bytes core = RadSystemCoreFile(kId, 4, 4, {Block{2, Bytes(8, 1)}, Block{3, Bytes(8, 1)}, Block{4, Bytes(8, 1)}});
    // Takes the bytes by value, so every row damages its own copy and the shared base files stay
    // intact. The truncating helper does the same; its drop must not exceed the file size.
    auto patched = [](Bytes bytes, size_t offset, int32_t value) {
        PatchValue(bytes, offset, value);
        return bytes;
    };
    auto truncated = [](Bytes bytes, size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    const Bytes texture = RGBXFile(2, 2, 7);
    // Offset of the width in the body, with the height 4 bytes on. The 2 by 2 file has 64 bytes;
    // taking off 16 of texels and 16 for the four leading integers gives 32. Setting both
    // dimensions to 0x10000 asks for 2^32 texels, a product that wraps to 0 in 32 bits.
    const size_t bodyFields = texture.size() - 16 - 16;
    const struct
    {
        const char* name;
        Bytes file;
        const std::function<bool(Geo::IGeoStream&)>& read;
        // The label under which the bad size would have been allocated, or null for no such check.
        // A core damaged in a later block needs null, because its first payload is allocated under
        // the same label before the damage is reached.
        const char* sizeLabel;
    } rows[] = {
        {"workspace cut inside its first block", truncated(InputWorkspaceFile(kId), 60), readWorkspace, nullptr},
        {"workspace cut inside its fixed part", truncated(InputWorkspaceFile(kId), InputWorkspaceFile(kId).size() - 12), readWorkspace, nullptr},
        {"core block longer than the file",
         patched(core, CoreBlockOffset(core, 0) + 4, 1 << 30),
         readCore,
         "block->m_Length block->GetRequiredAlignment()"},
        {"core block of negative length", patched(core, CoreBlockOffset(core, 0) + 4, -8), readCore, nullptr},
        {"core skipped block of negative length", patched(core, CoreBlockOffset(core, 1) + 4, -8), readCore, nullptr},
        {"core skipped block longer than the file", patched(core, CoreBlockOffset(core, 3) + 4, 1 << 30), readCore, nullptr},
        {"core cut in the masked block", truncated(core, 8 + 8 + 4), readCore, nullptr},
        {"probe set cut short", truncated(RadProbeSetCoreFile(kId, 3), 5), readProbeSet, nullptr},
        {"probe set block of the largest length",
         patched(RadProbeSetCoreFile(kId, 3), 8 + 192 + 4, 0x7FFFFFFF),
         readProbeSet,
         "block->m_Length block->GetRequiredAlignment()"},
        {"albedo data cut short", truncated(ClusterAlbedoFile(kId), 3), readAlbedo, nullptr},
        {"visibility longer than the file", truncated(VisibilityFile(), 1), readVisibility, "visLength 16"},
        {"visibility of negative length", patched(VisibilityFile(), 0, -16), readVisibility, "visLength 16"},
        {"visibility of the largest length", patched(VisibilityFile(), 0, 0x7FFFFFFF), readVisibility, "visLength 16"},
        {"texture body larger than its chunk", patched(texture, bodyFields, 1 << 20), readTexture, "GeoRGBXTexture texels"},
        {"texture of negative width", patched(texture, bodyFields, -2), readTexture, "GeoRGBXTexture texels"},
        {"texture whose size overflows 32 bits",
         patched(patched(texture, bodyFields, 0x10000), bodyFields + 4, 0x10000),
         readTexture,
         "GeoRGBXTexture texels"},
        {"texture cut in its texels", truncated(texture, 3), readTexture, nullptr},
        {"texture whose first chunk is no form", patched(texture, 0, 0x59444F42), readTexture, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so counts from one bad file cannot hide or cause a failure
        // in the next.
        KitRecorder recorder;
        MemoryStream stream(row.file);
        EXPECT_FALSE(row.read(stream));
        EXPECT_EQ(recorder.live, 0);
        if (row.sizeLabel != nullptr)
        {
            // Looking up a label that was never recorded yields 0, so this passes exactly when no
            // allocation was made under it.
            EXPECT_EQ(recorder.allocations[row.sizeLabel], 0);
        }
    }
}

TEST(GIKitReaders, TruncatedHeaderFilesLogCorruptData)
{
    KitRecorder recorder;
    // All three files end in an empty block, that is, in an 8-byte header.
    const Bytes files[] = {InputWorkspaceFile(kId), RadSystemCoreFile(kId, 2, 2), RadProbeSetCoreFile(kId, 1)};
    const char* messages[] = {
        "ReadInputWorkspace failed : corrupt data", "ReadRadSystemCore failed : corrupt data", "ReadRadProbeSetCore failed : corrupt data"};
    for (int i = 0; i < 3; ++i)
    {
        // Dropping 2 bytes cuts the length field of the last block header in half, so the failure
        // comes after the earlier blocks have been read and their payloads allocated.
        const Bytes cut(files[i].begin(), files[i].end() - 2);
        MemoryStream stream(cut);
        // The casts give the three branches a common type; null is the expected result, so the
        // pointer is merely compared.
        void* read = i == 0   ? static_cast<void*>(Enlighten::ReadInputWorkspace(stream, Enlighten::kAllBlocks))
                     : i == 1 ? static_cast<void*>(Enlighten::ReadRadSystemCore(stream, 4))
                              : static_cast<void*>(Enlighten::ReadRadProbeSetCore(stream, Enlighten::kAllBlocks));
        EXPECT_EQ(read, nullptr);
        // Lines add up over the loop, one for each file, so this also catches a reader that logs
        // twice or not at all.
        ASSERT_EQ(recorder.lines.size(), size_t(i + 1));
        EXPECT_EQ(recorder.lines.back().second, messages[i]);
    }
    EXPECT_EQ(recorder.live, 0);
}
