// The animation clip's stored form: compressed rotation curves, the muscle clip pair, the upgrades
// of older clips read from serialized files of formats 17 and 20, and the round trips of one
// authored clip through the text, binary and tolerant kinds.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using zezazor::animation::ClipMuscleConstant;

namespace
{
// Creates the clip through the serialization helper and hands it over as a raw pointer. The tests
// put it straight into a ClipHandle, which then destroys it.
AnimationClip* NewClip(const char* name = "Walk")
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    clip->SetName(name);
    return clip;
}

// Lets unique_ptr release a clip through DestroySingleObject, the engine's own way of destroying
// an object, in place of a plain delete.
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipHandle;

// Writes the clip's fields alone, with no file header or type tree, so the tests can compute byte
// offsets into the result. Writing is not free of side effects: a clip without a muscle clip
// record has a default one afterwards, so take pointers to the record after the write. The options
// reach the transfer and can leave fields out, as kTransferSkipCompressedRotationCurves does.
std::vector<uint8_t> WriteClip(AnimationClip& clip, int32_t options = kNoTransferInstructionFlags)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { clip.VirtualRedirectTransfer(t); }, options);
}

// Reads bytes into an existing clip and returns how far the read got. The tests compare that with
// bytes.size(), which catches a field that is read with another width than it was written. The
// options have to match those of the write, because the bytes carry no description of their own
// layout.
size_t ReadClip(const std::vector<uint8_t>& bytes, AnimationClip& clip, int32_t options = kNoTransferInstructionFlags)
{
    return serialize_test::ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { clip.VirtualRedirectTransfer(t); }, options);
}

// A rotation about y through angle a at time t, with its tangents.
QuaternionKeyframe RotationKey(float t, float a)
{
    // A quaternion holds the sine and cosine of half the angle. For a = 0.4 this gives y = sin
    // 0.2, about 0.199, and w = cos 0.2, about 0.980, a unit quaternion.
    QuaternionKeyframe key(t, Quaternionf(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)));
    // These are the derivatives of the two components by the angle a: half the cosine for y and
    // minus half the sine for w. At a = 0 that is y = 0.5 and w = 0. In and out slopes are the
    // same, so the curve has no break at a key.
    key.inSlope = key.outSlope = Quaternionf(0.0f, 0.5f * std::cos(a * 0.5f), 0.0f, -0.5f * std::sin(a * 0.5f));
    return key;
}

// Appends count curves named Bone0, Bone1 and so on, each with keys at 0, 0.25 and 0.5 seconds.
// The result depends on count alone, so a second clip filled with the same count is an exact
// reference for what the first one held before compression.
void AddRotationCurves(AnimationClip& clip, int count)
{
    // The angle is 0.4 * (k + c), so neighbouring curves differ: Bone0 turns through 0, 0.4 and
    // 0.8, Bone2 through 0.8, 1.2 and 1.6. A read that mixed up two curves would show in the
    // values as well as in the paths.
    for (int c = 0; c < count; ++c)
    {
        RotationCurve& curve = clip.m_RotationCurves.emplace_back();
        curve.path = ("Bone" + std::to_string(c)).c_str();
        for (int k = 0; k < 3; ++k)
            curve.curve.AddKey(RotationKey(0.25f * float(k), 0.4f * float(k + c)));
    }
}

// The clip's float curve on the Animator class (a placeholder record when the class is not registered).
FloatCurve& AddAnimatorCurve(AnimationClip& clip, const char* attribute, ClassID classID = kAnimatorClassID)
{
    // The returned reference points into m_FloatCurves, so adding another curve to the clip can
    // leave it dangling.
    FloatCurve& curve = clip.m_FloatCurves.emplace_back();
    curve.attribute = attribute;
    curve.classID = ClassTypeFromStoredID(classID);
    curve.curve.AddKey(Keyframe(0.0f, 1.0f));
    return curve;
}

// Compares two rotation curves key by key within the steps of the compressed form, since quantised
// values do not come back exactly. Values and slopes get separate tolerances because they are
// stored with different precision. Of the slopes, the in side is compared; RotationKey gives both
// sides the same number.
void ExpectSameKeys(const QuaternionCurve& expected, const QuaternionCurve& actual, float valueStep, float slopeStep)
{
    // A different key count ends this helper here, before GetKey could be asked for a key the
    // shorter curve does not have. The calling test goes on, as a fatal assertion returns from the
    // enclosing function only.
    ASSERT_EQ(expected.GetKeyCount(), actual.GetKeyCount());
    for (int k = 0; k < expected.GetKeyCount(); ++k)
    {
        const QuaternionKeyframe& a = expected.GetKey(k);
        const QuaternionKeyframe& b = actual.GetKey(k);
        EXPECT_NEAR(a.time, b.time, 0.005f) << k;
        // Row 0 holds the expected key and row 1 the actual one, so a single loop over the four
        // components can name the component that differs.
        const float values[2][4] = {{a.value.x, a.value.y, a.value.z, a.value.w}, {b.value.x, b.value.y, b.value.z, b.value.w}};
        const float in[2][4] = {{a.inSlope.x, a.inSlope.y, a.inSlope.z, a.inSlope.w}, {b.inSlope.x, b.inSlope.y, b.inSlope.z, b.inSlope.w}};
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(values[0][c], values[1][c], valueStep) << k << " " << c;
            EXPECT_NEAR(in[0][c], in[1][c], slopeStep) << k << " " << c;
        }
    }
}

// Serves the rotation, euler, position and scale curves alike, which share a path and a curve
// member. The curves are compared with their own equality and no tolerance, so this suits
// uncompressed round trips; for compressed curves use ExpectSameKeys.
template<typename Curve>
void ExpectSamePathCurves(const dynamic_array<Curve, 16>& a, const dynamic_array<Curve, 16>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].path, b[i].path) << i;
        EXPECT_TRUE(a[i].curve == b[i].curve) << a[i].path.c_str();
    }
}

// Compares element by element on the raw bytes, so floats have to agree bit for bit: 0 and -0
// count as different, and a NaN agrees with an identical NaN. The count is checked first, because
// the loop indexes both arrays by the count of a.
template<typename T>
void ExpectSameBlobArray(const BlobArray<T>& a, const BlobArray<T>& b)
{
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (uint32_t i = 0; i < a.m_Count; ++i)
        EXPECT_EQ(0, std::memcmp(&a[i], &b[i], sizeof(T))) << i;
}

// Takes the part that float curves and object reference curves have in common, so both kinds of
// curve can be passed here.
void ExpectSameTarget(const CurveTarget& x, const CurveTarget& y)
{
    EXPECT_TRUE(x.path == y.path && x.attribute == y.attribute && x.classID == y.classID && x.script == y.script) << x.path.c_str();
}

// Every stored field of the two clips agrees.
void ExpectSameClip(AnimationClip& a, AnimationClip& b)
{
    // The comparison follows the stored order of the fields, so the first failure tends to point
    // at the field where a read went out of step. The clips are taken as non-const.
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Legacy, b.m_Legacy);
    EXPECT_EQ(a.m_Compressed, b.m_Compressed);
    EXPECT_EQ(a.m_UseHighQualityCurve, b.m_UseHighQualityCurve);
    ExpectSamePathCurves(a.m_RotationCurves, b.m_RotationCurves);
    ExpectSamePathCurves(a.m_EulerCurves, b.m_EulerCurves);
    ExpectSamePathCurves(a.m_PositionCurves, b.m_PositionCurves);
    ExpectSamePathCurves(a.m_ScaleCurves, b.m_ScaleCurves);
    ASSERT_EQ(a.m_FloatCurves.size(), b.m_FloatCurves.size());
    for (size_t i = 0; i < a.m_FloatCurves.size(); ++i)
    {
        ExpectSameTarget(a.m_FloatCurves[i], b.m_FloatCurves[i]);
        EXPECT_TRUE(a.m_FloatCurves[i].curve == b.m_FloatCurves[i].curve) << i;
    }
    ASSERT_EQ(a.m_PPtrCurves.size(), b.m_PPtrCurves.size());
    for (size_t i = 0; i < a.m_PPtrCurves.size(); ++i)
    {
        const PPtrCurve& x = a.m_PPtrCurves[i];
        const PPtrCurve& y = b.m_PPtrCurves[i];
        ExpectSameTarget(x, y);
        // The keys of an object reference curve are compared exactly, both the time and the
        // referenced object.
        ASSERT_EQ(x.curve.size(), y.curve.size());
        for (size_t k = 0; k < x.curve.size(); ++k)
            EXPECT_TRUE(x.curve[k].time == y.curve[k].time && x.curve[k].value == y.curve[k].value) << i << " " << k;
    }
    EXPECT_EQ(a.m_SampleRate, b.m_SampleRate);
    EXPECT_EQ(a.m_WrapMode, b.m_WrapMode);
    EXPECT_EQ(0, std::memcmp(&a.m_Bounds, &b.m_Bounds, sizeof(AABB)));
    EXPECT_EQ(a.GetMuscleClipSize(), b.GetMuscleClipSize());
    ClipMuscleConstant* m = a.GetMuscleClipRecord();
    ClipMuscleConstant* n = b.GetMuscleClipRecord();
    // Both clips need a record before the fields below are dereferenced. This asks for the record
    // and not for GetMuscleClip, which is null for a clip whose stored size is 0.
    ASSERT_TRUE(m != nullptr && n != nullptr);
    EXPECT_TRUE(m->m_StartX == n->m_StartX && m->m_StopX == n->m_StopX && m->m_AverageSpeed == n->m_AverageSpeed);
    EXPECT_TRUE(m->m_DeltaPose.m_RootX == n->m_DeltaPose.m_RootX);
    EXPECT_EQ(0, std::memcmp(m->m_DeltaPose.m_DoFArray, n->m_DeltaPose.m_DoFArray, sizeof(m->m_DeltaPose.m_DoFArray)));
    EXPECT_TRUE(m->m_StartTime == n->m_StartTime && m->m_StopTime == n->m_StopTime && m->m_Level == n->m_Level &&
                m->m_CycleOffset == n->m_CycleOffset && m->m_OrientationOffsetY == n->m_OrientationOffsetY &&
                m->m_AverageAngularSpeed == n->m_AverageAngularSpeed);
    // The whole slot table is compared, including the slots left at -1, so a read that filled an
    // unanimated slot by mistake is noticed.
    EXPECT_EQ(0, std::memcmp(m->m_IndexArray, n->m_IndexArray, sizeof(m->m_IndexArray)));
    // The curve data hangs off a second pointer inside the record, which is checked before its
    // streamed, dense and constant parts are compared.
    ASSERT_TRUE(!m->m_Clip.IsNull() && !n->m_Clip.IsNull());
    ExpectSameBlobArray(m->m_Clip->m_StreamedClip.data, n->m_Clip->m_StreamedClip.data);
    EXPECT_EQ(m->m_Clip->m_StreamedClip.curveCount, n->m_Clip->m_StreamedClip.curveCount);
    const zezazor::animation::DenseClip& d = m->m_Clip->m_DenseClip;
    const zezazor::animation::DenseClip& e = n->m_Clip->m_DenseClip;
    EXPECT_TRUE(d.m_FrameCount == e.m_FrameCount && d.m_CurveCount == e.m_CurveCount && d.m_SampleRate == e.m_SampleRate &&
                d.m_BeginTime == e.m_BeginTime);
    ExpectSameBlobArray(d.m_SampleArray, e.m_SampleArray);
    ExpectSameBlobArray(m->m_Clip->m_ConstantClip.data, n->m_Clip->m_ConstantClip.data);
    ExpectSameBlobArray(m->m_ValueArrayDelta, n->m_ValueArrayDelta);
    ExpectSameBlobArray(m->m_ValueArrayReferencePose, n->m_ValueArrayReferencePose);
    EXPECT_TRUE(m->m_Mirror == n->m_Mirror && m->m_LoopTime == n->m_LoopTime && m->m_LoopBlend == n->m_LoopBlend &&
                m->m_LoopBlendOrientation == n->m_LoopBlendOrientation && m->m_LoopBlendPositionY == n->m_LoopBlendPositionY &&
                m->m_LoopBlendPositionXZ == n->m_LoopBlendPositionXZ && m->m_StartAtOrigin == n->m_StartAtOrigin &&
                m->m_KeepOriginalOrientation == n->m_KeepOriginalOrientation && m->m_KeepOriginalPositionY == n->m_KeepOriginalPositionY &&
                m->m_KeepOriginalPositionXZ == n->m_KeepOriginalPositionXZ && m->m_HeightFromFeet == n->m_HeightFromFeet);
    // The bindings say what each curve of the muscle clip drives, so their order matters as much
    // as their content; they are compared position by position.
    const AnimationClipBindingConstant& p = a.m_ClipBindingConstant;
    const AnimationClipBindingConstant& q = b.m_ClipBindingConstant;
    ASSERT_EQ(p.genericBindings.size(), q.genericBindings.size());
    for (size_t i = 0; i < p.genericBindings.size(); ++i)
    {
        const GenericBinding& x = p.genericBindings[i];
        const GenericBinding& y = q.genericBindings[i];
        EXPECT_TRUE(x.path == y.path && x.attribute == y.attribute && x.script == y.script && x.typeID == y.typeID && x.customType == y.customType &&
                    x.isPPtrCurve == y.isPPtrCurve)
            << i;
    }
    ASSERT_EQ(p.pptrCurveMapping.size(), q.pptrCurveMapping.size());
    for (size_t i = 0; i < p.pptrCurveMapping.size(); ++i)
        EXPECT_TRUE(p.pptrCurveMapping[i] == q.pptrCurveMapping[i]) << i;
    EXPECT_EQ(a.m_HasGenericRootTransform, b.m_HasGenericRootTransform);
    EXPECT_EQ(a.m_HasMotionFloatCurves, b.m_HasMotionFloatCurves);
    ASSERT_EQ(a.m_Events.size(), b.m_Events.size());
    for (size_t i = 0; i < a.m_Events.size(); ++i)
    {
        const AnimationEvent& x = a.m_Events[i];
        const AnimationEvent& y = b.m_Events[i];
        EXPECT_TRUE(x.m_Time == y.m_Time && x.m_FunctionName == y.m_FunctionName && x.m_StringParameter == y.m_StringParameter &&
                    x.m_ObjectReferenceParameter == y.m_ObjectReferenceParameter && x.m_FloatParameter == y.m_FloatParameter &&
                    x.m_IntParameter == y.m_IntParameter && x.m_MessageOptions == y.m_MessageOptions)
            << i;
    }
}

// A clip as its author writes it, field by field under the stored names.
const char* const kAuthoredClip = R"({"clip": {
  "m_Name": "Hop",
  "m_Legacy": false,
  "m_Compressed": false,
  "m_UseHighQualityCurve": false,
  "m_RotationCurves": [{"path": "Body/Head", "curve": {"m_Curve": [
      {"time": 0, "value": {"x": 0, "y": 0, "z": 0, "w": 1}, "inSlope": {"x": 0, "y": 0, "z": 0, "w": 0},
       "outSlope": {"x": 0, "y": 0.5, "z": 0, "w": 0}, "weightedMode": 0,
       "inWeight": {"x": 0.25, "y": 0.25, "z": 0.25, "w": 0.25}, "outWeight": {"x": 0.25, "y": 0.25, "z": 0.25, "w": 0.25}},
      {"time": 0.5, "value": {"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068}, "inSlope": {"x": 0, "y": 0.5, "z": 0, "w": -0.5},
       "outSlope": {"x": 0, "y": 0.5, "z": 0, "w": -0.5}, "weightedMode": 3,
       "inWeight": {"x": 0.5, "y": 0.5, "z": 0.5, "w": 0.5}, "outWeight": {"x": 0.1, "y": 0.2, "z": 0.3, "w": 0.4}}],
    "m_PreInfinity": 1, "m_PostInfinity": 0, "m_RotationOrder": 4}}],
  "m_EulerCurves": [{"path": "Body", "curve": {"m_Curve": [{"time": 0.25, "value": {"x": 90, "y": 0, "z": 45},
       "inSlope": {"x": 1, "y": 2, "z": 3}, "outSlope": {"x": 4, "y": 5, "z": 6}, "weightedMode": 1,
       "inWeight": {"x": 0.3, "y": 0.3, "z": 0.3}, "outWeight": {"x": 0.6, "y": 0.6, "z": 0.6}}],
    "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 1}}],
  "m_PositionCurves": [{"path": "", "curve": {"m_Curve": [{"time": 1, "value": {"x": 1, "y": 2, "z": 3},
       "inSlope": {"x": 0, "y": 0, "z": 0}, "outSlope": {"x": 0, "y": 0, "z": 0}, "weightedMode": 0,
       "inWeight": {"x": 0.3333333, "y": 0.3333333, "z": 0.3333333}, "outWeight": {"x": 0.3333333, "y": 0.3333333, "z": 0.3333333}}],
    "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4}}],
  "m_ScaleCurves": [{"path": "Body/Tail", "curve": {"m_Curve": [], "m_PreInfinity": 0, "m_PostInfinity": 1, "m_RotationOrder": 4}}],
  "m_FloatCurves": [{"path": "Body", "attribute": "m_Color.a", "classID": 95, "script": {"m_FileID": 0, "m_PathID": 0},
    "curve": {"m_Curve": [{"time": 0, "value": 1, "inSlope": 0, "outSlope": -2, "weightedMode": 0, "inWeight": 0.3333333, "outWeight": 0.3333333},
                          {"time": 0.5, "value": 0, "inSlope": -2, "outSlope": 0, "weightedMode": 2, "inWeight": 0.3333333, "outWeight": 0.75}],
              "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4}}],
  "m_PPtrCurves": [{"path": "Body", "attribute": "m_Sprite", "classID": 212, "script": {"m_FileID": 0, "m_PathID": 0},
    "curve": [{"time": 0, "value": {"m_FileID": 1001, "m_PathID": 0}}, {"time": 0.5, "value": {"m_FileID": 1002, "m_PathID": 0}}]}],
  "m_SampleRate": 30,
  "m_WrapMode": 2,
  "m_Bounds": {"m_Center": {"x": 0, "y": 0.5, "z": 0}, "m_Extent": {"x": 1, "y": 1.5, "z": 0.25}},
  "m_MuscleClipSize": 2460,
  "m_MuscleClip": {
    "m_StartX": {"t": {"x": 0, "y": 1, "z": 0}, "q": {"x": 0, "y": 0, "z": 0, "w": 1}, "s": {"x": 1, "y": 1, "z": 1}},
    "m_AverageSpeed": {"x": 0.5, "y": 0, "z": 0},
    "m_Clip": {"data": {
      "m_StreamedClip": {"data": [0, 1, 0, 0, 0, 0, 1065353216, 2139095040, 0], "curveCount": 1},
      "m_DenseClip": {"m_FrameCount": 2, "m_CurveCount": 2, "m_SampleRate": 30, "m_BeginTime": 0.25, "m_SampleArray": [1, 2, 3, 4]},
      "m_ConstantClip": {"data": [0.5]}}},
    "m_StartTime": 0.25, "m_StopTime": 1.5, "m_CycleOffset": 0.125, "m_AverageAngularSpeed": 0.75,
    "m_IndexArray": [-1, -1, -1, -1, -1, -1, -1, 0, 1, 2],
    "m_ValueArrayDelta": [{"m_Start": 0, "m_Stop": 1}, {"m_Start": 2, "m_Stop": 3}, {"m_Start": 4, "m_Stop": 5}, {"m_Start": 0.5, "m_Stop": 0.5}],
    "m_ValueArrayReferencePose": [],
    "m_LoopTime": true, "m_LoopBlendPositionY": true, "m_StartAtOrigin": false},
  "m_ClipBindingConstant": {
    "genericBindings": [
      {"path": 3101, "attribute": 1, "script": {"m_FileID": 0, "m_PathID": 0}, "typeID": 4, "customType": 0, "isPPtrCurve": 0},
      {"path": 3102, "attribute": 77, "script": {"m_FileID": 0, "m_PathID": 0}, "typeID": 212, "customType": 5, "isPPtrCurve": 1}],
    "pptrCurveMapping": [{"m_FileID": 1001, "m_PathID": 0}, {"m_FileID": 1002, "m_PathID": 0}]},
  "m_HasGenericRootTransform": true,
  "m_HasMotionFloatCurves": false,
  "m_Events": [{"time": 0.5, "functionName": "OnHop", "data": "high", "objectReferenceParameter": {"m_FileID": 1001, "m_PathID": 0},
                "floatParameter": 2.5, "intParameter": 7, "messageOptions": 1}]
}})";

// A clip read from the authored one with the stored muscle clip size: kept when it is the given
// size, else dropped with its report; the record and every field after it read as stored.
void ExpectOnlyTheMuscleClipDropped(AnimationClip& read, uint32_t kept, const std::string& console)
{
    // Pass 0 for kept when the size had to be refused. A refused size reads back as 0, which in
    // turn makes GetMuscleClip return null.
    EXPECT_EQ(kept, read.GetMuscleClipSize());
    EXPECT_EQ(kept != 0, read.GetMuscleClip() != nullptr);
    // The two sides have to agree in both directions: a dropped muscle clip without a report
    // fails, and so does a report for a muscle clip that was kept.
    EXPECT_EQ(kept == 0, console.find("Animation Clip 'Hop': the stored muscle clip size") != std::string::npos) << console;
    // The record itself survives a refused size, with its authored stop time of 1.5 rather than
    // the default of 1.
    ASSERT_NE(nullptr, read.GetMuscleClipRecord());
    EXPECT_EQ(1.5f, read.GetMuscleClipRecord()->m_StopTime);
    // Bindings, root flag and events are stored after the muscle clip. Finding their authored
    // values shows that the read stayed in step past the refused size.
    ASSERT_EQ(2u, read.m_ClipBindingConstant.genericBindings.size());
    EXPECT_EQ(212, read.m_ClipBindingConstant.genericBindings[1].typeID);
    EXPECT_TRUE(read.m_HasGenericRootTransform);
    ASSERT_EQ(1u, read.m_Events.size());
    EXPECT_EQ("OnHop", read.m_Events[0].m_FunctionName);
}

// A clip stored by an older build: the clip's fields under another version, with the stored
// "m_AnimationType" of versions up to 5 when given.
struct OlderClip
{
    // Stores the wrapper under the clip's own type name, so that the form is taken for a clip when
    // it is read.
    static constexpr const char* kSerializedTypeName = "AnimationClip";
    // Held by reference, so the clip has to outlive the wrapper.
    AnimationClip& clip;
    int32_t version;
    int32_t animationType; // 0: not stored
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The clip's own transfer runs first and the version is set after it, so that the version
        // given here is the last one the transfer sees. Swapping the two lines could let the
        // clip's own version win.
        clip.Transfer(transfer);
        transfer.SetVersion(version);
        // Left out for 0, which lets a test tell a form without the field from one that stores a
        // type.
        if (animationType != 0)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// A clip stored before "m_Compressed" had its name: the name, the flag as "m_UseCompression" and
// the compressed curves, nothing else.
struct RenamedCompressionClip
{
    static constexpr const char* kSerializedTypeName = "AnimationClip";
    core::string name{kMemTempAlloc};
    bool useCompression = true;
    dynamic_array<CompressedAnimationCurve> curves{kMemTempAlloc};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(useCompression, "m_UseCompression");
        // Pads the single flag byte to a multiple of four, so that the count of the curve array
        // starts on an aligned position.
        transfer.Align();
        transfer.Transfer(curves, "m_CompressedRotationCurves");
    }
};

// The byte position of the first compressed rotation curve record of a clip's binary form.
size_t CompressedCurvesAt(AnimationClip& clip)
{
    // Writes the name alone to learn its size, then steps over three fields of four bytes: the
    // three flags with their padding, the count of the empty "m_RotationCurves" and the count of
    // the compressed curves. For "Walk" the name takes 4 + 4 bytes, so the first record is at 8 +
    // 12 = 20. This holds for a clip with m_Compressed set; for another clip only the offsets up
    // to the first count are meaningful.
    core::string name(clip.GetName());
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(name, "m_Name"); }).size() + 4 + 4 + 4;
}
}

// Fixture of the tests that work on a clip's bytes or text in memory, with no file and no
// persistent manager.
class AnimationClipFormat : public testing::Test
{
protected:
    // Runs once before the first test of the suite, so the tests share this registration and
    // should not undo it.
    static void SetUpTestSuite()
    {
        // The class's initialise hook registers the stored form's field renames.
        EnsureSceneGraphStarted();
        serialize_test::RegisterConversionsForTests();
    }
};

TEST_F(AnimationClipFormat, AClipWithoutMuscleClipWritesADefaultOneAndKeepsItWithoutCountingIt)
{
    ClipHandle clip(NewClip(""));
    EXPECT_EQ(nullptr, clip->GetMuscleClipRecord());
    // The record is null before this call and present after it, so the order of the checks around
    // the write matters.
    const std::vector<uint8_t> bytes = WriteClip(*clip);
    // name, three bools + 1, seven empty arrays, rate, wrap mode, bounds, the pair, two empty
    // arrays, two bools + 2, no events.
    EXPECT_EQ(4u + 4 + 28 + 32 + 4 + 2140 + 8 + 4 + 4, bytes.size());
    // An empty name takes the four bytes of its length, so bytes 4 to 6 are m_Legacy, m_Compressed
    // and m_UseHighQualityCurve and byte 7 is padding. The third flag is set on a new clip.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1, 0}), std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8));
    // The last eight bytes are the two trailing flags with two bytes of padding, then the
    // four-byte count of events. Stepping back 8 therefore lands on the flags.
    const size_t trailing = bytes.size() - 8;
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(bytes.begin() + trailing, bytes.begin() + trailing + 4));
    ASSERT_NE(nullptr, clip->GetMuscleClipRecord()) << "writing installs the default muscle clip";
    EXPECT_FALSE(clip->GetMuscleClipRecord()->m_Clip.IsNull());
    EXPECT_EQ(nullptr, clip->GetMuscleClip()) << "a size of 0 counts as no muscle clip";
    EXPECT_FALSE(clip->HasValidMuscleClip());

    ClipHandle read(NewClip());
    EXPECT_EQ(bytes.size(), ReadClip(bytes, *read));
    ASSERT_NE(nullptr, read->GetMuscleClipRecord());
    EXPECT_FALSE(read->HasValidMuscleClip());
    EXPECT_EQ(1.0f, read->GetMuscleClipRecord()->m_StopTime);

    // CopyBlob makes a copy of the record in one block and reports its size in bytes. Installing
    // that copy with its real size, which is not 0, is what turns the record into a muscle clip
    // that GetMuscleClip returns. The copy comes from the clip's own allocator and the test does
    // not free it after handing it over.
    size_t size = 0;
    ClipMuscleConstant* compiled = CopyBlob(*read->GetMuscleClipRecord(), read->GetAllocator(), size);
    read->SetMuscleClip(compiled, uint32_t(size));
    EXPECT_EQ(compiled, read->GetMuscleClip());
}

TEST_F(AnimationClipFormat, CompressedClipsStoreOnlyCompressedRotationCurvesAndReadBackWithinTheirStep)
{
    ClipHandle source(NewClip());
    AddRotationCurves(*source, 3);
    // The same curves once more, left uncompressed. They serve as the exact values to measure the
    // compressed read against, and as the counterpart for the layout checks.
    ClipHandle twin(NewClip());
    AddRotationCurves(*twin, 3);
    source->m_Compressed = true;

    const std::vector<uint8_t> bytes = WriteClip(*source);
    // Eight bytes before the first compressed record sits the count of "m_RotationCurves",
    // followed by the count of the compressed curves. For this name that is 20 - 8 = 12, so one
    // copy of eight bytes fetches both counts.
    const size_t rotationCountAt = CompressedCurvesAt(*source) - 8;
    int32_t counts[2] = {};
    std::memcpy(counts, bytes.data() + rotationCountAt, 8);
    EXPECT_EQ(0, counts[0]) << "no \"m_RotationCurves\"";
    EXPECT_EQ(3, counts[1]);
    const std::vector<uint8_t> uncompressed = WriteClip(*twin);
    // The size of the array with its own count in front. Adding it to the position of that count
    // therefore lands just past the last curve, on the count of the compressed curves.
    const size_t curvesSize = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(twin->m_RotationCurves, "c"); }).size();
    std::memcpy(&counts[0], uncompressed.data() + rotationCountAt, 4);
    std::memcpy(&counts[1], uncompressed.data() + rotationCountAt + curvesSize, 4);
    EXPECT_EQ(3, counts[0]);
    EXPECT_EQ(0, counts[1]) << "an uncompressed clip stores no compressed curves";

    ClipHandle binary(NewClip());
    // Starts with one curve on purpose: finding three after the read shows that the decompressed
    // curves replace the old ones and are not appended to them.
    AddRotationCurves(*binary, 1);
    EXPECT_EQ(bytes.size(), ReadClip(bytes, *binary));
    ClipHandle tolerant(NewClip());
    // The tolerant read goes by the stored type tree instead of the fixed layout, so it reaches
    // the decompression by another path and is held to the same result.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*source), *tolerant);
    for (AnimationClip* read : {binary.get(), tolerant.get()})
    {
        EXPECT_TRUE(read->m_Compressed);
        ASSERT_EQ(3u, read->m_RotationCurves.size());
        for (size_t c = 0; c < 3; ++c)
        {
            EXPECT_EQ(twin->m_RotationCurves[c].path, read->m_RotationCurves[c].path);
            // Values in steps of 2/1023 (the 9-bit component: 2/511), slopes in 1/63 of their range.
            ExpectSameKeys(twin->m_RotationCurves[c].curve, read->m_RotationCurves[c].curve, 2.0f / 511.0f, 1.0f / 63.0f);
        }
    }

    // Curves under "m_RotationCurves" of a compressed clip are not its curves.
    std::vector<uint8_t> flagged = uncompressed;
    // Position 20 less 8 is the first count, and four bytes before that the flags start, at byte
    // 8. One further is m_Compressed, byte 9. Setting it makes a form that claims compression
    // while its three curves stand under "m_RotationCurves" and its compressed array is empty.
    flagged[CompressedCurvesAt(*twin) - 8 - 4 + 1] = 1;
    ClipHandle ignored(NewClip());
    // The curves are still read in full, to keep the position right for the fields after them, and
    // then give way to the empty compressed array.
    EXPECT_EQ(flagged.size(), ReadClip(flagged, *ignored));
    EXPECT_TRUE(ignored->m_Compressed);
    EXPECT_EQ(0u, ignored->m_RotationCurves.size());
}

TEST_F(AnimationClipFormat, TheSkipOptionLeavesCompressedCurvesOutOnBothSides)
{
    ClipHandle source(NewClip());
    AddRotationCurves(*source, 2);
    source->m_Compressed = true;
    source->m_SampleRate = 24.0f;
    const std::vector<uint8_t> full = WriteClip(*source);
    // The source is compressed in both writes; the option alone makes the difference between the
    // two byte vectors.
    const std::vector<uint8_t> skipped = WriteClip(*source, kTransferSkipCompressedRotationCurves);
    // Four bytes before the first record is where the compressed count would stand. The count
    // checked next lies another four bytes back and belongs to "m_RotationCurves".
    const size_t at = CompressedCurvesAt(*source) - 4;
    EXPECT_EQ(0, *reinterpret_cast<const int32_t*>(skipped.data() + at - 4)) << "\"m_RotationCurves\" is written empty";
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    source->CompressRotationCurves(compressed);
    // Measured with the count of the array included, so the difference between the two forms
    // covers the count and the records together.
    const size_t compressedSize = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(compressed, "c"); }).size();
    EXPECT_EQ(full.size() - compressedSize, skipped.size()) << "no count and no records";

    TypeTree tree(kMemTypeTree);
    // The generator has to honour the same option as the write, or the type tree would describe a
    // field that the bytes do not hold.
    TypeTreeGenerator generator(tree, kTransferSkipCompressedRotationCurves);
    source->VirtualRedirectTransfer(generator);
    EXPECT_TRUE(serialize_test::Find(tree, {"m_CompressedRotationCurves"}).IsNull());
    EXPECT_FALSE(serialize_test::Find(tree, {"m_RotationCurves"}).IsNull());

    ClipHandle read(NewClip());
    AddRotationCurves(*read, 1);
    // A copy, not a reference, since the read works on the array this curve lives in.
    const RotationCurve before = read->m_RotationCurves[0];
    EXPECT_EQ(skipped.size(), ReadClip(skipped, *read, kTransferSkipCompressedRotationCurves));
    ASSERT_EQ(1u, read->m_RotationCurves.size()) << "the previous curves stay";
    EXPECT_TRUE(before.curve == read->m_RotationCurves[0].curve);
    // The sample rate is stored after the curves, so reading 24 shows that the reader left out
    // exactly what the writer did.
    EXPECT_EQ(24.0f, read->m_SampleRate);
}

TEST_F(AnimationClipFormat, CompressedCurvesWhoseCountsDisagreeAreReportedAndDropped)
{
    ClipHandle source(NewClip("Broken"));
    AddRotationCurves(*source, 3);
    source->m_Compressed = true;
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    source->CompressRotationCurves(compressed);
    // Gives the stored size of a single value by writing it alone. The sums below rely on each
    // member of a record having a size that is a multiple of four, so that no padding depends on
    // where the member stands.
    const auto sizeOf = [](auto& value) { return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(value, "v"); }).size(); };
    struct Case
    {
        const char* broken;
        size_t offsetInRecord; // where the count sits in the second record's form
        uint32_t count;
    };
    // A record stores its path, its times, its values and its slopes in this order. Each of the
    // packed arrays begins with its item count, so the end of one member is the position of the
    // next one's count.
    const size_t valuesAt = sizeOf(compressed[1].m_Path) + sizeOf(compressed[1].m_Times);
    const size_t slopesAt = valuesAt + sizeOf(compressed[1].m_Values);
    // For three keys the right counts are 3 values and 12 slopes. The cases have one value too
    // many, one slope too many and no slopes at all.
    const Case cases[] = {{"values", valuesAt, 4}, {"slopes", slopesAt, 13}, {"slopes", slopesAt, 0}};
    for (const Case& c : cases)
    {
        // Written anew for each case, so that the damage of one case does not carry over to the
        // next.
        std::vector<uint8_t> bytes = WriteClip(*source);
        // Steps over the whole first record, so the damage lands in Bone1. Hitting the middle
        // curve shows that the ones before and after it both survive.
        const size_t at = CompressedCurvesAt(*source) + sizeOf(compressed[0]) + c.offsetInRecord;
        // Checks that the computed position really holds the count before it is overwritten. If
        // the layout of the record changes, the test stops here and does not damage some other
        // field.
        ASSERT_EQ(c.offsetInRecord == valuesAt ? 3u : 12u, *reinterpret_cast<uint32_t*>(bytes.data() + at));
        std::memcpy(bytes.data() + at, &c.count, 4);
        ClipHandle read(NewClip());
        TestConsoleCapture console;
        // Only the count is changed and the packed data behind it is not, so the form still has
        // its full length and can be read to its end.
        EXPECT_EQ(bytes.size(), ReadClip(bytes, *read));
        ASSERT_EQ(2u, read->m_RotationCurves.size()) << c.broken;
        EXPECT_EQ("Bone0", read->m_RotationCurves[0].path);
        EXPECT_EQ("Bone2", read->m_RotationCurves[1].path);
        EXPECT_NE(std::string::npos, console.GetText().find("'Broken'")) << console.GetText();
        EXPECT_NE(std::string::npos, console.GetText().find("Bone1")) << console.GetText();
    }
}

TEST_F(AnimationClipFormat, OlderAnimatorMotionCurvesOfNonHumanoidClipsBecomeRootCurves)
{
    struct Case
    {
        int32_t version;
        ClassID classID;
        const char* attribute;
        bool humanoid;
        const char* expected;
    };
    // The first two cases are renamed, for versions 4 and 3. Each of the others changes one
    // condition of the first and keeps the old name: a humanoid clip, a class other than the
    // Animator, an attribute that merely begins like a motion curve, and version 5.
    const Case cases[] = {
        {4, kAnimatorClassID, "MotionQ.w", false, "RootQ.w"},
        {3, kAnimatorClassID, "MotionT.x", false, "RootT.x"},
        {4, kAnimatorClassID, "MotionQ.w", true, "MotionQ.w"},
        {4, Object::GetClassTypeStatic().classID, "MotionQ.w", false, "MotionQ.w"},
        {4, kAnimatorClassID, "MotionQ.ww", false, "MotionQ.ww"},
        {5, kAnimatorClassID, "MotionQ.w", false, "MotionQ.w"},
    };
    for (const Case& c : cases)
    {
        ClipHandle source(NewClip());
        AddAnimatorCurve(*source, c.attribute, c.classID);
        OlderClip older{*source, c.version, 0};
        const serialize_test::StoredForm form = serialize_test::Store(older);
        ClipHandle read(NewClip());
        if (c.humanoid)
        {
            // Makes the clip that is read into humanoid before the read: slot 60 names curve 0,
            // where an unanimated slot would hold -1. The size passed is 1 because a size of 0
            // counts as no muscle clip.
            ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(read->GetAllocator(), 16);
            muscle->m_IndexArray[60] = 0;
            read->SetMuscleClip(muscle, 1);
        }
        serialize_test::ReadObjectTolerantly(form, *read);
        ASSERT_EQ(1u, read->m_FloatCurves.size());
        EXPECT_STREQ(c.expected, read->m_FloatCurves[0].attribute.c_str()) << c.version << " " << c.attribute;
    }
}

// ---------------------------------------------------------------------------------------------
// Clips of serialized files, formats 17 and 20.

class AnimationClipFile : public persistent_manager_test::PersistentManagerTest, public testing::WithParamInterface<int32_t>
{
protected:
    // The initialise hook run here registers the field renames, without which a stored
    // "m_UseCompression" would not reach m_Compressed.
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }

    // The stored form as the only object of the file name (path ID 1), with its type tree.
    std::string WriteClipFile(const std::string& name, const serialize_test::StoredForm& form, bool typeTrees = true)
    {
        // The test parameter is the format of the file. Without type trees the file does not
        // describe its fields, so typeTrees = false suits forms in the clip's current layout;
        // forms from OlderClip and RenamedCompressionClip need the tree to be understood.
        SerializedFileWriter writer(GetParam(), typeTrees);
        // The object refers to its type by the index returned here, so the type is added first.
        const int32_t type = writer.AddType(AnimationClip::GetClassTypeStatic().classID, &form.tree);
        writer.AddObject(1, type, form.bytes.data(), form.bytes.size());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        const std::string path = PathOf(name);
        EXPECT_TRUE(vfs_test::WriteWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }
    // Goes the way of a real load: the path and path ID 1 give an instance ID, and resolving the
    // pointer brings the object in. The clip is not the caller's to destroy, so the tests do not
    // put it into a ClipHandle.
    AnimationClip* Load(const std::string& path) { return PPtr<AnimationClip>(Manager().GetInstanceIDFromPathAndFileID(path, 1)).Get(); }
};

// Each TEST_P of this fixture runs twice, once for each format.
INSTANTIATE_TEST_SUITE_P(Formats, AnimationClipFile, testing::Values(17, 20));

TEST_P(AnimationClipFile, UpToVersionFiveTheAnimationTypeDecidesWhetherAClipIsLegacy)
{
    struct Case
    {
        int32_t version;
        bool storedLegacy;
        int32_t animationType;
        bool legacy;
    };
    // Up to version 5 the stored flag is overruled: type 2 turns a stored true into false, while
    // type 1 or no type gives a legacy clip even from a stored false. In version 6 the flag counts
    // and the type is ignored, as {6, false, 1} shows.
    const Case cases[] = {{5, false, 0, true}, {5, true, 2, false}, {4, false, 1, true}, {6, false, 1, false}, {6, true, 0, true}};
    // Numbers the files, so that each case loads from a path of its own and cannot get the clip
    // that an earlier case loaded.
    int file = 0;
    for (const Case& c : cases)
    {
        ClipHandle source(NewClip());
        source->m_Legacy = c.storedLegacy;
        OlderClip older{*source, c.version, c.animationType};
        AnimationClip* read = Load(WriteClipFile("clip" + std::to_string(file++), serialize_test::Store(older)));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(c.legacy, read->m_Legacy) << c.version << " " << c.animationType;
        EXPECT_EQ(c.legacy, read->IsLegacyClip());
    }
}

TEST_P(AnimationClipFile, AVersionFourClipRenamesItsAnimatorMotionCurvesOnLoad)
{
    ClipHandle source(NewClip());
    AddAnimatorCurve(*source, "MotionQ.w");
    // The same attribute on another class, as a control: the rename has to look at the class and
    // not just at the attribute.
    AddAnimatorCurve(*source, "MotionQ.w", Object::GetClassTypeStatic().classID);
    OlderClip older{*source, 4, 0};
    AnimationClip* read = Load(WriteClipFile("old", serialize_test::Store(older)));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2u, read->m_FloatCurves.size());
    EXPECT_EQ("RootQ.w", read->m_FloatCurves[0].attribute);
    EXPECT_EQ("MotionQ.w", read->m_FloatCurves[1].attribute);
    EXPECT_EQ(kAnimatorClassID, read->m_FloatCurves[0].classID->classID);
}

TEST_P(AnimationClipFile, ACompressionFlagStoredUnderItsFormerNameStillDecompressesTheCurves)
{
    ClipHandle twin(NewClip());
    AddRotationCurves(*twin, 2);
    RenamedCompressionClip stored;
    stored.name = "Old";
    // Compresses the twin's curves directly into the stored form. The twin itself keeps its exact
    // curves and stays the reference for the comparison below.
    twin->CompressRotationCurves(stored.curves);
    AnimationClip* read = Load(WriteClipFile("renamed", serialize_test::Store(stored)));
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("Old", read->GetName());
    EXPECT_TRUE(read->m_Compressed);
    ASSERT_EQ(2u, read->m_RotationCurves.size());
    // The second curve is compared, which is only right if the first record was read at its full
    // length.
    ExpectSameKeys(twin->m_RotationCurves[1].curve, read->m_RotationCurves[1].curve, 2.0f / 511.0f, 1.0f / 63.0f);
    EXPECT_TRUE(read->m_UseHighQualityCurve) << "absent fields keep a new clip's values";
    EXPECT_EQ(60.0f, read->m_SampleRate);
    EXPECT_NE(nullptr, read->GetMuscleClipRecord());
}

TEST_P(AnimationClipFile, ACraftedCompressedCurveWithMoreTimesThanValuesIsDroppedWhenTheClipLoads)
{
    ClipHandle source(NewClip("Crafted"));
    AddRotationCurves(*source, 2);
    source->m_Compressed = true;
    serialize_test::StoredForm form = serialize_test::StoreObject(*source);
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    source->CompressRotationCurves(compressed);
    core::string path = compressed[0].m_Path;
    const size_t pathSize = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(path, "p"); }).size();
    // The first record's times item count: one key more than its values and slopes.
    const size_t at = CompressedCurvesAt(*source) + pathSize;
    // Makes sure that the position holds the count of the three keys before the bytes are changed.
    ASSERT_EQ(3u, *reinterpret_cast<uint32_t*>(form.bytes.data() + at));
    // Changes the lowest byte of the little-endian count, which turns 3 into 4 and leaves the
    // other three bytes at 0.
    form.bytes[at] = 4;
    // Files without and with type trees are loaded along different read paths, and each of them
    // has to drop the curve by itself.
    for (const bool typeTrees : {false, true})
    {
        TestConsoleCapture console;
        AnimationClip* read = Load(WriteClipFile(typeTrees ? "trees" : "plain", form, typeTrees));
        ASSERT_NE(nullptr, read);
        // The damaged record is the first one, so the remaining curve moves to index 0 and is
        // Bone1.
        ASSERT_EQ(1u, read->m_RotationCurves.size()) << typeTrees;
        EXPECT_EQ("Bone1", read->m_RotationCurves[0].path);
        EXPECT_NE(std::string::npos, console.GetText().find("'Crafted'")) << console.GetText();
    }
}

TEST_P(AnimationClipFile, AStoredMuscleClipSizeLargerThanItsRecordCanTakeDropsOnlyTheMuscleClip)
{
    ClipHandle source(NewClip());
    JSONRead reader(kAuthoredClip, 0);
    reader.Transfer(*source, "clip");
    serialize_test::StoredForm form = serialize_test::StoreObject(*source);
    // The stored size field: the only aligned word holding the authored size.
    size_t at = 0;
    int found = 0;
    // Searches for the field by its value instead of by an offset, as curves and names of varying
    // length stand before it. Exactly one match is required, because with two the patch below
    // could hit an unrelated field.
    for (size_t i = 0; i + 4 <= form.bytes.size(); i += 4)
        if (*reinterpret_cast<const uint32_t*>(form.bytes.data() + i) == source->GetMuscleClipSize())
        {
            at = i;
            ++found;
        }
    ASSERT_EQ(1, found);
    // The upper bound that a stored size is checked against. The size of an actual copy, measured
    // next, has to lie within it, or sizes of sound clips would be refused.
    const size_t most = source->GetMuscleClipRecord()->GetMostImageBytes();
    size_t image = 0;
    CopyBlob(*source->GetMuscleClipRecord(), source->GetAllocator(), image);
    ASSERT_LE(image, most);
    // 4 GiB - 1 is more than the rest of the data can back: it is not reserved either.
    const uint32_t sizes[] = {0xFFFFFFFFu, uint32_t(most + 1), uint32_t(most), uint32_t(image)};
    int file = 0;
    for (const uint32_t size : sizes)
        for (const bool typeTrees : {false, true})
        {
            // The same four bytes are overwritten in each round, so the form needs no restoring in
            // between.
            std::memcpy(form.bytes.data() + at, &size, 4);
            TestConsoleCapture console;
            AnimationClip* read = Load(WriteClipFile("sized" + std::to_string(file++), form, typeTrees));
            ASSERT_NE(nullptr, read);
            ExpectOnlyTheMuscleClipDropped(*read, size <= most ? size : 0, console.GetText());
        }
}

// ---------------------------------------------------------------------------------------------

TEST_F(AnimationClipFormat, AnAuthoredClipRoundTripsFieldForFieldThroughTextBinaryAndTolerantReads)
{
    ClipHandle authored(NewClip(""));
    JSONRead reader(kAuthoredClip, 0);
    // Checked before the transfer, because after a parse error the clip would simply keep its
    // defaults and the failure would show up far from its cause.
    ASSERT_FALSE(reader.HasParseError()) << reader.GetParseErrorMessage() << " at " << reader.GetParseErrorOffset();
    reader.Transfer(*authored, "clip");
    // The checks up to the first write look at the values themselves. Without them the round trips
    // would also pass if the text had not been read, since two clips full of defaults agree as
    // well.
    ASSERT_STREQ("Hop", authored->GetName());
    ASSERT_EQ(1u, authored->m_PPtrCurves.size());
    ASSERT_EQ(2, authored->m_RotationCurves[0].curve.GetKeyCount());
    EXPECT_EQ(kKeyframeWeightedBoth, authored->m_RotationCurves[0].curve.GetKey(1).weightedMode);
    EXPECT_EQ(212, authored->m_PPtrCurves[0].classID->classID);
    ASSERT_NE(nullptr, authored->GetMuscleClip());
    // One streamed curve, two dense curves and one constant make four.
    EXPECT_EQ(4u, authored->GetMuscleClip()->m_Clip->GetCurveCount());
    // The text gives ten entries for the slot table, so slot 9 is the last one it sets and slot 10
    // the first to keep its default.
    EXPECT_EQ(2, authored->GetMuscleClip()->m_IndexArray[9]);
    EXPECT_EQ(-1, authored->GetMuscleClip()->m_IndexArray[10]) << "slots the text leaves out stay unanimated";
    EXPECT_FALSE(authored->GetMuscleClip()->m_StartAtOrigin);

    ClipHandle binary(NewClip());
    const std::vector<uint8_t> bytes = WriteClip(*authored);
    EXPECT_EQ(bytes.size(), ReadClip(bytes, *binary));
    ExpectSameClip(*authored, *binary);
    // A second write has to give the same bytes. This also covers what the field comparison does
    // not look at, such as the padding and the order of the fields.
    EXPECT_EQ(bytes, WriteClip(*binary));

    ClipHandle tolerant(NewClip());
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*authored), *tolerant);
    ExpectSameClip(*authored, *tolerant);

    // Written by the engine and not by hand, so this text also tests the writer, where the
    // authored text tested the reader alone.
    const std::string text = json_test::Written([&](JSONWrite& writer) { writer.Transfer(*authored, "clip"); });
    ClipHandle fromText(NewClip());
    JSONRead again(text.c_str(), 0);
    again.Transfer(*fromText, "clip");
    ExpectSameClip(*authored, *fromText);

    // The remapping pass sees the references of the float and object-reference curves, the
    // bindings and the events, in that order.
    animation_test::RecordingIDFunctor recorder;
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, false);
    remap.SetGenerateIDFunctor(&recorder);
    authored->VirtualRedirectTransfer(remap);
    // The first 0 is the script of the float curve. Then come the two keys of the object reference
    // curve and its script: 1001, 1002, 0. The two bindings add their scripts, 0 and 0, the
    // mapping adds 1001 and 1002, and the event ends the list with 1001. Null references are
    // visited like others.
    EXPECT_EQ((std::vector<InstanceID>{0, 1001, 1002, 0, 0, 0, 1001, 1002, 1001}), recorder.seen);
}

TEST_F(AnimationClipFormat, AMuscleClipSizeInTextLargerThanItsRecordCanTakeDropsOnlyTheMuscleClip)
{
    std::string text(kAuthoredClip);
    const size_t at = text.find("2460");
    ASSERT_NE(std::string::npos, at);
    // Still fits into 32 unsigned bits, whose largest value is 4294967295, so the number arrives
    // as written and is refused for its size and not for its form.
    text.replace(at, 4, "4000000000");
    ClipHandle read(NewClip(""));
    TestConsoleCapture console;
    JSONRead reader(text.c_str(), 0);
    reader.Transfer(*read, "clip");
    ExpectOnlyTheMuscleClipDropped(*read, 0, console.GetText());
}

TEST_F(AnimationClipFormat, TheClipMessagesAreDefinedWithTheClipAsTheParameterOfTheTwoThatNameIt)
{
    struct Case
    {
        const char* name;
        const ClassType* parameterType;
    };
    const Case cases[] = {{"OnDidModifyMotion", nullptr},
                          {"OnDidDeleteMotion", &AnimationClip::GetClassTypeStatic()},
                          {"OnDidChangeMotionEvents", &AnimationClip::GetClassTypeStatic()}};
    for (const Case& c : cases)
    {
        const MessageIdentifier* found = nullptr;
        // Searches the registered messages by the text of the name, as no identifier object is at
        // hand here. A message that is not registered leaves found null and stops the test with
        // its name.
        for (const MessageIdentifier* message : GetRegisteredMessages())
            if (std::strcmp(message->messageName, c.name) == 0)
                found = message;
        ASSERT_NE(nullptr, found) << c.name;
        EXPECT_EQ(c.parameterType, found->parameterType) << c.name;
        EXPECT_EQ(0, found->options) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Muscle clips whose indices or counts leave their own arrays.

namespace
{
// A built clip whose root curves (slots 7, 9 and 13) are streamed, dense and constant, beside a
// transform's position curve; its Animator curves are bound to their slots as the animator's
// muscle binding binds them.
ClipHandle BuiltRootCurveClip()
{
    // Stands first so that the channel table is filled for the whole function, including the slot
    // lookup after the build. It is emptied again on return, so a second lookup needs its own
    // table.
    animation_test::ScopedMuscleCurveTable table;
    ClipHandle clip(NewClip("Hop"));
    clip->m_UseHighQualityCurve = false;
    clip->m_SampleRate = 30.0f;
    Vector3Curve position;
    position.AddKey(Vector3Keyframe(0.0f, Vector3f(0, 0, 0)));
    position.AddKey(Vector3Keyframe(2.0f, Vector3f(2, 4, 6)));
    clip->AddPositionCurve(position, core::string("Body"));
    const ClassType* animator = ClassTypeFromStoredID(kAnimatorClassID);
    // One frame at the sample rate of 30 set above. The keys of RootT.z lie on three successive
    // frames.
    const float period = 1.0f / 30.0f;
    // Three shapes, one for each kind of storage. RootT.x has two keys ten seconds apart and is
    // streamed. RootT.z has a key on each frame and is sampled; it climbs 0.1 per 1/30 second,
    // which is its slope of 3. RootQ.w stays at 1 and becomes a constant.
    const std::pair<const char*, AnimationCurve> roots[] = {
        {"RootT.x", animation_test::Curve({animation_test::Key(0, 0), animation_test::Key(10, 1)})},
        {"RootT.z",
         animation_test::Curve({animation_test::Key(0, 0, 3), animation_test::Key(period, 0.1f, 3), animation_test::Key(2 * period, 0.2f, 3)})},
        {"RootQ.w", animation_test::Curve({animation_test::Key(0, 1), animation_test::Key(2, 1)})},
    };
    for (const auto& [attribute, curve] : roots)
        clip->AddFloatCurve(curve, core::string(""), animator, core::string(attribute), PPtr<MonoScript>());
    // Fills both the muscle clip and the bindings, so the loop below has nothing to work on before
    // this call.
    clip->BuildMuscleClip();
    // Running index of the first curve that belongs to the current binding. The position binding
    // comes first and takes curves 0 to 2, so the three root curves follow as 3, 4 and 5, six
    // curves in all.
    uint32_t curveIndex = 0;
    for (GenericBinding& binding : clip->m_ClipBindingConstant.genericBindings)
    {
        if (binding.typeID == kAnimatorClassID)
        {
            // After the build the attribute is a hash of the name. The slot has to be looked up
            // before the attribute is overwritten with it, as the hash is gone afterwards.
            const int32_t slot = zezazor::animation::MuscleIndexFromAttributeHash(binding.attribute);
            EXPECT_GE(slot, 0);
            binding.attribute = uint32_t(slot);
            binding.customType = kBindMuscle;
            // The link that playback follows: from the slot of the human model to the curve that
            // holds its value.
            clip->GetMuscleClip()->m_IndexArray[slot] = int32_t(curveIndex);
        }
        // Advances for transform bindings too, by as many curves as they feed. Counting bindings
        // instead of curves would make the root slots point into the position's curves.
        curveIndex += uint32_t(GetTransformCurveCount(binding));
    }
    return clip;
}

// What plays from a muscle clip: its values and root transform at a few times, and the root
// transform at its start.
std::vector<float> Played(const ClipMuscleConstant& muscle)
{
    namespace za = zezazor::animation;
    // Declared before the evaluator and therefore destroyed after it, since the evaluator returns
    // its memory to this allocator in its destructor.
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    animation_test::ClipEvaluator evaluator(*muscle.m_Clip, heap);
    std::vector<float> played;
    // The times cover a moment before the clip, its start, 0.05 s, which is frame 1.5 and so lies
    // between two samples, two times further in, and 12 s, past the last key at 10.
    for (float time : {-1.0f, 0.0f, 0.05f, 0.5f, 2.0f, 12.0f})
    {
        // The pointer leads into the evaluator's single output, which the next call of At
        // overwrites, so the values are copied out at once.
        const float* values = evaluator.At(time);
        played.insert(played.end(), values, values + muscle.m_Clip->GetCurveCount());
        const za::xform root = za::GetXFromValues(muscle, values, za::kRootCurveFirst);
        // Of the root transform, only the three channels that the built clip animates are kept.
        // For its six curves this makes 9 numbers per time, 54 for the six times, and 3 more for
        // the start: 57 in all.
        played.insert(played.end(), {root.t.x, root.t.z, root.q.w});
    }
    const za::xform start = za::GetStartXFromDeltas(muscle, za::kRootCurveFirst);
    played.insert(played.end(), {start.t.x, start.t.z, start.q.w});
    return played;
}

// The clip read from the written one by the binary read and by the tolerant read.
std::vector<ClipHandle> ReadBack(AnimationClip& written)
{
    // The binary read is the first element and the tolerant read the second. Each goes into a new
    // clip, so neither can profit from what the other has set.
    std::vector<ClipHandle> read;
    read.emplace_back(NewClip(""));
    const std::vector<uint8_t> bytes = WriteClip(written);
    EXPECT_EQ(bytes.size(), ReadClip(bytes, *read.back()));
    read.emplace_back(NewClip(""));
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(written), *read.back());
    return read;
}
}

TEST_F(AnimationClipFormat, ASoundBuiltClipIsAcceptedWhenReadAndPlaysAsBuilt)
{
    ClipHandle built = BuiltRootCurveClip();
    const ClipMuscleConstant* muscle = built->GetMuscleClip();
    ASSERT_NE(nullptr, muscle);
    const zezazor::animation::Clip& curves = *muscle->m_Clip;
    // Makes sure that the built clip really has curves of all three kinds and a bound root slot.
    // If the build chose another storage, the comparisons below would pass while covering less.
    ASSERT_GT(curves.m_StreamedClip.curveCount, 0u);
    ASSERT_GT(curves.m_DenseClip.m_CurveCount, 0u);
    ASSERT_GT(curves.m_ConstantClip.data.m_Count, 0u);
    ASSERT_NE(-1, muscle->m_IndexArray[zezazor::animation::kRootCurveFirst]);
    const std::vector<float> played = Played(*muscle);
    TestConsoleCapture console;
    for (ClipHandle& read : ReadBack(*built))
    {
        ASSERT_NE(nullptr, read->GetMuscleClip());
        // Compared without a tolerance: the stored data is meant to come back unchanged, and the
        // same evaluation on the same data gives the same floats.
        EXPECT_EQ(played, Played(*read->GetMuscleClip()));
        EXPECT_EQ(built->m_ClipBindingConstant.genericBindings.size(), read->m_ClipBindingConstant.genericBindings.size());
    }
    // The capture starts after the build and the first playing, so a sound clip has to be read
    // both ways without any message.
    EXPECT_EQ("", console.GetText());
}

TEST_F(AnimationClipFormat, AMuscleClipWhoseIndicesOrCountsLeaveItsArraysIsRefusedWhenReadAndTheClipPlaysNothing)
{
    namespace za = zezazor::animation;
    using Damage = void (*)(ClipMuscleConstant&, AnimationClip&);
    // A case is one change to a sound clip and the part of the report that has to name it. The
    // lambdas capture nothing, which lets them convert to the plain function pointer.
    struct Case
    {
        const char* name;
        Damage damage;
        const char* reported;
    };
    // The numbers in the expected reports follow from the built clip: four bindings feed six
    // curves, so valid curve indices run from 0 to 5 and -1 marks an unanimated slot. Index 6 is
    // thus the first one past the curves, and -2 is neither a curve nor the mark. Changing
    // BuiltRootCurveClip changes these texts too.
    const Case cases[] = {
        {"a root slot past the curves",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_IndexArray[7] = int32_t(za::GetClipCurveCount(m)); },
         "curve slot 7 names curve 6 of 6"},
        {"a root slot below -1", [](ClipMuscleConstant& m, AnimationClip&) { m.m_IndexArray[13] = -2; }, "curve slot 13 names curve -2 of 6"},
        {"a humanoid slot far past the curves", [](ClipMuscleConstant& m, AnimationClip&) { m.m_IndexArray[150] = 1 << 30; }, "curve slot 150 names"},
        {"a key naming a curve past the streamed ones",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_StreamedClip.data[2] = m.m_Clip->m_StreamedClip.curveCount; },
         "a key of its key stream names curve"},
        {"a frame of more keys than the stream holds",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_StreamedClip.data[1] = 1u << 20; },
         "a frame at word 0 of its key stream holds 1048576 keys past"},
        {"a stream without its closing frame",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_StreamedClip.data.m_Count -= 2; },
         "ends without its closing frame"},
        {"dense curves without a frame",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_DenseClip.m_FrameCount = 0; },
         "sampled curves have 0 frames"},
        {"a frame more than the samples hold",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_DenseClip.m_FrameCount += 1; },
         "its sample array holds"},
        {"a dense curve more than the samples hold",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_Clip->m_DenseClip.m_CurveCount += 1; },
         "its sample array holds"},
        {"start and stop values short of the curves",
         [](ClipMuscleConstant& m, AnimationClip&) { m.m_ValueArrayDelta.m_Count -= 1; },
         "it has 5 start and stop values for 6 curves"},
        {"a reference pose short of the curves",
         [](ClipMuscleConstant& m, AnimationClip& clip) {
             // Taken from the clip's own allocator, like the rest of its muscle data. One value
             // for six curves is wrong, while an empty reference pose, as built clips and the
             // authored one may have, is accepted.
             float* reference = static_cast<float*>(clip.GetAllocator().Allocate(sizeof(float), 4));
             *reference = 0.0f;
             m.m_ValueArrayReferencePose.m_Count = 1;
             m.m_ValueArrayReferencePose.m_Data.Set(reference);
         },
         "its reference pose has 1 values for 6 curves"},
        {"more curves than a binding can name",
         [](ClipMuscleConstant& m, AnimationClip& clip) {
             // Replaces the one constant by 40000, which with the five other curves makes 40005.
             // The array really holds that many floats, so the count agrees with its data and the
             // limit alone is broken.
             const uint32_t count = 40000;
             float* constants = static_cast<float*>(clip.GetAllocator().Allocate(count * sizeof(float), 4));
             std::fill(constants, constants + count, 1.0f);
             m.m_Clip->m_ConstantClip.data.m_Count = count;
             m.m_Clip->m_ConstantClip.data.m_Data.Set(constants);
         },
         "curves, more than 32767"},
        {"bindings that feed fewer curves",
         [](ClipMuscleConstant&, AnimationClip& clip) { clip.m_ClipBindingConstant.genericBindings.pop_back(); },
         "its 3 bindings feed 5 curves of 6"},
        {"bindings that feed more curves",
         [](ClipMuscleConstant&, AnimationClip& clip) {
             dynamic_array<GenericBinding>& bindings = clip.m_ClipBindingConstant.genericBindings;
             // Repeats the last binding, which feeds one curve, so the sum goes from 6 to 7 and
             // the number of bindings from 4 to 5.
             bindings.push_back(bindings.back());
         },
         "its 5 bindings feed 7 curves of 6"},
        {"a transform binding of no transform channel",
         [](ClipMuscleConstant&, AnimationClip& clip) {
             for (GenericBinding& binding : clip.m_ClipBindingConstant.genericBindings)
                 if (binding.attribute == kBindTransformPosition)
                     binding.attribute = 9;
         },
         "animates the transform channel 9"},
        {"a transform binding of channel 0 among bindings that feed every curve",
         [](ClipMuscleConstant&, AnimationClip& clip) {
             // The position's three curves fed by three bindings of channel 0, one curve each.
             dynamic_array<GenericBinding>& bindings = clip.m_ClipBindingConstant.genericBindings;
             // One binding of three curves turns into three bindings of one curve each, so the sum
             // stays at six. The comparison of the counts therefore finds nothing, and the check
             // of the channel itself has to refuse the clip.
             for (size_t i = 0; i < bindings.size(); ++i)
                 if (IsTransformBinding(bindings[i]) && bindings[i].attribute == kBindTransformPosition)
                 {
                     bindings[i].attribute = 0;
                     // A copy, because the insertion moves the elements and a reference into the
                     // array would not survive it.
                     const GenericBinding channelZero = bindings[i];
                     bindings.insert(bindings.begin() + i, 2, channelZero);
                     // The insertion has shifted the elements behind i, and the clip has a single
                     // position binding, so the search ends here.
                     break;
                 }
         },
         "binding 0 animates the transform channel 0"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, since the damage is done in place and several cases change
        // counts or pointers for good.
        ClipHandle damaged = BuiltRootCurveClip();
        // The reports name six curves, so this is confirmed before the damage; a changed build
        // then fails here with a clear number.
        ASSERT_EQ(6u, za::GetClipCurveCount(*damaged->GetMuscleClip())) << c.name;
        c.damage(*damaged->GetMuscleClip(), *damaged);
        // Starts after the damage is done, so the text holds what writing and reading the clip
        // reported.
        TestConsoleCapture console;
        const std::vector<ClipHandle> reads = ReadBack(*damaged);
        // Reported by each read, naming the clip.
        const std::string report = std::string("The animation clip 'Hop' cannot be loaded: ");
        const std::string& text = console.GetText();
        const size_t first = text.find(report);
        ASSERT_NE(std::string::npos, first) << c.name << ": " << text;
        // Searching on from just behind the first match finds the second report. Two are needed
        // because the clip is read twice, and one read that stays silent would otherwise go
        // unnoticed.
        EXPECT_NE(std::string::npos, text.find(report, first + 1)) << c.name << ": " << text;
        EXPECT_NE(std::string::npos, text.find(c.reported, first)) << c.name << ": " << text;
        for (const ClipHandle& read : reads)
        {
            // The muscle clip, its size and its bindings go together. Bindings left behind would
            // name curves that no longer exist.
            EXPECT_EQ(nullptr, read->GetMuscleClip()) << c.name;
            EXPECT_EQ(0u, read->GetMuscleClipSize()) << c.name;
            EXPECT_TRUE(read->m_ClipBindingConstant.genericBindings.empty()) << c.name;
            // The default record: no curves, the default time range.
            ASSERT_NE(nullptr, read->GetMuscleClipRecord()) << c.name;
            EXPECT_EQ(0u, za::GetClipCurveCount(*read->GetMuscleClipRecord())) << c.name;
            // A refused clip falls back to the default range, so its length is 1 and not the 10
            // seconds of the built curves.
            EXPECT_EQ(1.0f, read->GetClipLength()) << c.name;
        }
    }
}
