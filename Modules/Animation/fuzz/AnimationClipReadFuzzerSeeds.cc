// Writes the seed corpus of the animation clip reader's fuzz target: a clip with curves of every
// kind, events and a compiled muscle clip with its bindings, stored plain and compressed, read in
// binary, tolerantly (as stored today and as version 4) and as text.
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/BaseClasses/ClassTypeTransfer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The compiled muscle clip and its bindings as text.
const char* const kMuscleClip = R"({"clip": {
  "m_Name": "Seed",
  "m_MuscleClipSize": 2536,
  "m_MuscleClip": {
    "m_Clip": {"data": {
      "m_StreamedClip": {"data": [0, 1, 0, 0, 0, 0, 1065353216, 2139095040, 0], "curveCount": 1},
      "m_DenseClip": {"m_FrameCount": 2, "m_CurveCount": 2, "m_SampleRate": 30, "m_BeginTime": 0.25, "m_SampleArray": [1, 2, 3, 4]},
      "m_ConstantClip": {"data": [0.5]}}},
    "m_StopTime": 1.5,
    "m_IndexArray": [-1, -1, -1, -1, -1, -1, -1, 0, 1, 2],
    "m_ValueArrayDelta": [{"m_Start": 0, "m_Stop": 1}, {"m_Start": 2, "m_Stop": 3}, {"m_Start": 4, "m_Stop": 5}, {"m_Start": 0.5, "m_Stop": 0.5}],
    "m_ValueArrayReferencePose": [1, 2, 3, 4]},
  "m_ClipBindingConstant": {
    "genericBindings": [
      {"path": 3101, "attribute": 1, "script": {"m_FileID": 0, "m_PathID": 0}, "typeID": 4, "customType": 0, "isPPtrCurve": 0},
      {"path": 3102, "attribute": 77, "script": {"m_FileID": 0, "m_PathID": 0}, "typeID": 212, "customType": 5, "isPPtrCurve": 1}],
    "pptrCurveMapping": [{"m_FileID": 1001, "m_PathID": 0}]},
  "m_Events": [{"time": 0.5, "functionName": "OnHop", "data": "high", "floatParameter": 2.5, "intParameter": 7}]
}})";

// Appends to whatever curve lists the clip already holds and clears nothing. Each reference from
// emplace_back is used up before the same list grows again, since growth may move the elements it
// points into.
void AddCurves(AnimationClip& clip)
{
    for (int c = 0; c < 2; ++c)
    {
        RotationCurve& rotation = clip.m_RotationCurves.emplace_back();
        rotation.path = ("Bone" + std::to_string(c)).c_str();
        for (int k = 0; k < 3; ++k)
        {
            // The half angle in sine and cosine gives a unit quaternion that turns by a radians
            // about Y. For the second bone's last key, c = 1 and k = 2 give a = 1.2, so the key at
            // 0.5 s holds (0, sin 0.6, 0, cos 0.6). The two bones thus get different values at
            // equal times.
            const float a = 0.4f * float(k + c);
            rotation.curve.AddKey(QuaternionKeyframe(0.25f * float(k), Quaternionf(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f))));
        }
    }
    VectorCurve& position = clip.m_PositionCurves.emplace_back();
    position.path = "Bone0";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 1.0f, 0.0f)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1.0f, 1.0f, 0.0f)));
    FloatCurve& motion = clip.m_FloatCurves.emplace_back();
    motion.attribute = "MotionQ.w";
    motion.classID = ClassTypeFromStoredID(kAnimatorClassID);
    motion.curve.AddKey(Keyframe(0.0f, 1.0f));
    motion.curve.AddKey(Keyframe(0.5f, 0.0f));
    PPtrCurve& sprite = clip.m_PPtrCurves.emplace_back();
    sprite.attribute = "m_Sprite";
    // One default key is enough to make the object-reference curve's key list non-empty.
    sprite.curve.emplace_back();
}

std::vector<uint8_t> Stored(AnimationClip& clip)
{
    return fuzz_support::WriteStored(clip);
}
}

int main(int argc, char** argv)
{
    // The argument is where every seed is written, so nothing is built without it.
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    fuzz_support::TemporaryObject<AnimationClip> clip(VZ_NEW(AnimationClip, kMemTempAlloc)(kMemTempAlloc));
    JSONRead reader(kMuscleClip, 0);
    // The name must match the outer key of the JSON text. That text lists no curves, which is why
    // AddCurves supplies them afterwards.
    reader.Transfer(*clip, "clip");
    AddCurves(*clip);
    // Taken before m_Compressed is set below; after that point both binary seeds would be stored
    // compressed.
    const std::vector<uint8_t> plain = Stored(*clip);
    std::string text = json_test::Written([&](JSONWrite& writer) { writer.Transfer(*clip, "clip"); });
    // The lead byte is put in by hand here, so the JSON itself begins at the second byte of the
    // seed.
    text.insert(text.begin(), '\2');
    clip->m_Compressed = true;
    // The chain stops at the first write that fails, and the exit code reports it. The second
    // Stored call runs with the flag already set, so it yields the compressed form. Only the plain
    // seed is also written as version 4.
    const bool written = fuzz_support::WriteSeedsOfEitherKind(argv[1], "plain", plain, {4}) &&
                         fuzz_support::WriteSeedsOfEitherKind(argv[1], "compressed", Stored(*clip)) &&
                         fuzz_support::WriteSeed(argv[1], "text", std::vector<uint8_t>(text.begin(), text.end()));
    return written ? 0 : 1;
}
