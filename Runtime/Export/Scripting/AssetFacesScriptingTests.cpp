// The managed texture, sprite, renderer, render-texture and JSON faces over natives registered
// under their calls' names: their argument checks, defaults and the order of their calls. (This
// executable stands in for the texture classes; the player's run checks real textures.)
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/JSONSerialize/Public/JSONModuleTestScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/FormatQueryTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

namespace
{
using AssetFaceNatives::Joined;
using AssetFaceNatives::s_CreateAnswer;
using AssetFaceNatives::s_Textures;

// A static method of the faces' test assembly; a raised exception fails the test.
ScriptingObjectPtr CallFaces(const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {})
{
    RegisterAssetNatives();
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "AssetFaces") : nullptr;
    ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    EXPECT_NE(nullptr, found) << method;
    if (found == nullptr)
        return nullptr;
    ScriptingInvocation invocation(found);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

std::string FacesText(const char* method, std::initializer_list<ScriptingObjectPtr> arguments = {})
{
    return AnswerText(CallFaces(method, arguments));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string TakeCalls()
{
    std::string calls = RecordedCalls();
    RecordedCalls().clear();
    return calls;
}

class AssetFaces : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        RecordedCalls().clear();
        s_CreateAnswer = true;
        AssetNativesTest::s_StandInReadable = true;
        // The sprites the creation stand-in makes have no native object.
        AssetNativesTest::SpriteRecord& sprites = AssetNativesTest::Unbound();
        sprites.border = Vector4f(10, 20, 30, 40);
        sprites.textureRect = Rectf(1, 2, 3, 4);
        // The linear colour space tells sRGB and linear formats apart.
        SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    }
    void TearDown() override
    {
        SetActiveColorSpaceQuery(&GetActiveColorSpace);
        RefusedTestFormats().clear();
        TestFormatFallbacks().clear();
        for (InstanceID id : s_Textures)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
        s_Textures.clear();
        ManagedCallerTest::TearDown();
    }
    // A 4 x 4 texture bound to a stand-in; its creation call is taken.
    ScriptingObjectPtr NewTexture()
    {
        RegisterAssetNatives();
        ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
        ScriptingInvocation invocation(ScriptingClassFindMethod(ScriptingClassFromName(image, "AssetFaceTests", "AssetFaces"), "NewTexture", 2));
        invocation.AddInt(4);
        invocation.AddInt(4);
        ScriptingObjectPtr texture = invocation.Invoke(nullptr);
        TakeCalls();
        return texture;
    }
};

const uint32_t kSRGB = GetGraphicsFormat(kTexFormatRGBA32, true, kLinearColorSpace);
const uint32_t kLinear = GetGraphicsFormat(kTexFormatRGBA32, false, kLinearColorSpace);
} // namespace

// Width and height alone: format 4, the full chain (-1, the mip-chain flag), sRGB; a single
// level has no flag; the volume texture is never sRGB.
TEST_F(AssetFaces, TextureConstructorsPassTheirDefaultsToTheEngine)
{
    ASSERT_NE(kSRGB, kLinear);
    CallFaces("CreateTextures");
    EXPECT_EQ(Joined("create 4 4 -1",
                     kSRGB,
                     "1 0",
                     "create 4 4 1",
                     kSRGB,
                     "0 0",
                     "create 8 2 -1",
                     kLinear,
                     "1 0",
                     "create 2 2 1",
                     kSRGB,
                     "0 1",
                     "array 2 2 3 1",
                     kSRGB,
                     "0",
                     "volume 2 2 2 -1",
                     kLinear,
                     "1"),
              TakeCalls());
}

// An undefined format raises from the support query before anything is logged or created; a
// creation the engine refuses raises VuzadException.
TEST_F(AssetFaces, UndefinedFormatsAndRefusedCreationsRaise)
{
    TestConsoleCapture console;
    s_CreateAnswer = false;
    const std::vector<std::string> lines = Lines(FacesText("RefusedTextures"));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[0].find("ArgumentException(format)|")) << lines[0];
    EXPECT_EQ("VuzadException|Failed to create texture because of invalid parameters.", lines[1]);
    EXPECT_EQ("VuzadException|Failed to create texture because of invalid parameters.", lines[2]);
    EXPECT_EQ(Joined("create 4 4 -1", kSRGB, "1 0", "volume 2 2 2 1", kLinear, "0"), TakeCalls());
}

// GetPixels(3) of a 4 x 4 texture reads 1 x 1; SetPixels of an array alone writes the whole of
// mip 0 with the array's own length; once an Apply released the CPU copy, every checked access
// raises before the engine is called, while GetPixels still goes to the engine; a texture's size
// cannot be written.
TEST_F(AssetFaces, PixelAccessNeedsTheCPUCopyBeforeTheEngineIsCalled)
{
    ScriptingObjectPtr texture = NewTexture();
    const std::vector<std::string> lines = Lines(FacesText("PixelAccess", {texture}));
    EXPECT_EQ("get 0 0 1 1 3 get 0 0 4 4 0 get 1 1 2 2 0 set 0 0 4 4 3 0 0 set32 2 0 apply 1 0 apply 0 1 get 0 0 4 4 0", TakeCalls());
    ASSERT_EQ(7u, lines.size());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(0u, lines[i].find("VuzadException|Texture '")) << lines[i];
        EXPECT_NE(std::string::npos, lines[i].find("' is not readable")) << lines[i];
    }
    EXPECT_EQ("0", lines[5]);
    EXPECT_EQ(0u, lines[6].find("NotImplementedException|")) << lines[6];
}

// A null or destroyed texture gives no sprite; a rectangle that ends at the texture's edges is accepted; one a
// pixel too wide or too high raises naming the rectangle and the size; the short form makes a
// tight mesh at 100 pixels per unit without extrusion or border.
TEST_F(AssetFaces, SpriteCreationChecksTheRectangleAndSuppliesTheDefaults)
{
    ScriptingObjectPtr texture = NewTexture();
    const std::vector<std::string> lines = Lines(FacesText("CreateSprites", {texture}));
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("null", lines[0]);
    EXPECT_EQ("sprite", lines[1]);
    EXPECT_EQ("sprite", lines[2]);
    EXPECT_EQ("ArgumentException()|Could not create sprite (0, 0, 5, 4) from a 4x4 texture.", lines[3]);
    EXPECT_EQ("ArgumentException()|Could not create sprite (0, 1, 4, 4) from a 4x4 texture.", lines[4]);
    EXPECT_EQ(0u, lines[5].find("ArgumentException()|pixelsPerUnit")) << lines[5];
    EXPECT_EQ("null", lines[6]);
    EXPECT_EQ("sprite 0 0 4 4 0.5 0.5 100 0 1 0 0 0 0 0 sprite 1 2 3 2 0.5 0.5 50 2 0 1 2 3 4 1", TakeCalls());
}

// A sprite packed other than by rectangle has the zero texture rectangle without asking the
// engine; the minimum size adds the opposite borders; a null sprite raises.
TEST_F(AssetFaces, PackedSpritesAndTheMinimumSize)
{
    ScriptingObjectPtr texture = NewTexture();
    const struct
    {
        int32_t packed;
        int32_t mode;
        const char* rect;
        const char* calls;
    } cases[] = {{1, 0, "0,0,0,0 packed True", ""}, {1, 1, "1,2,3,4 packed True", "texture rect"}, {0, 0, "1,2,3,4 packed False", "texture rect"}};
    for (const auto& c : cases)
    {
        AssetNativesTest::Unbound().packed = c.packed;
        AssetNativesTest::Unbound().packingMode = c.mode;
        TakeCalls();
        const std::string answer = FacesText("SpriteRectangles", {texture});
        EXPECT_EQ(std::string(c.rect) + " min 40,60 NullReferenceException|Object reference not set to an instance of an object", answer);
        EXPECT_EQ(std::string("sprite 0 0 4 4 0 0 100 0 1 0 0 0 0 0") + (c.calls[0] != '\0' ? " " : "") + c.calls, TakeCalls());
    }
}

// The renderers' values cross unchanged: the order goes to the engine as given and the engine's
// 16-bit answer reaches the script.
TEST_F(AssetFaces, RendererValuesCrossToTheEngineAndBack)
{
    EXPECT_EQ("-25536 0.25,0.5,0.75,1 1.5", FacesText("RendererValues"));
    EXPECT_EQ("order 40000", TakeCalls());
}

// 32 requested depth bits become class 2 (24 bits), 8 become class 1 (16); new descriptors carry
// flags 0x82 and the sRGB flag of an sRGB format.
TEST_F(AssetFaces, DescriptorsKeepDepthClassesAndFlags)
{
    const std::vector<std::string> lines = Lines(FacesText("Descriptors"));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("16x8 samples 1 mips -1 format 8 depth 2/24 flags 0x82", lines[0]);
    EXPECT_EQ("16x8 samples 1 mips 1 format 4 depth 1/16 flags 0x86", lines[1]);
    EXPECT_EQ("16x8 samples 1 mips -1 format 8 depth 0/0 flags 0x82", lines[2]);
}

// Validation reports the first broken rule by its field: three samples, but width 0 first; no
// slices; a depth class outside the table; a format the device cannot render; a null source.
TEST_F(AssetFaces, DescriptorValidationReportsTheFirstBrokenRule)
{
    RefusedTestFormats().insert(4);
    const std::vector<std::string> lines = Lines(FacesText("RefusedDescriptors"));
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(0u, lines[0].find("ArgumentException(desc.msaaSamples)|")) << lines[0];
    EXPECT_EQ(0u, lines[1].find("ArgumentException(desc.width)|")) << lines[1];
    EXPECT_EQ(0u, lines[2].find("ArgumentException(desc.volumeDepth)|")) << lines[2];
    EXPECT_EQ(0u, lines[3].find("IndexOutOfRangeException|")) << lines[3];
    EXPECT_EQ(0u, lines[4].find("ArgumentException(desc.graphicsFormat)|")) << lines[4];
    EXPECT_NE(std::string::npos, lines[4].find("R8G8B8A8_SRGB")) << lines[4];
    EXPECT_EQ(0u, lines[5].find("ArgumentNullException(textureToCopy)|")) << lines[5];
    EXPECT_EQ("", TakeCalls());
}

// A temporary by legacy format asks for one sample and a full chain, without dynamic scaling;
// every script request is flagged 0x20.
TEST_F(AssetFaces, TemporariesByFormatAskForOneSampleAndAFullChain)
{
    CallFaces("Temporaries");
    const std::string calls = TakeCalls();
    const std::string second = " temporary 16x8 samples 4 mips -1 format 8 depth 1 flags 0xa2";
    ASSERT_GT(calls.size(), second.size());
    EXPECT_EQ(second, calls.substr(calls.size() - second.size()));
    EXPECT_EQ(0u, calls.find("temporary 64x32 samples 1 mips -1 format ")) << calls;
    const std::string flagsText = calls.substr(0, calls.size() - second.size());
    const uint32_t flags = std::stoul(flagsText.substr(flagsText.rfind("0x") + 2), nullptr, 16);
    EXPECT_NE(std::string::npos, flagsText.find(" depth 2 flags")) << calls;
    EXPECT_EQ(0xa2u, flags & ~0x4u) << calls;
}

// A legacy format that does not render falls back to the device's compatible format with a
// warning naming both; the plain constructor logs an unrenderable format and leaves the wrapper
// without a native texture.
TEST_F(AssetFaces, UnrenderableFormatsFallBackOrLeaveNoTexture)
{
    TestFormatFallbacks()[4] = 59;
    TestFormatFallbacks()[8] = 59;
    RefusedTestFormats().insert(4);
    TestConsoleCapture console;
    EXPECT_EQ("NullReferenceException|", FacesText("Fallbacks"));
    EXPECT_EQ(0u, TakeCalls().find("temporary 8x8 samples 1 mips -1 format 59 ")) << console.GetText();
    const std::string log = console.GetText();
    const size_t warning = log.find("' is not supported. Render textures fall back to the 59 format on this platform.");
    ASSERT_NE(std::string::npos, warning) << log;
    EXPECT_NE(std::string::npos, log.rfind("'R8G8B8A8_", warning)) << log;
    EXPECT_NE(std::string::npos, log.find("Texture creation failed. 'R8G8B8A8_SRGB' is not supported for Render usage on this platform.")) << log;
}

// ToJson of null is "" without an engine call; engine types other than behaviours and scriptable
// objects are refused; empty text gives null whatever the type; a null, abstract or engine type
// is refused before the engine is called; the others reach the engine's JSON calls.
TEST_F(AssetFaces, JsonChecksComeBeforeTheEngine)
{
    JSONModuleTestScope jsonModule;
    const std::vector<std::string> lines = Lines(FacesText("Json"));
    ASSERT_EQ(12u, lines.size());
    EXPECT_EQ("[]", lines[0]);
    EXPECT_EQ(0u, lines[1].find("ArgumentException()|")) << lines[1];
    EXPECT_EQ("{}", lines[2]);
    EXPECT_EQ("{", lines[3]);
    EXPECT_EQ("    \"number\": 7", lines[4]);
    EXPECT_EQ("}", lines[5]);
    EXPECT_EQ("True", lines[6]);
    EXPECT_EQ("True", lines[7]);
    EXPECT_EQ(0u, lines[8].find("ArgumentNullException(type)|")) << lines[8];
    EXPECT_EQ(0u, lines[9].find("ArgumentException()|")) << lines[9];
    EXPECT_NE(std::string::npos, lines[9].find("AbstractPage")) << lines[9];
    EXPECT_NE(std::string::npos, lines[10].find("PageScript")) << lines[10];
    EXPECT_EQ("3", lines[11]);
}
