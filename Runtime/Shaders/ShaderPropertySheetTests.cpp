/*
 * Checks the property sheet through its public calls: values are set, then read back either
 * through the typed getters or straight from the value bytes, so that storage and conversion are
 * checked apart. Most expectations rest on two numbering schemes, entry indices that shift when an
 * earlier type gains an entry, and byte offsets that stay put. Colour space and graphics
 * capabilities are process-wide state which the tests change before calling the sheet. Warnings
 * and errors are read from a console capture that must exist before the call that prints them.
 * Later tests cover the flat image, the size limits, pending records and reference counting.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The same text has to give the same identifier on each call, because the tests set a value with
// one call and look it up with another.
int32_t Name(const char* text)
{
    return FastPropertyName(text).index;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tests pass long message parts, where this makes no difference.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Reads the raw bytes of an entry and so bypasses the gamma conversion of GetFloatByIndex. The
// index must be that of an existing entry; for an array this gives element 0. The copy avoids
// reading a float through a byte pointer.
float StoredFloat(const ShaderPropertySheet& sheet, int32_t index)
{
    float value;
    std::memcpy(&value, sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(index)), 4);
    return value;
}

// The vector counterpart of StoredFloat: 16 raw bytes, so colour entries show their linear values
// here.
Vector4f StoredVector(const ShaderPropertySheet& sheet, int32_t index)
{
    Vector4f value;
    std::memcpy(&value, sheet.GetValueBytes() + ShaderPropertyOffsetWord::Offset(sheet.GetOffsetWord(index)), 16);
    return value;
}

// Gives each test its own empty sheet. The colour-space query is not part of the sheet, so a test
// that compares converted values picks its space first with UseLinear or UseGamma.
class ShaderPropertySheetTest : public ::testing::Test
{
protected:
    // The query outlives the fixture object. Without this reset a test that chose linear space
    // would change the conversions seen by whichever test runs next.
    void TearDown() override { SetActiveColorSpaceQuery(nullptr); }
    static void UseLinear()
    {
        SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    }
    static void UseGamma()
    {
        SetActiveColorSpaceQuery([] { return kGammaColorSpace; });
    }

    ShaderPropertySheet m_Sheet;
};
}

TEST_F(ShaderPropertySheetTest, EmptySheetAnswersMinusOneHashesToZeroAndSerializesTo36Bytes)
{
    for (int32_t type = 0; type < kShaderPropertyTypeCount; ++type)
        EXPECT_EQ(-1, m_Sheet.FindPropertyOffset(Name("_Color"), type));
    EXPECT_FALSE(m_Sheet.HasProperty(Name("_Color")));
    EXPECT_EQ(0u, m_Sheet.ComputeHash());
    EXPECT_EQ(0u, m_Sheet.GetHash());
    EXPECT_EQ(0u, m_Sheet.GetLayoutHash());
    // An empty sheet still writes its fixed part: seven boundaries of 4 bytes are 28, and the two
    // hashes add 8.
    EXPECT_EQ(36u, m_Sheet.GetSerializedSize());
}

// Adds the types in the reverse of a sorted order, so that the later float has to be inserted in
// front of the entries already there.
TEST_F(ShaderPropertySheetTest, EntriesAreGroupedByTypeAndValuesAppendInOrderOfAddition)
{
    const int32_t v = m_Sheet.SetVector(Name("_V"), Vector4f(1, 2, 3, 4), 0);
    const int32_t m = m_Sheet.SetMatrix(Name("_M"), kMatrix4x4Identity, 0);
    const int32_t f = m_Sheet.SetFloat(Name("_F"), 0, 7.0f);
    EXPECT_EQ(0, f);
    // The float took entry 0, so the vector moved from 0 to 1 and the matrix from 1 to 2. An index
    // kept across an add of a lower type is therefore stale.
    EXPECT_EQ(1, m_Sheet.FindPropertyIndex(Name("_V"), kShaderPropertyVector));
    EXPECT_EQ(2, m_Sheet.FindPropertyIndex(Name("_M"), kShaderPropertyMatrix));
    // These are the indices as returned at the time of each add, before the float pushed both
    // entries up by one.
    EXPECT_EQ(0, v);
    EXPECT_EQ(1, m);
    // Offsets follow the order of addition, not the type order.
    EXPECT_EQ(0, m_Sheet.FindPropertyOffset(Name("_V"), kShaderPropertyVector));
    // The vector fills bytes 0 to 15 and the matrix the 64 bytes from 16, which puts the float at
    // 80 even though it is entry 0.
    EXPECT_EQ(16, m_Sheet.FindPropertyOffset(Name("_M"), kShaderPropertyMatrix));
    EXPECT_EQ(80, m_Sheet.FindPropertyOffset(Name("_F"), kShaderPropertyFloat));
    EXPECT_EQ(-1, m_Sheet.FindPropertyOffset(Name("_F"), kShaderPropertyVector));
    EXPECT_TRUE(m_Sheet.HasProperty(Name("_M")));
    // Setting again finds the entry; no-lookup adds a second one.
    EXPECT_EQ(0, m_Sheet.SetFloat(Name("_F"), 0, 8.0f));
    // The duplicate goes to the end of the float range, so a lookup by name still stops at the
    // first entry, the one holding 8. Two floats, a vector and a matrix make the four entries
    // counted below.
    EXPECT_EQ(1, m_Sheet.SetFloat(Name("_F"), kShaderPropertySetNoLookup, 9.0f));
    EXPECT_EQ(8.0f, m_Sheet.GetFloatByIndex(0));
    EXPECT_EQ(4, m_Sheet.GetEntryCount());
}

TEST_F(ShaderPropertySheetTest, GammaFlaggedFloatIsStoredLinearAndReadBackInGamma)
{
    UseLinear();
    const int32_t index = m_Sheet.SetFloat(Name("_Gamma"), kShaderPropertySetColor, 0.5f);
    // 0.5 becomes about 0.214 in the value bytes. The getter undoes this with a second power
    // function, hence the tolerance on the next line instead of an exact match.
    EXPECT_FLOAT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), StoredFloat(m_Sheet, index));
    EXPECT_NEAR(0.5f, m_Sheet.GetFloatByIndex(index), 1e-5f);
    // An unflagged float is never converted.
    const int32_t plain = m_Sheet.SetFloat(Name("_Plain"), 0, 0.5f);
    EXPECT_EQ(0.5f, StoredFloat(m_Sheet, plain));

    ShaderPropertySheet gamma;
    UseGamma();
    const int32_t g = gamma.SetFloat(Name("_Gamma"), kShaderPropertySetColor, 0.5f);
    // In gamma space the colour flag changes nothing in either direction, so exact comparison is
    // right here.
    EXPECT_EQ(0.5f, StoredFloat(gamma, g));
    EXPECT_EQ(0.5f, gamma.GetFloatByIndex(g));
}

TEST_F(ShaderPropertySheetTest, ColourConversionCoversEveryRange)
{
    struct Case
    {
        float gamma;
        float linear;
    };
    // One case for each branch: zero, the upper end of the straight segment, the fixed point 1, a
    // value above 1 that uses the plain 2.2 power (2 gives about 4.59), and a negative one that
    // stays on the straight segment.
    const Case cases[] = {{0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}, {-0.5f, -0.5f / 12.92f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.linear, GammaToLinearSpace(c.gamma)) << c.gamma;
    // The way back is not a mirror image below zero: negative input is clamped to 0 instead of
    // being scaled. 0.002 is small enough for the straight segment and gives 0.02584.
    EXPECT_EQ(0.0f, LinearToGammaSpace(-0.1f));
    EXPECT_FLOAT_EQ(12.92f * 0.002f, LinearToGammaSpace(0.002f));
    EXPECT_EQ(1.0f, LinearToGammaSpace(1.0f));
    EXPECT_NEAR(2.0f, LinearToGammaSpace(std::pow(2.0f, 2.2f)), 1e-5f);
}

TEST_F(ShaderPropertySheetTest, ColourVectorConvertsRgbNeverAlphaAndNegativeReadsBackZero)
{
    UseLinear();
    const int32_t index = m_Sheet.SetVector(Name("_Tint"), Vector4f(-0.5f, 0.5f, 1.0f, 0.5f), kShaderPropertySetColor);
    const Vector4f stored = StoredVector(m_Sheet, index);
    // The negative red is stored as about -0.0387, so the sign survives in the bytes and is lost
    // only when the getter converts back. Alpha stays 0.5 on both paths.
    EXPECT_FLOAT_EQ(-0.5f / 12.92f, stored.x);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), stored.y);
    EXPECT_EQ(1.0f, stored.z);
    EXPECT_EQ(0.5f, stored.w);
    const Vector4f read = m_Sheet.GetVectorByIndex(index);
    EXPECT_EQ(0.0f, read.x);
    EXPECT_NEAR(0.5f, read.y, 1e-5f);
    EXPECT_EQ(0.5f, read.w);
}

TEST_F(ShaderPropertySheetTest, SetVectorComponentStartsFromTheStoredOrTheDefaultVector)
{
    UseLinear();
    const Vector4f defaults(0.5f, 0.5f, 0.5f, 0.5f);
    // Absent, colour: the default's RGB converted, the component converted.
    int32_t index = m_Sheet.SetVectorComponent(Name("_C"), 0, defaults, kShaderPropertySetColor, 1.0f);
    Vector4f stored = StoredVector(m_Sheet, index);
    // The component passed is 1, which converts to itself. Green comes from the default and is
    // stored as about 0.214, while alpha is copied as it is.
    EXPECT_EQ(1.0f, stored.x);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), stored.y);
    EXPECT_EQ(0.5f, stored.w);
    // Present: starts from the stored linear value; alpha is never converted.
    m_Sheet.SetVectorComponent(Name("_C"), 3, defaults, kShaderPropertySetColor, 0.25f);
    // Green still holds 0.214. Had the second call converted the stored vector again, it would
    // have dropped to about 0.04.
    stored = StoredVector(m_Sheet, index);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), stored.y);
    EXPECT_EQ(0.25f, stored.w);
    // Absent, alpha component: the default unconverted.
    index = m_Sheet.SetVectorComponent(Name("_D"), 3, defaults, kShaderPropertySetColor, 0.75f);
    stored = StoredVector(m_Sheet, index);
    EXPECT_EQ(0.5f, stored.x);
    EXPECT_EQ(0.75f, stored.w);
}

// Two separate caps apply to arrays: the 1023 elements that the ten count bits can hold, and the
// count the entry was created with, since its value bytes cannot grow in place.
TEST_F(ShaderPropertySheetTest, ArraysAreCappedWithOneWarningEach)
{
    TestConsoleCapture capture;
    std::vector<float> data(2000, 1.5f);
    const int32_t index = m_Sheet.SetArrayProperty(Name("_Array"), kShaderPropertyFloat, data.data(), 2000);
    EXPECT_EQ(1u, CountOf(capture.GetText(), "Property (_Array) exceeds maximum allowed array size (2000). Cap to (1023)."));
    EXPECT_EQ(1023, ShaderPropertyOffsetWord::Count(m_Sheet.GetOffsetWord(index)));
    EXPECT_EQ(1023u * 4, m_Sheet.GetValueByteCount());

    capture.Clear();
    m_Sheet.SetArrayProperty(Name("_Array"), kShaderPropertyFloat, data.data(), 1500);
    EXPECT_EQ(1u, CountOf(capture.GetText(), "exceeds maximum allowed array size (1500)"));
    // 1500 is first cut to 1023, which equals the count already stored, so the second check has
    // nothing to report. That is why one call prints one warning.
    EXPECT_EQ(0u, CountOf(capture.GetText(), "exceeds previous array size"));

    capture.Clear();
    const float four[4] = {1, 2, 3, 4};
    const float eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const int32_t small = m_Sheet.SetArrayProperty(Name("_Small"), kShaderPropertyFloat, four, 4);
    m_Sheet.SetArrayProperty(Name("_Small"), kShaderPropertyFloat, eight, 8);
    EXPECT_EQ(1u, CountOf(capture.GetText(), "Property (_Small) exceeds previous array size (8 vs 4). Cap to previous size."));
    EXPECT_EQ(4, ShaderPropertyOffsetWord::Count(m_Sheet.GetOffsetWord(small)));
    EXPECT_EQ(9.0f, StoredFloat(m_Sheet, small));
    // Nothing was written past the four elements: the next value starts right after them.
    EXPECT_EQ((1023u + 4) * 4, m_Sheet.GetValueByteCount());
    // A count of 0 lies outside 1 to 1023, so no entry is made and the answer is -1.
    EXPECT_EQ(-1, m_Sheet.SetArrayProperty(Name("_None"), kShaderPropertyFloat, four, 0));
    // Null data zero-fills.
    const int32_t zeroed = m_Sheet.SetArrayProperty(Name("_Small"), kShaderPropertyFloat, nullptr, 4);
    // The entry held nines after the capped call above, so reading 0 shows that null data
    // overwrites old elements and does not merely leave them alone.
    EXPECT_EQ(0.0f, StoredFloat(m_Sheet, zeroed));
}

TEST_F(ShaderPropertySheetTest, MatrixArrayReadsBackItsElements)
{
    Matrix4x4f matrices[2];
    matrices[0].SetIdentity();
    matrices[1].SetIdentity();
    // Makes the second matrix differ from the first in a single element, so a read with the wrong
    // stride or only one element copied would not find the 5.
    matrices[1].m_Data[12] = 5.0f;
    m_Sheet.SetArrayProperty(Name("_Bones"), kShaderPropertyMatrix, matrices, 2);
    const dynamic_array<Matrix4x4f> copy = m_Sheet.GetMatrixArray(Name("_Bones"));
    ASSERT_EQ(2u, copy.size());
    EXPECT_EQ(5.0f, copy[1].m_Data[12]);
    EXPECT_TRUE(m_Sheet.GetMatrixArray(Name("_Missing")).empty());
}

TEST_F(ShaderPropertySheetTest, ConstantBufferBindingFollowsTheCapabilities)
{
    // This is a reference to the shared capabilities, so the assignments in the loop are seen by
    // SetConstantBuffer. The copy on the next line holds the values from before the test.
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    struct Case
    {
        bool supported;
        int32_t alignment;
        int32_t offset;
        const char* warning;
    };
    // A null warning marks a call that must succeed. With alignment 0 only offset 0 is accepted;
    // with alignment 256 the offset 64 is refused because it leaves a remainder, and 512 passes as
    // twice 256.
    const Case cases[] = {
        {false, 256, 0, "SetConstantBuffer: The current renderer does not support constant buffers. This call will have no effect."},
        {true, 0, 0, nullptr},
        {true,
         0,
         64,
         "SetConstantBuffer: The current renderer does not support binding constant buffers with non-zero offset. This call will have no effect."},
        {true,
         256,
         64,
         "SetConstantBuffer: The offset must be a multiple of SystemInfo.minConstantBufferOffsetAlignment. This call will have no effect."},
        {true, 256, 512, nullptr},
    };
    for (const Case& c : cases)
    {
        caps.hasConstantBuffers = c.supported;
        caps.minConstantBufferOffsetAlignment = c.alignment;
        // A new sheet for each case, so that IsEmpty below can prove that a refused call left no
        // entry behind.
        ShaderPropertySheet sheet;
        TestConsoleCapture capture;
        const int32_t index = sheet.SetConstantBuffer(Name("_CB"), 7, c.offset, 128, 0);
        if (c.warning == nullptr)
        {
            ASSERT_GE(index, 0);
            EXPECT_EQ(0u, capture.GetText().size()) << capture.GetText();
            ShaderConstantBufferValue value;
            // FindPropertyOffset gives a byte offset into the value bytes, so it is added to the
            // pointer directly. The index returned by the setter would first need its offset word
            // decoded.
            std::memcpy(&value, sheet.GetValueBytes() + sheet.FindPropertyOffset(Name("_CB"), kShaderPropertyConstantBuffer), sizeof(value));
            EXPECT_EQ(7, value.handle);
            EXPECT_EQ(c.offset, value.offset);
            EXPECT_EQ(128, value.size);
        }
        else
        {
            EXPECT_EQ(-1, index);
            EXPECT_TRUE(sheet.IsEmpty());
            EXPECT_EQ(1u, CountOf(capture.GetText(), c.warning)) << capture.GetText();
        }
    }
    caps = saved;
}

TEST_F(ShaderPropertySheetTest, NewTextureGetsDefaultsAndCompanions)
{
    ShaderDefaultTextureDescription description;
    description.dimension = 4;
    description.defaultTextureName = Name("white");
    const int32_t offset = m_Sheet.AddTextureProperty(TexturePropertyNames(Name("_MainTex")), &description);
    ASSERT_GE(offset, 0);
    // AddTextureProperty answers with a byte offset, while GetTextureByIndex wants an entry index,
    // hence the lookup by name.
    const int32_t index = m_Sheet.FindPropertyIndex(Name("_MainTex"), kShaderPropertyTexture);
    const ShaderTextureProperty texture = m_Sheet.GetTextureByIndex(index);
    EXPECT_EQ(0, texture.textureID);
    EXPECT_EQ(4, texture.acceptedDimension);
    EXPECT_EQ(Name("white"), texture.defaultTextureName);
    // The companion index counts from the start of the vector range, which is what
    // GetScaleOffsetByIndex expects. GetVectorByIndex below takes a whole-sheet entry index, so
    // that one comes from a lookup.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), m_Sheet.GetScaleOffsetByIndex(texture.companions[ShaderTextureProperty::kScaleOffset]));
    const int32_t texel = m_Sheet.FindPropertyIndex(Name("_MainTex_TexelSize"), kShaderPropertyVector);
    ASSERT_GE(texel, 0);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), m_Sheet.GetVectorByIndex(texel));
    EXPECT_NE(0u, m_Sheet.GetOffsetWord(texel) & ShaderPropertyOffsetWord::kCompanionBit);
    EXPECT_GE(m_Sheet.FindPropertyIndex(Name("_MainTex_HDR"), kShaderPropertyVector), 0);
    // A texture without a scale-offset companion carries -1, and readers then get the neutral
    // scale of 1 and offset of 0.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), m_Sheet.GetScaleOffsetByIndex(-1));
}

TEST_F(ShaderPropertySheetTest, CompanionIndicesStayValidWhenFloatsAreAddedLater)
{
    // Occupies the first vector slot, so the companion does not sit at relative index 0, where a
    // wrongly computed index could match by luck.
    m_Sheet.SetVector(Name("_First"), Vector4f(9, 9, 9, 9), 0);
    m_Sheet.SetTextureScaleOffset(TexturePropertyNames(Name("_MainTex")), 2, 3, 0.5f, 0.25f);
    // Two floats move the start of the vector range from entry 0 to entry 2. The texture value is
    // not touched by this; its companion index still works because it is relative to that start.
    m_Sheet.SetFloat(Name("_A"), 0, 1.0f);
    m_Sheet.SetFloat(Name("_B"), 0, 2.0f);
    const ShaderTextureProperty texture = m_Sheet.GetTextureByIndex(m_Sheet.FindPropertyIndex(Name("_MainTex"), kShaderPropertyTexture));
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), m_Sheet.GetScaleOffsetByIndex(texture.companions[ShaderTextureProperty::kScaleOffset]));
}

TEST_F(ShaderPropertySheetTest, ScaleOffsetSnapsOnlyPairsWithinEpsilon)
{
    struct Case
    {
        float sx, sy, ox, oy;
        Vector4f expected;
    };
    // Scale snaps to 1 and offset to 0, each as a pair. In the second case 1.0000005 is close
    // enough but its partner is 2, so both stay as given; the fourth case shows the same for the
    // offset.
    const Case cases[] = {
        {1.0000005f, 1, 0, 0, Vector4f(1, 1, 0, 0)},
        {1.0000005f, 2, 0, 0, Vector4f(1.0000005f, 2, 0, 0)},
        {1, 1, 0.0000005f, -0.0000005f, Vector4f(1, 1, 0, 0)},
        {1, 1, 0.0000005f, 0.5f, Vector4f(1, 1, 0.0000005f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        const TexturePropertyNames names(Name("_MainTex"));
        sheet.SetTextureScaleOffset(names, c.sx, c.sy, c.ox, c.oy);
        const ShaderTextureProperty texture = sheet.GetTextureByIndex(sheet.FindPropertyIndex(names.name, kShaderPropertyTexture));
        EXPECT_EQ(c.expected, sheet.GetScaleOffsetByIndex(texture.companions[ShaderTextureProperty::kScaleOffset])) << c.sx << " " << c.oy;
    }
}

TEST_F(ShaderPropertySheetTest, TextureSettersFillIdentifierAndCompanions)
{
    const TexturePropertyNames names(Name("_Tex"));
    m_Sheet.SetTextureWithSize(names, TextureID(42), 64, 32, 1.0f / 64, 1.0f / 32);
    int32_t index = m_Sheet.FindPropertyIndex(names.name, kShaderPropertyTexture);
    EXPECT_EQ(42, m_Sheet.GetTextureByIndex(index).textureID);
    EXPECT_EQ(2, m_Sheet.GetTextureByIndex(index).dimension);
    const int32_t texel = m_Sheet.FindPropertyIndex(Name("_Tex_TexelSize"), kShaderPropertyVector);
    // The layout is texel width, texel height, width, height: 1/64, 1/32, 64, 32.
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), m_Sheet.GetVectorByIndex(texel));

    // An empty identifier resets the texel size to ones, and the sizes passed along with it are
    // ignored. The index in texel stays usable because no float or vector is added in between.
    m_Sheet.SetTextureWithSize(names, TextureID(), 64, 32, 0.5f, 0.5f);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), m_Sheet.GetVectorByIndex(texel));

    ShaderTextureBindingInfo info;
    info.textureID = TextureID(77);
    info.dimension = 4;
    info.multisampled = true;
    info.texelSize = Vector4f(0.5f, 0.5f, 2, 2);
    m_Sheet.SetTextureFromInfo(names, &info);
    index = m_Sheet.FindPropertyIndex(names.name, kShaderPropertyTexture);
    EXPECT_EQ(77, m_Sheet.GetTextureByIndex(index).textureID);
    EXPECT_EQ(1, m_Sheet.GetTextureByIndex(index).multisampled);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 2, 2), m_Sheet.GetVectorByIndex(texel));
    // Null unbinds: identifier, multisampled flag and texel size return to their defaults, but the
    // entry itself stays, so index and texel are still good.
    m_Sheet.SetTextureFromInfo(names, nullptr);
    EXPECT_EQ(0, m_Sheet.GetTextureByIndex(index).textureID);
    EXPECT_EQ(0, m_Sheet.GetTextureByIndex(index).multisampled);
    EXPECT_EQ(Vector4f(1, 1, 1, 1), m_Sheet.GetVectorByIndex(texel));

    // By identifier: no companions for a new entry.
    ShaderPropertySheet byID;
    byID.SetTextureByID(Name("_Raw"), TextureID(5), 3, 9);
    // One entry in total means that no vector was added. The accepted dimension stays at its
    // default of 1, which takes any dimension, so the 3 is stored without a report.
    EXPECT_EQ(1, byID.GetEntryCount());
    const ShaderTextureProperty raw = byID.GetTextureByIndex(0);
    EXPECT_EQ(5, raw.textureID);
    EXPECT_EQ(3, raw.dimension);
    EXPECT_EQ(9, raw.extra);
    EXPECT_EQ(1, raw.acceptedDimension);
}

TEST_F(ShaderPropertySheetTest, ForgetTextureClearsEveryEntryWithTheIdentifier)
{
    m_Sheet.SetTextureByID(Name("_A"), TextureID(11), 2, 0);
    m_Sheet.SetTextureByID(Name("_B"), TextureID(12), 2, 0);
    m_Sheet.SetTextureByID(Name("_C"), TextureID(11), 2, 0);
    m_Sheet.ForgetTexture(TextureID(11));
    // Both matches are cleared, the one after the non-matching entry included, so the scan does
    // not stop at the first hit. The entries keep their places and only the identifier becomes 0.
    EXPECT_EQ(0, m_Sheet.GetTextureByIndex(0).textureID);
    EXPECT_EQ(12, m_Sheet.GetTextureByIndex(1).textureID);
    EXPECT_EQ(0, m_Sheet.GetTextureByIndex(2).textureID);
}

TEST_F(ShaderPropertySheetTest, CopyTexturePropertyBringsItsCompanionsAndFlags)
{
    ShaderPropertySheet source;
    const TexturePropertyNames names(Name("_MainTex"));
    source.SetTextureWithSize(names, TextureID(30), 8, 8, 0.125f, 0.125f);
    source.SetTextureScaleOffset(names, 2, 2, 0, 0);
    // With this float the destination's vector range starts at entry 1, whereas the source's
    // starts at 0. A companion index copied as a whole-sheet index would miss here.
    m_Sheet.SetFloat(Name("_Before"), 0, 1.0f);
    m_Sheet.CopyTextureProperty(names, source);
    const ShaderTextureProperty texture = m_Sheet.GetTextureByIndex(m_Sheet.FindPropertyIndex(names.name, kShaderPropertyTexture));
    EXPECT_EQ(30, texture.textureID);
    EXPECT_EQ(Vector4f(2, 2, 0, 0), m_Sheet.GetScaleOffsetByIndex(texture.companions[ShaderTextureProperty::kScaleOffset]));
    // Adding the start of the vector range turns the relative companion index into an entry index,
    // as GetVectorByIndex and GetOffsetWord need.
    const int32_t texel = m_Sheet.GetBoundary(kShaderPropertyVector) + texture.companions[ShaderTextureProperty::kTexelSize];
    EXPECT_EQ(Vector4f(0.125f, 0.125f, 8, 8), m_Sheet.GetVectorByIndex(texel));
    EXPECT_NE(0u, m_Sheet.GetOffsetWord(texel) & ShaderPropertyOffsetWord::kCompanionBit);
    // A source without the texture changes nothing.
    ShaderPropertySheet empty;
    m_Sheet.CopyTextureProperty(TexturePropertyNames(Name("_Other")), empty);
    EXPECT_EQ(-1, m_Sheet.FindPropertyIndex(Name("_Other"), kShaderPropertyTexture));
}

TEST_F(ShaderPropertySheetTest, HashCoversNamesOffsetsAndValues)
{
    m_Sheet.SetFloat(Name("_F"), 0, 1.0f);
    // GetHash and GetLayoutHash only return stored fields, so ComputeHash has to run before either
    // is read.
    const uint32_t first = m_Sheet.ComputeHash();
    const uint32_t layout = m_Sheet.GetLayoutHash();
    EXPECT_NE(0u, first);
    m_Sheet.SetFloat(Name("_F"), 0, 2.0f);
    EXPECT_NE(first, m_Sheet.ComputeHash());
    // Only the value changed, while name, offset and count are the same, so the layout hash must
    // hold still although the full hash moved.
    EXPECT_EQ(layout, m_Sheet.GetLayoutHash());
    ShaderPropertySheet copy(kMemShader, m_Sheet);
    // The copy brings the stored hash along, and hashing it afresh gives the same number, so its
    // arrays match the original's as far as the hash covers them.
    EXPECT_EQ(m_Sheet.GetHash(), copy.GetHash());
    EXPECT_EQ(m_Sheet.GetHash(), copy.ComputeHash());
}

TEST_F(ShaderPropertySheetTest, FlatImageRoundTrips)
{
    m_Sheet.SetFloat(Name("_F"), 0, 1.5f);
    m_Sheet.SetVector(Name("_V"), Vector4f(1, 2, 3, 4), 0);
    m_Sheet.SetBuffer(Name("_Buf"), 99, 0);
    m_Sheet.SetTextureWithSize(TexturePropertyNames(Name("_T")), TextureID(3), 4, 4, 0.25f, 0.25f);
    // WriteToBuffer is const and writes the hashes as they stand, so they have to be brought up to
    // date before the image is made.
    m_Sheet.ComputeHash();
    std::vector<uint8_t> image(m_Sheet.GetSerializedSize());
    m_Sheet.WriteToBuffer(image.data());
    // 28 bytes of boundaries, 4 for the name and 4 for the offset word of each entry, the value
    // bytes, then 8 for the two hashes.
    EXPECT_EQ(size_t(28 + 8 * m_Sheet.GetEntryCount() + m_Sheet.GetValueByteCount() + 8), image.size());

    ShaderPropertySheet read;
    // From here on the sheet reads out of image, so the vector must neither be resized nor
    // destroyed while read still borrows it.
    ASSERT_TRUE(read.ReadFromBuffer(image.data(), image.size()));
    EXPECT_EQ(m_Sheet.GetEntryCount(), read.GetEntryCount());
    for (int32_t t = 0; t <= kShaderPropertyTypeCount; ++t)
        EXPECT_EQ(m_Sheet.GetBoundary(t), read.GetBoundary(t));
    EXPECT_EQ(m_Sheet.GetHash(), read.GetHash());
    EXPECT_EQ(m_Sheet.GetLayoutHash(), read.GetLayoutHash());
    EXPECT_EQ(1.5f, read.GetFloatByIndex(read.FindPropertyIndex(Name("_F"), kShaderPropertyFloat)));
    EXPECT_EQ(Vector4f(1, 2, 3, 4), read.GetVectorByIndex(read.FindPropertyIndex(Name("_V"), kShaderPropertyVector)));
    // The arrays point into the image.
    EXPECT_EQ(image.data() + image.size() - 8 - read.GetValueByteCount(), read.GetValueBytes());
    EXPECT_EQ(m_Sheet.GetHash(), read.ComputeHash());
    // A misaligned image is copied rather than borrowed.
    std::vector<uint8_t> shifted(image.size() + 1);
    // Starting one byte in puts the names and offset words at odd addresses, where they cannot be
    // read as 32-bit arrays in place.
    std::memcpy(shifted.data() + 1, image.data(), image.size());
    ShaderPropertySheet copied;
    ASSERT_TRUE(copied.ReadFromBuffer(shifted.data() + 1, image.size()));
    EXPECT_NE(shifted.data() + 1 + image.size() - 8 - copied.GetValueByteCount(), copied.GetValueBytes());
    EXPECT_EQ(m_Sheet.GetHash(), copied.ComputeHash());
    EXPECT_EQ(1.5f, copied.GetFloatByIndex(copied.FindPropertyIndex(Name("_F"), kShaderPropertyFloat)));
    // Writes and growth copy out of the image and leave it untouched.
    const std::vector<uint8_t> before = image;
    read.SetFloat(Name("_F"), kShaderPropertySetColor, 3.0f);
    EXPECT_EQ(before, image);
    EXPECT_EQ(3.0f, read.GetFloatByIndex(read.FindPropertyIndex(Name("_F"), kShaderPropertyFloat)));
    // Adding an entry changes names, offset words and value bytes, not just one value, and none of
    // that may reach the image.
    read.SetFloat(Name("_New"), 0, 4.0f);
    EXPECT_EQ(before, image);
    ShaderPropertySheet forgetting;
    ASSERT_TRUE(forgetting.ReadFromBuffer(image.data(), image.size()));
    // Goes through a second borrowing sheet because read owns its storage by now and could no
    // longer show whether this path copies first.
    forgetting.ForgetTexture(TextureID(3));
    EXPECT_EQ(before, image);
    EXPECT_EQ(0, forgetting.GetTextureByIndex(forgetting.FindPropertyIndex(Name("_T"), kShaderPropertyTexture)).textureID);
}

TEST_F(ShaderPropertySheetTest, FlatImageThatDoesNotHoldTogetherIsRefused)
{
    m_Sheet.SetFloat(Name("_F"), 0, 1.5f);
    m_Sheet.SetVector(Name("_V"), Vector4f(1, 2, 3, 4), 0);
    std::vector<uint8_t> image(m_Sheet.GetSerializedSize());
    m_Sheet.WriteToBuffer(image.data());

    // Damages a fresh copy each time, so each case breaks a single rule and the others cannot be
    // what refuses it.
    auto corrupt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> copy = image;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    // The intact image has two entries: boundaries in bytes 0 to 27, names from 28, offset words
    // from 36, then 20 value bytes. Boundary 1 set to 3 exceeds boundary 2, which is 2. A last
    // boundary of 1000 would need 8000 bytes for names and offset words. The word 0x00100100 means
    // count 1 at offset 256, far beyond the 20 value bytes.
    const std::vector<std::vector<uint8_t>> broken = {
        std::vector<uint8_t>(image.begin(), image.begin() + 20), // shorter than the fixed part
        corrupt(0, 1),                                           // first boundary not 0
        corrupt(4, 3),                                           // boundaries going down
        corrupt(24, 1000),                                       // more entries than bytes
        corrupt(28 + 8, 0x00100100),                             // an offset past the value bytes
    };
    for (const std::vector<uint8_t>& bytes : broken)
    {
        TestConsoleCapture capture;
        ShaderPropertySheet read;
        // Gives the sheet earlier content, so that IsEmpty below shows a refused image also drops
        // what was there before.
        read.SetFloat(Name("_Old"), 0, 1.0f);
        EXPECT_FALSE(read.ReadFromBuffer(bytes.data(), bytes.size()));
        EXPECT_TRUE(read.IsEmpty());
        EXPECT_NE(std::string::npos, capture.GetText().find("does not hold together"));
    }
}

TEST_F(ShaderPropertySheetTest, ClearKeepsOrFreesTheStorage)
{
    m_Sheet.SetFloat(Name("_F"), 0, 1.0f);
    m_Sheet.ComputeHash();
    m_Sheet.Clear(true);
    EXPECT_TRUE(m_Sheet.IsEmpty());
    EXPECT_EQ(0u, m_Sheet.GetHash());
    EXPECT_EQ(0u, m_Sheet.GetValueByteCount());
    EXPECT_EQ(-1, m_Sheet.FindPropertyOffset(Name("_F"), kShaderPropertyFloat));
    // Index 0 shows that the boundaries were reset along with the arrays, and that a cleared sheet
    // can be filled again at once.
    EXPECT_EQ(0, m_Sheet.SetFloat(Name("_G"), 0, 1.0f));
    m_Sheet.Clear(false);
    // A null pointer tells freed storage from storage that is merely empty, which a byte count of
    // 0 could not.
    EXPECT_EQ(nullptr, m_Sheet.GetValueBytes());
}

TEST_F(ShaderPropertySheetTest, ValueBytesNeverOutgrowTheOffsetBits)
{
    TestConsoleCapture capture;
    // 1023 matrices are 65472 bytes; sixteen such arrays fill the 20-bit offsets.
    int32_t last = 0;
    int32_t arrays = 0;
    while (last >= 0)
    {
        // Each round needs a new name. A repeated one would find the existing entry and overwrite
        // it, and the loop would not end.
        char name[32];
        std::snprintf(name, sizeof(name), "_Big%d", arrays++);
        last = m_Sheet.SetArrayProperty(Name(name), kShaderPropertyMatrix, nullptr, 1023);
    }
    // Sixteen arrays take 1047552 of the 1048576 bytes, which leaves 1024. The seventeenth needs
    // 65472, is refused with -1 and ends the loop, after arrays has already been counted up.
    EXPECT_EQ(17, arrays);
    EXPECT_LE(m_Sheet.GetValueByteCount(), size_t(ShaderPropertyOffsetWord::kMaxValueBytes));
    EXPECT_NE(std::string::npos, capture.GetText().find("Shader property sheet is full"));
    EXPECT_EQ(16, m_Sheet.GetEntryCount());
    // The count sits directly above the offset in the word, so an offset that needed a 21st bit
    // would spill into it. Unchanged counts show that this did not happen.
    for (int32_t i = 0; i < m_Sheet.GetEntryCount(); ++i)
        EXPECT_EQ(1023, ShaderPropertyOffsetWord::Count(m_Sheet.GetOffsetWord(i)));
}

TEST_F(ShaderPropertySheetTest, MergedPendingPropertiesLandAtTheEndsOfTheirRanges)
{
    DynamicPropertySheet sheet;
    sheet.SetFloat(Name("_F0"), 0, 1.0f);
    sheet.SetVector(Name("_V0"), Vector4f(1, 1, 1, 1), 0);
    sheet.SetMatrix(Name("_M0"), kMatrix4x4Identity, 0);
    sheet.SetTextureByID(Name("_T0"), TextureID(4), 2, 0);
    EXPECT_FALSE(sheet.HasPendingProperties());

    // The answers are byte offsets that are reserved right away, which is why they can be compared
    // with the offsets found after the merge.
    const int32_t f1 = sheet.AddPendingProperty(Name("_F1"), kShaderPropertyFloat, 0, 1);
    const int32_t m1 = sheet.AddPendingProperty(Name("_M1"), kShaderPropertyMatrix, 0, 2);
    const int32_t f2 = sheet.AddPendingProperty(Name("_F2"), kShaderPropertyFloat, 0, 1);
    EXPECT_TRUE(sheet.HasPendingProperties());
    // Asking again finds the pending record, and asking for _V0 finds the sorted entry, so neither
    // call reserves new bytes. The texture request is turned down because only floats, vectors and
    // matrices can be pending.
    EXPECT_EQ(f1, sheet.AddPendingProperty(Name("_F1"), kShaderPropertyFloat, 0, 1));
    EXPECT_EQ(sheet.FindPropertyOffset(Name("_V0"), kShaderPropertyVector), sheet.AddPendingProperty(Name("_V0"), kShaderPropertyVector, 0, 1));
    EXPECT_EQ(-1, sheet.AddPendingProperty(Name("_T1"), kShaderPropertyTexture, 0, 1));
    // Pending records are numbered in order of addition across all types: _F1 is 0, _M1 is 1 and
    // _F2 is 2.
    EXPECT_EQ(1, sheet.FindPendingProperty(Name("_M1"), kShaderPropertyMatrix));
    float value = 6.0f;
    // Written before the merge and read back as entry 1 after it, which shows that merging moves
    // names and offset words but leaves the value bytes in place.
    std::memcpy(sheet.GetPendingValue(0), &value, 4);

    sheet.MergePendingProperties();
    EXPECT_FALSE(sheet.HasPendingProperties());
    // Three floats end at 3, one vector at 4, two matrices at 6 and one texture at 7; the two
    // buffer ranges are empty. Within a type the sorted entry comes first, then the pending ones
    // in the order they were added.
    const int32_t expectedBoundaries[] = {0, 3, 4, 6, 7, 7, 7};
    for (int32_t t = 0; t <= kShaderPropertyTypeCount; ++t)
        EXPECT_EQ(expectedBoundaries[t], sheet.GetBoundary(t)) << t;
    EXPECT_EQ(0, sheet.FindPropertyIndex(Name("_F0"), kShaderPropertyFloat));
    EXPECT_EQ(1, sheet.FindPropertyIndex(Name("_F1"), kShaderPropertyFloat));
    EXPECT_EQ(2, sheet.FindPropertyIndex(Name("_F2"), kShaderPropertyFloat));
    EXPECT_EQ(3, sheet.FindPropertyIndex(Name("_V0"), kShaderPropertyVector));
    EXPECT_EQ(5, sheet.FindPropertyIndex(Name("_M1"), kShaderPropertyMatrix));
    EXPECT_EQ(6, sheet.FindPropertyIndex(Name("_T0"), kShaderPropertyTexture));
    EXPECT_EQ(f2, sheet.FindPropertyOffset(Name("_F2"), kShaderPropertyFloat));
    EXPECT_EQ(m1, sheet.FindPropertyOffset(Name("_M1"), kShaderPropertyMatrix));
    EXPECT_EQ(2, ShaderPropertyOffsetWord::Count(sheet.GetOffsetWord(5)));
    EXPECT_EQ(6.0f, sheet.GetFloatByIndex(1));
    // The texture moved from entry 3 to entry 6, and its offset word had to move with it for this
    // read to find the same value.
    EXPECT_EQ(4, sheet.GetTextureByIndex(6).textureID);
}

TEST_F(ShaderPropertySheetTest, FreeStandingSheetIsFreedWithItsLabelOnTheLastRelease)
{
    // The label is given twice: once for the object's own allocation and once to the constructor,
    // so that the sheet knows which label it belongs to. The new sheet starts with one reference,
    // held by this pointer.
    ShaderPropertySheet* sheet = VZ_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
    sheet->SetFloat(Name("_F"), 0, 1.0f);
    EXPECT_EQ(kMemTempAlloc, sheet->GetMemoryLabel());
    EXPECT_EQ(1, sheet->GetRefCount());
    sheet->AddRef();
    sheet->Release();
    // The extra reference was given back, so the sheet must still be alive with a count of 1.
    // After the release that follows, the pointer may not be used again.
    EXPECT_EQ(1, sheet->GetRefCount());
    // The last release destroys the sheet and its arrays (the leak checker sees the rest).
    sheet->Release();
}
