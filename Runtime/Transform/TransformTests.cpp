/*
 * Exercises transforms through three representations that have to agree: the parent and child
 * links, the block (TransformHierarchy) that holds the local poses and subtree counts of a whole
 * tree, and the values derived from them, such as world matrices, paths and scene roots. The
 * earlier tests change trees through the ordinary setters and compare with hand-worked numbers or
 * with a second way to the same value. Several later ones write links or cached values directly,
 * which leaves the block behind, and then expect CheckConsistency, HierarchyMatchesLinks or
 * CreateHierarchyForTree to notice or repair the difference.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/MathTestUtilities.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPose.h"

namespace
{
// A copy in a standard vector, so that a child list can be compared with a written-out list, order
// and duplicates included.
std::vector<Transform*> Children(const Transform& transform)
{
    return std::vector<Transform*>(transform.GetChildren().begin(), transform.GetChildren().end());
}

// The tolerance is absolute and applies to each component on its own, so it suits the small
// coordinates used here.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Rotations q and -q are the same rotation.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-4f)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and
    // taking its absolute value makes q and -q equal. The cosine is flat near 1: a tolerance of
    // 1e-4 still admits about 0.028 radians, or 1.6 degrees.
    EXPECT_NEAR(1.0f, std::fabs(Dot(expected, actual)), tolerance);
}

// The axis must have unit length and the angle is in radians. A quarter turn about z gives s =
// sin(pi/4) = 0.7071 and so (0, 0, 0.7071, 0.7071).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

class TransformTest : public SceneGraphTest
{
protected:
    // Root <- Middle <- Leaf with the given local poses.
    void MakeChain(const Vector3f& scaleOfRoot, const Vector3f& scaleOfMiddle)
    {
        // A fixed seed gives the same poses on every run, so a failure can be repeated.
        MathTest::Lcg random(7);
        m_Root = &NewGameObject("Root");
        m_Middle = &NewChild(*m_Root, "Middle");
        m_Leaf = &NewChild(*m_Middle, "Leaf");
        // The leaf keeps a scale of one; whatever scale or shear it shows in world space comes
        // from the two transforms above it.
        const Vector3f scales[] = {scaleOfRoot, scaleOfMiddle, Vector3f(1, 1, 1)};
        GameObject* objects[] = {m_Root, m_Middle, m_Leaf};
        for (int i = 0; i < 3; ++i)
        {
            Transform& transform = TransformOf(*objects[i]);
            transform.SetLocalPosition(random.NextVector(-3, 3));
            transform.SetLocalRotation(random.NextRotation());
            transform.SetLocalScale(scales[i]);
        }
    }

    // The three pointers stay null until a test calls MakeChain.
    GameObject* m_Root = nullptr;
    GameObject* m_Middle = nullptr;
    GameObject* m_Leaf = nullptr;
};

// Uses the leaf's matrix as the reference and requires the other world getters to agree with it.
// The unequal scales under rotated parents make the chain shear, which a plain scale vector cannot
// express.
TEST_F(TransformTest, WorldValuesAgreeWithTheLocalToWorldMatrix)
{
    MakeChain(Vector3f(1.5f, 0.5f, 2.0f), Vector3f(2.0f, 1.0f, 0.75f));
    Transform& leaf = TransformOf(*m_Leaf);
    const Matrix4x4f localToWorld = leaf.GetLocalToWorldMatrix();
    const Vector3f point(0.3f, -1.2f, 2.5f);
    ExpectNear(localToWorld.MultiplyPoint3(point), leaf.TransformPoint(point));
    ExpectNear(localToWorld.GetPosition(), leaf.GetPosition());
    ExpectNear(point, leaf.InverseTransformPoint(leaf.TransformPoint(point)));

    Matrix4x4f product;
    // The two matrices are computed separately, so their product being the identity shows that
    // they are inverses. The same is required of the pair without scale.
    MultiplyMatrices3x4(leaf.GetWorldToLocalMatrix(), localToWorld, product);
    MathTest::ExpectMatrixNear(kMatrix4x4Identity, product, 1e-4f);
    MultiplyMatrices3x4(leaf.GetWorldToLocalMatrixNoScale(), leaf.GetLocalToWorldMatrixNoScale(), product);
    MathTest::ExpectMatrixNear(kMatrix4x4Identity, product, 1e-4f);

    // The lossy scale and the scale matrix rebuild the matrix from the world rotation.
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(leaf.GetRotation(), rotation);
    // Multiplying on the right applies the scale matrix first and the rotation second. With shear
    // in the chain this matrix is not diagonal, so it takes all nine entries to rebuild the upper
    // 3x3 part.
    rotation *= leaf.GetWorldScale();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(localToWorld.Get(row, column), rotation.Get(row, column), 1e-4f);
    const Matrix3x3f scale = leaf.GetWorldScale();
    // The lossy scale is the diagonal of the scale matrix; the entries off the diagonal, which
    // hold the shear, are dropped.
    ExpectNear(Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2)), leaf.GetWorldScaleLossy());
}

TEST_F(TransformTest, DirectionsAndRotationsUnderUniformScale)
{
    // The scales cancel, 2 * 0.5 = 1, and equal scaling along all axes cannot shear. A world
    // rotation can therefore be set on the leaf and read back within the tolerance.
    MakeChain(Vector3f(2, 2, 2), Vector3f(0.5f, 0.5f, 0.5f));
    Transform& leaf = TransformOf(*m_Leaf);
    const Vector3f direction(1, 2, -0.5f);
    ExpectNear(RotateVectorByQuat(leaf.GetRotation(), direction), leaf.TransformDirection(direction));
    ExpectNear(direction, leaf.InverseTransformDirection(leaf.TransformDirection(direction)));

    const Vector3f position(4, -2, 1);
    const Quaternionf rotation = AxisAngle(Vector3f(0, 1, 0), 0.7f);
    // Both values are in world space, so the setter has to convert them through two rotated and
    // scaled parents before it stores them as local ones.
    leaf.SetPositionAndRotation(position, rotation);
    ExpectNear(position, leaf.GetPosition());
    ExpectSameRotation(rotation, leaf.GetRotation());
}

// Mirroring x turns a rotation (x, y, z, w) into (x, -y, -z, w), so a world rotation is not just
// the product of the local ones once a parent has a negative scale.
TEST_F(TransformTest, MirroringParentFlipsTheChildsRotationAndDirections)
{
    GameObject& parent = NewGameObject("Mirror");
    GameObject& child = NewChild(parent, "Child");
    TransformOf(parent).SetLocalScale(Vector3f(-1, 1, 1));
    // The squares add up to 0.95, so the quaternion is not of unit length. It is normalised first
    // because the setter does so too, and the world rotation is compared with these components.
    const Quaternionf local = NormalizeTransformRotation(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    TransformOf(child).SetLocalRotation(local);
    const Quaternionf world = TransformOf(child).GetRotation();
    EXPECT_FLOAT_EQ(local.x, world.x);
    EXPECT_FLOAT_EQ(-local.y, world.y);
    EXPECT_FLOAT_EQ(-local.z, world.z);
    EXPECT_FLOAT_EQ(local.w, world.w);

    TransformOf(child).SetLocalRotation(kQuaternionIdentity);
    // Without any rotation only the parent's mirroring is left, which flips x alone.
    ExpectNear(Vector3f(-1, 2, 3), TransformOf(child).TransformDirection(Vector3f(1, 2, 3)));
    ExpectNear(Vector3f(1, 2, 3), TransformOf(child).InverseTransformDirection(Vector3f(-1, 2, 3)));
    // A zero scale component does not mirror.
    TransformOf(parent).SetLocalScale(Vector3f(-0.0f, 1, 1));
    // Negative zero carries a sign bit but is not less than zero, so a mirroring test that looked
    // only at the sign bit would fail here.
    ExpectNear(Vector3f(1, 2, 3), TransformOf(child).TransformDirection(Vector3f(1, 2, 3)));
}

// A flattened axis has no inverse. The reciprocal of a zero scale is taken as zero, so no infinity
// or NaN may appear in the matrix.
TEST_F(TransformTest, ZeroScaleGivesZerosInTheInverse)
{
    GameObject& parent = NewGameObject("Flat");
    GameObject& child = NewChild(parent, "Child");
    TransformOf(parent).SetLocalScale(Vector3f(0, 1, 1));
    TransformOf(child).SetLocalPosition(Vector3f(1, 1, 1));
    const Matrix4x4f inverse = TransformOf(child).GetWorldToLocalMatrix();
    for (float value : inverse.m_Data)
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(0.0f, inverse.Get(0, 0));
    EXPECT_EQ(1.0f, inverse.Get(3, 3));
    EXPECT_EQ(0.0f, inverse.Get(3, 0));
    // Worked through: the parent's inverse turns (5, 1, 1) into (0, 1, 1), and taking off the
    // child's position (1, 1, 1) leaves (-1, 0, 0).
    ExpectNear(Vector3f(-1, 0, 0), TransformOf(child).InverseTransformPoint(Vector3f(5, 1, 1)));
}

// A quaternion of length zero has no direction to keep and becomes the identity. The others divide
// by 2 and 3 without rounding, which allows exact comparison.
TEST_F(TransformTest, RotationSettersNormalise)
{
    Transform& transform = TransformOf(NewGameObject("Turning"));
    transform.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(kQuaternionIdentity, transform.GetLocalRotation());
    transform.SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(kQuaternionIdentity, transform.GetLocalRotation());
    // The transform is a root, so its world rotation and its local rotation are the same.
    transform.SetRotation(Quaternionf(0, 3, 0, 0));
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), transform.GetLocalRotation());
}

TEST_F(TransformTest, SetParentRefusalsAndTheNoChangeCase)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    GameObject& grandchild = NewChild(child, "Grandchild");
    TestRecorder& recorder = AddComponent<TestRecorder>(child);
    TestConsoleCapture console;
    // Setting the parent it already has counts as success but changes nothing, so the recorder
    // below must stay empty.
    EXPECT_TRUE(TransformOf(child).SetParent(&TransformOf(parent)));
    EXPECT_FALSE(TransformOf(child).SetParent(&TransformOf(child)));
    // Either this move or the one to itself would close a loop in the parent chain. Both are
    // refused by the return value alone, without a console message.
    EXPECT_FALSE(TransformOf(child).SetParent(&TransformOf(grandchild)));
    EXPECT_TRUE(recorder.received.empty());
    EXPECT_EQ("", console.GetText());

    // Puts the grandchild into the state of being destroyed while it is still linked, so both
    // directions can be tried: moving it, and moving something under it.
    grandchild.WillDestroyGameObject();
    EXPECT_FALSE(TransformOf(grandchild).SetParent(nullptr));
    EXPECT_NE(std::string::npos, console.GetText().find("Cannot set the parent of the GameObject 'Grandchild' while it is being destroyed.\n"));
    // The text is matched only up to "Line: ", so the test does not depend on where in the source
    // the message is raised.
    EXPECT_NE(std::string::npos, console.GetText().find("(Filename: Runtime/Transform/Transform Line: "));
    console.Clear();
    GameObject& other = NewGameObject("Other");
    EXPECT_FALSE(TransformOf(other).SetParent(&TransformOf(grandchild)));
    EXPECT_NE(std::string::npos,
              console.GetText().find("Cannot set the parent of the GameObject 'Other' while its new parent 'Grandchild' is being destroyed\n"));
    // A refused call has to leave the old link in place.
    EXPECT_EQ(&TransformOf(child), TransformOf(grandchild).GetParent());
}

TEST_F(TransformTest, SetParentDuringActivationIsRefused)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    GameObject& stranger = NewGameObject("Stranger");
    TestRecorder& recorder = AddComponent<TestRecorder>(parent);
    // Starts as true, so that finding it false shows both that the callback ran and that the move
    // was refused.
    bool moved = true;
    // Runs inside parent.SetActive(false) below, while the parent's tree is being deactivated and
    // must not gain a child.
    recorder.onDeactivate = [&](TestRecorder&) { moved = TransformOf(stranger).SetParent(&TransformOf(parent)); };
    TestConsoleCapture console;
    parent.SetActive(false);
    EXPECT_FALSE(moved);
    EXPECT_NE(std::string::npos,
              console.GetText().find(
                  "Cannot set the parent of the GameObject 'Stranger' while activating or deactivating the parent GameObject 'Parent'."));
    EXPECT_EQ(nullptr, TransformOf(stranger).GetParent());
    EXPECT_EQ(&TransformOf(parent), TransformOf(child).GetParent());
}

// Fixes the order of messages: the moving subtree hears of the change before it and again after
// it, top down each time, and only then do the old parent and the new parent learn that their
// children changed.
TEST_F(TransformTest, SetParentSendsItsMessages)
{
    GameObject& oldParent = NewGameObject("Old");
    GameObject& newParent = NewGameObject("New");
    GameObject& mover = NewChild(oldParent, "Mover");
    GameObject& below = NewChild(mover, "Below");
    TestRecorder& o = AddComponent<TestRecorder>(oldParent);
    TestRecorder& n = AddComponent<TestRecorder>(newParent);
    TestRecorder& m = AddComponent<TestRecorder>(mover);
    TestRecorder& b = AddComponent<TestRecorder>(below);
    o.tag = "old";
    n.tag = "new";
    m.tag = "mover";
    b.tag = "below";
    // The journal is shared by all recorders, so it is emptied here to leave just the messages of
    // the one call below.
    TestJournal().clear();
    EXPECT_TRUE(TransformOf(mover).SetParent(&TransformOf(newParent)));
    EXPECT_EQ((std::vector<std::string>{"message mover OnBeforeTransformParentChanged",
                                        "message below OnBeforeTransformParentChanged",
                                        "message mover OnTransformParentChanged",
                                        "message below OnTransformParentChanged",
                                        "message old OnTransformChildrenChanged",
                                        "message new OnTransformChildrenChanged"}),
              TestJournal());
}

// The parent turns by a quarter about z and doubles x, so its stretched axis points along world y.
// Keeping the world pose must undo that stretch on the right axis of the child.
TEST_F(TransformTest, WorldPoseStaysUnderANonUniformParent)
{
    GameObject& parent = NewGameObject("Parent");
    Transform& parentTransform = TransformOf(parent);
    parentTransform.SetLocalPosition(Vector3f(1, 2, 3));
    parentTransform.SetLocalRotation(AxisAngle(Vector3f(0, 0, 1), float(M_PI / 2)));
    parentTransform.SetLocalScale(Vector3f(2, 1, 1));
    Transform& mover = TransformOf(NewGameObject("Mover"));
    mover.SetLocalPosition(Vector3f(5, 0, 0));

    ASSERT_TRUE(mover.SetParent(&parentTransform, true));
    ExpectNear(Vector3f(5, 0, 0), mover.GetPosition());
    ExpectSameRotation(kQuaternionIdentity, mover.GetRotation());
    ExpectNear(Vector3f(1, 1, 1), mover.GetWorldScaleLossy());
    // To stay unrotated in the world, the mover turns back by a quarter, which lays its y axis
    // along the parent's x. That axis is scaled by 2, so the local y scale becomes 1/2.
    ExpectNear(Vector3f(1, 0.5f, 1), mover.GetLocalScale());

    // Without keeping the world pose the local values stay.
    Transform& plain = TransformOf(NewGameObject("Plain"));
    plain.SetLocalPosition(Vector3f(5, 0, 0));
    ASSERT_TRUE(plain.SetParent(&parentTransform, false));
    EXPECT_EQ(Vector3f(5, 0, 0), plain.GetLocalPosition());
    // Scaling takes (5, 0, 0) to (10, 0, 0), the quarter turn to (0, 10, 0), and the parent's
    // position (1, 2, 3) moves it to (1, 12, 3).
    ExpectNear(Vector3f(1, 12, 3), plain.GetPosition());
}

// Applies 300 random moves to 24 transforms and checks after every step that the blocks still
// match the links, to reach combinations that the small tests do not.
TEST_F(TransformTest, RandomReparentingKeepsBlocksAndWorldPositions)
{
    MathTest::Lcg random(12345);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 24; ++i)
    {
        // Appended: gcc 12 reports "T" + std::to_string(i) as an overlapping copy (a false -Wrestrict).
        GameObject& gameObject = NewGameObject(std::string("T").append(std::to_string(i)).c_str());
        TransformOf(gameObject).SetLocalPosition(random.NextVector(-5, 5));
        // No scale is set here, so the trees hold only rotations and translations and moving
        // between them brings in no shear.
        TransformOf(gameObject).SetLocalRotation(random.NextRotation());
        objects.push_back(&gameObject);
    }
    for (int step = 0; step < 300; ++step)
    {
        // Truncation turns the range up to 23.99 into the indices 0 to 23, so the vector is not
        // overrun.
        Transform& mover = TransformOf(*objects[size_t(random.Next(0, 23.99f))]);
        const float choice = random.Next(0, 1);
        // Out of 100 steps about 15 change the sibling index, 15 make the mover a root and the
        // remaining 70 pick a random new parent.
        if (choice < 0.15f)
        {
            mover.SetSiblingIndex(int32_t(random.Next(-1, 4)));
        }
        else
        {
            Transform* target = choice < 0.3f ? nullptr : &TransformOf(*objects[size_t(random.Next(0, 23.99f))]);
            const Vector3f before = mover.GetPosition();
            // The target can be the mover itself, which SetParent refuses. The expectation
            // therefore relies on IsChildOf counting a transform as its own child.
            const bool cycle = target != nullptr && target->IsChildOf(mover);
            EXPECT_EQ(!cycle, mover.SetParent(target, true));
            // Holds for refused moves too, since nothing moves then. The tolerance is wider than
            // elsewhere because rounding errors pile up as local poses are recomputed over many
            // steps.
            ExpectNear(before, mover.GetPosition(), 2e-3f);
        }
        ASSERT_TRUE(HierarchyIsConsistent(mover)) << "step " << step;
        if (mover.GetParent() != nullptr)
        {
            ASSERT_TRUE(HierarchyIsConsistent(*mover.GetParent()));
        }
    }
}

// Traces one list, [a, b, c], through index changes, and counts the messages to the parent: a real
// move sends one, unless the second argument turns it off.
TEST_F(TransformTest, SiblingIndexMovesWithinTheParent)
{
    GameObject& parent = NewGameObject("Parent");
    Transform& a = TransformOf(NewChild(parent, "A"));
    Transform& b = TransformOf(NewChild(parent, "B"));
    Transform& c = TransformOf(NewChild(parent, "C"));
    // Gives a subtree to one of the siblings, so that moving it has to take more than a single
    // transform along.
    NewChild(*a.GetGameObject(), "A1");
    TestRecorder& recorder = AddComponent<TestRecorder>(parent);
    Transform& p = TransformOf(parent);

    // A negative index means the last place: [a, b, c] becomes [b, c, a].
    a.SetSiblingIndex(-1);
    EXPECT_EQ((std::vector<Transform*>{&b, &c, &a}), Children(p));
    // An index past the end is clamped to the last place, giving [b, a, c].
    c.SetSiblingIndex(10);
    EXPECT_EQ((std::vector<Transform*>{&b, &a, &c}), Children(p));
    EXPECT_EQ(2u, recorder.received.size());
    // b is first already, so no message is sent and the count stays at 2.
    b.SetSiblingIndex(0);
    EXPECT_EQ(2u, recorder.received.size());
    a.SetSiblingIndex(0, false);
    EXPECT_EQ((std::vector<Transform*>{&a, &b, &c}), Children(p));
    EXPECT_EQ(2u, recorder.received.size());
    EXPECT_EQ(1, b.GetSiblingIndex());
    // A root that is in no parent's list reports index 0.
    EXPECT_EQ(0, p.GetSiblingIndex());
    EXPECT_TRUE(HierarchyIsConsistent(p));
}

TEST_F(TransformTest, PathLookups)
{
    GameObject& root = NewGameObject("Root");
    GameObject& a = NewChild(root, "A");
    GameObject& deep = NewChild(a, "Deep");
    GameObject& b = NewChild(root, "B");
    // A root whose name is a prefix of "Root", found first in the active list.
    GameObject& ro = NewGameObject("Ro");
    // If "Ro" were accepted as the start of "Root", the search could go on with "ot" and end at
    // the B of this tree. Names have to match up to the separator.
    GameObject& ot = NewChild(ro, "ot");
    NewChild(ot, "B");

    Transform& ta = TransformOf(a);
    EXPECT_EQ(&ta, ta.FindRelativeTransformWithPath("", false));
    EXPECT_EQ(&TransformOf(root), ta.FindRelativeTransformWithPath("..", false));
    EXPECT_EQ(&TransformOf(b), ta.FindRelativeTransformWithPath("../B", false));
    EXPECT_EQ(&TransformOf(deep), TransformOf(root).FindRelativeTransformWithPath("A/Deep", false));
    EXPECT_EQ(nullptr, TransformOf(root).FindRelativeTransformWithPath("A/Missing", false));
    EXPECT_EQ(nullptr, TransformOf(root).FindRelativeTransformWithPath("De", false));
    // A leading slash starts at the roots, whichever transform the call is made on.
    EXPECT_EQ(&TransformOf(b), ta.FindRelativeTransformWithPath("/Root/B", false));
    EXPECT_EQ(nullptr, ta.FindRelativeTransformWithPath("/", false));
    // The path itself has not changed, but a lookup from the roots must pass over an inactive
    // object.
    b.SetActive(false);
    EXPECT_EQ(nullptr, ta.FindRelativeTransformWithPath("/Root/B", false));

    // The transform given as the second argument is not part of the path. With null the path runs
    // from the topmost parent and includes its name.
    EXPECT_EQ("A/Deep", Transform::CalculateTransformPath(TransformOf(deep), &TransformOf(root)));
    EXPECT_EQ("Root/A/Deep", Transform::CalculateTransformPath(TransformOf(deep), nullptr));
    EXPECT_EQ("", Transform::CalculateTransformPath(TransformOf(root), &TransformOf(root)));
    EXPECT_EQ(&TransformOf(deep), TransformOf(root).FindDescendantByName("Deep"));
    // Depth counts the parents above, so a root has 0 and Deep has 2. The subtree count below
    // includes the root itself and the inactive B: Root, A, Deep and B make 4.
    EXPECT_EQ(2, TransformOf(deep).GetDepth());
    EXPECT_EQ(4, TransformOf(root).CountTransformsInSubtree());
    EXPECT_EQ(&TransformOf(root), &TransformOf(deep).GetRoot());
}

TEST_F(TransformTest, PathLookupStopsAtItsDepthLimit)
{
    GameObject& root = NewGameObject("Root");
    GameObject* last = &root;
    for (int i = 0; i < 3; ++i)
        last = &NewChild(*last, "x");
    std::string path = "x/x/x";
    EXPECT_EQ(&TransformOf(*last), TransformOf(root).FindRelativeTransformWithPath(path.c_str(), false));
    std::string climbing;
    // Each round goes down one level and up again, so the search never gets far from the root, yet
    // it takes two steps of the path. This shows that the limit counts steps and not depth in the
    // tree.
    for (int i = 0; i < Transform::kMaxPathDepth; ++i)
        climbing += "x/../";
    EXPECT_EQ(nullptr, TransformOf(root).FindRelativeTransformWithPath(climbing.c_str(), false));
}

TEST_F(TransformTest, LookAtTurnsForwardTowardsTheTarget)
{
    Transform& transform = TransformOf(NewGameObject("Looking"));
    transform.SetLocalPosition(Vector3f(1, 1, 1));
    // The target lies 5 units along z, which is already the forward direction, so the rotation is
    // the identity.
    transform.LookAt(Vector3f(1, 1, 6), Vector3f(0, 1, 0));
    ExpectSameRotation(kQuaternionIdentity, transform.GetRotation());
    // Here the view direction is parallel to the up vector, which leaves the roll undetermined.
    // Only the forward direction is checked for that reason.
    transform.LookAt(Vector3f(1, 6, 1), Vector3f(0, 1, 0));
    ExpectNear(Vector3f(0, 1, 0), transform.TransformDirection(Vector3f(0, 0, 1)));
    const Quaternionf before = transform.GetLocalRotation();
    // The target is the transform's own position. There is no direction to turn to, so the
    // rotation must stay exactly as it was.
    transform.LookAt(Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    EXPECT_EQ(before, transform.GetLocalRotation());
}

// Plants broken values and links that the ordinary setters would not produce, and checks what
// CheckConsistency repairs, what it reports and how often.
TEST_F(TransformTest, ConsistencyRepairsValuesAndChildren)
{
    auto make = []() {
        return static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    };
    Transform& transform = *make();
    Transform& own = *make();
    Transform& foreign = *make();
    Transform& elsewhere = *make();
    // Values that are not finite are replaced by zero one component at a time: (NaN, 1, infinity)
    // becomes (0, 1, 0), and the sound components stay.
    transform.SetCachedTRS(Vector3f(NAN, 1, INFINITY), Quaternionf(0, 0, 0, 2), Vector3f(1, -INFINITY, 1));
    // Sets the child's side of the link only. The parent's list is filled by hand below, which
    // makes mismatches possible.
    own.SetParentInternal(&transform);
    foreign.SetParentInternal(&elsewhere);
    // One entry for each fault: a null child, a child whose parent is another, and a child listed
    // three times. Only the first entry for own may remain.
    transform.GetChildrenInternal() = Transform::TransformChildren{nullptr, &own, &foreign, &own, &own};

    TestConsoleCapture console;
    transform.CheckConsistency();
    EXPECT_EQ(Vector3f(0, 1, 0), transform.GetCachedLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 1), transform.GetCachedLocalScale());
    EXPECT_EQ(kQuaternionIdentity, transform.GetCachedLocalRotation());
    EXPECT_EQ((std::vector<Transform*>{&own}), Children(transform));
    const std::string& text = console.GetText();
    EXPECT_NE(std::string::npos, text.find("CheckConsistency: Transform child can't be loaded"));
    EXPECT_NE(std::string::npos, text.find("CheckConsistency: Transform child has another parent"));
    const std::string multiple = "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
    EXPECT_NE(std::string::npos, text.find(multiple));
    // The first and the last match are at the same place, so the message appears once although two
    // extra links were removed.
    EXPECT_EQ(text.find(multiple), text.rfind(multiple));

    // A parent that lost its child gets it back.
    foreign.CheckConsistency();
    // The repair works from the child's side: its parent link is believed, and the parent's list
    // is completed to match.
    EXPECT_EQ((std::vector<Transform*>{&foreign}), Children(elsewhere));
    for (Transform* t : {&transform, &own, &foreign, &elsewhere})
        DestroySingleObject(t);

    // A transform in a block (a load fills the blocks before it checks its data): its slot, which
    // scripts read, holds the repaired values.
    const float unit = 0.7072f / std::sqrt(2.0f * 0.7072f * 0.7072f);
    const std::pair<Quaternionf, Quaternionf> rotations[] = {{Quaternionf(0, 0.7072f, 0, 0.7072f), Quaternionf(0, unit, 0, unit)},
                                                             {Quaternionf(0, 0, 0, 0), kQuaternionIdentity}};
    for (const auto& [stored, repaired] : rotations)
    {
        Transform& placed = TransformOf(NewGameObject("Placed"));
        placed.SetCachedTRS(Vector3f(NAN, 1, 0), stored, Vector3f(1, INFINITY, 1));
        placed.CheckConsistency();
        // Unlike the checks above, these go through the ordinary getters, so a repair that reached
        // only the cached values would fail.
        EXPECT_EQ(Vector3f(0, 1, 0), placed.GetLocalPosition());
        EXPECT_EQ(Vector3f(1, 0, 1), placed.GetLocalScale());
        const Quaternionf rotation = placed.GetLocalRotation();
        EXPECT_NEAR(repaired.x, rotation.x, 1e-6f);
        EXPECT_NEAR(repaired.y, rotation.y, 1e-6f);
        EXPECT_NEAR(repaired.z, rotation.z, 1e-6f);
        EXPECT_NEAR(repaired.w, rotation.w, 1e-6f);
    }
}

// Loaded links repaired after the blocks were built (a child its parent dropped and another parent
// took, a child another tree's parent dropped and this tree took, a transform its parent does not
// list, a child listed twice): a new block for a tree leaves every transform in exactly one slot
// of a live block that agrees with its links, none in the old blocks, and the old blocks freed.
TEST_F(TransformTest, ANewBlockForATreeWhoseLinksChangedLeavesNoTransformInAnOldBlock)
{
    // Each case in a function of its own, so that a failed assertion ends only its case.
    [&] {
        SCOPED_TRACE("a child its parent dropped, now another tree's");
        GameObject& root = NewGameObject("Root", false);
        GameObject& middle = NewChild(root, "Middle", false);
        GameObject& leaf = NewChild(middle, "Leaf", false);
        GameObject& other = NewGameObject("Other", false);
        Transform& leafTransform = TransformOf(leaf);
        leafTransform.SetLocalPosition(Vector3f(1, 2, 3));
        // From here on the links say that the leaf belongs to Other, while its slot is still in
        // Root's block. Both ends of the link are changed by hand so that no block is updated.
        TransformOf(middle).GetChildrenInternal().clear();
        leafTransform.SetParentInternal(&TransformOf(other));
        TransformOf(other).GetChildrenInternal().push_back(&leafTransform);
        // Kept only to compare addresses. The build below may free this block, so the pointer must
        // not be followed afterwards.
        const TransformHierarchy* oldBlock = leafTransform.GetTransformAccessNoSync().hierarchy;

        // The build is asked for Root's tree alone, but the leaf's slot goes away with the old
        // block, so Other's tree must get a block that holds the leaf.
        TransformOf(root).CreateHierarchyForTree();
        ASSERT_NE(oldBlock, leafTransform.GetTransformAccessNoSync().hierarchy);
        ASSERT_EQ(TransformOf(other).GetTransformAccessNoSync().hierarchy, leafTransform.GetTransformAccessNoSync().hierarchy);
        EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
        EXPECT_TRUE(HierarchyIsConsistent(TransformOf(other)));
        EXPECT_EQ(2u, TransformOf(root).GetHierarchyTransformCount());
        EXPECT_EQ(2u, TransformOf(other).GetHierarchyTransformCount());
        // The position was set while the leaf was in the old block, so it has to be carried over
        // before that block goes.
        EXPECT_EQ(Vector3f(1, 2, 3), leafTransform.GetLocalPosition());
        for (Transform* transform : {&TransformOf(root), &TransformOf(middle), &leafTransform, &TransformOf(other)})
            EXPECT_TRUE(transform->HierarchyMatchesLinks());
    }();
    [&] {
        SCOPED_TRACE("a transform its parent does not list");
        GameObject& root = NewGameObject("Root", false);
        GameObject& middle = NewChild(root, "Middle", false);
        Transform& unlisted =
            *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        unlisted.SetParentInternal(&TransformOf(middle));

        // Called on a transform that has no block and that its parent does not know of. The build
        // has to cover the whole tree and add the missing entry to the parent's list.
        unlisted.CreateHierarchyForTree();
        ASSERT_TRUE(unlisted.HasHierarchy());
        EXPECT_EQ((std::vector<Transform*>{&unlisted}), Children(TransformOf(middle)));
        EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
        EXPECT_TRUE(unlisted.HierarchyMatchesLinks());
        // Must come before the destruction: by now the parent lists this transform and the block
        // has a slot for it, and both would otherwise refer to a destroyed object.
        unlisted.DetachForDestroy();
        DestroySingleObject(&unlisted);
    }();
    [&] {
        SCOPED_TRACE("a child another tree's parent dropped, now this tree's");
        GameObject& root = NewGameObject("Root", false);
        NewChild(root, "Child", false);
        GameObject& other = NewGameObject("Other", false);
        GameObject& taken = NewChild(other, "Taken", false);
        GameObject& kept = NewChild(other, "Kept", false);
        Transform& otherTransform = TransformOf(other);
        Transform& keptTransform = TransformOf(kept);
        otherTransform.SetLocalPosition(Vector3f(4, 5, 6));
        keptTransform.SetLocalPosition(Vector3f(7, 8, 9));
        Transform::TransformChildren& otherChildren = otherTransform.GetChildrenInternal();
        // The first entry is Taken, which was created before Kept.
        otherChildren.erase(otherChildren.begin());
        TransformOf(taken).SetParentInternal(&TransformOf(root));
        TransformOf(root).GetChildrenInternal().push_back(&TransformOf(taken));
        // The blocks' allocator counts its live allocations: the two old blocks are freed and
        // the two trees' new ones made.
        const BaseAllocator& blocks = *GetMemoryManager().GetAllocator(otherTransform.GetTransformAccessNoSync().hierarchy->memLabel);
        const int32_t liveAllocations = blocks.GetNumberOfAllocations();

        TransformOf(root).CreateHierarchyForTree();
        // Root, Child and Taken, which came over from the other tree.
        EXPECT_EQ(3u, TransformOf(root).GetHierarchyTransformCount());
        EXPECT_EQ(TransformOf(root).GetTransformAccessNoSync().hierarchy, TransformOf(taken).GetTransformAccessNoSync().hierarchy);
        ASSERT_TRUE(otherTransform.HasHierarchy());
        ASSERT_TRUE(keptTransform.HasHierarchy());
        // Other has lost Taken but still needs a block of its own for itself and Kept, although
        // the build was called on Root only.
        EXPECT_NE(TransformOf(root).GetTransformAccessNoSync().hierarchy, otherTransform.GetTransformAccessNoSync().hierarchy);
        EXPECT_EQ(otherTransform.GetTransformAccessNoSync().hierarchy, keptTransform.GetTransformAccessNoSync().hierarchy);
        EXPECT_EQ(2u, otherTransform.GetHierarchyTransformCount());
        EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
        EXPECT_TRUE(HierarchyIsConsistent(otherTransform));
        EXPECT_EQ(Vector3f(4, 5, 6), otherTransform.GetLocalPosition());
        EXPECT_EQ(Vector3f(7, 8, 9), keptTransform.GetLocalPosition());
        // Two blocks go and two come, so the count is unchanged. A higher count would mean that an
        // old block was left behind.
        EXPECT_EQ(liveAllocations, blocks.GetNumberOfAllocations());
    }();
    [&] {
        SCOPED_TRACE("a child listed twice");
        GameObject& root = NewGameObject("Root", false);
        GameObject& child = NewChild(root, "Child", false);
        // The list now names the same child twice, and the build must still give it a single slot.
        TransformOf(root).GetChildrenInternal().push_back(&TransformOf(child));

        TransformOf(root).CreateHierarchyForTree();
        EXPECT_EQ(2u, TransformOf(root).GetHierarchyTransformCount());
        EXPECT_EQ(TransformOf(root).GetTransformAccessNoSync().hierarchy, TransformOf(child).GetTransformAccessNoSync().hierarchy);
        // The root takes slot 0 and the child the one after it; the second entry must not move the
        // child to a later slot.
        EXPECT_EQ(1u, TransformOf(child).GetTransformAccessNoSync().index);
        // Drops the duplicate entry, so that the list agrees with the block before the two are
        // compared. Shrinking leaves no uninitialised element behind.
        TransformOf(root).GetChildrenInternal().resize_uninitialized(1);
        EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
    }();
}

// The check of a slot against the links: a transform whose block another tree's build took over,
// whose parent is in another block, or whose subtree count alone is wrong, does not match.
TEST_F(TransformTest, ASlotThatDisagreesWithTheLinksDoesNotMatch)
{
    GameObject& root = NewGameObject("Root", false);
    GameObject& child = NewChild(root, "Child", false);
    GameObject& other = NewGameObject("Other", false);
    EXPECT_TRUE(TransformOf(root).HierarchyMatchesLinks());
    EXPECT_TRUE(TransformOf(child).HierarchyMatchesLinks());
    // Changes the child's side only: its slot still lies under Root, so the slots of both Root and
    // the child now disagree with the links.
    TransformOf(child).SetParentInternal(&TransformOf(other));
    EXPECT_FALSE(TransformOf(child).HierarchyMatchesLinks());
    EXPECT_FALSE(TransformOf(root).HierarchyMatchesLinks()) << "its child's parent is another";
    TransformOf(child).SetParentInternal(&TransformOf(root));
    // The opposite case: Other lists a child whose parent link and block belong to Root.
    TransformOf(other).GetChildrenInternal().push_back(&TransformOf(child));
    EXPECT_FALSE(TransformOf(other).HierarchyMatchesLinks());
    TransformOf(other).GetChildrenInternal().clear();
    EXPECT_TRUE(TransformOf(other).HierarchyMatchesLinks());
    // A subtree count that alone disagrees: the root's and a leaf's.
    for (Transform* transform : {&TransformOf(root), &TransformOf(child)})
    {
        const TransformAccess access = transform->GetTransformAccessNoSync();
        // The count is changed in the block itself, with all links and slots left right, so
        // nothing but a comparison of the counts can notice it. It is put back before the next
        // transform is tried.
        ++access.hierarchy->deepChildCount[access.index];
        EXPECT_FALSE(transform->HierarchyMatchesLinks()) << transform->GetGameObject()->GetName();
        --access.hierarchy->deepChildCount[access.index];
        EXPECT_TRUE(transform->HierarchyMatchesLinks()) << transform->GetGameObject()->GetName();
    }
}

// A loaded parent chain that loops: the transform on the loop whose check runs first becomes a
// root and its parent lets go of it, so the rest is a tree (checked in either order).
TEST_F(TransformTest, ConsistencyBreaksAParentChainThatLoopsBack)
{
    auto make = []() {
        return static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    };
    const std::string text = "CheckConsistency: Transform is its own ancestor; its parent link was removed";
    {
        Transform& self = *make();
        // The shortest loop there is, a transform that is its own parent and its own child. Both
        // links have to go.
        self.SetParentInternal(&self);
        self.GetChildrenInternal() = Transform::TransformChildren{&self};
        TestConsoleCapture console;
        self.CheckConsistency();
        EXPECT_EQ(nullptr, self.GetParent());
        EXPECT_TRUE(Children(self).empty());
        EXPECT_NE(std::string::npos, console.GetText().find(text));
        DestroySingleObject(&self);
    }
    // Runs the check from either end of the loop, since the order of loading should not decide
    // whether the result is a tree.
    for (bool firstA : {true, false})
    {
        // a and b each other's parent and child; c below b, whose loop leaves c out.
        Transform& a = *make();
        Transform& b = *make();
        Transform& c = *make();
        a.SetParentInternal(&b);
        b.SetParentInternal(&a);
        c.SetParentInternal(&b);
        a.GetChildrenInternal() = Transform::TransformChildren{&b};
        b.GetChildrenInternal() = Transform::TransformChildren{&a, &c};
        TestConsoleCapture console;
        // Starting at c, the way up goes b, a, b, a and never comes back to c, so the walk must
        // end by other means than meeting its start. As c is not on the loop, it keeps its parent.
        c.CheckConsistency();
        EXPECT_EQ(&b, c.GetParent());
        Transform& first = firstA ? a : b;
        Transform& second = firstA ? b : a;
        first.CheckConsistency();
        second.CheckConsistency();
        EXPECT_EQ(nullptr, first.GetParent());
        EXPECT_EQ(&first, second.GetParent());
        const std::vector<Transform*> children = Children(first);
        EXPECT_EQ(1, std::count(children.begin(), children.end(), &second));
        // The first one's parent drops it from its list. When a is first, b still has c and the
        // size is 1; when b is first, a had only b and is left with none.
        EXPECT_TRUE(Children(second).size() == (firstA ? 1u : 0u));
        EXPECT_EQ(std::string::npos, console.GetText().find(text, console.GetText().find(text) + 1)) << "one link is dropped";
        // Needed beside the check above: if the message were missing, npos + 1 would wrap to 0,
        // the second search would find nothing either, and that check would pass.
        EXPECT_NE(std::string::npos, console.GetText().find(text));
        // All parent links are cleared before the first transform is destroyed, so none of them
        // points at a destroyed one.
        for (Transform* t : {&a, &b, &c})
            t->SetParentInternal(nullptr);
        for (Transform* t : {&a, &b, &c})
            DestroySingleObject(t);
    }
}

// Records the visited fields with their values, then plays the same record back with two values
// changed, which tests writing and reading with one object.
TEST_F(TransformTest, TransferVisitsTheSerializedFields)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    Transform& transform = TransformOf(parent);
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    FieldTransfer writer(false);
    transform.Transfer(writer);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children", "<align>", "m_Father"}),
              writer.visited);
    EXPECT_EQ(2.0, writer.numbers["m_LocalPosition/y"]);
    EXPECT_EQ(65, writer.meta["m_Children"]);
    EXPECT_EQ(1, writer.meta["m_Father"]);
    // References are recorded by instance ID. A root has no parent, which the next line sees as 0.
    EXPECT_EQ(double(TransformOf(child).GetInstanceID()), writer.numbers["m_Children/data[0]/m_FileID"]);
    EXPECT_EQ(0.0, writer.numbers["m_Father/m_FileID"]);

    FieldTransfer noLinks(false, kTransferNoHierarchyLinks);
    transform.Transfer(noLinks);
    EXPECT_EQ((std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}), noLinks.visited);

    // Reading into a transform with a block updates its slot; a reference to a game object reads as null.
    writer.reading = true;
    writer.numbers["m_LocalPosition/x"] = 7;
    // Puts a game object's ID where a transform is expected, so reading has to turn this child
    // into null.
    writer.numbers["m_Children/data[0]/m_FileID"] = double(child.GetInstanceID());
    // Copied before reading, which overwrites the list; the last line puts it back so that the
    // links fit the block again.
    Transform::TransformChildren kept = transform.GetChildren();
    transform.Transfer(writer);
    EXPECT_EQ(Vector3f(7, 2, 3), transform.GetLocalPosition());
    EXPECT_EQ((std::vector<Transform*>{nullptr}), Children(transform));
    transform.GetChildrenInternal() = kept;
}

TEST_F(TransformTest, GettersWaitForTheBlocksJob)
{
    InitializeJobSystem();
    Transform& transform = TransformOf(NewGameObject("Fenced"));
    TransformAccess access = transform.GetTransformAccess();
    // The job writes to the block only after 20 milliseconds, so the getter below is very likely
    // to be called while it is pending. A getter that did not wait would return the old position.
    ScheduleSingleJob(
        access.hierarchy->fence,
        [](void* data) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            static_cast<TransformHierarchy*>(data)->localTRS[0].SetPosition(Vector3f(9, 9, 9));
        },
        access.hierarchy);
    EXPECT_EQ(Vector3f(9, 9, 9), transform.GetLocalPosition());
    // Waiting also clears the fence, so later getters have nothing left to wait for.
    EXPECT_TRUE(access.hierarchy->fence.IsEmpty());
    StopJobSystemWorkers();
    ShutdownJobSystem();
}

// Follows the scene's list of roots and the reported scene changes. The two are separate: moving
// within one scene alters the list but reports nothing.
TEST_F(TransformTest, SceneRootsFollowReparenting)
{
    TestSceneManager scenes;
    TestScene scene;
    scene.handle = 3;
    scenes.scenes = {&scene};
    scenes.forNewObjects = &scene;
    GameObject& root = NewGameObject("Root");
    GameObject& mover = NewGameObject("Mover");
    EXPECT_EQ(2u, scene.roots.size());
    // The journal shows the name, the old handle and the new one, where -1 stands for no scene.
    EXPECT_EQ((std::vector<std::string>{"Root:-1->3", "Mover:-1->3"}), scenes.changes);
    EXPECT_TRUE(TransformOf(mover).IsSceneRoot());

    TransformOf(mover).SetParent(&TransformOf(root));
    EXPECT_EQ(1u, scene.roots.size());
    EXPECT_EQ(TestSceneManager::AsScene(&scene), TransformOf(mover).GetRootScene());
    TransformOf(mover).SetParent(nullptr);
    EXPECT_EQ(2u, scene.roots.size());
    // The mover went under Root and came back within the same scene, so there are still only the
    // two entries from creation.
    EXPECT_EQ(2u, scenes.changes.size());

    // Moving into a tree without scene reports the change.
    GameObject& persistent = NewGameObject("Persistent");
    TransformOf(persistent).SetIsPersistent(true);
    TransformOf(persistent).SetParent(&TransformOf(root));
    // Under Root it belonged to scene 3. Being persistent, it does not become a root of that scene
    // when it leaves, so the change from 3 to -1 is reported.
    TransformOf(persistent).SetParent(nullptr);
    EXPECT_FALSE(TransformOf(persistent).GetSceneRootNode().IsInList());
    EXPECT_EQ("Persistent:3->-1", scenes.changes.back());
    TransformOf(persistent).SetIsPersistent(false);
    // The roots are linked into the list of a scene that is local to this test, so they are
    // destroyed while that scene still exists.
    for (GameObject* gameObject : {&root, &mover, &persistent})
        DestroyGameObjectTree(*gameObject);
}

TEST_F(TransformTest, DetachForDestroyLeavesTheParentsBlockConsistent)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& doomed = NewChild(parent, "Doomed");
    NewChild(doomed, "Below");
    GameObject& sibling = NewChild(parent, "Sibling");
    TestRecorder& recorder = AddComponent<TestRecorder>(parent);
    // Takes Doomed and Below away together. The parent must hear of it once, not once for each
    // destroyed transform.
    DestroyGameObjectTree(doomed);
    EXPECT_EQ(std::vector<std::string>{"OnTransformChildrenChanged"}, recorder.received);
    EXPECT_EQ((std::vector<Transform*>{&TransformOf(sibling)}), Children(TransformOf(parent)));
    // Parent and Sibling are left; the slots of the destroyed subtree no longer count.
    EXPECT_EQ(2u, TransformOf(parent).GetHierarchyTransformCount());
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(parent)));
}
}
