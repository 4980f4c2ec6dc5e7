/*
 * Checks how animation curves, gradients and spherical harmonics pass through the serializer's
 * transfer functions. One group of tests writes a value, reads the bytes back and compares both
 * the value and the exact stream size; another generates the type tree and compares names, types,
 * sizes and flags. A third stores look-alike structures that share type and field names with the
 * current ones but differ in member types or leave members out, and reads them tolerantly into the
 * current types. The last test runs a remap pass and expects no change.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialize_test;

namespace
{
// Each pair is the field name first and the type name second, the order ChildFields fills in and
// the expected lists must follow.
typedef std::vector<std::pair<std::string, std::string>> Fields;

// Writes source with the binary kind and reads the bytes back into target; the bytes.
template<typename T>
std::vector<uint8_t> RoundTrip(T& source, T& target)
{
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    // Starts as true, so the check below fails unless ReadBytes itself writes false.
    bool outOfBounds = true;
    const size_t end = ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { t.Transfer(target, "Base"); }, kNoTransferInstructionFlags, &outOfBounds);
    EXPECT_FALSE(outOfBounds);
    // The reader must stop exactly where the writer did; a target can compare equal even though
    // trailing padding was left unread.
    EXPECT_EQ(bytes.size(), end);
    return bytes;
}

// The field and type names of a node's children, in order.
Fields ChildFields(TypeTreeIterator node)
{
    // Only direct children are collected, since Next moves between siblings; nested members need a
    // call on their own parent node.
    Fields fields;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        fields.emplace_back(child.Name(), child.Type());
    return fields;
}

// Gives the table's own pointer for a name. EXPECT_EQ on two char pointers compares addresses, so
// a test using this demands that the node refers to the shared string, while EXPECT_STREQ accepts
// equal text anywhere.
const char* Common(const char* name)
{
    return CommonStringTable::Get().Find(name);
}

// Sets only time, value and slopes; the weighted mode and both weights stay as the Keyframe
// constructor leaves them.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Three keys: plain, weighted on both sides, and one that starts a stepped segment.
AnimationCurve MakeStoredCurve()
{
    // The infinite out slope of the last key also puts a non-finite float through the stream,
    // which has to come back unchanged.
    Keyframe keys[3] = {Key(0.0f, 1.0f, 0.5f, -2.0f), Key(1.0f, 4.0f, 1.0f, 3.0f), Key(2.5f, -1.0f, 0.0f, std::numeric_limits<float>::infinity())};
    keys[1].weightedMode = kKeyframeWeightedBoth;
    keys[1].inWeight = 0.2f;
    keys[1].outWeight = 0.7f;
    AnimationCurve curve;
    curve.SetKeys(keys, keys + 3);
    curve.SetPreInfinity(kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapRepeat);
    curve.SetRotationOrder(kOrderXYZ);
    return curve;
}
}

// Gives the target other keys and evaluates it first, so that a read which replaced the keys but
// left a cached segment in place would still answer from the old curve.
TEST(SerializeAnimationCurve, KeysWrapModesAndRotationOrderReadBackAndTheCachesAreInvalidated)
{
    AnimationCurve source = MakeStoredCurve();
    const Keyframe old[2] = {Key(0.0f, 0.0f, 0.0f, 0.0f), Key(1.0f, 1.0f, 0.0f, 0.0f)};
    AnimationCurve target;
    target.SetKeys(old, old + 2);
    // Both caches now hold the old segment [0, 1).
    EXPECT_EQ(0.5f, target.Evaluate(0.5f));
    // Evaluate and EvaluateClamp are both primed, because each has a cache of its own. With flat
    // slopes from 0 to 1, the midpoint is exactly 0.5.
    EXPECT_EQ(0.5f, target.EvaluateClamp(0.5f));

    RoundTrip(source, target);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(kMemDynamicArray, target.GetKeys().get_memory_label());
    const float expected = source.EvaluateWithoutCache(0.5f);
    // Guards the test itself: if the new curve also gave 0.5 here, a stale cache would go
    // unnoticed.
    EXPECT_NE(0.5f, expected);
    EXPECT_EQ(expected, target.Evaluate(0.5f));
    EXPECT_EQ(expected, target.EvaluateClamp(0.5f));
}

TEST(SerializeAnimationCurve, TheStreamHoldsTheCountTheKeysInOneBlockAndThreeInts)
{
    AnimationCurve curve = MakeStoredCurve();
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(curve, "curve"); });
    // A 4-byte count, three keys of seven 4-byte fields (84 bytes) and three ints (12 bytes) make
    // 100 bytes.
    ASSERT_EQ(4u + 3 * 28 + 12, bytes.size());
    int32_t count = 0;
    memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(3, count);
    // The keys in the stream are byte for byte the keys in memory, so a change to the layout of
    // Keyframe also changes the stored format.
    EXPECT_EQ(0, memcmp(curve.GetKeys().data(), bytes.data() + 4, 3 * 28));
    int32_t ints[3];
    memcpy(ints, bytes.data() + 4 + 3 * 28, sizeof(ints));
    EXPECT_EQ(kCurveWrapPingPong, ints[0]);
    EXPECT_EQ(kCurveWrapRepeat, ints[1]);
    EXPECT_EQ(kOrderXYZ, ints[2]);

    // A count of more keys than the stream can hold is corruption, and no key is made.
    std::vector<uint8_t> corrupt(bytes.begin(), bytes.begin() + 4 + 28);
    // Leaves 44 bytes: the count, one key and the three closing ints. With the low byte of the
    // count set to 2, the keys would need 56 bytes, but only 40 follow the count.
    corrupt.insert(corrupt.end(), bytes.end() - 12, bytes.end());
    corrupt[0] = 2;
    TestConsoleCapture capture;
    // Starts with three keys, so a key count of 0 afterwards shows that the failed read emptied
    // the curve and did not merely leave it alone.
    AnimationCurve read = MakeStoredCurve();
    bool outOfBounds = false;
    ReadBytes(
        corrupt, [&](BinaryReadTransfer& t) { t.Transfer(read, "curve"); }, kNoTransferInstructionFlags, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    EXPECT_EQ(0, read.GetKeyCount());
    EXPECT_NE(std::string::npos, capture.GetText().find("is corrupted!"));
}

TEST(SerializeAnimationCurve, TheTypeTreeIsVersion2WithVersion3Keys)
{
    AnimationCurve curve;
    TypeTree tree;
    Generate(tree, curve);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(Common("AnimationCurve"), root.Type());
    EXPECT_EQ(2, root.GetNode().m_Version);
    EXPECT_EQ(uint32_t(kMetaChildAligns), root.GetNode().m_MetaFlag);
    EXPECT_EQ((Fields{{"m_Curve", "vector"}, {"m_PreInfinity", "int"}, {"m_PostInfinity", "int"}, {"m_RotationOrder", "int"}}), ChildFields(root));

    // The alignment flag sits on the vector node, not on its Array child; the root carries
    // kMetaChildAligns because a member below it aligns.
    EXPECT_EQ(uint32_t(kMetaInternalNode | kMetaAlignAfter), Find(tree, {"m_Curve"}).GetNode().m_MetaFlag);
    const TypeTreeIterator array = Find(tree, {"m_Curve", "Array"});
    EXPECT_TRUE(array.GetNode().IsArray());
    EXPECT_EQ(uint32_t(kMetaInternalNode), array.GetNode().m_MetaFlag);
    const TypeTreeIterator key = Find(tree, {"m_Curve", "Array", "data"});
    EXPECT_STREQ("Keyframe", key.Type());
    EXPECT_EQ(3, key.GetNode().m_Version);
    // Seven fields of 4 bytes each; the same 28 is used for the stream size in the test above.
    EXPECT_EQ(28, key.GetNode().m_ByteSize);
    EXPECT_EQ((Fields{{"time", "float"},
                      {"value", "float"},
                      {"inSlope", "float"},
                      {"outSlope", "float"},
                      {"weightedMode", "int"},
                      {"inWeight", "float"},
                      {"outWeight", "float"}}),
              ChildFields(key));
    EXPECT_EQ(uint32_t(kMetaInternalNode), Find(tree, {"m_Curve", "Array", "data", "outWeight"}).GetNode().m_MetaFlag);
    for (const char* name : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
    {
        EXPECT_EQ(uint32_t(kMetaInternalNode), Find(tree, {name}).GetNode().m_MetaFlag) << name;
        EXPECT_EQ(4, Find(tree, {name}).GetNode().m_ByteSize) << name;
    }
}

TEST(SerializeAnimationCurve, VectorAndQuaternionKeysStoreTheirValueType)
{
    Vector3Keyframe vectorKeys[2] = {Vector3Keyframe(0.0f, Vector3f(1, 2, 3)), Vector3Keyframe(2.0f, Vector3f(-1, 0, 5))};
    vectorKeys[1].inSlope = Vector3f(0.5f, 0.25f, 0.125f);
    Vector3Curve vectors, vectorsRead;
    vectors.SetKeys(vectorKeys, vectorKeys + 2);
    // A vector key has five Vector3f members (value, two slopes, two weights) of 12 bytes, plus
    // the time and the weighted mode: 60 + 8 = 68 bytes.
    EXPECT_EQ(4u + 2 * 68 + 12, RoundTrip(vectors, vectorsRead).size());
    EXPECT_TRUE(vectorsRead == vectors);

    QuaternionKeyframe rotationKeys[1] = {QuaternionKeyframe(1.0f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f))};
    QuaternionCurve rotations, rotationsRead;
    rotations.SetKeys(rotationKeys, rotationKeys + 1);
    // Four floats per member instead of three: 5 * 16 + 8 = 88 bytes for the single key.
    EXPECT_EQ(4u + 88 + 12, RoundTrip(rotations, rotationsRead).size());
    EXPECT_TRUE(rotationsRead == rotations);

    TypeTree vectorTree, rotationTree;
    Generate(vectorTree, vectors);
    Generate(rotationTree, rotations);
    EXPECT_EQ(kCommonString.Vector3f, Find(vectorTree, {"m_Curve", "Array", "data", "value"}).Type());
    // The weights have the value type too, so their last component is "z" here; the weighted mode
    // stays a plain int for every value type checked.
    EXPECT_STREQ("z", Find(vectorTree, {"m_Curve", "Array", "data", "outWeight"}).Children().Last().Name());
    EXPECT_EQ(68, Find(vectorTree, {"m_Curve", "Array", "data"}).GetNode().m_ByteSize);
    EXPECT_EQ(kCommonString.Quaternionf, Find(rotationTree, {"m_Curve", "Array", "data", "inSlope"}).Type());
    EXPECT_STREQ("w", Find(rotationTree, {"m_Curve", "Array", "data", "inSlope"}).Children().Last().Name());
    EXPECT_EQ(kCommonString.Int, Find(rotationTree, {"m_Curve", "Array", "data", "weightedMode"}).Type());
}

TEST(SerializeGradient, EveryKeyTimeModeAndCountReadsBack)
{
    Gradient source;
    const Gradient::ColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.4f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const Gradient::AlphaKey alphas[4] = {{0.1f, 0.0f}, {0.2f, 0.3f}, {0.3f, 0.6f}, {0.4f, 0.9f}};
    source.SetColorKeys(colors, 3);
    source.SetAlphaKeys(alphas, 4);
    source.m_Mode = kGradientModeFixed;
    // Slots beyond the counts are stored too.
    source.m_Keys[7] = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.4f);
    source.m_ColorTimes[7] = 1234;
    source.m_AlphaTimes[7] = 4321;

    Gradient target;
    // 128 bytes of keys, 32 of times, 4 for the mode and 2 for the counts make 166; the final 2
    // are padding that brings the stream to 168, a multiple of 4.
    EXPECT_EQ(8u * 16 + 16 * 2 + 4 + 2 + 2, RoundTrip(source, target).size());
    EXPECT_EQ(0, memcmp(source.m_Keys, target.m_Keys, sizeof(source.m_Keys)));
    EXPECT_EQ(0, memcmp(source.m_ColorTimes, target.m_ColorTimes, sizeof(source.m_ColorTimes)));
    EXPECT_EQ(0, memcmp(source.m_AlphaTimes, target.m_AlphaTimes, sizeof(source.m_AlphaTimes)));
    EXPECT_EQ(3, target.m_NumColorKeys);
    EXPECT_EQ(4, target.m_NumAlphaKeys);
    EXPECT_EQ(kGradientModeFixed, target.m_Mode);
}

TEST(SerializeGradient, StoredKeyCountsAreBroughtIntoTwoToEightOnRead)
{
    struct Case
    {
        uint8_t storedColor, storedAlpha;
        uint8_t color, alpha;
    };
    // Covers counts just above the range, at the top of a byte, at zero and at both limits. Colour
    // and alpha counts differ in several rows, so that one being limited by the other's value
    // would show.
    const Case cases[] = {{9, 9, 8, 8}, {255, 2, 8, 2}, {0, 1, 2, 2}, {1, 8, 2, 8}, {2, 0, 2, 2}};
    for (const Case& c : cases)
    {
        Gradient source;
        source.m_Keys[0] = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
        source.m_Keys[1] = ColorRGBAf(0.9f, 0.9f, 0.9f, 0.9f);
        // Times 100 and 200 differ from the 0 and 65535 that the fill-in writes, so kept and
        // replaced times can be told apart.
        source.m_ColorTimes[0] = source.m_AlphaTimes[0] = 100;
        source.m_ColorTimes[1] = source.m_AlphaTimes[1] = 200;
        source.m_NumColorKeys = c.storedColor;
        source.m_NumAlphaKeys = c.storedAlpha;
        Gradient target;
        RoundTrip(source, target);
        EXPECT_EQ(c.color, target.m_NumColorKeys) << int(c.storedColor);
        EXPECT_EQ(c.alpha, target.m_NumAlphaKeys) << int(c.storedAlpha);
        // A missing second key repeats the first at times 0 and 1; present keys stay as stored.
        const bool colorFilled = c.storedColor < 2, alphaFilled = c.storedAlpha < 2;
        // A slot's r, g and b belong to the colour keys and its a to the alpha keys, and each part
        // is filled on its own. With stored counts 2 and 0, slot 1 keeps its colour of 0.9 while
        // its alpha becomes the 0.8 of slot 0.
        EXPECT_EQ(colorFilled ? 0.2f : 0.9f, target.m_Keys[1].r) << int(c.storedColor);
        EXPECT_EQ(colorFilled ? 0.6f : 0.9f, target.m_Keys[1].b) << int(c.storedColor);
        EXPECT_EQ(colorFilled ? 0 : 100, target.m_ColorTimes[0]) << int(c.storedColor);
        EXPECT_EQ(colorFilled ? 65535 : 200, target.m_ColorTimes[1]) << int(c.storedColor);
        EXPECT_EQ(alphaFilled ? 0.8f : 0.9f, target.m_Keys[1].a) << int(c.storedAlpha);
        EXPECT_EQ(alphaFilled ? 0 : 100, target.m_AlphaTimes[0]) << int(c.storedAlpha);
        EXPECT_EQ(alphaFilled ? 65535 : 200, target.m_AlphaTimes[1]) << int(c.storedAlpha);
    }
}

TEST(SerializeGradient, TheTypeTreeNamesEveryFieldInStoredOrder)
{
    Gradient gradient;
    TypeTree tree;
    Generate(tree, gradient);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(Common("Gradient"), root.Type());
    EXPECT_EQ(2, root.GetNode().m_Version);
    // The node size is 166, without the 2 padding bytes seen in the stream; those come from
    // kMetaAlignAfter on m_NumAlphaKeys, checked at the end.
    EXPECT_EQ(8 * 16 + 16 * 2 + 4 + 2, root.GetNode().m_ByteSize);
    EXPECT_EQ(uint32_t(kMetaChildAligns), root.GetNode().m_MetaFlag);

    Fields expected;
    for (int i = 0; i < 8; ++i)
        expected.emplace_back("key" + std::to_string(i), "ColorRGBA");
    // All eight colour times come before the first alpha time; they are not interleaved.
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            expected.emplace_back(prefix + std::to_string(i), "UInt16");
    expected.insert(expected.end(), {{"m_Mode", "int"}, {"m_NumColorKeys", "UInt8"}, {"m_NumAlphaKeys", "UInt8"}});
    EXPECT_EQ(expected, ChildFields(root));

    EXPECT_EQ(uint32_t(kMetaInternalNode | kMetaFlowStyle), Find(tree, {"key3"}).GetNode().m_MetaFlag);
    EXPECT_EQ((Fields{{"r", "float"}, {"g", "float"}, {"b", "float"}, {"a", "float"}}), ChildFields(Find(tree, {"key7"})));
    EXPECT_EQ(2, Find(tree, {"atime7"}).GetNode().m_ByteSize);
    EXPECT_EQ(0u, Find(tree, {"ctime0"}).GetNode().m_MetaFlag);
    EXPECT_EQ(1, Find(tree, {"m_NumColorKeys"}).GetNode().m_ByteSize);
    EXPECT_EQ(uint32_t(kMetaAlignAfter), Find(tree, {"m_NumAlphaKeys"}).GetNode().m_MetaFlag);
}

TEST(SerializeSphericalHarmonicsL2, TheCoefficientsReadBackAndTheTreeNamesAll27)
{
    SphericalHarmonicsL2 source, target;
    // Multiples of 0.5 from -3 to 10 are exact in a float, and no two coefficients are equal, so
    // swapped ones cannot pass.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        source.sh[i] = 0.5f * float(i) - 3.0f;
    target.SetZero();
    EXPECT_EQ(108u, RoundTrip(source, target).size());
    EXPECT_TRUE(target == source);

    TypeTree tree;
    Generate(tree, source);
    EXPECT_STREQ("SphericalHarmonicsL2", tree.Root().Type());
    EXPECT_EQ(108, tree.Root().GetNode().m_ByteSize);
    Fields expected;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
    {
        char name[16];
        // The width of 2 pads single digits with a space: index 0 gives "sh[ 0]" and index 10
        // gives "sh[10]". The space is part of the field name.
        snprintf(name, sizeof(name), "sh[%2d]", i);
        expected.emplace_back(name, "float");
    }
    EXPECT_EQ(expected, ChildFields(tree.Root()));
    EXPECT_STREQ("sh[ 0]", tree.Root().Children().Name());
}

namespace
{
// A key stored before keys had weights.
struct UnweightedKey
{
    // Takes the type name of the current key, so the stored tree differs from it only in lacking
    // the weighted mode and the two weights.
    static constexpr const char* kSerializedTypeName = "Keyframe";
    float time = 0, value = 0, inSlope = 0, outSlope = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

// A curve stored with a narrower wrap mode, an unsigned rotation order and no "m_PostInfinity".
struct StoredCurve
{
    static constexpr const char* kSerializedTypeName = "AnimationCurve";
    dynamic_array<UnweightedKey> keys{kMemTempAlloc};
    // Two bytes where the current curve stores a 4-byte int, so the value has to be converted and
    // cannot be copied as it stands.
    int16_t preInfinity = kCurveWrapRepeat;
    uint32_t rotationOrder = kOrderXYZ;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keys, "m_Curve");
        transfer.Align();
        transfer.Transfer(preInfinity, "m_PreInfinity");
        transfer.Transfer(rotationOrder, "m_RotationOrder");
    }
};

// A gradient stored with its counts as ints and without "m_Mode" or the alpha times.
struct StoredGradient
{
    static constexpr const char* kSerializedTypeName = "Gradient";
    ColorRGBAf keys[8];
    // The unnamed entries are zero; with a count of 3, only the first three are in use.
    uint16_t colorTimes[8] = {0, 30000, 65535};
    int32_t colorCount = 3;
    int32_t alphaCount = 1;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(keys[i], Gradient::kSerializedFieldNames[i]);
        // Entry 8 of the name table is the first colour time, straight after the eight keys. The
        // alpha times that follow in the current layout are not written.
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(colorTimes[i], Gradient::kSerializedFieldNames[8 + i]);
        transfer.Transfer(colorCount, "m_NumColorKeys");
        transfer.Transfer(alphaCount, "m_NumAlphaKeys");
    }
};

// Harmonics stored with one coefficient as a double and one missing.
struct StoredHarmonics
{
    static constexpr const char* kSerializedTypeName = "SphericalHarmonicsL2";
    float sh[27];
    double widened = 0.0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 27; ++i)
        {
            // Index 4 is written as a double and index 9 not at all. The 25 floats and one double
            // take 108 bytes, the same as 27 floats, so the total size does not reveal that the
            // layouts differ; members have to be found by name.
            if (i == 4)
                transfer.Transfer(widened, SphericalHarmonicsL2::kSerializedFieldNames[i]);
            else if (i != 9)
                transfer.Transfer(sh[i], SphericalHarmonicsL2::kSerializedFieldNames[i]);
        }
    }
};
}

TEST(SerializeAnimationCurve, TolerantReadingConvertsStoredMembersAndKeepsMissingOnes)
{
    RegisterConversionsForTests();
    AnimationCurve source = MakeStoredCurve();
    AnimationCurve same;
    // The unchanged layout goes through the tolerant reader first, as a baseline before members
    // are altered.
    ReadTolerantly(Store(source), same);
    EXPECT_TRUE(same == source);

    StoredCurve stored;
    stored.keys.resize_initialized(2);
    stored.keys[0] = UnweightedKey{0.0f, 2.0f, 0.5f, 0.5f};
    stored.keys[1] = UnweightedKey{1.0f, 3.0f, 0.0f, 0.0f};
    AnimationCurve target;
    // Set before the read because the stored curve has no such member; finding the same mode
    // afterwards shows that the read left it alone.
    target.SetPostInfinity(kCurveWrapPingPong);
    const Keyframe old[2] = {Key(0.0f, 0.0f, 0.0f, 0.0f), Key(1.0f, 1.0f, 0.0f, 0.0f)};
    target.SetKeys(old, old + 2);
    EXPECT_EQ(0.5f, target.Evaluate(0.5f));
    ReadTolerantly(Store(stored), target);
    ASSERT_EQ(2, target.GetKeyCount());
    EXPECT_EQ(2.0f, target.GetKey(0).value);
    EXPECT_EQ(0.5f, target.GetKey(0).outSlope);
    EXPECT_EQ(3.0f, target.GetKey(1).value);
    EXPECT_EQ(kCurveWrapRepeat, target.GetPreInfinity());
    EXPECT_EQ(kCurveWrapPingPong, target.GetPostInfinity());
    EXPECT_EQ(kOrderXYZ, target.GetRotationOrder());
    // The caches of the old keys were emptied.
    EXPECT_EQ(target.EvaluateWithoutCache(0.5f), target.Evaluate(0.5f));
    // The stored keys have values 2 and 3, so 0.5 here would be the answer of the old segment.
    EXPECT_NE(0.5f, target.Evaluate(0.5f));
}

TEST(SerializeGradient, TolerantReadingConvertsStoredMembersKeepsMissingOnesAndValidates)
{
    RegisterConversionsForTests();
    Gradient source;
    const Gradient::ColorKey colors[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    source.SetColorKeys(colors, 3);
    source.m_Mode = kGradientModeFixed;
    Gradient same;
    ReadTolerantly(Store(source), same);
    EXPECT_TRUE(same.Equals(source));
    EXPECT_EQ(kGradientModeFixed, same.m_Mode);

    StoredGradient stored;
    stored.keys[0] = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f);
    Gradient target;
    target.m_Mode = kGradientModeFixed;
    // The stored form has no alpha times, so only the validation after the read can turn this 1000
    // into the 0 expected below.
    target.m_AlphaTimes[0] = 1000;
    ReadTolerantly(Store(stored), target);
    EXPECT_EQ(3, target.m_NumColorKeys);
    EXPECT_EQ(30000, target.m_ColorTimes[1]);
    EXPECT_EQ(0.75f, target.m_Keys[0].b);
    EXPECT_EQ(kGradientModeFixed, target.m_Mode);
    // One stored alpha key is brought up to two: the first alpha at times 0 and 1.
    EXPECT_EQ(2, target.m_NumAlphaKeys);
    EXPECT_EQ(0.125f, target.m_Keys[1].a);
    EXPECT_EQ(0, target.m_AlphaTimes[0]);
    EXPECT_EQ(65535, target.m_AlphaTimes[1]);
}

TEST(SerializeSphericalHarmonicsL2, TolerantReadingOfOneValueAndOfArrays)
{
    RegisterConversionsForTests();
    StoredHarmonics stored;
    for (int i = 0; i < 27; ++i)
        stored.sh[i] = float(i) + 0.5f;
    // Exactly representable as a float, so narrowing the double loses nothing and the comparison
    // can be exact.
    stored.widened = -7.25;
    SphericalHarmonicsL2 target;
    target.SetZero();
    // A marker other than zero, so that keeping the missing coefficient differs from clearing it.
    target.sh[9] = 42.0f;
    ReadTolerantly(Store(stored), target);
    EXPECT_EQ(-7.25f, target.sh[4]);
    EXPECT_EQ(42.0f, target.sh[9]);
    EXPECT_EQ(26.5f, target.sh[26]);
    EXPECT_EQ(0.5f, target.sh[0]);

    dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
    values.resize_initialized(3);
    for (size_t v = 0; v < values.size(); ++v)
        for (int i = 0; i < 27; ++i)
            values[v].sh[i] = float(v * 100 + i);
    const StoredForm form = Store(values);
    EXPECT_STREQ("SphericalHarmonicsL2", Find(form.tree, {"Array", "data"}).Type());
    dynamic_array<SphericalHarmonicsL2> read(kMemTempAlloc);
    // The returned position must be the end of the data, which shows that the whole array was
    // consumed.
    EXPECT_EQ(form.bytes.size(), ReadTolerantly(form, read));
    ASSERT_EQ(3u, read.size());
    for (size_t v = 0; v < read.size(); ++v)
        EXPECT_TRUE(read[v] == values[v]) << v;
}

// Curves and gradients hold no references: remapping leaves them as they are, without the
// validation that follows a read.
TEST(SerializeGradient, RemappingCurvesAndGradientsChangesNothing)
{
    AnimationCurve curve = MakeStoredCurve();
    const AnimationCurve curveBefore = curve;
    Gradient gradient;
    // A count below two would be raised by a read, with slot 1 and its time overwritten; the
    // values set here must all survive the remap.
    gradient.m_NumColorKeys = 1;
    gradient.m_Keys[1] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    gradient.m_ColorTimes[1] = 100;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.Transfer(curve, "curve");
    remap.Transfer(gradient, "gradient");
    EXPECT_TRUE(curve == curveBefore);
    EXPECT_EQ(1, gradient.m_NumColorKeys);
    EXPECT_EQ(0.5f, gradient.m_Keys[1].r);
    EXPECT_EQ(100, gradient.m_ColorTimes[1]);
}
