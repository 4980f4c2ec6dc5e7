#include <gtest/gtest.h>
#include <string>
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Modules/TextRendering/TextRenderingTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using namespace TextRendering;

namespace
{
// The cache over the glyph sheet, with a time manager whose frames the test advances.
class TextMeshCacheTest : public GlyphSheetTest
{
protected:
    void SetUp() override
    {
        GlyphSheetTest::SetUp();
        m_Time = static_cast<TimeManager*>(Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        m_SavedTime = GetManagerFromTable(kTimeManagerSlot);
        SetManagerPtrInTable(kTimeManagerSlot, m_Time);
    }
    void TearDown() override
    {
        ClearTextMeshGeneratorCache();
        SetManagerPtrInTable(kTimeManagerSlot, m_SavedTime);
        DestroySingleObject(m_Time);
        GlyphSheetTest::TearDown();
    }
    TextMeshGenerator* Get(const std::u16string& text, int32_t anchor = 0, Font* font = nullptr, int32_t fontSize = 0, int32_t maxAge = 5)
    {
        return GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(text.data()),
                                    static_cast<int32_t>(text.size()),
                                    font != nullptr ? font : &Sheet(),
                                    anchor,
                                    0,
                                    true,
                                    false,
                                    ColorRGBA32(255, 255, 255, 255),
                                    fontSize,
                                    0.0f,
                                    4.0f,
                                    1.0f,
                                    1.0f,
                                    0,
                                    maxAge);
    }
    void NextFrame()
    {
        m_Time->Update();
        AgeTextMeshGenerators();
    }

    TimeManager* m_Time = nullptr;
    Object* m_SavedTime = nullptr;
};

TEST_F(TextMeshCacheTest, ALabelAskedForEveryFrameIsMadeOnceAndGoesAfterSixUnusedFrames)
{
    TextMeshGenerator* first = Get(u"label");
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        NextFrame();
        EXPECT_EQ(first, Get(u"label"));
    }
    EXPECT_EQ(1, GetTextMeshGeneratorCount());
    for (int32_t unused = 1; unused <= 5; ++unused)
    {
        NextFrame();
        EXPECT_EQ(1, GetTextMeshGeneratorCount()) << unused;
    }
    NextFrame();
    EXPECT_EQ(0, GetTextMeshGeneratorCount());
}

TEST_F(TextMeshCacheTest, AnchorNineMatchesAnyAnchorAndIsStoredAsZero)
{
    TextMeshGenerator* middle = Get(u"a", 4);
    EXPECT_EQ(middle, Get(u"a", kAnyTextAnchor));
    TextMeshGenerator* fresh = Get(u"b", kAnyTextAnchor);
    EXPECT_NE(middle, fresh);
    EXPECT_EQ(0, fresh->m_Anchor);
    EXPECT_NE(middle, Get(u"a", 3));
}

TEST_F(TextMeshCacheTest, CursorPositionsAreClampedToTheTextAndPlacedInTheRectangle)
{
    const TextMeshGenerator& generator = *Get(u"abc");
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    const Vector2f first = GetCursorPosition(generator, rect, -3);
    EXPECT_EQ(100.0f, first.x);
    EXPECT_EQ(50.0f, first.y);
    EXPECT_EQ(130.0f, GetCursorPosition(generator, rect, 20000).x);
    EXPECT_EQ(1, GetCursorIndexAtPosition(generator, rect, Vector2f(112.0f, 55.0f)));
    EXPECT_EQ(2, GetCursorIndexAtPosition(generator, rect, Vector2f(116.0f, 55.0f)));
}

TEST_F(TextMeshCacheTest, CharacterCountThatFitsSumsAdvances)
{
    const std::u16string text = u"abc";
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
    EXPECT_EQ(2, GetCharacterCountThatFits(Sheet(), units, 3, 0, 0, 25.0f));
    EXPECT_EQ(3, GetCharacterCountThatFits(Sheet(), units, 3, 0, 0, 30.0f));
    EXPECT_EQ(0, GetCharacterCountThatFits(Sheet(), units, 0, 0, 0, 30.0f));
    const uint16_t unknown[] = {'a', 0x4E00};
    EXPECT_EQ(-1, GetCharacterCountThatFits(Sheet(), unknown, 2, 0, 0, 30.0f));
}

TEST_F(TextMeshCacheTest, SelectedTextSkipsMarkupAndSizeOverridesNeedADynamicFont)
{
    EXPECT_EQ(core::string("bc"), GetSelectedText(*Get(u"<b>abc</b>"), 10, 4));
    // A surrogate pair stays one character.
    EXPECT_EQ(core::string("a\xF0\x9F\x98\x80"), GetSelectedText(*Get(u"a\U0001F600"), 0, 3));
    ScopedLogCapture log;
    TextMeshGenerator* sized = Get(u"x", 0, &Sheet(), 20);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Font size and style overrides are only supported for dynamic fonts.", log.GetEntries()[0].message);
    EXPECT_EQ(0, sized->m_FontSize);
}

class RecordingTextMesh : public TextMeshComponent
{
public:
    const TextMeshFields& GetTextMeshFields() const override { return fields; }
    void SetTextMeshGeometry(const TextMeshGeometry& geometry) override
    {
        last = geometry;
        ++rebuilds;
    }
    TextMeshFields fields;
    TextMeshGeometry last;
    int32_t rebuilds = 0;
};

TEST_F(TextMeshCacheTest, ATextMeshGetsScaledQuadsAndIsRebuiltWhenAFontTextureChanges)
{
    RecordingTextMesh mesh;
    mesh.fields.text = "ab";
    mesh.fields.font = &Sheet();
    mesh.fields.characterSize = 10.0f; // times the pixel scale 0.1
    RebuildTextMesh(mesh);
    ASSERT_EQ(8u, mesh.last.positions.size());
    ASSERT_EQ(1u, mesh.last.subMeshes.size());
    const uint16_t firstQuad[] = {1, 2, 0, 2, 3, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(firstQuad[i], mesh.last.subMeshes[0][i]);
    // y is flipped: the top of the glyph (8 above the baseline) is the highest point.
    EXPECT_EQ(0.0f, mesh.last.positions[0].x);
    EXPECT_GT(mesh.last.positions[0].y, mesh.last.positions[3].y);

    InitializeTextRenderingModule(nullptr);
    EXPECT_NE(nullptr, GetTextRenderingModule());
    RegisterTextMeshComponent(mesh);
    ASSERT_EQ(1, GetTextMeshGeneratorCount());
    NotifyFontTextureChanged();
    EXPECT_EQ(2, mesh.rebuilds);
    // The module empties the cache when the graphics device releases its resources.
    ASSERT_EQ(1, GetTextMeshGeneratorCount());
    GetGfxDeviceCleanupCallbacks().Invoke();
    EXPECT_EQ(0, GetTextMeshGeneratorCount());
    UnregisterTextMeshComponent(mesh);
    CleanupTextRenderingModule(nullptr);
    EXPECT_EQ(nullptr, GetTextRenderingModule());
    EXPECT_EQ(0, GetTextMeshGeneratorCount());
}

TEST_F(TextMeshCacheTest, MoreThan64KVerticesLeaveTheMeshEmpty)
{
    TextMeshGenerator generator;
    generator.m_Vertices.resize_initialized(65540, TextVertex{});
    generator.m_MaterialCounts.push_back(65540 / 4);
    TextMeshFields fields;
    TextMeshGeometry geometry;
    ScopedLogCapture log;
    EXPECT_FALSE(BuildTextMeshGeometry(generator, fields, Sheet(), geometry));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Text mesh generation is limited to 64K vertices!", log.GetEntries()[0].message);
    EXPECT_TRUE(geometry.positions.empty());
}
}
