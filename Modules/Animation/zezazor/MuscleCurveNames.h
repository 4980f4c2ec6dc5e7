#pragma once
// The one table of the 200 humanoid curve channels. Channel i is slot i of every clip's index
// array and names one value of a human pose: 0-6 the motion, 7-13 the root, 14-41 the four goals,
// 42-96 the body muscles, 97-136 the finger muscles of the left then the right hand and 137-199
// the translation offsets. A curve names its channel by attribute ("MotionT.x", "RootQ.w",
// "Spine Front-Back", ...); lookups go through the CRC-32 of that name.
//
// The table is filled by the animation module's initialisation and emptied by its cleanup; in
// between it is read-only and may be read from any thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace zezazor
{
namespace animation
{
struct ClipMuscleConstant;

enum
{
    kMuscleCurveCount = 200,
    kMotionCurveFirst = 0,
    kRootCurveFirst = 7,
    kGoalCurveFirst = 14,
    kBodyMuscleCurveFirst = 42,
    kLeftHandCurveFirst = 97,
    kRightHandCurveFirst = 117,
    kTDoFCurveFirst = 137,
};

// Fills the 200 names and the hash table sorted by hash; calling it again rebuilds the same table.
void InitializeMuscleCurveNames();
// Destroys the names and frees their array (size and capacity 0); the hash table is kept.
void CleanupMuscleCurveNames();
// The channel whose name's CRC-32 is hash, or -1 (also before the table is first filled).
int32_t MuscleIndexFromAttributeHash(uint32_t hash);
// The names in channel order; empty outside the module's initialised span.
const dynamic_array<core::string>& GetMuscleCurveNames();
// The standard CRC-32 (initial value all ones, final inversion) of a curve's attribute name.
uint32_t MuscleCurveAttributeHash(const char* name);
// True when any index-array entry of a goal, muscle, finger or translation channel (14-199) is
// set; motion and root entries do not count.
bool HasHumanoidCurves(const ClipMuscleConstant& constant);
}
}
