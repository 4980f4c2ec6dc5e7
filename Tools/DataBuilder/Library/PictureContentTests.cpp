// The content's pictures built by the data builder program: each import setting as the loaded
// texture, sprite and sprite atlas show it, Resources paths, repeatable bytes, and the errors
// that name the file and the field.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"
#include <rapidjson/document.h>
#include "VzTestPaths.h"

namespace
{
const std::string kPictureFixture = std::string(VZ_DATA_BUILDER_FIXTURES) + "/Pictures";

// The UVs of a sprite's vertices.
std::vector<Vector2f> SpriteUVs(const Sprite& sprite)
{
    const VertexData& vertices = sprite.GetRenderData().GetMeshData().m_VertexData;
    std::vector<Vector2f> uvs;
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
        uvs.push_back(*reinterpret_cast<const Vector2f*>(vertices.GetChannelPointer(kVertexAttrTexCoord0, i)));
    return uvs;
}

// The smallest and largest UV of a sprite's vertices.
std::pair<Vector2f, Vector2f> UVBounds(const Sprite& sprite)
{
    Vector2f low(1e9f, 1e9f), high(-1e9f, -1e9f);
    for (const Vector2f& uv : SpriteUVs(sprite))
    {
        low = Vector2f(std::min(low.x, uv.x), std::min(low.y, uv.y));
        high = Vector2f(std::max(high.x, uv.x), std::max(high.y, uv.y));
    }
    return {low, high};
}

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

// The colour of a readable texture's pixel, from the bottom left.
ColorRGBA32 PixelAt(const Texture2D& texture, int32_t x, int32_t y)
{
    std::vector<ColorRGBA32> pixels(size_t(texture.GetGLWidth()) * size_t(texture.GetGLHeight()));
    EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), int32_t(pixels.size())));
    return pixels[size_t(y) * size_t(texture.GetGLWidth()) + size_t(x)];
}

std::string Channels(const ColorRGBA32& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
}

// The fixture's pictures in a scene's assets, texture then sprite at consecutive path IDs and the
// atlas's page and atlas after them: every setting as authored (or its default), SVGs at twice
// their points, rows from the bottom, the sprites' rectangles, pivots, borders and UVs of their
// rectangles, the atlas sprites drawn from its page; the Resources path loads the texture and the
// sprite; two builds are byte for byte the same.
TEST(DataBuilderPictures, EachImportSettingBuildsTheTextureAndSpriteItSays)
{
    vfs_test::TempDirectory dir;
    const std::string first = dir / "First", second = dir / "Second";
    const BuilderRun run = Build(kPictureFixture, first);
    ASSERT_EQ(0, run.exitCode) << run.output;
    ASSERT_EQ(0, Build(kPictureFixture, second).exitCode);
    const std::map<std::string, std::string> files = ReadFolder(first);
    EXPECT_EQ(files, ReadFolder(second));

    // Loaded from the data folder, where the files' external names resolve.
    const InDataFolder inDataFolder(first);
    const std::string assets = "sharedassets0.assets";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    std::vector<Object*> loaded;
    for (int64_t pathID = 1; pathID <= 14; ++pathID)
        loaded.push_back(Loaded<Object>(assets, pathID));
    EXPECT_EQ(nullptr, Loaded<Object>(assets, 15));

    // Defaults: RGBA32, one level, bilinear, clamped, not readable; the sprite the whole picture.
    Texture2D* plain = Loaded<Texture2D>(assets, 2);
    Sprite* plainSprite = Loaded<Sprite>(assets, 3);
    ASSERT_TRUE(plain && plainSprite);
    EXPECT_STREQ("Plain", plain->GetName());
    EXPECT_EQ(40, plain->GetGLWidth());
    EXPECT_EQ(20, plain->GetGLHeight());
    EXPECT_EQ(int32_t(kTexFormatRGBA32), plain->GetStoredTextureFormat());
    EXPECT_EQ(1, plain->GetMipmapCount());
    EXPECT_EQ(1, plain->GetSettings().m_FilterMode);
    EXPECT_EQ(1, plain->GetSettings().m_WrapU);
    EXPECT_FALSE(plain->IsReadable());
    EXPECT_STREQ("Plain", plainSprite->GetName());
    ExpectRect(Rectf(0, 0, 40, 20), plainSprite->m_Rect);
    EXPECT_EQ(Vector2f(0.5f, 0.5f), plainSprite->m_Pivot);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), plainSprite->m_Border);
    EXPECT_FLOAT_EQ(100.0f, plainSprite->m_PixelsToUnits);
    EXPECT_EQ(plain, plainSprite->GetRenderData().texture.Get());
    EXPECT_EQ(0u, plainSprite->GetRenderData().settingsRaw);
    EXPECT_EQ(nullptr, plainSprite->m_SpriteAtlas.Get());
    EXPECT_EQ(std::make_pair(Vector2f(0, 0), Vector2f(1, 1)), UVBounds(*plainSprite));

    // RGB24, a full mip chain, point filtered, repeated, readable; a sprite of part of it.
    Texture2D* grid = Loaded<Texture2D>(assets, 4);
    Sprite* gridSprite = Loaded<Sprite>(assets, 5);
    ASSERT_TRUE(grid && gridSprite);
    EXPECT_EQ(4, grid->GetGLWidth());
    EXPECT_EQ(3, grid->GetStoredTextureFormat());
    EXPECT_EQ(3, grid->GetMipmapCount());
    EXPECT_EQ(0, grid->GetSettings().m_FilterMode);
    EXPECT_EQ(0, grid->GetSettings().m_WrapU);
    EXPECT_TRUE(grid->IsReadable());
    // The PNG's pixel (x, y from the top) is (60 x, 60 y, 200).
    EXPECT_EQ("60,180,200,255", Channels(PixelAt(*grid, 1, 0)));
    EXPECT_EQ("180,0,200,255", Channels(PixelAt(*grid, 3, 3)));
    ExpectRect(Rectf(1, 1, 2, 3), gridSprite->m_Rect);
    EXPECT_EQ(Vector2f(0, 1), gridSprite->m_Pivot);
    EXPECT_EQ(Vector2f(-1, 1.5f), gridSprite->m_Offset);
    EXPECT_EQ(Vector4f(1, 0, 0, 1), gridSprite->m_Border);
    EXPECT_FLOAT_EQ(50.0f, gridSprite->m_PixelsToUnits);
    ExpectRect(Rectf(1, 1, 2, 3), gridSprite->GetRenderData().textureRect);
    EXPECT_EQ(std::make_pair(Vector2f(0.25f, 0.25f), Vector2f(0.75f, 1.0f)), UVBounds(*gridSprite));

    // ARGB32, trilinear, mirrored, readable, no sprite: the next object is the next picture's.
    Texture2D* halves = Loaded<Texture2D>(assets, 6);
    ASSERT_NE(nullptr, halves);
    EXPECT_EQ(16, halves->GetGLWidth());
    EXPECT_EQ(8, halves->GetGLHeight());
    EXPECT_EQ(5, halves->GetStoredTextureFormat());
    EXPECT_EQ(2, halves->GetSettings().m_FilterMode);
    EXPECT_EQ(2, halves->GetSettings().m_WrapU);
    EXPECT_EQ("0,0,255,255", Channels(PixelAt(*halves, 3, 1)));
    EXPECT_EQ("255,0,0,255", Channels(PixelAt(*halves, 12, 6)));

    // Alpha8 and a tight mesh around the disc, which covers only the middle of the picture.
    Texture2D* disc = Loaded<Texture2D>(assets, 7);
    Sprite* discSprite = Loaded<Sprite>(assets, 8);
    ASSERT_TRUE(disc && discSprite);
    EXPECT_EQ(int32_t(kTexFormatAlpha8), disc->GetStoredTextureFormat());
    EXPECT_NE(0u, discSprite->GetRenderData().settingsRaw & kSpriteMeshTight);
    EXPECT_LT(4u, discSprite->GetRenderData().GetMeshData().m_VertexData.GetVertexCount());
    const Rectf& covered = discSprite->GetRenderData().textureRect;
    EXPECT_TRUE(covered.x > 0 && covered.y > 0 && covered.x + covered.width < 64 && covered.y + covered.height < 64)
        << covered.x << " " << covered.y << " " << covered.width << " " << covered.height;

    // The atlas: both sprites on its 64 x 64 page, tallest first, each with its entry.
    Sprite* one = Loaded<Sprite>(assets, 10);
    Sprite* two = Loaded<Sprite>(assets, 12);
    Texture2D* page = Loaded<Texture2D>(assets, 13);
    SpriteAtlas* atlas = Loaded<SpriteAtlas>(assets, 14);
    ASSERT_TRUE(one && two && page && atlas);
    EXPECT_STREQ("Icons", atlas->GetName());
    EXPECT_STREQ("Icons", atlas->GetTag().c_str());
    EXPECT_EQ(64, page->GetGLWidth());
    EXPECT_EQ(64, page->GetGLHeight());
    ASSERT_EQ(2u, atlas->GetPackedSprites().size());
    EXPECT_EQ(one, atlas->GetPackedSprites()[0].Get());
    EXPECT_EQ(two, atlas->GetPackedSprites()[1].Get());
    EXPECT_EQ((std::vector<core::string>{"One", "Two"}),
              std::vector<core::string>(atlas->GetPackedSpriteNames().begin(), atlas->GetPackedSpriteNames().end()));
    for (Sprite* sprite : {one, two})
    {
        SCOPED_TRACE(sprite->GetName());
        ASSERT_NE(nullptr, atlas->GetAtlasData(sprite));
        EXPECT_EQ(page, atlas->GetAtlasData(sprite)->texture.Get());
        EXPECT_EQ(atlas, sprite->m_SpriteAtlas.Get());
        EXPECT_EQ((std::vector<core::string>{"Icons"}), std::vector<core::string>(sprite->m_AtlasTags.begin(), sprite->m_AtlasTags.end()));
        EXPECT_EQ(page, sprite->GetRenderData().texture.Get());
        EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & kSpritePacked);
    }
    EXPECT_NE(one->GetRenderDataKey(), two->GetRenderDataKey());
    ExpectRect(Rectf(1, 1, 20, 20), one->GetRenderData().textureRect);
    ExpectRect(Rectf(23, 1, 6, 4), two->GetRenderData().textureRect);
    EXPECT_EQ(Vector2f(0, 0), two->m_Pivot);
    EXPECT_EQ(std::make_pair(Vector2f(23 / 64.0f, 1 / 64.0f), Vector2f(29 / 64.0f, 5 / 64.0f)), UVBounds(*two));
    // On the page each picture's edge pixels are repeated once around it; the rest is empty.
    EXPECT_EQ("0,255,0,255", Channels(PixelAt(*page, 0, 0)));
    EXPECT_EQ("0,255,0,255", Channels(PixelAt(*page, 21, 21)));
    EXPECT_EQ("255,0,255,255", Channels(PixelAt(*page, 22, 0)));
    EXPECT_EQ("255,0,255,255", Channels(PixelAt(*page, 29, 5)));
    EXPECT_EQ("0,0,0,0", Channels(PixelAt(*page, 30, 1)));
    EXPECT_EQ("0,0,0,0", Channels(PixelAt(*page, 10, 22)));
    // Its own texture stays the picture's.
    Texture2D* twoTexture = Loaded<Texture2D>(assets, 11);
    ASSERT_NE(nullptr, twoTexture);
    EXPECT_EQ(6, twoTexture->GetGLWidth());

    // A scene object refers to a sprite by "<id>/Sprite".
    const std::string level = "level0";
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(level.c_str())));
    for (int64_t pathID = 1; pathID <= 3; ++pathID)
        loaded.push_back(Loaded<Object>(level, pathID));
    SpriteRenderer* renderer = Loaded<SpriteRenderer>(level, 3);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(plainSprite, renderer->GetSprite());

    // The Resources path lists the texture, then the sprite (which has no id, as the entry has none).
    const std::string managers = "globalgamemanagers";
    ResourceManager* resources = Loaded<ResourceManager>(managers, kResourceManagerSlot + 1);
    ASSERT_NE(nullptr, resources);
    const std::string resourceFile = "resources.assets";
    std::vector<InstanceID> listed;
    const auto range = resources->GetContainer().equal_range(core::string("pictures/plain"));
    for (auto entry = range.first; entry != range.second; ++entry)
        listed.push_back(entry->second.GetInstanceID());
    EXPECT_EQ((std::vector<InstanceID>{GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(resourceFile.c_str()), 1),
                                       GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(resourceFile.c_str()), 2)}),
              listed);
    Texture2D* sheet = Loaded<Texture2D>(resourceFile, 1);
    Sprite* sheetSprite = Loaded<Sprite>(resourceFile, 2);
    ASSERT_TRUE(sheet && sheetSprite);
    EXPECT_EQ(sheet, sheetSprite->GetRenderData().texture.Get());
    loaded.insert(loaded.end(), {sheet, sheetSprite, resources});

    for (auto object = loaded.rbegin(); object != loaded.rend(); ++object)
        if (*object != nullptr)
            DestroySingleObject(*object);
    // The relative names are let go, so that they name this folder's files only here.
    for (const char* name : {"level0", "sharedassets0.assets", "resources.assets", "globalgamemanagers"})
    {
        GetPersistentManager()->UnloadStream(core::string(name), true);
        ForceCloseFile(core::string((first + "/" + name).c_str()));
    }
}

// Every fault of a picture, its settings or its entry stops the build with an error naming the
// file and the field (or the picture), and nothing is written.
TEST(DataBuilderPictures, BadPicturesSettingsAndEntriesAreNamed)
{
    const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)";
    const std::string picture = R"({"id": "A", "picture": "Art/Set/A.svg"})";
    struct Case
    {
        std::string assets;                       // the scene's "assets"
        std::map<std::string, std::string> files; // over A.svg (4 x 4 points) and A.json ({"sprite": {}})
        const char* message;
        std::string objects = ""; // the scene's "objects"
    };
    const Case cases[] = {
        {R"({"id": "N", "picture": "Art/Set/None.svg"})",
         {{"Art/Set/None.json", "{}"}},
         "Scenes/S.json: object 'N' of class Texture2D, field 'picture': the picture file "},
        {R"({"id": "N", "picture": "Art/Set/None.svg"})", {{"Art/Set/None.json", "{}"}}, "Content/Art/Set/None.svg is missing"},
        {R"({"id": "B", "picture": "Art/Set/B.svg"})", {{"Art/Set/B.svg", square}}, "Art/Set/B.svg: the picture has no import settings"},
        {picture, {{"Art/Set/A.svg", "<svg width='4' height='4'"}}, "Art/Set/A.svg: the SVG cannot be read"},
        {picture, {{"Art/Set/A.svg", "not a drawing"}}, "Art/Set/A.svg: the SVG cannot be read"},
        {picture,
         {{"Art/Set/A.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" height="4"/>)"}},
         "Art/Set/A.svg: the SVG's root has no 'width' in points"},
        {picture,
         {{"Art/Set/A.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3mm"/>)"}},
         "Art/Set/A.svg: the SVG's root has no 'height' in points"},
        {picture,
         {{"Art/Set/A.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4.25" height="4"/>)"}},
         "Art/Set/A.svg: the SVG's 'width' of 4.25 points is no whole number of pixels"},
        {R"({"id": "P", "picture": "Art/Set/P.png"})",
         {{"Art/Set/P.png", "not a png"}, {"Art/Set/P.json", "{}"}},
         "Art/Set/P.png: the picture is no PNG image of a usable size"},
        {picture, {{"Art/Set/A.json", R"({"colour": 1})"}}, "Art/Set/A.json: field 'colour': is no import setting"},
        {picture,
         {{"Art/Set/A.json", R"({"format": "DXT5"})"}},
         "Art/Set/A.json: field 'format': is one of \"Alpha8\", \"RGB24\", \"RGBA32\", \"ARGB32\""},
        {picture, {{"Art/Set/A.json", R"({"filter": 1})"}}, "Art/Set/A.json: field 'filter': is one of \"Point\""},
        {picture, {{"Art/Set/A.json", R"({"wrap": "Clamped"})"}}, "Art/Set/A.json: field 'wrap': is one of \"Repeat\""},
        {picture, {{"Art/Set/A.json", R"({"mipMaps": 1})"}}, "Art/Set/A.json: field 'mipMaps': is true or false"},
        {picture, {{"Art/Set/A.json", R"({"readable": "yes"})"}}, "Art/Set/A.json: field 'readable': is true or false"},
        {picture, {{"Art/Set/A.json", R"({"sprite": 3})"}}, "Art/Set/A.json: field 'sprite': is a JSON object"},
        {picture, {{"Art/Set/A.json", R"({"sprite": {"look": 1}})"}}, "Art/Set/A.json: field 'sprite.look': is no import setting"},
        {picture, {{"Art/Set/A.json", R"({"sprite": {"pivot": [1]}})"}}, "Art/Set/A.json: field 'sprite.pivot': is an array of 2 numbers"},
        {picture, {{"Art/Set/A.json", R"({"sprite": {"rect": [0, 0, 1, "2"]}})"}}, "Art/Set/A.json: field 'sprite.rect': is an array of 4 numbers"},
        {picture,
         {{"Art/Set/A.json", R"({"sprite": {"rect": [4, 0, 5, 8]}})"}},
         "Art/Set/A.json: field 'sprite.rect': the rectangle is not inside the picture of 8 x 8 pixels"},
        {picture,
         {{"Art/Set/A.json", R"({"sprite": {"border": [5, 0, 4, 0]}})"}},
         "Art/Set/A.json: field 'sprite.border': the borders are 0 or more and fit inside the sprite's rectangle"},
        {picture, {{"Art/Set/A.json", R"({"sprite": {"pixelsPerUnit": 0}})"}}, "Art/Set/A.json: field 'sprite.pixelsPerUnit': is above 0"},
        {picture,
         {{"Art/Set/A.json", R"({"sprite": {"meshType": "Round"}})"}},
         "Art/Set/A.json: field 'sprite.meshType': is one of \"FullRect\", \"Tight\""},
        {picture, {{"Art/Set/A.json", R"({"sprite": {"atlas": 2}})"}}, "Art/Set/A.json: field 'sprite.atlas': is a string"},
        {picture, {{"Art/Set/A.json", "{\n  \"sprite\": \n}"}}, "Art/Set/A.json: invalid JSON at line 3, column 1"},
        {picture + R"(, {"id": "B", "picture": "Art/Set/B.svg"})",
         {{"Art/Set/A.json", R"({"sprite": {"atlas": "Set"}})"},
          {"Art/Set/B.svg", square},
          {"Art/Set/B.json", R"({"filter": "Point", "sprite": {"atlas": "Set"}})"}},
         "Art/Set/B.json: field 'filter': the sprites of the atlas 'Set' share the texture settings of its first picture"},
        // The entries.
        {R"({"id": "A", "picture": "Pictures/A.svg"})",
         {},
         "Scenes/S.json: object 'A' of class Texture2D, field 'picture': a picture is a file of the content's \"Art\" folder"},
        {R"({"id": "A", "picture": "Art/Set/A.jpg"})",
         {},
         "object 'A' of class Texture2D, field 'picture': a picture is a \".svg\" or \".png\" file"},
        {R"({"id": "A", "picture": "Art/../Art/Set/A.svg"})", {}, "field 'picture': a picture's path separates its folders with single '/'"},
        {R"({"id": "A", "class": "Texture2D", "picture": "Art/Set/A.svg"})",
         {},
         "field 'picture': a picture's object has only \"id\", \"picture\" and \"path\""},
        {"", {}, "Scenes/S.json: object 'A' of class Texture2D, field 'picture': a picture is an asset: it belongs in the \"assets\" list", picture},
        {picture + R"(, {"id": "A/Sprite", "class": "TextAsset"})",
         {},
         "object 'A' of class Texture2D, field 'id': another object of the file has the id 'A/Sprite'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        vfs_test::TempDirectory dir;
        const std::string content = dir / "Content";
        std::filesystem::create_directories(content + "/Scenes");
        std::filesystem::create_directories(content + "/Art/Set");
        std::map<std::string, std::string> files = {
            {"Settings.json", R"({"objects": [{"class": "BuildSettings", "fields": {"scenes": ["Scenes/S.json"]}}]})"},
            {"Scenes/S.json", "{\"objects\": [" + c.objects + "], \"assets\": [" + c.assets + "]}"},
            {"Art/Set/A.svg", square},
            {"Art/Set/A.json", R"({"sprite": {}})"},
        };
        for (const auto& [name, text] : c.files)
            files[name] = text;
        for (const auto& [name, text] : files)
            ASSERT_TRUE(vfs_test::WriteWholeFile(content + "/" + name, text));
        const BuilderRun run = Build(content, dir / "Data");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
        EXPECT_TRUE(ReadFolder(dir / "Data").empty());
    }
}

// The shipped content with one file a scene or the settings name taken away: the build fails and
// names the file, the object and the field, so no shipped screen can lose its picture or clip
// unnoticed.
TEST(DataBuilderPictures, AShippedPictureOrClipTheContentLacksFailsTheBuild)
{
    struct Case
    {
        const char* removed;
        const char* message;
    };
    const Case cases[] = {
        {"Art/Menu/Draw.svg", "Scenes/Menu.json: object 'MenuDrawArt' of class Texture2D, field 'picture': the picture file "},
        {"Art/Buttons/Next.svg", "Scenes/Menu.json: object 'ButtonsNextArt' of class Texture2D, field 'picture': the picture file "},
        {"Art/Characters/Frames/Point1.svg", "Scenes/Shelf.json: object 'Point1Art' of class Texture2D, field 'picture': the picture file "},
        {"Videos/Clip1.webm", "Settings.json: object 'Clip1' of class VideoClip, field 'video': the video file "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removed);
        vfs_test::TempDirectory dir;
        const std::string content = dir / "Content";
        std::filesystem::copy(VZ_CONTENT_FOLDER, content, std::filesystem::copy_options::recursive);
        ASSERT_TRUE(std::filesystem::remove(content + "/" + c.removed));
        const BuilderRun run = Build(content, dir / "Data");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(std::string(c.message) + content + "/" + c.removed + " is missing")) << run.output;
    }
}

namespace
{
rapidjson::Document ReadJsonFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document document;
    document.Parse(text.str().c_str());
    return document;
}
} // namespace

// The menu's sample buttons and the shelf's sample slots load their book by their object's name:
// every game object of a shipped scene named as a resource path names a resource the shipped
// settings build.
TEST(DataBuilderPictures, TheShippedScenesObjectsNamedAsResourcesNameBuiltResources)
{
    const rapidjson::Document settings = ReadJsonFile(std::string(VZ_CONTENT_FOLDER) + "/Settings.json");
    ASSERT_TRUE(settings.IsObject());
    std::set<std::string> paths;
    for (const char* list : {"objects", "resources"})
        if (settings.HasMember(list))
            for (const rapidjson::Value& entry : settings[list].GetArray())
                if (entry.HasMember("path"))
                    paths.insert(entry["path"].GetString());
    size_t named = 0;
    for (const char* scene : {"Menu", "Shelf", "Editor", "Splash", "Boot"})
    {
        const rapidjson::Document document = ReadJsonFile(std::string(VZ_CONTENT_FOLDER) + "/Scenes/" + scene + ".json");
        ASSERT_TRUE(document.IsObject()) << scene;
        for (const rapidjson::Value& object : document["objects"].GetArray())
        {
            if (std::string(object["class"].GetString()) != "GameObject" || !object["fields"].HasMember("m_Name"))
                continue;
            const std::string name = object["fields"]["m_Name"].GetString();
            if (name.find('/') == std::string::npos)
                continue;
            ++named;
            EXPECT_EQ(1u, paths.count(name)) << scene << ": " << object["id"].GetString() << " is named " << name;
        }
    }
    // The three sample buttons of the menu and the three sample slots of the shelf.
    EXPECT_EQ(6u, named);
}
