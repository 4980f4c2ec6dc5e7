// The constraints on game objects of the object model: gathering a component into a job record,
// the evaluation of each kind, and the manager's ordering, batching and write-back. The
// components are the test-only constraint component, which answers as any of the six classes.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/Animation/Constraints/ConstraintEvaluation.h"
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Modules/Animation/Constraints/ConstraintTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The signature is that of a registration callback; the pointer it receives is not used.
void RegisterClasses(void*)
{
    RegisterConstraintTestClasses();
}
// A namespace-scope object: its constructor hands the callback over during static initialisation,
// before a test body can ask for the classes. No cleanup callback is given.
StaticInitCleanupRegistration s_ConstraintTestClasses(&RegisterClasses, nullptr, 1);

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The quaternion of a turn by the given degrees: 0.017453292 is pi / 180, and the extra 0.5 is
// there because a quaternion stores half the angle. The axis has to be of unit length, or the
// result is not a unit quaternion. For 90 degrees about y, h is 0.7854 and the result is (0,
// 0.7071, 0, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float h = degrees * 0.017453292f * 0.5f;
    return Quaternionf(axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h));
}

// Lets tests compare what a rotation does to a vector instead of its four components, since q and
// -q are the same rotation and either is a correct answer.
Vector3f Rotated(const zezazor::math::float4& q, const Vector3f& v)
{
    return RotateVectorByQuat(Quaternionf(q.x, q.y, q.z, q.w), v);
}

// Both vectors are evaluated once into locals, so an argument such as Evaluate(constraint) runs a
// single time. The actual value is taken with auto because it may be a Vector3f or a float4, whose
// w is ignored. The do/while makes the macro one statement.
#define EXPECT_VECTOR_NEAR(expected, actual, tolerance)                                                                                              \
    do                                                                                                                                               \
    {                                                                                                                                                \
        const Vector3f e_ = (expected);                                                                                                              \
        const auto a_ = (actual);                                                                                                                    \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                                                                                                          \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                                                                                                          \
        EXPECT_NEAR(e_.z, a_.z, tolerance);                                                                                                          \
    } while (0)

class ConstraintTest : public SceneGraphTest
{
protected:
    // This hides the base class's static function of the same name, so the base set-up has to be
    // called by hand. The job system is made only if there is none yet, because the function runs
    // again for the suite derived from this one.
    static void SetUpTestSuite()
    {
        SceneGraphTest::SetUpTestSuite();
        if (!JobSystemExists())
            InitializeJobSystem();
    }

    // The position is local: with a parent it is relative to that parent, and without one it is
    // also the world position.
    GameObject& Place(const char* name, const Vector3f& position, GameObject* parent = nullptr)
    {
        GameObject& gameObject = parent != nullptr ? NewChild(*parent, name) : NewGameObject(name);
        TransformOf(gameObject).SetLocalPosition(position);
        return gameObject;
    }

    // A constraint of the class on the game object, in the manager's lists.
    TestConstraint& Constrain(GameObject& gameObject, ConstraintClass constraintClass)
    {
        // Sources and settings are filled in by the tests after this returns. That works because
        // the component's getters read its fields at the time of gathering, not when it joins the
        // lists.
        TestConstraint& constraint = AddComponent<TestConstraint>(gameObject);
        constraint.constraintClass = constraintClass;
        constraint.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        return constraint;
    }

    // The same on a new game object "Target" at the origin.
    TestConstraint& ConstrainNewTarget(ConstraintClass constraintClass)
    {
        // Each call makes a new game object, so the rows of a table test do not see each other's
        // target.
        return Constrain(Place("Target", Vector3f(0.0f, 0.0f, 0.0f)), constraintClass);
    }

    // The output of one evaluation: the local values and the mask telling which of them are to be
    // written.
    struct Evaluated
    {
        ConstraintResult result;
        int32_t mask = 0;
    };
    // Gathers and evaluates one constraint on the calling thread, past the manager: no ordering,
    // no job and no write-back, so the target's transform stays as it was. The check is an EXPECT
    // because an ASSERT returns without a value and cannot be used in a function that returns one.
    static Evaluated Evaluate(TestConstraint& constraint)
    {
        ConstraintJobData record;
        EXPECT_TRUE(GatherConstraint(record, constraint));
        Evaluated out;
        EvaluateConstraintRecord(record, out.result, out.mask);
        return out;
    }
};

// ---- Gathering -------------------------------------------------------------------------------

TEST_F(ConstraintTest, TheWeightIsClampedToZeroToOneExceptInModeTwoAndForLookAt)
{
    struct Case
    {
        ConstraintClass constraintClass;
        int32_t mode;
        float weight;
        float recorded;
    };
    // Mode 2 records full weight whatever is stored, even 0. Elsewhere the stored weight is
    // clamped, so 1.7 becomes 1, -0.2 becomes 0 and NaN, which fails every ordered comparison, has
    // to come out as 0 too. Look-at records its weight untouched, both above one (1.7) and in mode
    // 2 (0.3).
    const Case cases[] = {
        {kPositionConstraintClass, 2, 0.3f, 1.0f},
        {kPositionConstraintClass, 2, 0.0f, 1.0f},
        {kRotationConstraintClass, 0, 1.7f, 1.0f},
        {kScaleConstraintClass, 0, -0.2f, 0.0f},
        {kParentConstraintClass, 0, kNaN, 0.0f},
        {kAimConstraintClass, 3, 0.4f, 0.4f},
        {kLookAtConstraintClass, 0, 1.7f, 1.7f},
        {kLookAtConstraintClass, 2, 0.3f, 0.3f},
    };
    GameObject& source = Place("Source", Vector3f(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        TestConstraint& constraint = ConstrainNewTarget(c.constraintClass);
        constraint.AddSource(&TransformOf(source), 1.0f);
        constraint.evaluationMode = c.mode;
        constraint.weight = c.weight;
        ConstraintJobData record;
        ASSERT_TRUE(GatherConstraint(record, constraint));
        // An exact comparison is right here: the weight is either copied or replaced by a bound,
        // with no arithmetic that could round.
        EXPECT_EQ(c.recorded, record.weight) << c.constraintClass << " mode " << c.mode << " weight " << c.weight;
    }
}

// Three entries with a null in the middle, so that an entry dropped from one array but not from
// another would show as a shift. The weights 3 and 0.25 are neither clamped nor normalised when
// gathered.
TEST_F(ConstraintTest, UnresolvedSourcesAreSkippedAndSourceWeightsAreKeptAsStored)
{
    GameObject& first = Place("First", Vector3f(1.0f, 0.0f, 0.0f));
    GameObject& third = Place("Third", Vector3f(3.0f, 0.0f, 0.0f));
    TestConstraint& constraint = ConstrainNewTarget(kPositionConstraintClass);
    constraint.AddSource(&TransformOf(first), 3.0f);
    constraint.AddSource(nullptr, 0.5f);
    constraint.AddSource(&TransformOf(third), 0.25f);
    ConstraintJobData record;
    GatherPositionConstraint(record, constraint);
    ASSERT_EQ(2u, record.sourceTransforms.size());
    EXPECT_EQ(TransformOf(first).GetTransformAccess(), record.sourceTransforms[0]);
    EXPECT_EQ(TransformOf(third).GetTransformAccess(), record.sourceTransforms[1]);
    ASSERT_EQ(2u, record.sourceWeights.size());
    EXPECT_EQ(3.0f, record.sourceWeights[0]);
    EXPECT_EQ(0.25f, record.sourceWeights[1]);
    // A position constraint has no offsets per source, yet both offset arrays get one entry for
    // each resolved source, which keeps all the source arrays the same length and usable with one
    // index.
    EXPECT_EQ(2u, record.sourceTranslationOffsets.size());
    EXPECT_EQ(2u, record.sourceRotationOffsets.size());
    EXPECT_EQ(TransformOf(*constraint.GetGameObject()).GetTransformAccess(), record.target);
}

TEST_F(ConstraintTest, TheModeAndSettingsChooseRestOffsetAndAxes)
{
    // The flags restTaken and offsetTaken say whether the record holds the component's value or
    // the neutral one; axes is the expected axis mask.
    struct Case
    {
        ConstraintClass constraintClass;
        bool stored;
        int32_t mode;
        bool restTaken;
        bool offsetTaken;
        int32_t axes;
    };
    // With stored settings, mode 0 takes rest, offset and axes from the component. Without them
    // all axes are on (7), and the mode decides: mode 0 takes the rest value and mode 3 the
    // offset. The rows with modes 1 and 2 take neither, even though settings are stored, and their
    // axes are 7 as well. Look-at goes by the stored settings for rest and offset but keeps axes 7
    // in both rows.
    const Case cases[] = {
        {kPositionConstraintClass, true, 0, true, true, 5},
        {kPositionConstraintClass, false, 0, true, false, 7},
        {kPositionConstraintClass, false, 3, false, true, 7},
        {kPositionConstraintClass, true, 2, false, false, 7},
        {kRotationConstraintClass, false, 0, true, false, 7},
        {kScaleConstraintClass, false, 0, true, false, 7},
        {kScaleConstraintClass, true, 1, false, false, 7},
        {kLookAtConstraintClass, false, 0, false, false, 7},
        {kLookAtConstraintClass, true, 0, true, true, 7},
    };
    GameObject& source = Place("Source", Vector3f(0.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        TestConstraint& constraint = ConstrainNewTarget(c.constraintClass);
        constraint.AddSource(&TransformOf(source), 1.0f);
        constraint.storedSettings = c.stored;
        constraint.evaluationMode = c.mode;
        // Rest and offset share no component value, so a record that mixes up the two, or their
        // components, fails the comparison.
        constraint.m_RestValue = Vector3f(2.0f, 3.0f, 4.0f);
        constraint.m_OffsetValue = Vector3f(5.0f, 6.0f, 7.0f);
        // 5 is x (1) plus z (4), which differs from the full mask 7, so a row shows whether the
        // component's axes were used.
        constraint.m_AxisSettings = 5;
        ConstraintJobData record;
        ASSERT_TRUE(GatherConstraint(record, constraint));
        const zezazor::math::float4 restValue(2.0f, 3.0f, 4.0f, 0.0f), offsetValue(5.0f, 6.0f, 7.0f, 0.0f);
        // The neutral values: zero for translations and rotations, one for scales, since an offset
        // of one leaves a scale unchanged. The fourth component is 0 in both.
        const zezazor::math::float4 zero(0.0f, 0.0f, 0.0f, 0.0f), one(1.0f, 1.0f, 1.0f, 0.0f);
        const std::string label = std::to_string(c.constraintClass) + " settings " + std::to_string(c.stored) + " mode " + std::to_string(c.mode);
        switch (c.constraintClass)
        {
            case kPositionConstraintClass:
                EXPECT_EQ(c.restTaken ? restValue : zero, record.restTranslation) << label;
                EXPECT_EQ(c.offsetTaken ? offsetValue : zero, record.offsetTranslation) << label;
                EXPECT_EQ(c.axes, record.translationAxes) << label;
                // The two masks are OR-ed so that one check proves both are empty: a position
                // constraint must not touch rotation or scale.
                EXPECT_EQ(0, record.rotationAxes | record.scaleAxes) << label;
                break;
            case kScaleConstraintClass:
                EXPECT_EQ(c.restTaken ? restValue : one, record.restScale) << label;
                EXPECT_EQ(c.offsetTaken ? offsetValue : one, record.offsetScale) << label;
                EXPECT_EQ(c.axes, record.scaleAxes) << label;
                break;
            // Rotation and look-at rows both end here, because a look-at constraint also records
            // its rest, offset and axes in the rotation fields.
            default:
                EXPECT_EQ(c.restTaken ? restValue : zero, record.restRotation) << label;
                EXPECT_EQ(c.offsetTaken ? offsetValue : zero, record.offsetRotation) << label;
                EXPECT_EQ(c.axes, record.rotationAxes) << label;
                break;
        }
        // Scale rows were checked in the switch, so for them this compares one with itself. For
        // the other classes it checks that restScale is left at its neutral one.
        EXPECT_EQ(one, c.constraintClass == kScaleConstraintClass ? one : record.restScale) << label;
    }
}

TEST_F(ConstraintTest, AParentConstraintSplitsItsAxisByteAndEachSourceKeepsItsOwnOffsets)
{
    GameObject& first = Place("First", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& third = Place("Third", Vector3f(0.0f, 0.0f, 0.0f));
    TestConstraint& constraint = ConstrainNewTarget(kParentConstraintClass);
    constraint.AddSource(&TransformOf(first), 1.0f);
    constraint.AddSource(nullptr, 1.0f);
    constraint.AddSource(&TransformOf(third), 1.0f);
    // The offset lists run parallel to the stored source entries, the unresolved one included, so
    // three entries are pushed. The loop counter is a float, but it holds small whole numbers,
    // which are exact.
    for (float k = 1.0f; k <= 3.0f; k += 1.0f)
    {
        constraint.parent.translationOffsets.push_back(Vector3f(k, 0.0f, 0.0f));
        constraint.parent.rotationOffsets.push_back(Vector3f(0.0f, 10.0f * k, 0.0f));
    }
    // The low three bits are the translation axes and the next three the rotation axes: (5 << 3) |
    // 3 is 43, which splits into 3 (x and y) and 5 (x and z).
    constraint.m_AxisSettings = (5 << 3) | 3;
    constraint.m_RestValue = Vector3f(1.0f, 2.0f, 3.0f);
    // A parent constraint has two rest values: the translation comes from the shared m_RestValue,
    // the rotation from the parent values.
    constraint.parent.restRotation = Vector3f(0.0f, 45.0f, 0.0f);
    ConstraintJobData record;
    ASSERT_TRUE(GatherConstraint(record, constraint));
    EXPECT_EQ(kParentConstraintKind, record.kind);
    EXPECT_EQ(3, record.translationAxes);
    EXPECT_EQ(5, record.rotationAxes);
    EXPECT_EQ(zezazor::math::float4(1.0f, 2.0f, 3.0f, 0.0f), record.restTranslation);
    EXPECT_EQ(zezazor::math::float4(0.0f, 45.0f, 0.0f, 0.0f), record.restRotation);
    // The record's common offset stays zero, as a parent constraint's offsets belong to its
    // sources.
    EXPECT_EQ(zezazor::math::float4(0.0f, 0.0f, 0.0f, 0.0f), record.offsetTranslation);
    // The unresolved second entry takes its offsets with it: the third source keeps the third's.
    ASSERT_EQ(2u, record.sourceTranslationOffsets.size());
    EXPECT_EQ(zezazor::math::float4(1.0f, 0.0f, 0.0f, 0.0f), record.sourceTranslationOffsets[0]);
    EXPECT_EQ(zezazor::math::float4(3.0f, 0.0f, 0.0f, 0.0f), record.sourceTranslationOffsets[1]);
    ASSERT_EQ(2u, record.sourceRotationOffsets.size());
    EXPECT_EQ(zezazor::math::float4(0.0f, 30.0f, 0.0f, 0.0f), record.sourceRotationOffsets[1]);
}

TEST_F(ConstraintTest, AimAndLookAtRecordsCarryTheirVectorsAndWorldUpObject)
{
    GameObject& source = Place("Source", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& up = Place("Up", Vector3f(0.0f, 9.0f, 0.0f));
    TestConstraint& aim = Constrain(Place("Aim", Vector3f(0.0f, 0.0f, 0.0f)), kAimConstraintClass);
    aim.AddSource(&TransformOf(source), 1.0f);
    // The three vectors differ from each other, so a swap between them while gathering would be
    // noticed.
    aim.aim.aimVector = Vector3f(1.0f, 0.0f, 0.0f);
    aim.aim.upVector = Vector3f(0.0f, 0.0f, 1.0f);
    aim.aim.worldUpVector = Vector3f(0.0f, 2.0f, 0.0f);
    aim.aim.worldUpType = 2;
    aim.aim.worldUpObject = &TransformOf(up);
    ConstraintJobData record;
    ASSERT_TRUE(GatherConstraint(record, aim));
    EXPECT_EQ(kAimConstraintKind, record.kind);
    EXPECT_EQ(zezazor::math::float4(1.0f, 0.0f, 0.0f, 0.0f), record.aimVector);
    EXPECT_EQ(zezazor::math::float4(0.0f, 0.0f, 1.0f, 0.0f), record.upVector);
    EXPECT_EQ(zezazor::math::float4(0.0f, 2.0f, 0.0f, 0.0f), record.worldUpVector);
    EXPECT_EQ(2, record.worldUpType);
    EXPECT_EQ(TransformOf(up).GetTransformAccess(), record.worldUpObject);

    // The look-at constraint is gathered into the record the aim constraint has just filled. Every
    // field checked below must therefore be written anew, even where the new value is a null or a
    // default.
    TestConstraint& lookAt = Constrain(Place("LookAt", Vector3f(0.0f, 0.0f, 0.0f)), kLookAtConstraintClass);
    lookAt.AddSource(&TransformOf(source), 1.0f);
    // The aim values are copied whole, including aimVector (1, 0, 0) and worldUpType 2, to show
    // that a look-at constraint does not go by them.
    lookAt.aim = aim.aim;
    lookAt.aim.useWorldUpObject = true;
    lookAt.aim.worldUpObject = PPtr<Transform>();
    lookAt.m_AxisSettings = 1;
    ASSERT_TRUE(GatherConstraint(record, lookAt));
    EXPECT_EQ(kAimConstraintKind, record.kind);
    // The aim vector is +z whatever the component holds; the copied (1, 0, 0) is ignored.
    EXPECT_EQ(zezazor::math::float4(0.0f, 0.0f, 1.0f, 0.0f), record.aimVector);
    EXPECT_EQ(zezazor::math::float4(0.0f, 0.0f, 1.0f, 0.0f), record.upVector);
    // The type follows from useWorldUpObject, which is true here, and not from the copied
    // worldUpType of 2.
    EXPECT_EQ(1, record.worldUpType);
    // The axis setting of 1 has no effect either: a look-at constraint turns about all three axes.
    EXPECT_EQ(7, record.rotationAxes);
    // A null reference has to clear the access left over from the aim constraint, or the
    // evaluation would read the object "Up" on behalf of a constraint that names none.
    EXPECT_EQ(nullptr, record.worldUpObject.hierarchy);
}

// ---- Position, rotation and scale ------------------------------------------------------------

TEST_F(ConstraintTest, PositionIsTheWeightedSourcePositionBlendedFromRestAndMasked)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Vector3f, float>> sources;
        int32_t axes;
        Vector3f expected;
    };
    // A lone weight below one is not normalised away: 4 * 0.5 gives 2, not 4. Weights adding up to
    // more than one are divided by their sum: (0 * 1 + 4 * 3) / 4 is 3. Axes 5 leave out y, so y
    // keeps the target's own -1 instead of the source's 6.
    const Case cases[] = {
        {"one source keeps its weight", {{Vector3f(4.0f, 0.0f, 0.0f), 0.5f}}, 7, Vector3f(2.0f, 0.0f, 0.0f)},
        {"weights 1 and 3", {{Vector3f(0.0f, 0.0f, 0.0f), 1.0f}, {Vector3f(4.0f, 0.0f, 0.0f), 3.0f}}, 7, Vector3f(3.0f, 0.0f, 0.0f)},
        {"axes 5 keep y", {{Vector3f(4.0f, 6.0f, 8.0f), 1.0f}}, 5, Vector3f(4.0f, -1.0f, 8.0f)},
    };
    for (const Case& c : cases)
    {
        // The target starts away from all the expected positions, so a result that merely kept its
        // place on an active axis would fail.
        TestConstraint& constraint = Constrain(Place("Target", Vector3f(9.0f, -1.0f, 9.0f)), kPositionConstraintClass);
        for (const auto& source : c.sources)
            constraint.AddSource(&TransformOf(Place("Source", source.first)), source.second);
        constraint.m_AxisSettings = uint8_t(c.axes);
        const Evaluated out = Evaluate(constraint);
        // The mask names the position as a whole, also when an axis is off: that axis is filled
        // with the target's present value rather than left out of the write.
        EXPECT_EQ(kConstraintWritePosition, out.mask) << c.name;
        EXPECT_VECTOR_NEAR(c.expected, out.result.position, 1e-5f);
    }
}

// Two ways of having nothing to follow: a source that resolves but weighs 0, and one with weight 1
// that does not resolve.
TEST_F(ConstraintTest, WithoutACountingSourceTheRestValueIsWrittenOnEveryAxis)
{
    GameObject& source = Place("Source", Vector3f(4.0f, 0.0f, 0.0f));
    for (const bool resolves : {true, false})
    {
        TestConstraint& constraint = Constrain(Place("Target", Vector3f(9.0f, 9.0f, 9.0f)), kPositionConstraintClass);
        constraint.AddSource(resolves ? &TransformOf(source) : nullptr, resolves ? 0.0f : 1.0f);
        constraint.m_RestValue = Vector3f(5.0f, 6.0f, 7.0f);
        // The offset, the single active axis and the half weight are set to show that none of them
        // applies in this case: the rest value (5, 6, 7) comes out exactly, not as (6, 7, 8) and
        // not blended with the target's 9.
        constraint.m_OffsetValue = Vector3f(1.0f, 1.0f, 1.0f);
        constraint.m_AxisSettings = 1;
        constraint.weight = 0.5f;
        const Evaluated out = Evaluate(constraint);
        EXPECT_EQ(kConstraintWritePosition, out.mask);
        EXPECT_EQ(zezazor::math::float4(5.0f, 6.0f, 7.0f, 0.0f), out.result.position) << resolves;
    }
}

TEST_F(ConstraintTest, APositionIsTakenIntoTheTargetsParentSpace)
{
    // The parent is moved, turned and scaled at once, so leaving out any step of the way into its
    // space gives a different position. The source has no parent, so its local position is its
    // world position.
    GameObject& parent = Place("Parent", Vector3f(10.0f, 0.0f, 0.0f));
    TransformOf(parent).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    TransformOf(parent).SetLocalRotation(AxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 90.0f));
    TestConstraint& constraint = Constrain(Place("Target", Vector3f(0.0f, 0.0f, 0.0f), &parent), kPositionConstraintClass);
    constraint.AddSource(&TransformOf(Place("Source", Vector3f(10.0f, 4.0f, 0.0f))), 1.0f);
    // (0, 4, 0) from the parent, turned back by 90° about z and halved.
    EXPECT_VECTOR_NEAR(Vector3f(2.0f, 0.0f, 0.0f), Evaluate(constraint).result.position, 1e-4f);
}

TEST_F(ConstraintTest, ARotationSourceInTheOppositeHemisphereIsNegatedBeforeBlending)
{
    // q and -q turn a vector in the same way, so the two sources agree and the blend must give
    // that same rotation.
    const Quaternionf q = AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 90.0f);
    GameObject& a = Place("A", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& b = Place("B", Vector3f(0.0f, 0.0f, 0.0f));
    TransformOf(a).SetLocalRotation(q);
    TransformOf(b).SetLocalRotation(-q);
    TestConstraint& constraint = ConstrainNewTarget(kRotationConstraintClass);
    constraint.AddSource(&TransformOf(a), 1.0f);
    constraint.AddSource(&TransformOf(b), 1.0f);
    const Evaluated out = Evaluate(constraint);
    EXPECT_EQ(kConstraintWriteRotation, out.mask);
    // Unflipped, the halfway blend of q and -q would be the zero quaternion.
    EXPECT_VECTOR_NEAR(Vector3f(1.0f, 0.0f, 0.0f), Rotated(out.result.rotation, Vector3f(0.0f, 0.0f, 1.0f)), 1e-4f);
}

TEST_F(ConstraintTest, ScaleIsTheWeightedGeometricMeanAndAnOffsetSignSurvivesOnlyOddCounts)
{
    struct Case
    {
        const char* name;
        std::vector<float> scales;
        float offset;
        float expected;
        float tolerance;
    };
    // The mean of 2 and 8 is sqrt(2 * 8) = 4. A source's sign is kept: one source of -2 stays -2.
    // The offset's sign counts once per source, so -1 turns a single 2 into -2, while with two
    // sources the signs cancel. The two-source rows have a wider tolerance for the approximate
    // exponential. A zero scale must give exactly 0, although zero has no finite logarithm.
    const Case cases[] = {
        {"2 and 8 equally", {2.0f, 8.0f}, 1.0f, 4.0f, 0.05f},
        {"one source of -2", {-2.0f}, 1.0f, -2.0f, 1e-5f},
        {"odd count keeps a negative offset", {2.0f}, -1.0f, -2.0f, 1e-5f},
        // The cheap exponential puts the mean of 2 and 2 near 2.02.
        {"even count drops it", {2.0f, 2.0f}, -1.0f, 2.0f, 0.05f},
        {"a zero source scale", {0.0f}, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        TestConstraint& constraint = ConstrainNewTarget(kScaleConstraintClass);
        for (float s : c.scales)
        {
            GameObject& source = Place("Source", Vector3f(0.0f, 0.0f, 0.0f));
            // The x axis carries the case, while y stays 1 in sources and offset, so the y check
            // below shows that the axes do not influence one another.
            TransformOf(source).SetLocalScale(Vector3f(s, 1.0f, 1.0f));
            constraint.AddSource(&TransformOf(source), 1.0f);
        }
        constraint.m_OffsetValue = Vector3f(c.offset, 1.0f, 1.0f);
        const Evaluated out = Evaluate(constraint);
        EXPECT_EQ(kConstraintWriteScale, out.mask);
        EXPECT_NEAR(c.expected, out.result.scale.x, c.tolerance) << c.name;
        EXPECT_NEAR(1.0f, out.result.scale.y, 1e-5f) << c.name;
    }
}

// The record is gathered as a valid position constraint and then has just its kind replaced, so
// the kind alone is the reason for the empty mask. The number 0 is not one of the six either, so a
// zero kind writes nothing.
TEST_F(ConstraintTest, AKindOutsideTheSixWritesNothing)
{
    TestConstraint& constraint = ConstrainNewTarget(kPositionConstraintClass);
    constraint.AddSource(&TransformOf(Place("Source", Vector3f(1.0f, 0.0f, 0.0f))), 1.0f);
    ConstraintJobData record;
    GatherPositionConstraint(record, constraint);
    for (int32_t kind : {5, 0, 7})
    {
        record.kind = kind;
        ConstraintResult result;
        int32_t mask = 0;
        EvaluateConstraintRecord(record, result, mask);
        EXPECT_EQ(0, mask) << kind;
    }
}

// ---- Aim and parent --------------------------------------------------------------------------

TEST_F(ConstraintTest, AimTurnsTheAimAxisOntoTheTargetWithTheUpAxisTowardWorldUp)
{
    // A row gives the up vector and the world-up setting, then the directions in which the aim and
    // up vectors must end up.
    struct Case
    {
        const char* name;
        Vector3f up;
        int32_t worldUpType;
        Vector3f worldUpVector;
        // Where +z and the up vector end up.
        Vector3f aimTo;
        Vector3f upTo;
    };
    // The target is at the origin and the source on +x, so turning +z to +x is a quarter turn
    // about y. World-up type 0 uses +y and ignores the zero vector in its rows; type 3 uses the
    // row's own vector. In the third row the quarter turn leaves up at +y, and a further twist
    // about +x brings it to -z.
    const Case cases[] = {
        {"straight ahead along +x",
         Vector3f(0.0f, 1.0f, 0.0f),
         0,
         Vector3f(0.0f, 0.0f, 0.0f),
         Vector3f(1.0f, 0.0f, 0.0f),
         Vector3f(0.0f, 1.0f, 0.0f)},
        // The twist needed is a half turn: taken about the aim direction, the aim stays on +x.
        {"half-turn twist", Vector3f(0.0f, -1.0f, 0.0f), 0, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)},
        {"world up (0, 0, -1)", Vector3f(0.0f, 1.0f, 0.0f), 3, Vector3f(0.0f, 0.0f, -1.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)},
        // A zero world-up vector gives no twist: only the swing.
        {"no world up", Vector3f(0.0f, 0.0f, 1.0f), 3, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},
    };
    GameObject& source = Place("Source", Vector3f(5.0f, 0.0f, 0.0f));
    for (const Case& c : cases)
    {
        TestConstraint& constraint = ConstrainNewTarget(kAimConstraintClass);
        constraint.AddSource(&TransformOf(source), 1.0f);
        constraint.aim.aimVector = Vector3f(0.0f, 0.0f, 1.0f);
        constraint.aim.upVector = c.up;
        constraint.aim.worldUpType = c.worldUpType;
        constraint.aim.worldUpVector = c.worldUpVector;
        const Evaluated out = Evaluate(constraint);
        EXPECT_EQ(kConstraintWriteRotation, out.mask) << c.name;
        // One direction leaves the roll about it open, so the up vector is checked as well. Where
        // it is perpendicular to the aim vector, the two together fix the whole rotation.
        EXPECT_VECTOR_NEAR(c.aimTo, Rotated(out.result.rotation, Vector3f(0.0f, 0.0f, 1.0f)), 1e-4f);
        EXPECT_VECTOR_NEAR(c.upTo, Rotated(out.result.rotation, c.up), 1e-4f);
    }
}

// Two inputs without a usable direction: an up vector of zero length, although the source is away
// on +x, and a source in the target's own place, which leaves no direction to aim along.
TEST_F(ConstraintTest, AnAimWithAZeroUpVectorOrATargetOnItselfIsTheIdentity)
{
    for (const bool zeroUp : {true, false})
    {
        TestConstraint& constraint = ConstrainNewTarget(kAimConstraintClass);
        constraint.AddSource(&TransformOf(Place("Source", zeroUp ? Vector3f(5.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f))), 1.0f);
        constraint.aim.upVector = zeroUp ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.0f);
        const Evaluated out = Evaluate(constraint);
        // The absolute value accepts both signs of the identity. The check of y below is the
        // sharper one: a turn with a half angle of 0.004 still has w = 0.999992, inside the
        // tolerance, but y could then be 0.004, far outside it.
        EXPECT_NEAR(1.0f, std::fabs(out.result.rotation.w), 1e-5f) << zeroUp;
        EXPECT_NEAR(0.0f, out.result.rotation.y, 1e-5f) << zeroUp;
    }
}

TEST_F(ConstraintTest, OppositeDirectionsTurnHalfwayAboutAPerpendicularAxis)
{
    using zezazor::math::float4;
    // The vectors have lengths 2 and 1: parallel directions give the exact identity whatever their
    // lengths.
    EXPECT_EQ(float4(0.0f, 0.0f, 0.0f, 1.0f), ConstraintFromToRotation(float4(0.0f, 2.0f, 0.0f, 0.0f), float4(0.0f, 1.0f, 0.0f, 0.0f)));
    // x × x is zero, so the axis is y × x.
    EXPECT_EQ(float4(0.0f, 0.0f, -1.0f, 0.0f), ConstraintFromToRotation(float4(1.0f, 0.0f, 0.0f, 0.0f), float4(-1.0f, 0.0f, 0.0f, 0.0f)));
    // For a direction other than x the axis is x × from: x × z is (0, -1, 0), and with w = 0 that
    // is a half turn about -y. The y axis steps in where from lies along x, as in the case above.
    const float4 half = ConstraintFromToRotation(float4(0.0f, 0.0f, 1.0f, 0.0f), float4(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(float4(0.0f, -1.0f, 0.0f, 0.0f), half);
    // A zero vector has no direction and gives a quaternion that is not finite, so a caller has to
    // rule out zero lengths first, as the aim evaluation does when it returns the identity.
    const float4 zero = ConstraintFromToRotation(float4(0.0f, 0.0f, 0.0f, 0.0f), float4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(std::isfinite(zero.x) && std::isfinite(zero.w));
}

TEST_F(ConstraintTest, ALookAtConstraintEvaluatesAsTheAimConstraintWithItsValues)
{
    GameObject& source = Place("Source", Vector3f(3.0f, 1.0f, -2.0f));
    // The object is off the y axis, so using it as world up differs from the +y of type 0, and the
    // two passes test different rotations.
    GameObject& up = Place("Up", Vector3f(0.0f, 0.0f, 4.0f));
    for (const bool useObject : {false, true})
    {
        TestConstraint& lookAt = ConstrainNewTarget(kLookAtConstraintClass);
        TestConstraint& aim = ConstrainNewTarget(kAimConstraintClass);
        for (TestConstraint* constraint : {&lookAt, &aim})
        {
            constraint->AddSource(&TransformOf(source), 1.0f);
            constraint->aim.upVector = Vector3f(0.0f, 1.0f, 0.0f);
            constraint->aim.worldUpObject = &TransformOf(up);
        }
        // The settings that differ between the classes: the look-at constraint has a flag for its
        // world-up object, where the aim constraint needs type 1 for the object or 0 for none. The
        // aim constraint must also be told the +z that look-at implies.
        lookAt.aim.useWorldUpObject = useObject;
        aim.aim.aimVector = Vector3f(0.0f, 0.0f, 1.0f);
        aim.aim.worldUpType = useObject ? 1 : 0;
        const Evaluated fromLookAt = Evaluate(lookAt);
        const Evaluated fromAim = Evaluate(aim);
        EXPECT_EQ(fromAim.mask, fromLookAt.mask);
        // Compared exactly, since equal records go through the same arithmetic.
        EXPECT_EQ(fromAim.result.rotation, fromLookAt.result.rotation) << useObject;
    }
}

TEST_F(ConstraintTest, AParentConstraintPutsTheTargetAtItsSourcesPoseInItsParentsSpace)
{
    // Source and target hang under different turned and shifted parents. The result is right only
    // if the source's pose is taken to world space first and then into the target's parent.
    GameObject& sourceParent = Place("SourceParent", Vector3f(1.0f, 2.0f, 3.0f));
    TransformOf(sourceParent).SetLocalRotation(AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 90.0f));
    GameObject& source = Place("Source", Vector3f(0.0f, 0.0f, 2.0f), &sourceParent);
    TransformOf(source).SetLocalRotation(AxisAngle(Vector3f(1.0f, 0.0f, 0.0f), 30.0f));
    GameObject& targetParent = Place("TargetParent", Vector3f(-4.0f, 0.0f, 0.0f));
    TransformOf(targetParent).SetLocalRotation(AxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 45.0f));
    GameObject& target = Place("Target", Vector3f(0.0f, 0.0f, 0.0f), &targetParent);
    TestConstraint& constraint = Constrain(target, kParentConstraintClass);
    // All six axis bits: 0x3F is 7 for the translation and 7 << 3 for the rotation.
    constraint.m_AxisSettings = 0x3F;
    constraint.AddSource(&TransformOf(source), 1.0f);
    // One offset pair per source entry, zero here so that the source's pose is taken as it is.
    constraint.parent.translationOffsets.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    constraint.parent.rotationOffsets.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    const Evaluated out = Evaluate(constraint);
    EXPECT_EQ(kConstraintWritePosition | kConstraintWriteRotation, out.mask);
    // Written as the target's local values, the target stands where the source stands.
    TransformOf(target).SetLocalPosition(Vector3f(out.result.position.x, out.result.position.y, out.result.position.z));
    TransformOf(target).SetLocalRotation(Quaternionf(out.result.rotation.x, out.result.rotation.y, out.result.rotation.z, out.result.rotation.w));
    // World poses are compared, as the two local poses differ by their parents. The dot product of
    // two unit quaternions is 1 or -1 when they are the same rotation.
    EXPECT_VECTOR_NEAR(TransformOf(source).GetPosition(), TransformOf(target).GetPosition(), 1e-4f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(TransformOf(source).GetRotation(), TransformOf(target).GetRotation())), 1e-4f);
}

TEST_F(ConstraintTest, AParentConstraintAveragesSourcesWithTheirOffsetsApplied)
{
    TestConstraint& constraint = ConstrainNewTarget(kParentConstraintClass);
    // With the offset of one along y the sources give (0, 1, 0) and (2, 1, 0), and equal weights
    // put the target halfway, at (1, 1, 0).
    for (float x : {0.0f, 2.0f})
    {
        constraint.AddSource(&TransformOf(Place("Source", Vector3f(x, 0.0f, 0.0f))), 1.0f);
        constraint.parent.translationOffsets.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        constraint.parent.rotationOffsets.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    }
    EXPECT_VECTOR_NEAR(Vector3f(1.0f, 1.0f, 0.0f), Evaluate(constraint).result.position, 1e-5f);
}

// Runs each constraint class through both evaluators on the same record. The scene is deliberately
// irregular, so that a term missing from one of them does not vanish by symmetry.
TEST_F(ConstraintTest, TheSimdEvaluationAgreesWithItsScalarReferenceForEveryKind)
{
    GameObject& parent = Place("Parent", Vector3f(1.0f, -2.0f, 0.5f));
    TransformOf(parent).SetLocalRotation(AxisAngle(Vector3f(0.6f, 0.0f, 0.8f), 40.0f));
    // An uneven scale with one negative axis makes the parent a mirroring one, the hard case for
    // taking rotations and scales into its space.
    TransformOf(parent).SetLocalScale(Vector3f(1.5f, -2.0f, 0.5f));
    std::vector<Transform*> sources;
    for (int k = 0; k < 3; ++k)
    {
        // The second source shares the targets' parent while the others are roots, so both nested
        // and unnested sources are read.
        GameObject& source = Place("Source", Vector3f(float(k) - 1.0f, 2.0f * float(k), 3.0f), k == 1 ? &parent : nullptr);
        TransformOf(source).SetLocalRotation(AxisAngle(Vector3f(0.0f, 0.8f, 0.6f), 25.0f * float(k + 1)));
        TransformOf(source).SetLocalScale(Vector3f(1.0f + float(k), 0.5f, 3.0f));
        sources.push_back(&TransformOf(source));
    }
    for (int c = 0; c < kConstraintClassCount; ++c)
    {
        TestConstraint& constraint = Constrain(Place("Target", Vector3f(0.3f, 0.2f, 0.1f), &parent), ConstraintClass(c));
        for (size_t k = 0; k < sources.size(); ++k)
        {
            // The weights are 0.5, 1.5 and 2.5, adding up to 4.5, so normalisation is covered too.
            // The parent offsets are filled for every class, but the component hands them out just
            // when it acts as a parent constraint.
            constraint.AddSource(sources[k], 0.5f + float(k));
            constraint.parent.translationOffsets.push_back(Vector3f(0.0f, float(k), 1.0f));
            constraint.parent.rotationOffsets.push_back(Vector3f(10.0f * float(k), 5.0f, 0.0f));
        }
        constraint.weight = 0.75f;
        constraint.m_AxisSettings = 0x3F;
        constraint.m_RestValue = Vector3f(10.0f, 20.0f, 5.0f);
        constraint.m_OffsetValue = Vector3f(2.0f, 1.5f, 0.5f);
        constraint.aim.worldUpType = 2;
        constraint.aim.worldUpObject = sources[2];
        ConstraintJobData record;
        ASSERT_TRUE(GatherConstraint(record, constraint));
        ConstraintResult simd, scalar;
        int32_t simdMask = 0, scalarMask = 0;
        EvaluateConstraintRecord(record, simd, simdMask);
        EvaluateConstraintRecordScalar(record, scalar, scalarMask);
        EXPECT_EQ(scalarMask, simdMask) << c;
        // Without this, two evaluators that both wrote nothing would agree and pass.
        EXPECT_NE(0, simdMask) << c;
        // Reads the result as one run of 12 floats. This relies on position, rotation and scale
        // following each other as three float4 values without a gap; a change to that layout has
        // to be carried over to the loop.
        const float* a = &simd.position.x;
        const float* b = &scalar.position.x;
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(b[i], a[i], 1e-4f * (1.0f + std::fabs(b[i]))) << "class " << c << " component " << i;
    }
}

// ---- The manager -----------------------------------------------------------------------------

class ConstraintManagerTest : public ConstraintTest
{
protected:
    // Calls the manager's frame step directly, so one call stands for one frame without running
    // the player loop.
    static void Run() { GetConstraintManager().Update(); }
    // The count runs over the manager's whole life, so tests compare it before and after a run
    // instead of expecting a fixed number.
    static uint64_t Jobs() { return GetConstraintManager().GetScheduledJobCount(); }
};

TEST_F(ConstraintManagerTest, WithoutEvaluableConstraintsNoJobIsScheduled)
{
    const uint64_t before = Jobs();
    Run();
    EXPECT_EQ(before, Jobs());
    // An empty source list is not collected; neither is a constraint that is not evaluated.
    Constrain(Place("Empty", Vector3f(0.0f, 0.0f, 0.0f)), kPositionConstraintClass);
    TestConstraint& off = Constrain(Place("Off", Vector3f(0.0f, 0.0f, 0.0f)), kPositionConstraintClass);
    // This one has a source that resolves, so the evaluated flag is all that keeps it out. If it
    // were collected, it would move from the origin to (1, 0, 0).
    off.AddSource(&TransformOf(Place("Source", Vector3f(1.0f, 0.0f, 0.0f))), 1.0f);
    off.evaluated = false;
    Run();
    EXPECT_EQ(before, Jobs());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), TransformOf(*off.GetGameObject()).GetLocalPosition());
}

// The source list here has an entry, though a null one. That separates it from the empty list,
// which is not collected: this constraint costs a job and puts its target at rest.
TEST_F(ConstraintManagerTest, AConstraintWhoseSourcesAllFailToResolveIsCollectedAndWritesItsRest)
{
    TestConstraint& constraint = ConstrainNewTarget(kPositionConstraintClass);
    constraint.AddSource(nullptr, 1.0f);
    constraint.m_RestValue = Vector3f(1.0f, 2.0f, 3.0f);
    const uint64_t before = Jobs();
    Run();
    EXPECT_EQ(before + 1, Jobs());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), TransformOf(*constraint.GetGameObject()).GetLocalPosition());
}

TEST_F(ConstraintManagerTest, AConstraintThatMovesAnothersSourceRunsFirst)
{
    GameObject& mover = Place("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& moved = Place("Moved", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& follower = Place("Follower", Vector3f(0.0f, 0.0f, 0.0f));
    // A follows Moved; B (made after A, so first in no list order) puts Moved at Mover.
    TestConstraint& a = Constrain(follower, kPositionConstraintClass);
    a.AddSource(&TransformOf(moved), 1.0f);
    TestConstraint& b = Constrain(moved, kPositionConstraintClass);
    b.AddSource(&TransformOf(mover), 1.0f);
    // The mover moves after both constraints are made, so the 5 has to travel through Moved to
    // Follower within one run. Were the follower's constraint evaluated first, it would read Moved
    // at 0 and lag a frame behind.
    TransformOf(mover).SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    const uint64_t before = Jobs();
    Run();
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), TransformOf(moved).GetLocalPosition());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), TransformOf(follower).GetLocalPosition());
    // Two keys, two groups, one job each.
    EXPECT_EQ(before + 2, Jobs());
}

// Both constraints write the same transform, so the result depends on their order: 1 if the one
// made later writes last, -1 if the order is reversed, and 0 if the two were averaged.
TEST_F(ConstraintManagerTest, OfTwoConstraintsOnOneGameObjectTheLaterWritesLast)
{
    GameObject& target = Place("Target", Vector3f(0.0f, 0.0f, 0.0f));
    TestConstraint& earlier = Constrain(target, kPositionConstraintClass);
    earlier.AddSource(&TransformOf(Place("Left", Vector3f(-1.0f, 0.0f, 0.0f))), 1.0f);
    TestConstraint& later = Constrain(target, kPositionConstraintClass);
    later.AddSource(&TransformOf(Place("Right", Vector3f(1.0f, 0.0f, 0.0f))), 1.0f);
    Run();
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), TransformOf(target).GetLocalPosition());
}

TEST_F(ConstraintManagerTest, AConstraintOnAGameObjectRunsBeforeThoseBelowIt)
{
    // The child's constraint is made first and its game object's parent is constrained too, with a
    // source below itself: the parent's constraint still runs first, so the child reads its
    // parent's new place and stands at its own source.
    GameObject& parent = Place("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& child = Place("Child", Vector3f(0.0f, 0.0f, 0.0f), &parent);
    // The marker sits below the constrained child, so the two constraints depend on each other,
    // and the rule that a parent goes before its children decides. The parent moves to (0, 3, 0),
    // then the child gets the local position (5, -3, 0) to stand at (5, 0, 0). In the other order
    // the child would move first and carry the marker to (5, 3, 0), the parent would follow it
    // there, and the child would end at (10, 3, 0).
    GameObject& marker = Place("Marker", Vector3f(0.0f, 3.0f, 0.0f), &child);
    TestConstraint& childConstraint = Constrain(child, kPositionConstraintClass);
    childConstraint.AddSource(&TransformOf(Place("Far", Vector3f(5.0f, 0.0f, 0.0f))), 1.0f);
    TestConstraint& up = Constrain(parent, kPositionConstraintClass);
    up.AddSource(&TransformOf(marker), 1.0f);
    Run();
    EXPECT_EQ(Vector3f(0.0f, 3.0f, 0.0f), TransformOf(parent).GetPosition());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), TransformOf(child).GetPosition());
}

TEST_F(ConstraintManagerTest, AnUnchangedResultMarksNothingAndAChangeMarksAndQueues)
{
    int32_t system = GetTransformChangeDispatch().RegisterSystem("ConstraintTestPosition", TransformChangeDispatch::kTranslation);
    GameObject& target = Place("Target", Vector3f(0.0f, 0.0f, 0.0f));
    TestConstraint& constraint = Constrain(target, kPositionConstraintClass);
    constraint.AddSource(&TransformOf(Place("Source", Vector3f(2.0f, 0.0f, 0.0f))), 1.0f);
    const TransformAccess access = TransformOf(target).GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), system, true);
    // Placing the objects may already have marked the target, so the mark is cleared before the
    // run that is being tested.
    GetTransformChangeDispatch().GetAndClearChanged(*access.hierarchy, int32_t(access.index), system);
    Run();
    // Reading the mark also clears it, which is what makes the second check meaningful.
    EXPECT_TRUE(GetTransformChangeDispatch().GetAndClearChanged(*access.hierarchy, int32_t(access.index), system));
    // The target is already at (2, 0, 0), so the second run evaluates to the stored value. Marking
    // it regardless would make the listening systems redo their work each frame.
    Run();
    EXPECT_FALSE(GetTransformChangeDispatch().GetAndClearChanged(*access.hierarchy, int32_t(access.index), system));
    GetTransformChangeDispatch().UnregisterSystem(system);
}

TEST_F(ConstraintManagerTest, AWrittenZeroRotationBecomesTheIdentity)
{
    GameObject& target = Place("Target", Vector3f(0.0f, 0.0f, 0.0f));
    // Starts from a turn of 30 degrees, so that a skipped write is told apart from a written
    // identity.
    TransformOf(target).SetLocalRotation(AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 30.0f));
    // A batch built by hand takes evaluation out of the picture: the test supplies the result and
    // the mask and runs just the write-back.
    ConstraintJobBatch batch;
    batch.records.resize_initialized(1);
    batch.records[0].target = TransformOf(target).GetTransformAccess();
    // Sizes the results and masks to match the records, so the records have to be in place before
    // this call and the outputs filled in after it.
    batch.PrepareOutputs();
    // A zero quaternion has no length to normalise by and describes no rotation, so storing it
    // would spoil the poses of the target and all below it.
    batch.localResults[0].rotation = zezazor::math::float4(0.0f, 0.0f, 0.0f, 0.0f);
    batch.writeMasks[0] = kConstraintWriteRotation;
    WriteBackConstraintResult(batch, 0);
    const Quaternionf q = TransformOf(target).GetLocalRotation();
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), q);
}

TEST_F(ConstraintManagerTest, APartentsRotationOrScaleChangeMarksItsDescendantsListeners)
{
    struct Case
    {
        const char* name;
        int32_t mask;
        bool translation, rotation, scale;
    };
    // What the child's listeners must hear when its parent changes: a move affects its
    // translation, a rotation its translation and rotation, and a scale all three. The child sits
    // at its parent's origin, where turning or scaling the parent does not move it, so the marks
    // follow from the kind of change and not from a comparison of world positions.
    const Case cases[] = {
        {"position", kConstraintWritePosition, true, false, false},
        {"rotation", kConstraintWriteRotation, true, true, false},
        {"scale", kConstraintWriteScale, true, true, true},
    };
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // One system per kind of change, so that each mark can be read separately.
    int32_t systems[3] = {dispatch.RegisterSystem("ConstraintTestT", TransformChangeDispatch::kTranslation),
                          dispatch.RegisterSystem("ConstraintTestR", TransformChangeDispatch::kRotation),
                          dispatch.RegisterSystem("ConstraintTestS", TransformChangeDispatch::kScale)};
    for (const Case& c : cases)
    {
        GameObject& parent = Place("Parent", Vector3f(0.0f, 0.0f, 0.0f));
        GameObject& child = Place("Child", Vector3f(0.0f, 0.0f, 0.0f), &parent);
        const TransformAccess childAccess = TransformOf(child).GetTransformAccess();
        for (int32_t system : systems)
        {
            // Interest is registered for the child alone, while the write goes to the parent: a
            // mark seen here has been passed down the hierarchy.
            dispatch.SetSystemInterested(*childAccess.hierarchy, int32_t(childAccess.index), system, true);
            dispatch.GetAndClearChanged(*childAccess.hierarchy, int32_t(childAccess.index), system);
        }
        ConstraintJobBatch batch;
        batch.records.resize_initialized(1);
        batch.records[0].target = TransformOf(parent).GetTransformAccess();
        batch.PrepareOutputs();
        // All three results are filled in and differ from the parent's present values, as an
        // unchanged value would mark nothing. The mask then picks the one that is written.
        batch.localResults[0].position = zezazor::math::float4(1.0f, 0.0f, 0.0f, 0.0f);
        batch.localResults[0].rotation = zezazor::math::float4(0.0f, 1.0f, 0.0f, 0.0f);
        batch.localResults[0].scale = zezazor::math::float4(2.0f, 2.0f, 2.0f, 0.0f);
        batch.writeMasks[0] = c.mask;
        WriteBackConstraintResult(batch, 0);
        const bool expected[3] = {c.translation, c.rotation, c.scale};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(expected[i], dispatch.GetAndClearChanged(*childAccess.hierarchy, int32_t(childAccess.index), systems[i])) << c.name << " " << i;
    }
    for (int32_t& system : systems)
        dispatch.UnregisterSystem(system);
}

// Checks the division of a batch into ranges without scheduling a job: one record, fewer records
// than the 16 ranges allowed, and many more.
TEST_F(ConstraintManagerTest, ABatchSplitsIntoAtMostSixteenRangesCoveringEveryRecord)
{
    for (const size_t count : {size_t(1), size_t(3), size_t(100)})
    {
        ConstraintJobBatch batch;
        batch.records.resize_initialized(count);
        batch.PrepareOutputs();
        EXPECT_GE(batch.rangeCount, 1);
        EXPECT_LE(batch.rangeCount, 16);
        // The index at which the next range has to start. Comparing it with each firstItem proves
        // that the ranges follow one another with neither gaps nor overlaps, so no record is
        // evaluated twice or left out.
        int64_t next = 0;
        for (int32_t r = 0; r < batch.rangeCount; ++r)
        {
            EXPECT_EQ(next, batch.ranges[r].firstItem);
            // No range may be empty, which for a single record means exactly one range.
            EXPECT_GE(batch.ranges[r].itemCount.load(), 1);
            next += batch.ranges[r].itemCount.load();
        }
        EXPECT_EQ(int64_t(count), next);
        EXPECT_EQ(count, batch.localResults.size());
        EXPECT_EQ(count, batch.writeMasks.size());
    }
}

TEST_F(ConstraintManagerTest, ConstraintsOnAnInactiveGameObjectAreNotEvaluated)
{
    GameObject& target = Place("Target", Vector3f(0.0f, 0.0f, 0.0f));
    TestConstraint& constraint = Constrain(target, kPositionConstraintClass);
    constraint.AddSource(&TransformOf(Place("Source", Vector3f(2.0f, 0.0f, 0.0f))), 1.0f);
    // The constraint is complete and has a source that resolves, so deactivating its game object
    // is the one reason it is not evaluated. Otherwise the target would move to (2, 0, 0) and the
    // job count would rise by one.
    target.Deactivate(0);
    const uint64_t before = Jobs();
    Run();
    EXPECT_EQ(before, Jobs());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), TransformOf(target).GetLocalPosition());
}
}
