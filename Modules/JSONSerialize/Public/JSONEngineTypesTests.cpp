/*
 * Checks the JSON text of the engine's value types in both directions. Form writes a value as the
 * one member of an object and cuts the wrapper off, and ReadForm wraps a text the same way and
 * reads it over a starting value, which shows what the reader leaves alone. The tests compare
 * exact texts, feed the reader partial or older forms, try engine arrays, and finally send filled
 * values through ExpectRoundTrip.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace json_test;

namespace
{
// The text of value written alone, without the enclosing {"v": ... }.
template<typename T>
std::string Form(T value, int32_t flags = 0)
{
    const std::string text = WriteField(value, "v", 0, flags);
    // The wrapper is five characters in front and one brace behind, so {"v":7} has length 7 and
    // substr(5, 1) gives 7.
    return text.substr(5, text.size() - 6);
}

// The starting value matters when the form leaves members out: tests pass a filled one to see
// which members survive the read.
template<typename T>
T ReadForm(const std::string& form, T value = T(), int32_t flags = 0)
{
    const std::string text = "{\"v\":" + form + "}";
    JSONRead reader(text.c_str(), flags);
    EXPECT_FALSE(reader.HasParseError()) << form;
    reader.Transfer(value, "v");
    return value;
}

// Writes a value, reads the text into a default value and writes that: both texts must be equal
// and differ from the default value's.
template<typename T>
void ExpectRoundTrip(const char* type, const std::function<void(T&)>& fill)
{
    T value;
    fill(value);
    // Comparing texts rather than values needs no equality operator on the type, and it also works
    // for NaN, which is unequal to itself.
    const std::string written = Form(value);
    const std::string readBack = Form(ReadForm<T>(written));
    EXPECT_EQ(written, readBack) << type;
    // A fill equal to the default would let a reader that reads nothing pass the check above.
    EXPECT_NE(Form(T()), written) << type << ": the filled value must differ from the default";
}

Keyframe MakeKey(float time, float value)
{
    Keyframe key(time, value);
    key.inSlope = 0.5f;
    key.outSlope = -1.0f;
    key.weightedMode = kKeyframeWeightedOut;
    key.outWeight = 0.25f;
    return key;
}
}

TEST(JSONEngineTypes, Forms)
{
    EXPECT_EQ("{\"x\":1.0,\"y\":2.5,\"z\":-3.0}", Form(Vector3f(1.0f, 2.5f, -3.0f)));
    EXPECT_EQ("{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0,\"width\":3.0,\"height\":4.0}", Form(Rectf(1, 2, 3, 4)));
    EXPECT_EQ("{\"r\":1,\"g\":2,\"b\":3,\"a\":255}", Form(ColorRGBA32(1, 2, 3, 255)));
    EXPECT_EQ("{\"serializedVersion\":\"2\",\"m_Bits\":32}", Form(BitField{32}));
    EXPECT_EQ("{\"id\":-4}", Form(PropertyName{-4}));
    EXPECT_EQ("{\"m_Position\":{\"x\":1,\"y\":2,\"z\":3},\"m_Size\":{\"x\":4,\"y\":5,\"z\":6}}", Form(BoundsInt{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ("{\"m_FileID\":-1234,\"m_PathID\":0}", Form(PPtr<Object>(-1234)));
    EXPECT_EQ("{\"m_FileID\":0,\"m_PathID\":0}", Form(PPtr<Object>(0), kJSONTransferFileReferences));

    // Builds {"e00":1.0,"e01":0.0, and so on to "e33", row by row. The size test leaves out the
    // comma while the text is still the lone brace.
    std::string identity = "{";
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            identity +=
                std::string(identity.size() > 1 ? "," : "") + "\"e" + char('0' + row) + char('0' + column) + "\":" + (row == column ? "1.0" : "0.0");
    EXPECT_EQ(identity + "}", Form(kMatrix4x4Identity));
    // Row 0, column 3 is stored as float 12 (column-major).
    Matrix4x4f translation = kMatrix4x4Identity;
    // The identity reads the same with rows and columns swapped, so it takes a value off the
    // diagonal to show that the names follow row, then column.
    translation.m_Data[12] = 7.0f;
    EXPECT_NE(std::string::npos, Form(translation).find("\"e03\":7.0"));

    const std::string curve = Form(AnimationCurve());
    EXPECT_EQ("{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":2,\"m_PostInfinity\":2,\"m_RotationOrder\":4}", curve);
    GUIStyle style;
    style.m_Font = PPtr<Font>(55);
    const std::string styleText = Form(style);
    // Position 0 makes this a test of the beginning of the text, so it fixes the order of the
    // first members too.
    EXPECT_EQ(0u, styleText.find("{\"m_Name\":\"\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0},\"m_TextColor\":{\"r\":0.0,"));
    EXPECT_NE(std::string::npos, styleText.find("\"m_Font\":{\"instanceID\":55},\"m_FontSize\":0"));
}

TEST(JSONEngineTypes, ReaderTolerances)
{
    // Rectangles read the same without their version.
    EXPECT_EQ(Rectf(1, 2, 3, 4), ReadForm<Rectf>("{\"x\":1,\"y\":2,\"width\":3,\"height\":4}"));

    // A gradient without a version holds byte colours.
    Gradient bytes = ReadForm<Gradient>("{\"key0\":{\"r\":255,\"g\":0,\"b\":51,\"a\":255},\"key1\":{\"r\":0.5}}");
    // A missing version counts as 1, which selects the byte reading: 255 / 255 is 1.0 and 51 / 255
    // is 0.2.
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f), bytes.m_Keys[0]);
    // As a byte, 0.5 loses its fraction and becomes 0. Had the key been read as a float colour, r
    // would be 0.5.
    EXPECT_EQ(0.0f, bytes.m_Keys[1].r);
    Gradient floats = ReadForm<Gradient>("{\"serializedVersion\":\"2\",\"key0\":{\"r\":0.5,\"g\":0,\"b\":0,\"a\":1}}");
    EXPECT_EQ(0.5f, floats.m_Keys[0].r);
    // Read key counts below two are completed.
    Gradient single = ReadForm<Gradient>("{\"serializedVersion\":\"2\",\"m_NumColorKeys\":1,\"m_NumAlphaKeys\":0}");
    EXPECT_EQ(2, single.m_NumColorKeys);
    EXPECT_EQ(2, single.m_NumAlphaKeys);

    // 32 is bit 5. Without a version the text counts as version 1, so the upper half is filled:
    // 0x20 | 0xFFFF0000 is 0xFFFF0020. The next line has version 2 and keeps 32.
    EXPECT_EQ(0xFFFF0020u, ReadForm<BitField>("{\"m_Bits\":32}").m_Bits);
    EXPECT_EQ(32u, ReadForm<BitField>("{\"serializedVersion\":\"2\",\"m_Bits\":32}").m_Bits);
    // 16 is bit 4, so even as version 1 the upper half stays empty.
    EXPECT_EQ(16u, ReadForm<BitField>("{\"m_Bits\":16}").m_Bits);

    // Without file references the path ID is read and dropped, so 77 has no effect.
    EXPECT_EQ(-1234, ReadForm<PPtr<Object>>("{\"m_FileID\":-1234,\"m_PathID\":77}").GetInstanceID());
    // The instance ID starts from the old value here, so a text without "m_FileID" keeps 9.
    EXPECT_EQ(9, ReadForm<PPtr<Object>>("{\"m_PathID\":77}", PPtr<Object>(9)).GetInstanceID());
    // With file references the read starts from a fresh reference instead, so the old 9 is
    // replaced by no object.
    EXPECT_EQ(0, ReadForm<PPtr<Object>>("{}", PPtr<Object>(9), kJSONTransferFileReferences).GetInstanceID());

    GUIStyle style;
    style.m_Font = PPtr<Font>(55);
    style.m_Normal.m_Background = PPtr<Texture2D>(66);
    GUIStyle read = ReadForm<GUIStyle>("{\"m_Font\":{},\"m_Normal\":{\"m_Background\":{\"instanceID\":3}}}", style);
    // Style references start from no object when reading: the empty member clears 55 instead of
    // keeping it, unlike the plain reference above.
    EXPECT_EQ(0, read.m_Font.GetInstanceID());
    EXPECT_EQ(3, read.m_Normal.m_Background.GetInstanceID());

    // A structured member of another kind keeps all its values.
    EXPECT_EQ(Vector3f(1, 2, 3), ReadForm<Vector3f>("7", Vector3f(1, 2, 3)));
    // New keys of a curve start as the default key.
    AnimationCurve curve = ReadForm<AnimationCurve>("{\"m_Curve\":[{\"time\":2}]}");
    // Stops the test here if the key is missing, since the next lines access key 0.
    ASSERT_EQ(1, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(0).time);
    EXPECT_EQ(kKeyframeDefaultWeight, curve.GetKey(0).inWeight);
}

TEST(JSONEngineTypes, EngineArrays)
{
    dynamic_array<Vector2f> points(kMemTempAlloc);
    points.push_back(Vector2f(1, 2));
    EXPECT_EQ("[{\"x\":1.0,\"y\":2.0}]", Form(points));
    {
        // The inner scope limits the capture to this one read. A number in place of an array is
        // reported and the old elements stay.
        TestConsoleCapture capture;
        dynamic_array<Vector2f> kept = ReadForm("3", points);
        ASSERT_EQ(1u, kept.size());
        EXPECT_EQ(Vector2f(1, 2), kept[0]);
        EXPECT_NE(std::string::npos, capture.GetText().find("Unexpected node type."));
    }
    // Null is treated differently from other wrong kinds: it empties the array.
    EXPECT_TRUE(ReadForm("null", points).empty());
    dynamic_array<Vector2f> grown = ReadForm("[{\"x\":5},{\"y\":6}]", points);
    ASSERT_EQ(2u, grown.size());
    EXPECT_EQ(Vector2f(5, 2), grown[0]) << "an element below the old size keeps what is not read";
    // The second element is new, so its unread x is 0, whereas the first started from (1, 2) and
    // kept its y.
    EXPECT_EQ(Vector2f(0, 6), grown[1]);
}

TEST(JSONEngineTypes, EveryTypeReadsBackEqual)
{
    ExpectRoundTrip<Vector2f>("Vector2f", [](Vector2f& v) { v = Vector2f(0.1f, -2); });
    ExpectRoundTrip<Vector3f>("Vector3f", [](Vector3f& v) { v = Vector3f(1, 2.5f, -3); });
    ExpectRoundTrip<Vector4f>("Vector4f", [](Vector4f& v) { v = Vector4f(1, 2, 3, 1e-7f); });
    ExpectRoundTrip<Quaternionf>("Quaternionf", [](Quaternionf& q) { q = Quaternionf(0.5f, 0.5f, -0.5f, 0.5f); });
    ExpectRoundTrip<int2_storage>("int2_storage", [](int2_storage& v) { v = {-1, 2}; });
    ExpectRoundTrip<int3_storage>("int3_storage", [](int3_storage& v) { v = {-1, 2, 2147483647}; });
    ExpectRoundTrip<AABB>("AABB", [](AABB& b) { b = AABB(Vector3f(1, 2, 3), Vector3f(0.25f, 4, 5)); });
    ExpectRoundTrip<BoundsInt>("BoundsInt", [](BoundsInt& b) { b = {{1, 2, 3}, {4, -5, 6}}; });
    ExpectRoundTrip<Rectf>("Rectf", [](Rectf& r) { r = Rectf(1, 2, 3.5f, 4); });
    ExpectRoundTrip<RectInt>("RectInt", [](RectInt& r) { r = {1, -2, 3, 4}; });
    ExpectRoundTrip<Matrix4x4f>("Matrix4x4f", [](Matrix4x4f& m) {
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = static_cast<float>(i) * 0.5f - 3.0f;
    });
    // The NaN has to survive as a number the parser accepts, which plain JSON would not allow.
    ExpectRoundTrip<ColorRGBAf>("ColorRGBAf", [](ColorRGBAf& c) { c = ColorRGBAf(0.1f, 0.2f, 0.3f, NAN); });
    ExpectRoundTrip<ColorRGBA32>("ColorRGBA32", [](ColorRGBA32& c) { c = ColorRGBA32(1, 128, 254, 255); });
    // Bit 5 makes this depend on the written version: if it were missing, reading would set the
    // upper 16 bits and the texts would differ.
    ExpectRoundTrip<BitField>("BitField", [](BitField& b) { b.m_Bits = 0x20; });
    ExpectRoundTrip<PropertyName>("PropertyName", [](PropertyName& p) { p.id = 1234567; });
    ExpectRoundTrip<SphericalHarmonicsL2>("SphericalHarmonicsL2", [](SphericalHarmonicsL2& sh) {
        // Sevenths mostly have no exact binary form, so the digits written must read back to a
        // float that prints the same digits.
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            sh.sh[i] = static_cast<float>(i) / 7.0f;
    });
    ExpectRoundTrip<AnimationCurve>("AnimationCurve", [](AnimationCurve& curve) {
        curve.AddKey(MakeKey(0.0f, 1.0f));
        Keyframe stepped = MakeKey(1.5f, -2.0f);
        // An infinite slope checks that the text for infinity is accepted again by the parser.
        stepped.inSlope = INFINITY;
        curve.AddKey(stepped);
        curve.SetPreInfinity(kCurveWrapRepeat);
        curve.SetPostInfinity(kCurveWrapPingPong);
    });
    ExpectRoundTrip<Gradient>("Gradient", [](Gradient& gradient) {
        const Gradient::ColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0.5f, 0, 1), 0.25f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
        const Gradient::AlphaKey alphas[2] = {{0.0f, 0.0f}, {0.75f, 0.5f}};
        gradient.SetColorKeys(colors, 3);
        gradient.SetAlphaKeys(alphas, 2);
        gradient.m_Mode = kGradientModeFixed;
    });
    ExpectRoundTrip<RectOffset>("RectOffset", [](RectOffset& o) { o = {1, 2, 3, -4}; });
    ExpectRoundTrip<GUIStyleState>("GUIStyleState", [](GUIStyleState& s) {
        s.m_Background = PPtr<Texture2D>(12);
        s.m_TextColor = ColorRGBAf(1, 1, 0, 0.5f);
    });
    ExpectRoundTrip<GUIStyle>("GUIStyle", [](GUIStyle& style) {
        style.m_Name = "button";
        style.m_Active.m_TextColor = ColorRGBAf(0.5f, 0, 0, 1);
        style.m_Padding = {4, 4, 2, 2};
        style.m_Font = PPtr<Font>(-8);
        style.m_FontSize = 14;
        style.m_WordWrap = true;
        style.m_ContentOffset = Vector2f(1, -1);
        style.m_StretchHeight = true;
    });
    // Written with no transfer flags, so the text holds the instance ID itself, here a negative
    // one.
    ExpectRoundTrip<PPtr<Object>>("PPtr", [](PPtr<Object>& p) { p = PPtr<Object>(-1234); });
    // Default gradients are enough, because the default list is empty and two elements already
    // make the text differ.
    ExpectRoundTrip<std::vector<Gradient>>("vector of Gradient", [](std::vector<Gradient>& list) { list.resize(2); });
    ExpectRoundTrip<dynamic_array<Keyframe>>("array of Keyframe", [](dynamic_array<Keyframe>& keys) { keys.push_back(MakeKey(3.0f, 4.0f)); });
}
