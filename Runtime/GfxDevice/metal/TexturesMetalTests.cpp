// Textures on the Metal device: uploads read back through the kit, format fallback, mip clamping,
// widened three-channel data, native pointers that keep showing re-uploads, rectangle updates of
// private textures, and levels that hold the bytes the texture's store laid them out with.
#include <thread>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/TextureUploadTestSupport.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalTestSupport.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Fixture for the tests below. Uploads go through the graphics device, while results are read
// straight from the texture ID map and from the kit's textures. That map outlives a single test,
// so an entry left behind would be met by the next one; the fixture therefore tracks the IDs it
// gave out and clears them at the end.
class TexturesMetalTest : public MetalDeviceTest
{
protected:
    // Runs the clean-up while m_Gfx still exists, so the base class teardown has to come last.
    // Some tests leave IDs that never got an entry, or whose texture is already deleted, so
    // deleting such an ID must stay harmless.
    void TearDown() override
    {
        for (TextureID id : m_IDs)
        {
            // The texture goes before its ID: an ID freed first could be given out again while the
            // map still held the old entry.
            m_Gfx->DeleteTexture(id);
            m_Gfx->FreeTextureID(id);
        }
        // The rectangle test overrides this version through a free function, outside the fixture's
        // own state. Setting it back to the device's value keeps the override from reaching later
        // tests.
        SetMetalOSVersion(m_Device->osVersion());
        MetalDeviceTest::TearDown();
    }
    // The new ID has no map entry until something is uploaded or registered under it. It always
    // lands at the back of m_IDs, which a test that frees its own ID relies on when it pops the
    // list.
    TextureID NewID()
    {
        m_IDs.push_back(m_Gfx->CreateTextureID());
        return m_IDs.back();
    }
    // Byte i is seed + 7 * i modulo 256: seed 3 gives 3, 10, 17, and wraps from 255 at i = 36 to 6
    // at i = 37. As 7 is odd, 256 neighbouring bytes all differ, so a shifted row or level shows
    // up, and two different seeds disagree at each position.
    static std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed)
    {
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
            data[i] = uint8_t(seed + 7 * i);
        return data;
    }
    // Each level of each slice of the texture holds the stored level at storedAt(slice, level) of
    // storedBytes(level) bytes: its first bytes as the kit lays the level out, or those bytes
    // decoded when the texture was made 8-bit RGBA.
    template<typename StoredAt, typename StoredBytes>
    static void ExpectStoredLevels(MTLTexture* texture, uint32_t format, int32_t width, int32_t height, uint32_t slices, StoredAt storedAt,
                                   StoredBytes storedBytes, const std::string& what)
    {
        // A fatal assertion leaves this helper but not the test that called it; a caller that
        // loops has to ask HasFatalFailure itself.
        ASSERT_NE(nullptr, texture) << what;
        // Native means the texture kept the source format's own Metal format, so stored bytes can
        // be compared directly. An 8-bit RGBA source satisfies both flags, and the native path is
        // the one taken for it.
        const bool native = texture->pixelFormat() == GetMetalPixelFormat(format).metalFormat;
        const bool decoded = texture->pixelFormat() == MTLPixelFormatRGBA8Unorm || texture->pixelFormat() == MTLPixelFormatRGBA8Unorm_sRGB;
        if (!native && !decoded)
            return; // decoded into a format whose texels this check does not work out
        // The loop follows the texture's own level count and not the requested one, so levels
        // dropped at creation are not looked for here.
        for (uint32_t slice = 0; slice < slices; ++slice)
            for (uint32_t level = 0; level < texture->mipmapLevelCount(); ++level)
            {
                // Each side is halved per level and held at 1: a 64 x 1 texture has 8 x 1 texels
                // at level 3.
                const int32_t w = std::max(width >> level, 1), h = std::max(height >> level, 1);
                const uint8_t* stored = storedAt(slice, int32_t(level));
                const std::vector<uint8_t> held = Contents(texture, slice, level);
                std::vector<uint8_t> expected(held.size(), 0);
                if (!native)
                {
                    // A format the CPU decoder does not write is uploaded as whatever the scratch
                    // buffer held: only the decoded formats' texels are known.
                    const uint32_t rgba8 = texture->pixelFormat() == MTLPixelFormatRGBA8Unorm ? kRGBA8 : kRGBA8SRGB;
                    // The same level is decoded over a buffer of zeros and over one of 0xFF. A
                    // byte the decoder leaves alone stays 0 in one and 255 in the other, so equal
                    // results show that the whole level was written.
                    std::vector<uint8_t> unwritten(held.size(), 0xFF);
                    ConvertImages(format, stored, rgba8, expected.data(), w, h, 1);
                    ConvertImages(format, stored, rgba8, unwritten.data(), w, h, 1);
                    if (expected != unwritten)
                        continue;
                }
                else
                {
                    // The kit may lay a level out in fewer bytes than the store keeps for it, but
                    // not in more. Checking this first also bounds the read from the stored
                    // pointer below.
                    ASSERT_LE(held.size(), storedBytes(int32_t(level))) << what << " level " << level;
                    expected.assign(stored, stored + held.size());
                }
                ASSERT_EQ(expected, held) << what << " slice " << slice << " level " << level;
            }
    }
    // Null stands both for an ID without an entry and for an entry without a texture. The pointer
    // is borrowed: no reference is added, so it lasts only as long as the entry or another owner
    // holds the texture.
    MTLTexture* TextureOf(TextureID id) const
    {
        const TextureEntryMetal* entry = GetTextureEntryMetal(id.m_ID);
        return entry != nullptr ? entry->texture : nullptr;
    }
    // IDs that TearDown still has to delete and free. A test that frees one itself must also take
    // it out, or it would be freed twice.
    std::vector<TextureID> m_IDs;
};
}

TEST_F(TexturesMetalTest, AnUploadedTextureReadsBackItsTexels)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    const std::vector<uint8_t> texels = Pattern(64, 3);
    gfx.UploadTexture2D(id, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    MTLTexture* texture = TextureOf(id);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, texture->pixelFormat());
    // Shared storage is what lets the CPU read the texels with getBytes below; a private texture
    // would need a blit first.
    EXPECT_EQ(uint32_t(MTLStorageModeShared), texture->storageMode());
    std::vector<uint8_t> read(64);
    // A row is 4 texels of 4 bytes, hence 16 bytes per row and 64 in all.
    ASSERT_TRUE(texture->getBytes(read.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0));
    EXPECT_EQ(texels, read);
}

TEST_F(TexturesMetalTest, AnUploadWithoutWidthOrHeightMakesNothingAndKeepsTheEntry)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID kept = NewID(), empty = NewID();
    const std::vector<uint8_t> texels = Pattern(64, 3);
    gfx.UploadTexture2D(kept, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    MTLTexture* first = TextureOf(kept);
    // Width and height are zeroed one at a time, so a check of just one of them would not pass.
    // The data itself is valid, which leaves the size as the sole reason to refuse.
    gfx.UploadTexture2D(kept, 2, texels.data(), texels.size(), 0, 4, kRGBA8, 1, 0);
    gfx.UploadTexture2D(kept, 2, texels.data(), texels.size(), 4, 0, kRGBA8, 1, 0);
    EXPECT_EQ(first, TextureOf(kept));
    gfx.UploadTexture2D(empty, 2, texels.data(), texels.size(), 0, 0, kRGBA8, 1, 0);
    // The entry itself must be absent, which is stricter than an entry holding a nil texture;
    // TextureOf could not tell the two apart.
    EXPECT_EQ(nullptr, GetTextureEntryMetal(empty.m_ID));
}

TEST_F(TexturesMetalTest, ACompressedFormatTheDeviceCannotSampleIsDecompressedTo8BitRGBA)
{
    // Without feature set 1 the GPU decodes no ASTC.
    m_Device->setSupportsFeatureSet(1, false);
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        // The pair differs in colour space: one format must fall back to linear RGBA and the other
        // to sRGB, so decompression may not lose the sRGB conversion on sampling.
        uint32_t format, metalFormat;
    } kCases[] = {{130, MTLPixelFormatRGBA8Unorm}, {129, MTLPixelFormatRGBA8Unorm_sRGB}};
    for (const auto& c : kCases)
    {
        ASSERT_TRUE(IsCompressedFormat(c.format));
        const TextureID id = NewID();
        // A single 16-byte block covers the whole 4 x 4 level.
        const std::vector<uint8_t> block(16, 0x5A);
        // A capture per case keeps the first write below that of the current upload and not of the
        // one before.
        TestConsoleCapture console;
        gfx.UploadTexture2D(id, 2, block.data(), block.size(), 4, 4, c.format, 1, 0);
        // First the warning; the codec stand-in then reports its own decoding.
        ASSERT_FALSE(console.GetWrites().empty());
        EXPECT_EQ("WARNING: " + std::string(GetFormatString(c.format).c_str()) + " format is not supported, decompressing texture\n",
                  console.GetWrites()[0].text);
        MTLTexture* texture = TextureOf(id);
        ASSERT_NE(nullptr, texture) << c.format;
        EXPECT_EQ(c.metalFormat, texture->pixelFormat()) << c.format;
        // The codec stand-in decodes every block to flat magenta.
        EXPECT_EQ(Repeat({255, 0, 255, 255}, 16), Contents(texture)) << c.format;
    }
}

TEST_F(TexturesMetalTest, CubeLevelsBelowTheBlockExtentOf4BitPVRTCAreDropped)
{
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        uint32_t format;
        // Levels left of the ten requested. Format 117 keeps 512, 256, 128, 64, 32 and 16 and
        // loses 8, 4, 2 and 1; the uncompressed format keeps the full chain down to 1 x 1.
        uint32_t levels;
    } kCases[] = {{117, 6}, {kRGBA8, 10}};
    for (const auto& c : kCases)
    {
        const TextureID id = NewID();
        // The buffer holds all ten levels for each of the six faces, also for the format that
        // loses some: dropping levels shortens the texture, not the distance between faces in the
        // data.
        const std::vector<uint8_t> data(size_t(ComputeMipChainSize(512, 512, c.format, 10)) * 6, 0x11);
        gfx.UploadTextureCube(id, data.data(), data.size(), 512, c.format, 10, 0);
        MTLTexture* texture = TextureOf(id);
        ASSERT_NE(nullptr, texture) << c.format;
        EXPECT_EQ(uint32_t(MTLTextureTypeCube), texture->textureType());
        EXPECT_EQ(c.levels, texture->mipmapLevelCount()) << c.format;
    }
    // Metal's own rules for levels and regions count as well: an upload that yields the right
    // level count but breaks one of them still fails.
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(TexturesMetalTest, ThreeChannelDataIsWidenedToFourChannels)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    const uint32_t rgb8 = 7;
    // Precondition of the test: were this format stored in any other way, the upload would not go
    // through the widening at all.
    ASSERT_EQ(kRGBA8, GetMetalPixelFormat(rgb8).storedFormat);
    std::vector<uint8_t> texels, widened;
    for (uint8_t i = 0; i < 16; ++i)
    {
        // The colour bytes never exceed 200, so the 255 expected as alpha cannot be mistaken for a
        // colour byte that slipped into its place. 48 source bytes become 64.
        texels.insert(texels.end(), {uint8_t(10 * i), uint8_t(200 - i), uint8_t(3 * i)});
        widened.insert(widened.end(), {uint8_t(10 * i), uint8_t(200 - i), uint8_t(3 * i), 255});
    }
    gfx.UploadTexture2D(id, 2, texels.data(), texels.size(), 4, 4, rgb8, 1, 0);
    ASSERT_NE(nullptr, TextureOf(id));
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, TextureOf(id)->pixelFormat());
    EXPECT_EQ(widened, Contents(TextureOf(id)));
}

TEST_F(TexturesMetalTest, AHandedOutTextureKeepsShowingReuploadsOfItsShapeAndIsLeftBehindByOthers)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    const std::vector<uint8_t> first = Pattern(64, 1), second = Pattern(64, 90);
    gfx.UploadTexture2D(id, 2, first.data(), first.size(), 4, 4, kRGBA8, 1, 0);
    // From here on the ID's texture and the pointer given to the caller can part ways: a later
    // upload replaces the first, while the second has to stay usable.
    MTLTexture* handedOut = static_cast<MTLTexture*>(gfx.GetNativeTexturePointer(id));
    ASSERT_EQ(TextureOf(id), handedOut);

    // Same size, format and level count, so the caller's pointer stays the answer although the
    // entry now holds a new texture. The new pixels reach the old texture through a queued copy.
    gfx.UploadTexture2D(id, 2, second.data(), second.size(), 4, 4, kRGBA8, 1, 0);
    EXPECT_EQ(handedOut, gfx.GetNativeTexturePointer(id));
    EXPECT_NE(handedOut, TextureOf(id));
    EXPECT_EQ(first, Contents(handedOut)) << "until the render encoder ends";
    // A bound target and BeforeDrawCall open a render encoder, so that CommitAndWait has one to
    // end. Ending it is what runs the queued copy, and the wait makes the result readable.
    RenderSurfaceMetal* target = Color(4, 4);
    gfx.SetRenderTargets(Targets(target));
    gfx.BeforeDrawCall();
    gfx.CommitAndWait();
    EXPECT_EQ(second, Contents(handedOut));
    // The copy must leave the queue once done; otherwise it would be repeated at the end of each
    // later pass.
    EXPECT_EQ(0u, gfx.GetTextures().GetPendingCopyCount());

    // Another size: an error, and the handed-out texture no longer follows.
    ScopedLogCapture log;
    const std::vector<uint8_t> larger = Pattern(256, 5);
    gfx.UploadTexture2D(id, 2, larger.data(), larger.size(), 8, 8, kRGBA8, 1, 0);
    // The capture began after the upload of equal shape, so this one message belongs to the change
    // of size alone.
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\nThe texture will be updated by creating new "
              "Native Texture, and texture returned to you before will never be updated.\n",
              log.GetEntries()[0].message);
    // Masked because the mode may carry further bits beside the error bit.
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode & kModeError);
    // The record now follows the new shape: asking again hands out the ID's current texture and
    // not the one abandoned.
    EXPECT_EQ(TextureOf(id), gfx.GetNativeTexturePointer(id));
    EXPECT_EQ(8u, static_cast<MTLTexture*>(gfx.GetNativeTexturePointer(id))->width());
    Destroy(target);
}

TEST_F(TexturesMetalTest, DeletingATextureForgetsItsHandedOutPointer)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    const std::vector<uint8_t> texels = Pattern(64, 1);
    gfx.UploadTexture2D(id, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    ASSERT_NE(nullptr, gfx.GetNativeTexturePointer(id));
    gfx.DeleteTexture(id);
    // Checks the hand-out record and the device's answer separately: a record left over would keep
    // naming a texture whose ID is gone.
    EXPECT_EQ(nullptr, FindNativeTexture(id.m_ID));
    EXPECT_EQ(nullptr, gfx.GetNativeTexturePointer(id));
    // The ID used again starts afresh: its new texture is handed out.
    gfx.UploadTexture2D(id, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    // This upload has the shape of the deleted one. With the old record still in place it would
    // count as a re-upload, and the old pointer would come back.
    EXPECT_EQ(TextureOf(id), gfx.GetNativeTexturePointer(id));
}

TEST_F(TexturesMetalTest, RectangleUpdatesOfPrivateTexturesGoThroughATemporaryTexture)
{
    const struct
    {
        int32_t osVersion;
        // Linear textures the update is expected to create: one at version 110000, none at 100300,
        // where the temporary texture has to be made another way. Both routes must give the same
        // pixels.
        uint32_t linearTextures;
    } kCases[] = {{110000, 1}, {100300, 0}};
    m_Device->setOSVersion(110000);
    GfxDeviceMetal& gfx = Create();
    for (const auto& c : kCases)
    {
        // Overrides the version after the device was created, so one device serves both cases.
        SetMetalOSVersion(c.osVersion);
        MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 4, 4, false);
        descriptor->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
        descriptor->storageMode = MTLStorageModePrivate;
        // The test owns this reference and the entry made by registering takes its own, so the
        // release at the end of the loop leaves the texture alive until the ID is deleted.
        MTLTexture* renderTexture = m_Device->newTextureWithDescriptor(descriptor);
        descriptor->release();
        const TextureID id = NewID();
        gfx.RegisterNativeTexture(id, renderTexture, 2);
        // The device's counter keeps running across cases, so just the difference belongs to this
        // update.
        const uint32_t linearBefore = m_Device->linearTextureCount();
        const std::vector<uint8_t> texels = Pattern(16, 40);
        gfx.UploadTextureSubData2D(id, texels.data(), texels.size(), 0, RectInt{1, 2, 2, 2}, kRGBA8);
        EXPECT_EQ(c.linearTextures, m_Device->linearTextureCount() - linearBefore) << c.osVersion;
        // The blit has merely been recorded until now; the private texture holds the new texels
        // once the command buffer has completed.
        gfx.CommitAndWait();
        std::vector<uint8_t> expected(64, 0);
        // The rectangle starts at x 1, y 2 in rows of 16 bytes: its two 8-byte rows land at
        // offsets 2 * 16 + 4 = 36 and 3 * 16 + 4 = 52. All other bytes must remain zero, so a
        // write outside the rectangle is noticed too.
        for (int y = 0; y < 2; ++y)
            std::memcpy(&expected[size_t((2 + y) * 16 + 4)], &texels[size_t(y * 8)], 8);
        EXPECT_EQ(expected, Contents(renderTexture)) << c.osVersion;
        renderTexture->release();
    }
    // The message operand is evaluated on failure only, so front() is not reached while the list
    // is empty.
    EXPECT_TRUE(m_Device->validationErrors().empty()) << m_Device->validationErrors().front();
}

TEST_F(TexturesMetalTest, EntriesOfDeletedTexturesAreReusedInsteadOfGrowingTheCells)
{
    GfxDeviceMetal& gfx = Create();
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 1, 1, false);
    MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    // Blocks filled by earlier tests are still counted, so growth is measured from here.
    const size_t before = GetTextureEntryBlockCount();
    std::vector<TextureID> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(NewID());
    for (TextureID id : ids)
        gfx.RegisterNativeTexture(id, texture, 2);
    // 300 entries at 255 a block need two blocks. Free cells from earlier tests can lower the
    // growth, which is why it has an upper bound while the total has a lower one.
    const size_t filled = GetTextureEntryBlockCount();
    EXPECT_LE(filled, before + 2) << "255 entries a block";
    EXPECT_GE(filled, size_t(2));
    for (TextureID id : ids)
        gfx.UnregisterNativeTexture(id);
    // One is the test's own reference; a higher count would mean that a removed entry still held
    // the texture.
    EXPECT_EQ(1, texture->retainCount()) << "every entry let go of the texture";
    for (TextureID id : ids)
        gfx.RegisterNativeTexture(id, texture, 2);
    // The second round must fit into the cells given back by the first. Without reuse, 300 more
    // entries would have needed at least one more block.
    EXPECT_EQ(filled, GetTextureEntryBlockCount());
    for (TextureID id : ids)
        EXPECT_EQ(texture, TextureOf(id));
    // Gives up the test's reference only; the entries keep theirs until TearDown deletes the IDs.
    texture->release();
}

TEST_F(TexturesMetalTest, AnUploadUnderAnIDOutOfRangeIsReportedAndStoresNothing)
{
    GfxDeviceMetal& gfx = Create();
    const std::vector<uint8_t> texels = Pattern(64, 3);
    ScopedLogCapture log;
    // The ID is built by hand, one past the largest valid one, and does not come from NewID, so
    // TearDown will not try to delete it.
    gfx.UploadTexture2D(TextureID{GfxResourceIDMap::kMaxID + 1}, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    // One message for looking up an existing entry and one for storing the new one, in that order:
    // the failed lookup does not stop the upload, and the store is refused on its own.
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    EXPECT_EQ("Resource ID out of range in SetResource: 1048576 (max is 1048575)", log.GetEntries()[1].message);
    EXPECT_EQ(nullptr, gfx.GetNativeTexturePointer(TextureID{GfxResourceIDMap::kMaxID + 1}));
}

TEST_F(TexturesMetalTest, OnlyTwoDimensionalTexturesAreCreatedAsynchronouslyAndTheAnswerTellsWhetherTheIDHasAnEntry)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID uploaded = NewID(), fresh = NewID();
    const std::vector<uint8_t> texels = Pattern(64, 3);
    gfx.UploadTexture2D(uploaded, 2, texels.data(), texels.size(), 4, 4, kRGBA8, 1, 0);
    struct Case
    {
        TextureID id;
        int32_t dimension;
        bool answer, hasEntry;
    };
    for (const Case& c : {Case{fresh, 2, true, false}, Case{uploaded, 2, true, true}, Case{fresh, 3, false, false}, Case{fresh, 4, false, false}})
    {
        // Both outputs start false for each case, so an answer from the previous round cannot pass
        // for this one's.
        bool hasEntry = false, other = false;
        EXPECT_EQ(c.answer, gfx.CanCreateTextureAsync(c.id, c.dimension, 4, 4, kRGBA8, &hasEntry, &other)) << c.dimension;
        EXPECT_EQ(c.hasEntry, hasEntry) << c.dimension;
        EXPECT_EQ(c.answer, other) << c.dimension;
    }
}

TEST_F(TexturesMetalTest, AnAsynchronousTextureIsMadeAndFilledOnAJobThreadAndHasAnEntryOnlyOnceItsDescriptorGoes)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    // A 4 x 4 texture with its 2 x 2 and 1 x 1 levels.
    const std::vector<uint8_t> texels = Pattern(64 + 16 + 4, 9);
    GfxAsyncTextureParams params;
    params.texture = id;
    params.data = texels.data();
    params.dataSize = texels.size();
    params.width = 4;
    params.height = 4;
    params.format = kRGBA8;
    params.mipCount = 3;
    GfxAsyncTextureDesc* desc = gfx.CreateAsyncTextureDesc(params);
    ASSERT_NE(nullptr, desc);
    GfxAsyncTextureHandle* handle = nullptr;
    bool created = false;
    // Creation and filling both run off the main thread. The ID map is changed later, when the
    // main thread destroys the descriptor, so the job needs no access to it.
    std::thread job([&] {
        created = gfx.CreateTextureAsync(desc, handle);
        if (created)
            gfx.ApplyAsyncTexture(desc, handle);
    });
    // created and handle are captured by reference and written by the job; they may be read only
    // after the join.
    job.join();
    ASSERT_TRUE(created);
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(handle->fence.IsEmpty()) << "the caller's bookkeeping starts empty";
    EXPECT_EQ(nullptr, GetTextureEntryMetal(id.m_ID)) << "no entry until the descriptor goes";
    // The handle goes first. Destroying the descriptor afterwards is the step that registers the
    // texture under its ID.
    gfx.DestroyAsyncTextureHandle(handle);
    gfx.DestroyAsyncTextureDesc(desc);

    MTLTexture* texture = TextureOf(id);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(3u, texture->mipmapLevelCount());
    std::vector<uint8_t> level(64);
    ASSERT_TRUE(texture->getBytes(level.data(), 16, MTLRegionMake2D(0, 0, 4, 4), 0));
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 64), level);
    level.resize(4);
    // The smallest level is read as well, since a wrong step between levels would show there
    // first: it must equal the last 4 of the 84 bytes.
    ASSERT_TRUE(texture->getBytes(level.data(), 4, MTLRegionMake2D(0, 0, 1, 1), 2));
    EXPECT_EQ(std::vector<uint8_t>(texels.end() - 4, texels.end()), level);
    // Neither the handle nor the descriptor may leave a reference behind, or the texture would
    // survive the deletion of its ID.
    EXPECT_EQ(1, texture->retainCount()) << "the entry holds the only reference";
}

TEST_F(TexturesMetalTest, AnAsynchronousTextureTheDeviceRefusesGivesNoHandleAndNoEntry)
{
    GfxDeviceMetal& gfx = Create();
    const TextureID id = NewID();
    GfxAsyncTextureParams params;
    params.texture = id;
    params.width = 4;
    params.height = 4;
    params.format = 0; // no Metal pixel format
    GfxAsyncTextureDesc* desc = gfx.CreateAsyncTextureDesc(params);
    // Starts as a non-null pointer on purpose, so the check for null below proves that the failed
    // call cleared it and did not merely leave it alone.
    GfxAsyncTextureHandle* handle = reinterpret_cast<GfxAsyncTextureHandle*>(desc);
    EXPECT_FALSE(gfx.CreateTextureAsync(desc, handle));
    EXPECT_EQ(nullptr, handle);
    // The descriptor is still the caller's to destroy after a refusal, and with no texture in it
    // nothing may be registered.
    gfx.DestroyAsyncTextureDesc(desc);
    EXPECT_EQ(nullptr, GetTextureEntryMetal(id.m_ID));
}

TEST_F(TexturesMetalTest, EveryBlockFormatsLevelsHoldTheBytesTheTextureStoreLaidThemOutWith)
{
    // Every size from 1 x 1 to 64 x 64 with its full chain, in a buffer of exactly the store's
    // bytes: PVRTC keeps levels of at least two blocks each way, ETC2 and PVRTC 4 bpp levels of
    // sizes that are not whole blocks take whole blocks.
    GfxDeviceMetal& gfx = Create();
    // Collects the warnings of formats that are decompressed, which would otherwise be printed for
    // thousands of uploads.
    const TestConsoleCapture decompressionWarnings;
    int32_t formats = 0;
    for (uint32_t textureFormat = 1; textureFormat <= 71; ++textureFormat)
    {
        const uint32_t format = GetGraphicsFormat(textureFormat, false);
        if (!IsValidTextureFormat(textureFormat) || IsCrunchTextureFormat(textureFormat) || !IsCompressedFormat(format))
            continue;
        ++formats;
        for (int32_t height = 1; height <= 64; ++height)
            for (int32_t width = 1; width <= 64; ++width)
            {
                // Exactly the bytes of the full chain with nothing spare, so an upload that steps
                // too far between levels runs out of the buffer instead of finding padding.
                const std::vector<uint8_t> pixels = TextureUploadNoise(size_t(CalculateImageMipMapSize(width, height, textureFormat)));
                const TextureID id = NewID();
                gfx.UploadTexture2D(id, 2, pixels.data(), pixels.size(), width, height, format, CalculateMipMapCount3D(width, height, 1), 0);
                ExpectStoredLevels(
                    TextureOf(id),
                    format,
                    width,
                    height,
                    1,
                    [&](uint32_t, int32_t level) { return pixels.data() + CalculateMipMapOffset(width, height, textureFormat, level); },
                    [&](int32_t level) {
                        return size_t(CalculateImageSize(std::max(width >> level, 1), std::max(height >> level, 1), textureFormat));
                    },
                    GetFormatString(format).c_str() + std::string(" ") + std::to_string(width) + "x" + std::to_string(height));
                // 4096 sizes for each of at least 20 formats would pile up more than 80000
                // textures by TearDown, so each is deleted at once.
                gfx.DeleteTexture(id);
                gfx.FreeTextureID(id);
                // Removes the ID just freed, which is still the last one because nothing called
                // NewID in between.
                m_IDs.pop_back();
                // Asked after the clean-up, so the ID of a failing size is given back too before
                // the test stops.
                if (HasFatalFailure())
                    return;
            }
    }
    // Guards the filter above: if it skipped too much, the loops would pass without having checked
    // anything.
    EXPECT_GE(formats, 20);
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(TexturesMetalTest, CubeFacesAndArraySlicesHoldTheLevelsTheirStoresLaidOut)
{
    // Cubemaps keep a 2D texture's levels; arrays keep whole blocks of the graphics format.
    GfxDeviceMetal& gfx = Create();
    const TestConsoleCapture decompressionWarnings;
    const struct
    {
        bool cube;
        uint32_t textureFormat;
        int32_t width, height, slices;
    } kCases[] = {{true, 45, 6, 6, 6}, {true, 30, 16, 16, 6}, {false, 45, 6, 6, 2}, {false, 30, 24, 8, 3}, {false, 32, 12, 12, 2}};
    for (const auto& c : kCases)
    {
        const uint32_t format = GetGraphicsFormat(c.textureFormat, false);
        const int32_t mipCount = CalculateMipMapCount3D(c.width, c.height, 1);
        // Where a level starts within one face or slice. Cubes use the texture store's offsets;
        // arrays add up the block sizes of the levels before it, which is 0 for level 0.
        const auto offsetOf = [&](int32_t level) {
            return c.cube ? size_t(CalculateMipMapOffset(c.width, c.height, c.textureFormat, level))
                          : size_t(ComputeBlockMipChainSize(c.width, c.height, format, level));
        };
        const auto sizeOf = [&](int32_t level) {
            const int32_t w = std::max(c.width >> level, 1), h = std::max(c.height >> level, 1);
            return c.cube ? size_t(CalculateImageSize(w, h, c.textureFormat)) : size_t(ComputeBlockMipChainSize(w, h, format, 1));
        };
        // The offset one past the last level is the size of a whole slice. A 6 x 6 slice has
        // levels 6, 3 and 1, so this is offsetOf(3).
        const size_t sliceBytes = offsetOf(mipCount);
        const std::vector<uint8_t> pixels = TextureUploadNoise(sliceBytes * size_t(c.slices));
        const TextureID id = NewID();
        // The two calls take different sizes: the cube upload gets the bytes of all six faces
        // together, the array upload those of a single slice.
        if (c.cube)
            gfx.UploadTextureCube(id, pixels.data(), pixels.size(), c.width, format, mipCount, 0);
        else
            gfx.UploadTexture2DArray(id, pixels.data(), sliceBytes, c.width, c.height, c.slices, format, mipCount, 0);
        ExpectStoredLevels(
            TextureOf(id),
            format,
            c.width,
            c.height,
            uint32_t(c.slices),
            [&](uint32_t slice, int32_t level) { return pixels.data() + slice * sliceBytes + offsetOf(level); },
            sizeOf,
            GetFormatString(format).c_str() + std::string(c.cube ? " cube" : " array"));
    }
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

// An upload told of more levels or faces than its store holds reads nothing past the store's own
// bytes, also when the texture is made ahead: each level the store holds has its bytes, the
// others none of the bytes that follow the store.
TEST_F(TexturesMetalTest, AnUploadOverAStoreShorterThanItsHeaderSaysStaysInsideTheStore)
{
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        const char* what;
        bool cube, ahead;
        int32_t side, mips;
        // store is the size the upload is told. held counts the levels, over all faces, that lie
        // wholly inside it: 80 bytes take the 64 and 16 byte levels of a 4 x 4 chain but not the
        // last, which would end at 84.
        size_t store, held;
    } kCases[] = {
        {"a pixel's bytes for 32 x 32", false, false, 32, 1, 4, 0},
        {"level 0 of a chain of four", false, false, 8, 4, 256, 1},
        // Faces a sixth of the store apart (33 bytes) with levels of 64 and 16 bytes.
        {"six faces in 200 bytes", true, false, 4, 2, 200, 9},
        {"two of three levels, made ahead", false, true, 4, 3, 80, 2},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // Four bytes a texel on a square level: side 8 gives 256 bytes at level 0 and 64 at level
        // 1.
        const auto levelBytes = [&](uint32_t level) { return size_t(std::max(c.side >> level, 1)) * size_t(std::max(c.side >> level, 1)) * 4; };
        size_t faceBytes = 0;
        for (int32_t level = 0; level < c.mips; ++level)
            faceBytes += levelBytes(uint32_t(level));
        const uint32_t faces = c.cube ? 6 : 1;
        // The header's bytes are there to be read, but only the first c.store are the store's.
        const std::vector<uint8_t> backing = TextureUploadNoise(faceBytes * faces);
        const TextureID id = NewID();
        if (c.ahead)
        {
            GfxAsyncTextureParams params;
            params.texture = id;
            params.data = backing.data();
            // The size of the store and not of the backing buffer; this is the limit the upload
            // has to respect.
            params.dataSize = c.store;
            params.width = params.height = c.side;
            params.format = kRGBA8;
            params.mipCount = c.mips;
            GfxAsyncTextureDesc* desc = gfx.CreateAsyncTextureDesc(params);
            GfxAsyncTextureHandle* handle = nullptr;
            ASSERT_TRUE(gfx.CreateTextureAsync(desc, handle));
            gfx.ApplyAsyncTexture(desc, handle);
            gfx.DestroyAsyncTextureHandle(handle);
            gfx.DestroyAsyncTextureDesc(desc);
        }
        else if (c.cube)
            gfx.UploadTextureCube(id, backing.data(), c.store, c.side, kRGBA8, c.mips, 0);
        else
            gfx.UploadTexture2D(id, 2, backing.data(), c.store, c.side, c.side, kRGBA8, c.mips, 0);
        MTLTexture* texture = TextureOf(id);
        ASSERT_NE(nullptr, texture);
        // Levels without data still exist in the texture: a short store limits what is copied, not
        // what is created.
        ASSERT_EQ(uint32_t(c.mips), texture->mipmapLevelCount());
        size_t held = 0;
        for (uint32_t face = 0; face < faces; ++face)
        {
            // Six faces in 200 bytes lie 200 / 6 = 33 apart. Level 0 ends at 33 * face + 64,
            // within 200 for faces 0 to 4; level 1 ends at 33 * face + 80, within it for faces 0
            // to 3. That makes the 9 held levels.
            size_t offset = c.cube ? face * (c.store / 6) : 0;
            // The offset grows by the size of the level just checked before the level number goes
            // up; swapped, it would add the next level's size.
            for (uint32_t level = 0; level < uint32_t(c.mips); offset += levelBytes(level), ++level)
            {
                const std::vector<uint8_t> there(backing.begin() + ptrdiff_t(offset), backing.begin() + ptrdiff_t(offset + levelBytes(level)));
                const std::vector<uint8_t> contents = Contents(texture, face, level);
                // A level ending exactly at the store's end still counts as held, as with 256
                // bytes for an 8 x 8 level.
                if (offset + levelBytes(level) <= c.store)
                {
                    EXPECT_EQ(there, contents) << "face " << face << " level " << level;
                    ++held;
                }
                else
                    EXPECT_NE(there, contents) << "face " << face << " level " << level << " read past the store";
            }
        }
        // Keeps the comparison honest: the expected number of levels must really have gone through
        // the branch that demands equal bytes.
        EXPECT_EQ(c.held, held);
    }
    EXPECT_TRUE(m_Device->validationErrors().empty());
}

TEST_F(TexturesMetalTest, APVRTCChainIsReadInsideABufferOfExactlyItsStoredBytes)
{
    // Full chains whose levels the store keeps at least 16 x 8 (2 bpp) or 8 x 8 (4 bpp) texels:
    // stepped as levels of at least 16 x 16, a 64 x 1 chain's last kept level would start past the
    // buffer's end. Levels below the block extent are dropped, so 16 x 16 keeps one level.
    GfxDeviceMetal& gfx = Create();
    const struct
    {
        uint32_t textureFormat;
        // The long, flat sizes are the telling ones. At 2 bpp a 64 x 1 level is stored as 64 x 8
        // texels, 128 bytes, where a 16-texel minimum would step 256. The 1 x 64 case covers the
        // other direction.
        int32_t width, height;
    } kCases[] = {{30, 16, 16}, {30, 64, 1}, {32, 64, 1}, {30, 1, 64}};
    for (const auto& c : kCases)
    {
        const uint32_t format = GetGraphicsFormat(c.textureFormat, false);
        const int32_t mipCount = CalculateMipMapCount3D(c.width, c.height, 1);
        // Sized for the full chain, including levels the texture will not keep, and without a byte
        // to spare.
        const std::vector<uint8_t> pixels = TextureUploadNoise(size_t(CalculateMipChainBytes(c.width, c.height, c.textureFormat, mipCount)));
        const TextureID id = NewID();
        gfx.UploadTexture2D(id, 2, pixels.data(), pixels.size(), c.width, c.height, format, mipCount, 0);
        ExpectStoredLevels(
            TextureOf(id),
            format,
            c.width,
            c.height,
            1,
            [&](uint32_t, int32_t level) { return pixels.data() + CalculateMipMapOffset(c.width, c.height, c.textureFormat, level); },
            [&](int32_t level) { return size_t(CalculateImageSize(std::max(c.width >> level, 1), std::max(c.height >> level, 1), c.textureFormat)); },
            GetFormatString(format).c_str() + std::string(" ") + std::to_string(c.width) + "x" + std::to_string(c.height));
    }
}
