#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace
{
SpriteRenderDataKey Key(uint32_t a, int64_t number)
{
    GUID guid;
    guid.data[0] = a;
    guid.data[1] = 0x11111111u;
    guid.data[2] = 0x22222222u;
    guid.data[3] = 0x33333333u;
    return SpriteRenderDataKey(guid, number);
}

class SpriteAtlasTest : public SpriteTest
{
protected:
    void TearDown() override
    {
        for (SpriteAtlas* atlas : m_Atlases)
            if (atlas != nullptr)
                DestroySingleObject(atlas);
        SpriteTest::TearDown();
    }
    SpriteAtlas& MakeAtlas(const char* tag)
    {
        SpriteAtlas* atlas = VZ_NEW(SpriteAtlas, kMemBaseObject)(kMemBaseObject);
        atlas->AllocateAndRegisterInstanceID();
        atlas->SetTag(tag);
        m_Atlases.push_back(atlas);
        return *atlas;
    }
    // A sprite waiting for the tags, with its render-data key.
    Sprite& TaggedSprite(const char* name, std::vector<const char*> tags, const SpriteRenderDataKey& key)
    {
        Texture2D& texture = Make(8, 8, kTexFormatRGBA32);
        Sprite& sprite = MakeSprite(&texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
        sprite.SetName(name);
        for (const char* tag : tags)
            sprite.m_AtlasTags.push_back(core::string(tag));
        sprite.m_RenderDataKey = key;
        return sprite;
    }
    static SpriteAtlasData Entry(uint32_t settings)
    {
        SpriteAtlasData data;
        data.textureRect = Rectf(1, 2, 3, 4);
        data.settingsRaw = settings;
        return data;
    }

    std::vector<SpriteAtlas*> m_Atlases;
};

// The stored bytes of an atlas with an empty name, no packed sprites and an empty tag: the sizes
// of its fields in order, for a writer of the other byte order.
std::vector<size_t> FieldSizes(size_t entries)
{
    std::vector<size_t> sizes = {4, 4, 4, 4};
    for (size_t e = 0; e < entries; ++e)
    {
        sizes.insert(sizes.end(), {4, 4, 4, 4, 8, 4, 8, 4, 8});
        sizes.insert(sizes.end(), 14, 4);
    }
    sizes.insert(sizes.end(), {4, 1, 1, 1, 1});
    return sizes;
}

void SwapFields(std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes)
{
    size_t at = 0;
    for (size_t size : sizes)
    {
        std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + size));
        at += size;
    }
    ASSERT_EQ(bytes.size(), at);
}
}

// A stored map with one key twice keeps the first entry, with both readers.
TEST_F(SpriteAtlasTest, TwoMapElementsWithOneKeyKeepTheFirst)
{
    SpriteAtlas& source = MakeAtlas("");
    source.GetRenderDataMap().insert({Key(1, 7), Entry(11)});
    source.GetRenderDataMap().insert({Key(2, 7), Entry(22)});
    serialize_test::StoredForm form = serialize_test::StoreObject(source);
    ASSERT_EQ(232u, form.bytes.size());
    // The entries start at 16 and take 104 bytes each: the second key becomes the first's.
    const size_t first = 16, second = 16 + 104;
    uint32_t firstSettings;
    std::memcpy(&firstSettings, &form.bytes[first + 100], 4);
    std::copy(form.bytes.begin() + long(first), form.bytes.begin() + long(first + 24), form.bytes.begin() + long(second));

    SpriteAtlas& binary = MakeAtlas("");
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { binary.VirtualRedirectTransfer(t); });
    SpriteAtlas& tolerant = MakeAtlas("");
    serialize_test::ReadObjectTolerantly(form, tolerant);
    for (SpriteAtlas* read : {&binary, &tolerant})
    {
        ASSERT_EQ(1u, read->GetRenderDataMap().size());
        EXPECT_EQ(firstSettings, read->GetRenderDataMap().begin()->second.settingsRaw);
    }
}

// The tolerant reader of data from the other byte order restores the 64-bit key part and the
// entry's numbers.
TEST_F(SpriteAtlasTest, TheOtherByteOrderRestoresSixtyFourBitKeys)
{
    SpriteAtlas& source = MakeAtlas("");
    const SpriteRenderDataKey key = Key(0xA1B2C3D4u, int64_t(0x0102030405060708));
    source.GetRenderDataMap().insert({key, Entry(0x80000041u)});
    serialize_test::StoredForm form = serialize_test::StoreObject(source);
    SwapFields(form.bytes, FieldSizes(1));
    SpriteAtlas& read = MakeAtlas("");
    serialize_test::ReadObjectTolerantly(form, read, kTransferSwapEndianess);
    ASSERT_EQ(1u, read.GetRenderDataMap().size());
    const auto found = read.GetRenderDataMap().find(key);
    ASSERT_NE(read.GetRenderDataMap().end(), found);
    EXPECT_EQ(0x80000041u, found->second.settingsRaw);
    EXPECT_EQ(Rectf(1, 2, 3, 4), found->second.textureRect);
}

// An entry under the sprite's key binds; another key or no sprite does not.
TEST_F(SpriteAtlasTest, CanBindToFindsTheSpritesKeyOnly)
{
    SpriteAtlas& atlas = MakeAtlas("faces");
    atlas.GetRenderDataMap().insert({Key(1, 5), Entry(3)});
    Sprite& packed = TaggedSprite("packed", {}, Key(1, 5));
    Sprite& other = TaggedSprite("other", {}, Key(1, 6));
    EXPECT_TRUE(atlas.CanBindTo(&packed));
    EXPECT_EQ(3u, atlas.GetAtlasData(&packed)->settingsRaw);
    EXPECT_FALSE(atlas.CanBindTo(&other));
    EXPECT_FALSE(atlas.CanBindTo(nullptr));
}

// Several matching atlases: the warning lists their tags in instance-ID order, each with a comma,
// and the lowest ID wins whatever the registration order; one atlas registered twice keeps one ID.
TEST_F(SpriteAtlasTest, SeveralMatchingAtlasesWarnAndTheLowestInstanceIDIsUsed)
{
    SpriteAtlas* low = &MakeAtlas("");
    SpriteAtlas* high = &MakeAtlas("");
    if (high->GetInstanceID() < low->GetInstanceID())
        std::swap(low, high);
    // Tags against the ID order: the list follows the IDs.
    low->SetTag("zeta");
    high->SetTag("alpha");
    SpriteAtlasManager manager(kMemSpriteAtlas);
    manager.Register(high->GetInstanceID());
    manager.Register(low->GetInstanceID());
    manager.Register(low->GetInstanceID());
    EXPECT_EQ(1u, manager.GetAtlasesByTag().find(core::string("zeta"))->second.size());
    manager.Register(kInstanceIDNone);
    EXPECT_EQ(2u, manager.GetAtlasesByTag().size());

    Sprite& sprite = TaggedSprite("hero", {"alpha", "zeta"}, Key(1, 1));
    ScopedLogCapture capture;
    EXPECT_EQ(low, manager.FindAtlasForSprite(sprite.GetInstanceID()));
    EXPECT_EQ(std::vector<std::string>{"Sprite hero matches more than one atlases (zeta,alpha,). Default to first atlas."}, Messages(capture));
}

// A sprite whose tag nothing registered waits; two sprites on one tag make one request; the atlas
// registered later binds both at once (its entry copied into their render data) and ends the wait.
TEST_F(SpriteAtlasTest, WaitingSpritesBindWhenAnAtlasOfTheirTagRegisters)
{
    SpriteAtlasManager manager(kMemSpriteAtlas);
    Sprite& first = TaggedSprite("first", {"faces"}, Key(1, 1));
    Sprite& second = TaggedSprite("second", {"faces"}, Key(1, 2));
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(first.GetInstanceID()));
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(second.GetInstanceID()));
    ASSERT_EQ(1u, manager.GetRequestedTags().size());
    EXPECT_EQ(core::string("faces"), manager.GetRequestedTags()[0]);
    EXPECT_TRUE(manager.AreRequestsPending());
    EXPECT_EQ(2u, manager.GetWaitingSprites().find(core::string("faces"))->second.size());

    SpriteAtlas& atlas = MakeAtlas("faces");
    atlas.GetRenderDataMap().insert({Key(1, 1), Entry(kSpritePacked)});
    atlas.GetRenderDataMap().insert({Key(1, 2), Entry(kSpritePacked | kSpriteMeshTight)});
    manager.Register(atlas.GetInstanceID());
    EXPECT_TRUE(manager.GetWaitingSprites().empty());
    EXPECT_EQ(atlas.GetInstanceID(), first.m_SpriteAtlas.GetInstanceID());
    EXPECT_EQ(Rectf(1, 2, 3, 4), first.GetRenderData().textureRect);
    EXPECT_EQ(kSpritePacked | kSpriteMeshTight, second.GetRenderData().settingsRaw);
}

// A destroyed atlas is noticed by a lookup and dropped, with its emptied tag, by the next update.
TEST_F(SpriteAtlasTest, DestroyedAtlasesAreDroppedAfterALookupNoticedThem)
{
    SpriteAtlasManager manager(kMemSpriteAtlas);
    SpriteAtlas& atlas = MakeAtlas("gone");
    manager.Register(atlas.GetInstanceID());
    DestroySingleObject(&atlas);
    m_Atlases.back() = nullptr;
    Sprite& sprite = TaggedSprite("orphan", {"gone"}, Key(1, 1));
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(sprite.GetInstanceID()));
    EXPECT_TRUE(manager.IsCleanupNeeded());
    EXPECT_EQ(1u, manager.GetAtlasesByTag().size());
    ScopedLogCapture quiet;
    manager.Update();
    EXPECT_FALSE(manager.IsCleanupNeeded());
    EXPECT_TRUE(manager.GetAtlasesByTag().empty());
}

// A sprite waking with tags and no atlas asks the process's manager and takes the registered
// atlas's entry; waking with lookups off (mode 4) keeps its own placement.
TEST_F(SpriteAtlasTest, AWakingSpriteFindsItsAtlasThroughTheManager)
{
    SpriteAtlas& atlas = MakeAtlas("awake test atlas");
    atlas.GetRenderDataMap().insert({Key(9, 9), Entry(kSpritePacked)});
    GetSpriteAtlasManager().Register(atlas.GetInstanceID());
    Sprite& quiet = TaggedSprite("quiet", {"awake test atlas"}, Key(9, 9));
    quiet.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    EXPECT_TRUE(quiet.m_SpriteAtlas.IsNull());
    EXPECT_EQ(Rectf(0, 0, 8, 8), quiet.GetRenderData().textureRect);
    Sprite& loaded = TaggedSprite("loaded", {"awake test atlas"}, Key(9, 9));
    loaded.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(atlas.GetInstanceID(), loaded.m_SpriteAtlas.GetInstanceID());
    EXPECT_EQ(Rectf(1, 2, 3, 4), loaded.GetRenderData().textureRect);
    EXPECT_EQ(kSpritePacked, loaded.GetRenderData().settingsRaw);
}
