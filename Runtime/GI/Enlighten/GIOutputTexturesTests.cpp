/*
 * Checks the texture updaters that expose texel memory to the kit, and the atlas set that lets
 * several systems share the same output textures. The fixture installs a recording graphics device
 * and a mapping with one 16 x 16 atlas and three systems, two of which point into it. The tests
 * acquire outputs through the atlas set, compare the returned addresses with the systems' offsets,
 * then give the uses back and watch when the atlas goes away. Graphics caps and the current device
 * are global, so the fixture restores the caps and clears the device after each test.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/GIAtlas.h"
#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
const Hash128 kFirstSystem(1, 1);
const Hash128 kSecondSystem(2, 2);
// This system is listed in the mapping but names atlas index 5, while the mapping has a single
// atlas at index 0.
const Hash128 kUnmappedAtlasSystem(3, 3);
constexpr int32_t kResolution = 16;

class GIOutputTextures : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterGILibrary();
        // The caps table is copied before the recording device is installed, so that TearDown can
        // put the earlier values back for tests that run later in the process.
        std::copy(std::begin(GetGraphicsCaps().formatCaps), std::end(GetGraphicsCaps().formatCaps), m_SavedCaps);
        SetGfxDevice(&m_Device);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = kResolution;
        atlas.atlasHash = Hash128(77, 78);
        m_Mapping.m_SystemAtlases.push_back(atlas);
        AddSystem(kFirstSystem, 0, 0, 0);
        AddSystem(kSecondSystem, 0, 4, 2);
        AddSystem(kUnmappedAtlasSystem, 5, 0, 0);
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so it has to be uninstalled here, before the
        // fixture and the device with it are destroyed.
        SetGfxDevice(nullptr);
        std::copy(std::begin(m_SavedCaps), std::end(m_SavedCaps), GetGraphicsCaps().formatCaps);
    }
    void AddSystem(const Hash128& id, int32_t atlasIndex, int32_t x, int32_t y)
    {
        EnlightenSystemInformation system;
        system.inputSystemHash = id;
        system.atlasIndex = atlasIndex;
        system.atlasOffsetX = x;
        system.atlasOffsetY = y;
        m_Mapping.m_Systems.push_back(system);
    }

    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps[kGraphicsFormatCount];
    EnlightenSceneMapping m_Mapping;
};
}

TEST(GITextureUpdater, AnUpdaterPointsTheKitAtItsTexelsAndTakesOnlyItsOwnFormat)
{
    RegisterGILibrary();
    uint32_t texels[4] = {};
    VuzadGPUTextureUpdater* updater = VuzadGPUTextureUpdater::Create(11, 64, 0x1234, texels, 1, 0);
    ASSERT_NE(updater, nullptr);
    EXPECT_TRUE(updater->IsFormatCompatible(11));
    EXPECT_FALSE(updater->IsFormatCompatible(3));
    EXPECT_EQ(updater->GetDataPointer(0), texels);
    // The index does not select different memory: slice 5 gives the same pointer as slice 0.
    EXPECT_EQ(updater->GetDataPointer(5), texels);
    EXPECT_EQ(updater->GetRowPitch(), 64);
    EXPECT_EQ(updater->GetSlicePitch(), 0);
    EXPECT_EQ(updater->GetCount(), 1);
    VuzadGPUTexture* texture = VuzadGPUTexture::Create(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater(), updater);
    texture->Release();
    EXPECT_EQ(VuzadGPUTexture::Create(nullptr), nullptr);

    const struct
    {
        int32_t output;
        int32_t irradianceFormat;
        // Code 11 appears for output 0 with irradiance format 22; output 1 gets code 3 whatever
        // the irradiance format.
        int32_t code;
    } rows[] = {{0, 22, 11}, {0, 4, 3}, {1, 22, 3}, {1, 4, 3}};
    for (const auto& row : rows)
        EXPECT_EQ(GetGIOutputFormatCode(row.output, row.irradianceFormat), row.code) << row.output << " " << row.irradianceFormat;
}

TEST_F(GIOutputTextures, TwoSystemsShareOneAtlasUntilBothHaveLetGo)
{
    GIAtlasSet atlases;
    GIAtlas* atlas[4] = {};
    uint8_t* texels[4] = {};
    const GIKitFiles::Bytes file = GIKitFiles::RGBXFile(2, 2, 0xAABBCCDDu);
    GIKitFiles::MemoryStream stream(file);
    Geo::GeoRGBXTexture* precomputed = Geo::GeoRGBXTexture::Create();
    ASSERT_TRUE(precomputed->Load(stream));
    const Hash128 systems[2] = {kFirstSystem, kSecondSystem};
    // i / 2 picks the system and i % 2 the output, so calls 0 and 1 serve the first system and
    // calls 2 and 3 the second.
    for (int i = 0; i < 4; ++i)
        texels[i] = atlases.AcquireAtlasOutput(systems[i / 2], i % 2, m_Mapping, 4, precomputed, atlas[i]);
    // The source can be released at once because the atlas has its own copy of the texels, as the
    // read further down shows.
    precomputed->Release();
    ASSERT_EQ(atlases.GetCount(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(atlas[i], atlas[0]);
    // Uses are counted per acquired output, not per system: two systems with two outputs each make
    // 4.
    EXPECT_EQ(atlas[0]->useCount.load(), 4);

    // The second system's first texel lies at (4, 2): base + 4R * 2 + 4 * 4, the pitch 4R.
    EXPECT_EQ(texels[2], texels[0] + 4 * kResolution * 2 + 4 * 4);
    // The pointers are byte pointers, so with R = 16 the distance is 4 * 16 * 2 + 4 * 4 = 144
    // bytes.
    EXPECT_EQ(texels[3], texels[1] + 4 * kResolution * 2 + 4 * 4);
    EXPECT_EQ(GIAtlasSet::GetAtlasRowPitch(kSecondSystem, 0, m_Mapping, 4), 4 * kResolution);
    // A system that the mapping does not know has a pitch of 0.
    EXPECT_EQ(GIAtlasSet::GetAtlasRowPitch(Hash128(9, 9), 0, m_Mapping, 4), 0);
    Texture2D* irradiance = atlas[0]->GetTexture(0);
    ASSERT_NE(irradiance, nullptr);
    EXPECT_EQ(irradiance->GetDataWidth(), kResolution);
    // A fresh irradiance texture starts dirty but not valid, since nothing has been solved into it
    // yet.
    EXPECT_EQ(atlas[0]->dirty[0], 1);
    EXPECT_EQ(atlas[0]->valid[0], 0);
    // The precomputed textures are copied in at each system's place.
    ImageReference precomputedImage;
    ASSERT_TRUE(atlas[0]->GetTexture(2)->GetWritableImageReference(precomputedImage, 0, 0));
    uint32_t texel = 0;
    // The 2 x 2 source placed at (4, 2) covers columns 4 to 5 and rows 2 to 3, so row 3, column 5
    // is its far corner.
    memcpy(&texel, precomputedImage.GetRowPtr(3) + 5 * 4, 4);
    EXPECT_EQ(texel, 0xAABBCCDDu);
    EXPECT_EQ(atlas[0]->valid[2], 1);

    // The four pointers are equal, so these two calls lower the same count from 4 to 2 and the
    // atlas stays in use.
    GIAtlasSet::ReleaseAtlasOutput(atlas[0]);
    GIAtlasSet::ReleaseAtlasOutput(atlas[1]);
    {
        ScopedLogCapture capture;
        atlases.ReleaseUnusedAtlases();
        GIAtlasSet::ReleaseGIAtlas(*atlas[0]);
        // Both calls leave the used atlas in place, and together they log exactly one message.
        ASSERT_EQ(capture.GetEntries().size(), 1u);
        EXPECT_EQ(capture.GetEntries()[0].message, "Attempting to release atlas texture that is in use. Cannot release texture.");
    }
    EXPECT_EQ(atlases.GetCount(), 1u);
    EXPECT_NE(atlas[0]->GetTexture(0), nullptr);
    // The ID is read while the texture still exists; after the release the pointer must not be
    // followed, so the lookup goes by ID.
    const int32_t irradianceID = irradiance->GetInstanceID();
    GIAtlasSet::ReleaseAtlasOutput(atlas[2]);
    GIAtlasSet::ReleaseAtlasOutput(atlas[3]);
    atlases.ReleaseUnusedAtlases();
    EXPECT_EQ(atlases.GetCount(), 0u);
    EXPECT_EQ(FindRegisteredObject(irradianceID), nullptr);
}

TEST_F(GIOutputTextures, ASystemWithoutAnAtlasRecordGetsNoTexels)
{
    GIAtlasSet atlases;
    // A non-null dummy value makes it visible that a failed acquire overwrites the out parameter
    // with null. It is never dereferenced.
    GIAtlas* atlas = reinterpret_cast<GIAtlas*>(uintptr_t(16));
    EXPECT_EQ(atlases.AcquireAtlasOutput(kUnmappedAtlasSystem, 0, m_Mapping, 4, nullptr, atlas), nullptr);
    EXPECT_EQ(atlas, nullptr);
    // Here the system is absent from the mapping altogether, unlike the one above, whose atlas
    // index has no entry. Neither failure creates an atlas.
    EXPECT_EQ(atlases.AcquireAtlasOutput(Hash128(5, 5), 1, m_Mapping, 4, nullptr, atlas), nullptr);
    EXPECT_EQ(atlases.GetCount(), 0u);
}
