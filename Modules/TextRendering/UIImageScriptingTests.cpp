// Images and texts on a canvas run from managed callers: the image's setters and dirty marks,
// alpha hit tests on the engine's textures, layout sizes, images waiting for a sprite atlas, the
// sliced, tiled and filled meshes; the text's settings, meshes, pixel snapping and the font
// tracker, over a fixed-advance glyph sheet and a dynamic Liberation Sans font. Sprites answer
// from records registered under their calls' names.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/GlyphSheetTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"

using AssetNativesTest::SpriteRecord;
using TextRendering::Font;

namespace
{
size_t Count(const ScopedLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

class UIImages : public ManagedCallerTest
{
protected:
    static void SetUpTestSuite()
    {
        GetMonoManager().RebuildClassIDToScriptingClass();
        // The test environment does not initialise the font class, which starts FreeType.
        if (TextRendering::GetFreeTypeLibrary() == nullptr)
            TextRendering::InitializeTextRenderingFonts();
    }
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        SetGfxDevice(&m_Device);
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        m_SavedCPUCopy = GetGraphicsCaps().updatesTexturesThroughCPUCopy;
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().updatesTexturesThroughCPUCopy = true;
        UIGraphicNativesTest::RegisterTextureRows();
        AssetNativesTest::RegisterAssetNatives();
        {
            ScopedLogCapture quiet;
            InvokeCaller("UIGraphicChecks", "WarmUp", {});
        }
        InvokeCaller("UIImageChecks", "MakeCanvas", {});
    }
    void TearDown() override
    {
        InvokeCaller("UIImageChecks", "DestroyCanvas", {});
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindRegisteredObject(*it))
                DestroySingleObject(object);
        AssetNativesTest::Sprites().clear();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        GetGraphicsCaps().updatesTexturesThroughCPUCopy = m_SavedCPUCopy;
        SetGfxDevice(nullptr);
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller("UIImageChecks", method, objects));
    }
    template<typename T>
    T& Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // A texture of the engine; with pixels, a readable RGBA one whose left half is transparent.
    InstanceID NewTexture(int32_t size = 0, bool readable = true)
    {
        Texture2D& texture = Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated));
        if (size > 0)
        {
            EXPECT_TRUE(texture.InitTexture(size, size, 4, 0, 1, 1));
            std::vector<ColorRGBA32> pixels(size_t(size * size), ColorRGBA32(255, 255, 255, 255));
            for (int32_t i = 0; i < size * size; ++i)
                pixels[size_t(i)].a = (i % size) < size / 2 ? 0 : 255;
            EXPECT_TRUE(texture.SetPixels32(pixels.data(), size * size, 0));
            texture.SetIsReadable(readable);
        }
        // The managed wrapper is made here: the class table may map the texture class to a stand-in.
        ScriptingObjectNewAndAttach(EngineClass("Texture2D"), &texture);
        return texture.GetInstanceID();
    }
    ScriptingObjectPtr Sprite(float width, float height, InstanceID texture, const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        SpriteRecord record;
        record.rect = Rectf(0, 0, width, height);
        record.textureRect = record.rect;
        record.border = border;
        record.texture = texture;
        if (border.x + border.y + border.z + border.w > 0)
            record.innerUV = Vector4f(border.x / width, border.y / height, (width - border.z) / width, (height - border.w) / height);
        return Sprite(record);
    }
    ScriptingObjectPtr Sprite(const SpriteRecord& record)
    {
        ScriptingObjectPtr sprite = AssetNativesTest::NewSprite(record);
        m_Objects.push_back(ScriptingObjectGetInstanceID(sprite));
        return sprite;
    }
    ScriptingObjectPtr KeptCanvas() { return InvokeCaller("UIImageChecks", "get_canvas", {}); }
    ScriptingObjectPtr Sheet(int32_t size) { return ScriptingWrapperFor(&Keep(NewGlyphSheetFont(size))); }
    ScriptingObjectPtr Liberation()
    {
        Font& font = NewFont(16, "Liberation Sans");
        std::ifstream stream(VZ_LIBERATION_FONTS "/LiberationSans-Regular.ttf", std::ios::binary);
        font.GetImpl().m_FontData.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        EXPECT_FALSE(font.GetImpl().m_FontData.empty());
        font.GetImpl().m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
        font.SetTexture(&Keep(Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated)));
        TextRendering::SetupDynamicFont(font);
        return ScriptingWrapperFor(&font);
    }
    Font& NewFont(int32_t size, const char* name)
    {
        Font* font = VZ_NEW(Font, kMemFont)(kMemFont);
        font->AllocateAndRegisterInstanceID();
        font->Reset();
        font->SetFontSize(size);
        font->SetName(name);
        return Keep(font);
    }

    RecordingGfxDevice m_Device;
    std::vector<InstanceID> m_Objects;
    ScriptComponentServices* m_PreviousServices = nullptr;
    int32_t m_SavedMaxTextureSize = 0;
    bool m_SavedCPUCopy = false;
};
}

// A first sprite marks layout, vertices and material; the same one again nothing; one of the same
// size and texture only the vertices. Fill amounts clamp, a new fill method starts at origin 0,
// the obsolete event threshold is the complement, a stored origin the method lacks loads as 0 and
// the multiplier has a floor.
TEST_F(UIImages, SpriteSwapsMarkOnlyWhatChangesAndSettersClamp)
{
    const InstanceID texture = NewTexture();
    ScriptingObjectPtr first = Sprite(64, 64, texture);
    ScriptingObjectPtr same = Sprite(64, 64, texture);
    EXPECT_EQ("lvm|---|-v-|1 0|0|0.7 0|0.01", Call("Setters", {first, same}));
}

// A sprite whose alpha lives in a texture of its own draws with the shared split material; without
// a sprite the image draws the default material and the white texture.
TEST_F(UIImages, AlphaSplitSpritesDrawWithTheSplitMaterial)
{
    SpriteRecord record;
    record.rect = Rectf(0, 0, 8, 8);
    record.texture = NewTexture();
    record.alphaTexture = NewTexture();
    EXPECT_EQ("True ETC1 Supported UI Material|True|True True", Call("Materials", {Sprite(record)}));
}

// Threshold 0 takes every point without reading the unreadable texture, above 1 none; at 0.5 the
// unreadable texture takes every point with one error per test, the readable one only its opaque
// right half (sampled by the engine's bilinear read); no sprite takes the point.
TEST_F(UIImages, AlphaHitTestsSampleTheSpriteOrLogAndAccept)
{
    ScriptingObjectPtr readable = Sprite(4, 4, NewTexture(4, true));
    ScriptingObjectPtr unreadable = Sprite(4, 4, NewTexture(4, false));
    ScopedLogCapture log;
    EXPECT_EQ("TT FF TT FT T", Call("AlphaHits", {readable, unreadable}));
    EXPECT_EQ(2u, Count(log, "is not readable"));
    for (const CapturedLogEntry& entry : log.GetEntries())
        EXPECT_NE(0, entry.instanceID) << entry.message;
}

// A sliced image maps its left border one to one and stretches the rest of the sprite over the
// rect: 3 units in is still transparent for the simple image and already opaque for the sliced one.
TEST_F(UIImages, SlicedAlphaHitTestsMapTheBorders)
{
    ScriptingObjectPtr bordered = Sprite(4, 4, NewTexture(4, true), Vector4f(2, 0, 0, 0));
    EXPECT_EQ("FF FT", Call("AlphaHitsSliced", {bordered}));
}

// Sliced: the borders at 100 pixels per unit on a reference of 100; simple: the rect; the native
// size is the sprite's. A new reference marks the sliced image's vertices and layout on the
// hierarchy message, not the simple one's (both mark their material, as every maskable graphic
// does there), and halves the pixels per unit.
TEST_F(UIImages, LayoutSizesFollowTheBordersAndTheReferencePixelsPerUnit)
{
    ScriptingObjectPtr sliced = Sprite(64, 64, NewTexture(), Vector4f(10, 8, 12, 6));
    EXPECT_EQ("22,14|64,64|64,64|lvm --m 44", Call("Sizes", {sliced}));
}

// Waiting images leave the list when disabled or destroyed; an atlas that binds the sprite marks
// the waiting one all dirty and empties the list.
TEST_F(UIImages, ImagesWaitForTheAtlasOfTheirSprite)
{
    SpriteRecord record;
    record.rect = Rectf(0, 0, 16, 16);
    record.boundByAtlas = true;
    ScriptingObjectPtr textureless = Sprite(record);
    ScriptingObjectPtr atlas = ScriptingObjectNew(GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine.U2D", "SpriteAtlas"));
    EXPECT_EQ("3 True 1|lvm 0", Call("Atlas", {textureless, atlas}));
}

// Eight quads without the centre; an 11-wide rect under borders of 10 and 12 puts both inner
// columns at 5.
TEST_F(UIImages, SlicedMeshesDropTheCentreAndShrinkWideBorders)
{
    ScriptingObjectPtr sliced = Sprite(64, 64, NewTexture(), Vector4f(10, 8, 12, 6));
    EXPECT_EQ("32|0,5,11", Call("Sliced", {sliced}));
}

// A 32-pixel sprite over 100 x 50: one quad whose coordinates the repeating texture tiles; packed,
// 4 x 2 quads with the last column and row cut in position and texture.
TEST_F(UIImages, TiledMeshesRepeatTheTextureOrLayQuads)
{
    const InstanceID texture = NewTexture();
    ScriptingObjectPtr repeating = Sprite(32, 32, texture);
    SpriteRecord packedRecord = AssetNativesTest::RecordOf(repeating);
    packedRecord.packed = 1;
    ScriptingObjectPtr packed = Sprite(packedRecord);
    EXPECT_EQ("4: 0,0/100,50 0,0/3.125,1.5625|8 0,0/32,32 0,0/1,1 96,32/100,50 0,0/0.125,0.5625", Call("Tiled", {repeating, packed}));
}

// 16-pixel inner tiles between 8-pixel borders: without the centre, the side pieces of two rows,
// the top and bottom pieces of three columns and the corners; the second row ends at the top
// border in position and texture.
TEST_F(UIImages, TiledBordersRunAlongTheSidesAndEndAtTheCorners)
{
    ScriptingObjectPtr bordered = Sprite(32, 32, NewTexture(), Vector4f(8, 8, 8, 8));
    EXPECT_EQ("14 0,24/8,36 0,0.25/0.25,0.625 56,36/64,44 0.75,0.75/1,1", Call("TiledBorders", {bordered}));
}

// 200 x 400 one-pixel tiles would need 320,000 vertices: 180 x 90 larger tiles, one error per rebuild.
TEST_F(UIImages, TooManyTilesAreDrawnLargerWithAnErrorPerRebuild)
{
    SpriteRecord record;
    record.rect = Rectf(0, 0, 1, 1);
    record.texture = NewTexture();
    record.packed = 1;
    ScriptingObjectPtr pixel = Sprite(record);
    ScopedLogCapture log;
    EXPECT_EQ("64800 16200", Call("TooManyTiles", {pixel}));
    EXPECT_EQ(2u, Count(log, "65000"));
}

// From the right a quarter; a clockwise half from the bottom-left corner fills the two left
// quarters whole, and a radial 180 half the left half; a radial 90 below 0.001 draws nothing and
// counter-clockwise above 0.999 the whole quad, but at 0.999, or from an odd corner (which turns
// the direction), a cut one. Each case carries its quads: a failure names the cases that differ.
TEST_F(UIImages, FilledMeshesCutLinearlyAndRadially)
{
    ScriptingObjectPtr square = Sprite(100, 100, NewTexture());
    EXPECT_EQ("", Call("Filled", {square}));
}

// The sprite's triangle, one unit wide about its pivot, scaled from its bounds to the rect; a sliced
// image draws its slices whatever the mesh flag says.
TEST_F(UIImages, SimpleImagesCanDrawTheSpritesOwnMesh)
{
    SpriteRecord record;
    record.rect = Rectf(0, 0, 100, 50);
    record.pivot = Vector2f(50, 25);
    record.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.25f, 0));
    record.texture = NewTexture();
    record.vertices = {Vector2f(-0.5f, -0.25f), Vector2f(-0.5f, 0.25f), Vector2f(0.5f, 0.25f)};
    record.uv = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1)};
    record.triangles = {0, 1, 2};
    ScriptingObjectPtr polygon = Sprite(record);
    ScriptingObjectPtr sliced = Sprite(64, 64, NewTexture(), Vector4f(10, 8, 12, 6));
    EXPECT_EQ("3: -100,-50/0,0 -100,50/0,1 100,50/1,1|36", Call("SpriteMesh", {polygon, sliced}));
}

TEST_F(UIImages, PreservedAspectShrinksTheRectAroundThePivot)
{
    ScriptingObjectPtr wide = Sprite(200, 100, NewTexture());
    EXPECT_EQ("4: -50,-25/50,25 0,0/1,1", Call("PreserveAspect", {wide}));
}

// Defaults; stored sizes clamp to 300 and the best-fit range around the size.
TEST_F(UIImages, TextDefaultsAndStoredFontSizesClamp)
{
    EXPECT_EQ("14 10-40 True 1 ''|300/300/300|20/0/20", Call("TextDefaults"));
}

// Clearing the text marks only vertices, and again nothing; alignment by geometry only vertices;
// an unchanged size nothing. A fixed font of size 32 asked at 16 has 2 pixels per unit, at 0 one.
TEST_F(UIImages, TextSettersMarkWhatTheyChange)
{
    EXPECT_EQ("-v- ''|---|-v-|---|2 1", Call("TextSetters", {Sheet(32)}));
}

TEST_F(UIImages, TextQuadsGoIntoTheHelperInGroupsOfFour)
{
    EXPECT_EQ("8 12|0 0", Call("TextMeshes", {Sheet(10)}));
}

// On a pixel-perfect overlay canvas every vertex moves by the offset that snaps the first one.
TEST_F(UIImages, TextSnapsAsOneBlockOnAPixelPerfectCanvas)
{
    UI::Canvas* canvas = ScriptingObjectGetCachedPtr<UI::Canvas>(KeptCanvas());
    ASSERT_NE(nullptr, canvas);
    FieldTransfer written(false);
    canvas->Transfer(written);
    FieldTransfer read(true);
    read.numbers = written.numbers;
    read.numbers["m_PixelPerfect"] = 1.0;
    read.numbers["m_RenderMode"] = 0.0;
    canvas->Transfer(read);
    EXPECT_EQ("True True True", Call("TextSnapping", {Sheet(10)}));
}

// A dynamic font follows the canvas's scale factor; a Liberation Sans label of five letters gives
// five quads. (Its glyphs have no size here: this executable's texture classes are stand-ins, so
// the font's texture finds no engine texture to pack them into. The player's run checks the sizes.)
TEST_F(UIImages, DynamicFontsFollowTheCanvasScale)
{
    EXPECT_EQ("2 20 30", Call("DynamicText", {Liberation()}));
}

// The font stays tracked while one of its texts is enabled; a rebuilt texture marks that text.
TEST_F(UIImages, FontsAreTrackedWhileOneOfTheirTextsIsEnabled)
{
    EXPECT_EQ("True|False|True lvm", Call("FontTracking", {Sheet(10)}));
}
