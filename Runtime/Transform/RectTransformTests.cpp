// RectTransform: layout from anchors, pivot and size delta, the setters' tolerance, folding moves
// back, re-parenting with the world rectangle kept, messages, transfer, sprite fitting and the
// animation binding.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// "<game object>:<message>" for every RectTransform message a recorder received, in order.
std::vector<std::string>& RectMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

class RectMessageRecorder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(RectMessageRecorder, Vuzad::Component)
    explicit RectMessageRecorder(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    static void OnMessage(Object* receiver, int32_t messageIndex, MessageData&)
    {
        // The callback is registered for this class, so the receiver can be cast without a check.
        // The name is that of the recorder's game object, which makes entries such as
        // "Parent:OnRectTransformDimensionsChange".
        RectMessageRecorder& recorder = *static_cast<RectMessageRecorder*>(receiver);
        RectMessages().push_back(std::string(recorder.GetName()) + ":" + GetMessageByIndex(messageIndex).messageName);
    }
    // Subscribes the class to the two messages. Without this the log would stay empty, and checks
    // that expect no message would pass for the wrong reason.
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
            GetMessageHandler().RegisterMessageCallback(GetClassTypeStatic(), *message, &OnMessage, nullptr);
    }
};

// Stands in for the 2D module's sprite renderer (found by its class name); the sprite it renders
// is the component itself.
class TestSpriteRenderer : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TestSpriteRenderer, Vuzad::Component)
    explicit TestSpriteRenderer(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    bool hasSprite = false;
    Vector2f pixels = Vector2f(0, 0);
    float pixelsPerUnit = 100.0f;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};

// Answers the sprite questions from a TestSpriteRenderer's fields. It installs itself for its own
// lifetime, so only one should exist at a time: destroying either of two would set the services to
// null for both.
class TestSpriteServices : public RectTransformSpriteServices
{
public:
    TestSpriteServices() { SetRectTransformSpriteServices(this); }
    ~TestSpriteServices() override { SetRectTransformSpriteServices(nullptr); }

    static TestSpriteRenderer& Renderer(Object& sprite) { return static_cast<TestSpriteRenderer&>(sprite); }
    Object* GetSprite(Vuzad::Component& renderer) override { return static_cast<TestSpriteRenderer&>(renderer).hasSprite ? &renderer : nullptr; }
    Vector2f GetSpriteRectSize(Object& sprite) override { return Renderer(sprite).pixels; }
    float GetPixelsPerUnit(Object& sprite) override { return Renderer(sprite).pixelsPerUnit; }
    AABB CalculateBounds(Object& sprite, bool flipX, bool flipY, int32_t flags) override
    {
        EXPECT_FALSE(flipX || flipY || flags != 0);
        return Renderer(sprite).bounds;
    }
};
}

VZ_DEFINE_OBJECT_CLASS(RectMessageRecorder)
VZ_DEFINE_OBJECT_CLASS(TestSpriteRenderer)

void RectMessageRecorder::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<RectMessageRecorder>(row, false);
    registration.initializeClass = &RectMessageRecorder::InitializeClass;
    RegisterClassType(registration);
}

void TestSpriteRenderer::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestSpriteRenderer>(row, false));
}

namespace
{
void RegisterRectTransformTestClasses(void*)
{
    RectMessageRecorder::RegisterClass({"Tests", "RectMessageRecorder", 1999224001, ""});
    // The registered name is "SpriteRenderer", not the C++ name, because the lookup goes by the
    // registered one. The ids must not clash with those of other registered classes.
    TestSpriteRenderer::RegisterClass({"Tests", "SpriteRenderer", 1999224002, ""});
}
// Runs the class registration as a start-up callback, with no clean-up callback; the tests can add
// the two components only once it has run.
StaticInitCleanupRegistration s_RectTransformTestClasses(&RegisterRectTransformTestClasses, nullptr, 1);

using UI::RectTransform;

// Steps through neighbouring floats by adding to the bit pattern. For positive finite values +1
// gives the next larger float, for negative ones the next more negative. It cannot step across
// zero, since the sign is a separate bit.
float AddUlps(float value, int32_t ulps)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    bits += ulps;
    memcpy(&value, &bits, sizeof(bits));
    return value;
}

void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.width, actual.width);
    EXPECT_FLOAT_EQ(expected.height, actual.height);
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
    EXPECT_NEAR(expected.z, actual.z, 1e-3f);
}

// Fixture with builders for rectangle hierarchies. Its rectangles come with a recorder, and
// messages sent while building are logged too, so a test that checks the log clears it first.
class RectTransformTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // The log is static and outlives a test, so earlier entries must go.
        RectMessages().clear();
    }

    // An active game object with a RectTransform and a message recorder, under parent when given.
    GameObject& NewRectObject(const char* name, Transform* parent = nullptr, bool active = true)
    {
        GameObject& gameObject = NewBareGameObject(name);
        AddComponent<RectTransform>(gameObject);
        AddComponent<RectMessageRecorder>(gameObject);
        if (active)
            gameObject.Activate();
        // The parent is set last, when the transform exists. Passing false keeps the layout
        // values, so the new rectangle is placed by its anchors within the parent.
        if (parent != nullptr)
            TransformOf(gameObject).SetParent(parent, false);
        return gameObject;
    }
    GameObject& NewBareGameObject(const char* name)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        gameObject->SetName(name);
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // Valid only for objects made with a RectTransform, since the cast is unchecked; those with a
    // plain transform need TransformOf.
    static RectTransform& RectOf(GameObject& gameObject) { return static_cast<RectTransform&>(*gameObject.QueryTransform()); }

    // A root whose rectangle is (0, 0, width, height).
    RectTransform& NewRectRoot(const char* name, float width, float height)
    {
        RectTransform& root = RectOf(NewRectObject(name));
        // With the pivot at (0, 0) the rectangle starts at the transform's own origin; the default
        // pivot of 0.5 would put its corner at (-width / 2, -height / 2). Without a parent the
        // size delta is the size itself.
        root.SetPivot(Vector2f(0, 0));
        root.SetSizeDelta(Vector2f(width, height));
        return root;
    }
    // Anchors at opposite corners with a size delta of zero make the rectangle as large as its
    // parent's. The anchored position is left alone.
    static void Stretch(RectTransform& rect)
    {
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetSizeDelta(Vector2f(0, 0));
    }
};

TEST_F(RectTransformTest, TheClassAndItsSystemsAreRegistered)
{
    const ClassType& type = RectTransform::GetClassTypeStatic();
    EXPECT_EQ(224, type.classID);
    EXPECT_STREQ("RectTransform", type.className);
    EXPECT_STREQ("UI", type.classNamespace);
    EXPECT_TRUE(type.IsDerivedFrom(Transform::GetClassTypeStatic()));
    ASSERT_GE(RectTransform::GetTransformChangeSystem(), 0);
    ASSERT_GE(RectTransform::GetHierarchyChangeSystem(), 0);
    EXPECT_STREQ("gRectTransformGlobalTChangeSystem", GetTransformChangeDispatch().GetSystemName(RectTransform::GetTransformChangeSystem()).c_str());
    EXPECT_STREQ("gRectTransformParentHierarchyChangeSystem",
                 GetTransformHierarchyChangeDispatch().GetSystemName(RectTransform::GetHierarchyChangeSystem()).c_str());
}

TEST_F(RectTransformTest, AFreshRectTransformUnderAPlainParentIsAHundredSquare)
{
    // A plain transform has no rectangle for the anchors to span, so the size is the size delta
    // alone, and the pivot at 0.5 puts the corner at -0.5 * 100 = -50.
    GameObject& parent = NewGameObject("Plain");
    RectTransform& rect = RectOf(NewRectObject("Rect", &TransformOf(parent)));
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetAnchorMax());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    EXPECT_EQ(Vector2f(100, 100), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchoredPosition());
    ExpectRect(Rectf(-50, -50, 100, 100), rect.GetRect());
    EXPECT_FALSE(rect.IsRectDirty());
}

TEST_F(RectTransformTest, StretchedAnchorsTakeTheParentsRectangle)
{
    RectTransform& parent = NewRectRoot("Parent", 200, 100);
    ExpectRect(Rectf(0, 0, 200, 100), parent.GetRect());
    RectTransform& child = RectOf(NewRectObject("Child", &parent));
    Stretch(child);
    child.SetAnchoredPosition(Vector2f(3, 4));
    ExpectRect(Rectf(-100, -50, 200, 100), child.GetRect());
    // The pivot rests at the centre of the parent's rectangle, (100, 50), and the anchored
    // position (3, 4) is added to it. The rectangle itself is relative to the pivot, so it does
    // not move with the anchored position.
    EXPECT_EQ(Vector3f(103, 54, 0), child.GetLocalPosition());
}

TEST_F(RectTransformTest, SettersIgnoreChangesWithinTenUnitsInTheLastPlace)
{
    RectTransform& parent = NewRectRoot("Parent", 200, 100);
    struct Case
    {
        Vector2f value;
        bool changes;
    };
    // The smallest positive float lies one step above zero. Its negative is just as close in
    // value, but the sign bit sets its bit pattern far from that of zero, so it counts as a
    // change, while -0 counts as equal to 0.
    const float denormal = std::numeric_limits<float>::denorm_min();
    // From anchor min (0.5, 0.5) and anchored position (0, 0).
    const Case anchorCases[] = {
        {Vector2f(AddUlps(0.5f, 10), 0.5f), false}, {Vector2f(0.5f, AddUlps(0.5f, -10)), false}, {Vector2f(AddUlps(0.5f, 11), 0.5f), true}};
    const Case positionCases[] = {
        {Vector2f(-0.0f, 0.0f), false}, {Vector2f(denormal, 0.0f), false}, {Vector2f(-denormal, 0.0f), true}, {Vector2f(0.0f, std::nanf("")), true}};
    for (const Case& entry : anchorCases)
    {
        RectTransform& rect = RectOf(NewRectObject("Rect", &parent));
        RectMessages().clear();
        EXPECT_EQ(entry.changes, rect.SetAnchorMin(entry.value)) << entry.value.x << " " << entry.value.y;
        // An ignored value is not stored at all: the getter still returns the old 0.5, not the
        // slightly different one.
        EXPECT_EQ(entry.changes, rect.GetAnchorMin() == entry.value);
        // A moved anchor changes the size: the rectangle announces it.
        EXPECT_EQ(entry.changes ? 1u : 0u, RectMessages().size());
    }
    for (const Case& entry : positionCases)
    {
        RectTransform& rect = RectOf(NewRectObject("Rect", &parent));
        EXPECT_EQ(entry.changes, rect.SetAnchoredPosition(entry.value)) << entry.value.x << " " << entry.value.y;
    }
    // NaN is never equal, not even to the NaN stored.
    RectTransform& rect = RectOf(NewRectObject("Rect", &parent));
    EXPECT_TRUE(rect.SetSizeDelta(Vector2f(std::nanf(""), 1)));
    EXPECT_TRUE(rect.SetSizeDelta(Vector2f(std::nanf(""), 1)));
}

TEST_F(RectTransformTest, MovingTheTransformIsFoldedIntoTheAnchoredPosition)
{
    RectTransform& parent = NewRectRoot("Parent", 200, 100);
    RectTransform& rect = RectOf(NewRectObject("Rect", &parent));
    rect.SetAnchorMin(Vector2f(0.25f, 0.5f));
    rect.SetAnchorMax(Vector2f(0.75f, 0.5f));
    rect.SetPivot(Vector2f(0.2f, 0.5f));
    // minPoint (50, 50), maxPoint (150, 50): the reference point is (70, 50).
    rect.SetLocalPosition(Vector3f(120, 70, 3));
    // Subtracting the reference point, (120 - 70, 70 - 50), gives the anchored position. z has no
    // part in it and must come back as 3.
    EXPECT_EQ(Vector2f(50, 20), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector3f(120, 70, 3), rect.GetLocalPosition());

    // Moving the parent marks the child too; folding keeps the child's anchored position.
    parent.SetLocalPosition(Vector3f(5, 5, 0));
    EXPECT_EQ(Vector2f(50, 20), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector2f(5, 5), parent.GetAnchoredPosition());
}

TEST_F(RectTransformTest, PendingMovesAreFoldedBackBeforeAReparent)
{
    RectTransform& first = NewRectRoot("First", 200, 100);
    RectTransform& second = NewRectRoot("Second", 100, 100);
    RectTransform& rect = RectOf(NewRectObject("Rect", &first));
    EXPECT_EQ(Vector3f(100, 50, 0), rect.GetLocalPosition());
    // The move is only pending here: nothing reads the anchored position before the re-parenting,
    // so SetParent itself has to fold it. Folded late, it would be measured from the second
    // parent's centre (50, 50) and give (70, 20).
    rect.SetLocalPosition(Vector3f(120, 70, 0));
    // Folded under the first parent: (20, 20) from its reference point (100, 50).
    rect.SetParent(&second, false);
    EXPECT_EQ(Vector3f(70, 70, 0), rect.GetLocalPosition());
    EXPECT_EQ(Vector2f(20, 20), rect.GetAnchoredPosition());
}

TEST_F(RectTransformTest, ReparentingWithWorldPositionStaysKeepsWorldPositionAndSize)
{
    RectTransform& first = NewRectRoot("First", 200, 100);
    first.SetAnchoredPosition(Vector2f(10, 0));
    RectTransform& second = RectOf(NewRectObject("Second"));
    second.SetSizeDelta(Vector2f(400, 300));
    second.SetAnchoredPosition(Vector2f(-30, 20));
    // A quarter turn about z, together with the scale of 2 below, makes the second parent's space
    // differ from the world in direction and size, so a position copied without conversion would
    // be caught.
    second.SetLocalRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    second.SetLocalScale(Vector3f(2, 2, 1));

    RectTransform& rect = RectOf(NewRectObject("Rect", &first));
    Stretch(rect);
    // A negative size delta on stretched anchors insets the rectangle: 200 - 20 = 180 wide and 100
    // - 10 = 90 high. The pivot rests at (100 + 5, 50 + 5), and the parent's own offset of 10
    // gives the world position (115, 55).
    rect.SetSizeDelta(Vector2f(-20, -10));
    rect.SetAnchoredPosition(Vector2f(5, 5));
    ExpectNear(Vector3f(115, 55, 0), rect.GetPosition());

    rect.SetParent(&second, true);
    ExpectNear(Vector3f(115, 55, 0), rect.GetPosition());
    EXPECT_NEAR(180.0f, rect.GetRect().width, 1e-3f);
    EXPECT_NEAR(90.0f, rect.GetRect().height, 1e-3f);
    // The stretched anchors now span 400 by 300, so the size delta has to make up the difference:
    // 180 - 400 = -220 and 90 - 300 = -210.
    EXPECT_NEAR(-220.0f, rect.GetSizeDelta().x, 1e-3f);
    EXPECT_NEAR(-210.0f, rect.GetSizeDelta().y, 1e-3f);

    // To the root, turned and scaled: the world position and size stay.
    rect.SetRotation(Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    // Rotation and scale act about the pivot, which is the transform's position, so neither moves
    // it from (115, 55).
    rect.SetLocalScale(Vector3f(3, 3, 1));
    rect.SetParent(nullptr, true);
    ExpectNear(Vector3f(115, 55, 0), rect.GetPosition());
    EXPECT_NEAR(180.0f, rect.GetRect().width, 1e-3f);
    EXPECT_NEAR(90.0f, rect.GetRect().height, 1e-3f);
}

TEST_F(RectTransformTest, ChildrenAreUpdatedBeforeTheParentsMessage)
{
    RectTransform& parent = NewRectRoot("Parent", 200, 100);
    RectTransform& stretched = RectOf(NewRectObject("Stretched", &parent));
    Stretch(stretched);
    RectTransform& grandchild = RectOf(NewRectObject("Grandchild", &stretched));
    Stretch(grandchild);
    // Fixed anchors: its rectangle does not follow the parent's size.
    NewRectObject("Fixed", &parent);

    RectMessages().clear();
    EXPECT_TRUE(parent.SetSizeDelta(Vector2f(300, 100)));
    // The deepest rectangle reports first, so a handler on the parent finds its descendants
    // already up to date. "Fixed" is missing because its size stays 100 by 100.
    const std::vector<std::string> expected = {
        "Grandchild:OnRectTransformDimensionsChange", "Stretched:OnRectTransformDimensionsChange", "Parent:OnRectTransformDimensionsChange"};
    EXPECT_EQ(expected, RectMessages());
    ExpectRect(Rectf(-150, -50, 300, 100), grandchild.GetRect());
}

TEST_F(RectTransformTest, DeactivationForRemovalTellsTheWholeSubtree)
{
    GameObject& root = NewRectObject("Root");
    NewRectObject("Child", &RectOf(root));
    GameObject& plain = NewGameObject("Plain");
    // This object has a plain transform, which shows that the removal message also reaches
    // descendants that are not rectangles.
    AddComponent<RectMessageRecorder>(plain);
    TransformOf(plain).SetParent(&RectOf(root), false);

    RectMessages().clear();
    // Of the three values tried, only 1 sends the message; 0 and 2 must stay silent.
    RectOf(root).Deactivate(0);
    RectOf(root).Deactivate(2);
    EXPECT_TRUE(RectMessages().empty());
    RectOf(root).Deactivate(1);
    // Unlike the size messages, these go from the parent down, with the children in their order.
    const std::vector<std::string> expected = {"Root:OnRectTransformRemoved", "Child:OnRectTransformRemoved", "Plain:OnRectTransformRemoved"};
    EXPECT_EQ(expected, RectMessages());
}

TEST_F(RectTransformTest, AwakeningAnnouncesTheRectangleOnlyInSomeModes)
{
    struct Case
    {
        int32_t mode;
        bool announced;
    };
    // Modes 0 and 16 announce the rectangle; 3, 4 and 8 stay silent, yet the layout checks below
    // hold for all five.
    const Case cases[] = {{0, true}, {3, false}, {4, false}, {8, false}, {16, true}};
    for (const Case& entry : cases)
    {
        GameObject& gameObject = NewBareGameObject("Loaded");
        AddComponent<RectMessageRecorder>(gameObject);
        // The transform is produced by hand and attached without awakening, so that its first
        // awakening is the one under test, in the chosen mode. The recorder is added earlier, so
        // that it is there to hear the message.
        RectTransform& rect = *static_cast<RectTransform*>(
            Object::Produce(nullptr, &RectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // x and y get values that the layout must overwrite, z one that it must keep.
        rect.SetCachedTRS(Vector3f(7, 8, 9), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
        gameObject.AddComponentWithoutAwake(rect);

        RectMessages().clear();
        rect.AwakeFromLoad(AwakeFromLoadMode(entry.mode));
        EXPECT_EQ(entry.announced ? 1u : 0u, RectMessages().size()) << "mode " << entry.mode;
        ExpectRect(Rectf(-50, -50, 100, 100), rect.GetRect());
        // The anchors put the transform where the anchored position (0, 0) says.
        EXPECT_EQ(Vector3f(0, 0, 9), rect.GetLocalPosition()) << "mode " << entry.mode;
    }
}

TEST_F(RectTransformTest, ResetsRestoreTheLayoutDefaults)
{
    RectTransform& rect = RectOf(NewRectObject("Rect"));
    // Moves the layout values away from their defaults. The final GetRect brings the rectangle up
    // to date, so a dirty flag seen later must come from the reset.
    auto change = [&] {
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetSizeDelta(Vector2f(3, 4));
        rect.SetPivot(Vector2f(0, 1));
        rect.SetAnchoredPosition(Vector2f(5, 6));
        rect.GetRect();
    };
    change();
    rect.ResetRectDefaults();
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetAnchorMax());
    EXPECT_EQ(Vector2f(100, 100), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    EXPECT_TRUE(rect.IsRectDirty());
    // ResetRectDefaults leaves the anchored position as it was; the full Reset below also returns
    // it to zero.
    EXPECT_EQ(Vector2f(5, 6), rect.GetAnchoredPosition());

    change();
    rect.Reset();
    EXPECT_EQ(Vector2f(100, 100), rect.GetSizeDelta());
    EXPECT_TRUE(rect.IsRectDirty());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchoredPosition());
}

TEST_F(RectTransformTest, TransferAddsFiveVectorsAndReadingMarksTheRectDirty)
{
    RectTransform& saved = RectOf(NewRectObject("Saved"));
    saved.SetAnchorMin(Vector2f(0.1f, 0.2f));
    saved.SetAnchorMax(Vector2f(0.3f, 0.4f));
    saved.SetAnchoredPosition(Vector2f(5, 6));
    saved.SetSizeDelta(Vector2f(7, 8));
    saved.SetPivot(Vector2f(0.9f, 1));

    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kTransferNoHierarchyLinks);
    write.GetCachedWriter().Open(&sink);
    saved.VirtualRedirectTransfer(write);
    write.GetCachedWriter().Close();
    // The transform's rotation, position and scale, then ten floats.
    EXPECT_EQ(16u + 12 + 12 + 40, sink.GetLength());

    RectTransform& loaded = RectOf(NewRectObject("Loaded"));
    // The rectangle is brought up to date first, so the dirty flag checked afterwards can only
    // come from the read.
    loaded.GetRect();
    ASSERT_FALSE(loaded.IsRectDirty());
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    BinaryReadTransfer read(kTransferNoHierarchyLinks, loaded.GetMemoryLabel());
    read.GetCachedReader().Open(&source, 0, sink.GetLength());
    loaded.VirtualRedirectTransfer(read);
    read.GetCachedReader().Close();
    EXPECT_TRUE(loaded.IsRectDirty());
    EXPECT_EQ(Vector2f(0.1f, 0.2f), loaded.GetAnchorMin());
    EXPECT_EQ(Vector2f(0.3f, 0.4f), loaded.GetAnchorMax());
    EXPECT_EQ(Vector2f(7, 8), loaded.GetSizeDelta());
    EXPECT_EQ(Vector2f(0.9f, 1), loaded.GetPivot());
    EXPECT_EQ(Vector2f(5, 6), loaded.GetAnchoredPosition());
    // With the pivot at (0.9, 1) the corner is (-0.9 * 7, -1 * 8) = (-6.3, -8).
    ExpectRect(Rectf(-6.3f, -8, 7, 8), loaded.GetRect());

    TypeTree tree;
    {
        TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
        saved.VirtualRedirectTransfer(generator);
    }
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        names.push_back(field.Name());
    const std::vector<std::string> tail = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    ASSERT_GE(names.size(), tail.size());
    // Only the last five names are compared, so the fields of the base transform may come before
    // them in any number.
    EXPECT_EQ(tail, std::vector<std::string>(names.end() - 5, names.end()));
    EXPECT_STREQ("Vector2f", tree.Root().Children().Next().Next().Next().Next().Next().Next().Type());
}

TEST_F(RectTransformTest, TheTolerantReadTakesAFormerPositionFieldAsTheAnchoredPosition)
{
    RectTransform& saved = RectOf(NewRectObject("Saved"));
    saved.SetAnchoredPosition(Vector2f(5, 6));
    saved.SetSizeDelta(Vector2f(7, 8));
    serialize_test::StoredForm form = serialize_test::StoreObject(saved, kTransferNoHierarchyLinks);
    // Renaming fields in the stored type tree imitates data of another layout: the values stay,
    // but the read has to match them by name.
    serialize_test::Find(form.tree, {"m_AnchoredPosition"}).SetFieldName("m_Position");
    // Data without a pivot: the loaded pivot stays.
    serialize_test::Find(form.tree, {"m_Pivot"}).SetFieldName("m_OldPivot");

    RectTransform& loaded = RectOf(NewRectObject("Loaded"));
    // A pivot other than the default shows that the missing field leaves the old value and does
    // not reset it to (0.5, 0.5).
    loaded.SetPivot(Vector2f(0, 1));
    loaded.GetRect();
    ASSERT_FALSE(loaded.IsRectDirty());
    serialize_test::ReadObjectTolerantly(form, loaded, kTransferNoHierarchyLinks);
    EXPECT_TRUE(loaded.IsRectDirty());
    EXPECT_EQ(Vector2f(5, 6), loaded.GetAnchoredPosition());
    EXPECT_EQ(Vector2f(7, 8), loaded.GetSizeDelta());
    EXPECT_EQ(Vector2f(0, 1), loaded.GetPivot());
}

TEST_F(RectTransformTest, FittingToASpriteSizesAndPivotsTheRectangle)
{
    struct Case
    {
        const char* name;
        bool installServices;
        bool addRenderer;
        bool hasSprite;
        Vector2f pixels;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    // Sizes are pixels divided by 100 pixels per unit: 200 by 100 gives (2, 1). A renderer without
    // a sprite gives (1, 1), while a missing renderer or missing services leave 100 by 100. The
    // zero-width sprite gets the size (0, 0.5) and the centred pivot in both components.
    const Case cases[] = {
        {"no services", false, true, true, Vector2f(200, 100), Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        {"no renderer", true, false, false, Vector2f(0, 0), Vector2f(100, 100), Vector2f(0.5f, 0.5f)},
        {"no sprite", true, true, false, Vector2f(0, 0), Vector2f(1, 1), Vector2f(0.5f, 0.5f)},
        {"sprite", true, true, true, Vector2f(200, 100), Vector2f(2, 1), Vector2f(0.25f, 0.25f)},
        {"zero-width sprite", true, true, true, Vector2f(0, 50), Vector2f(0, 0.5f), Vector2f(0.5f, 0.5f)},
    };
    for (const Case& entry : cases)
    {
        GameObject& gameObject = NewRectObject(entry.name);
        if (entry.addRenderer)
        {
            TestSpriteRenderer& renderer = AddComponent<TestSpriteRenderer>(gameObject);
            renderer.hasSprite = entry.hasSprite;
            renderer.pixels = entry.pixels;
            // The centre lies (0.5, 0.25) from the sprite's origin. Against the size (2, 1) the
            // expected pivot is 0.5 - 0.5 / 2 = 0.25 across and 0.5 - 0.25 / 1 = 0.25 up.
            renderer.bounds = AABB(Vector3f(0.5f, 0.25f, 0), Vector3f(1, 0.5f, 0));
        }
        // The services are installed only around the reset, and deleting them uninstalls them, so
        // the next case starts without any.
        TestSpriteServices* services = entry.installServices ? new TestSpriteServices : nullptr;
        RectOf(gameObject).ResetRectDefaults();
        delete services;
        EXPECT_EQ(entry.sizeDelta, RectOf(gameObject).GetSizeDelta()) << entry.name;
        EXPECT_EQ(entry.pivot, RectOf(gameObject).GetPivot()) << entry.name;
    }
}

// ------------------------------------------------------------------------------------------
// Animation binding

const char* const kAnimatedProperties[] = {"m_LocalPosition.z",
                                           "m_AnchoredPosition.x",
                                           "m_AnchoredPosition.y",
                                           "m_AnchorMin.x",
                                           "m_AnchorMin.y",
                                           "m_AnchorMax.x",
                                           "m_AnchorMax.y",
                                           "m_SizeDelta.x",
                                           "m_SizeDelta.y",
                                           "m_Pivot.x",
                                           "m_Pivot.y"};

TEST_F(RectTransformTest, TheBindingReadsAndWritesElevenProperties)
{
    RectTransform& parent = NewRectRoot("Parent", 200, 100);
    RectTransform& rect = RectOf(NewRectObject("Rect", &parent));
    // (100, 50) is the centre of the parent, so the anchored position stays (0, 0), and only z
    // differs from its default.
    rect.SetLocalPosition(Vector3f(100, 50, 4));
    RectTransformPropertyBinding binding;
    ASSERT_EQ(11, binding.GetProperties().GetPropertyCount());

    BoundCurve bound[11];
    for (int32_t i = 0; i < 11; ++i)
    {
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(kAnimatedProperties[i], false, generic)) << kAnimatedProperties[i];
        // The attribute number is the property's place in the registration order, which the table
        // of names above repeats.
        EXPECT_EQ(uint32_t(i), generic.attribute);
        EXPECT_EQ(GetTypeManager().FindByName("float"), binding.BindValue(rect, generic, bound[i]));
        EXPECT_EQ(&rect, bound[i].targetObject);
    }
    // These values and the written ones below are exact in binary, so EXPECT_EQ needs no
    // tolerance.
    const float initial[11] = {4, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 100, 100, 0.5f, 0.5f};
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(initial[i], binding.GetFloatValue(bound[i])) << kAnimatedProperties[i];

    // Each write changes its own value only (the other component of the vector is kept).
    const float written[11] = {-2, 10, 20, 0.25f, 0.125f, 0.75f, 0.875f, 30, 40, 0, 1};
    // After write i the values 0 to i must be the new ones and the rest the initial ones, so a
    // setter that disturbs another property fails at once.
    for (int32_t i = 0; i < 11; ++i)
    {
        binding.SetFloatValue(bound[i], written[i]);
        for (int32_t j = 0; j < 11; ++j)
            EXPECT_EQ(j <= i ? written[j] : initial[j], binding.GetFloatValue(bound[j]))
                << kAnimatedProperties[i] << " then " << kAnimatedProperties[j];
    }
    // The writes went through the setters: the rectangle follows.
    ExpectRect(Rectf(0, -(100 * 0.75f + 40), 0.5f * 200 + 30, 0.75f * 100 + 40), rect.GetRect());
}

TEST_F(RectTransformTest, TheBindingsOtherSlotsAreEmpty)
{
    RectTransform& rect = RectOf(NewRectObject("Rect"));
    RectTransformPropertyBinding binding;
    GenericBinding generic;
    // Only the z of the local position is registered; x and y are animated through the anchored
    // position.
    EXPECT_FALSE(binding.GenerateBinding("m_LocalPosition.x", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Pivot.x", true, generic));
    // Eleven is one past the last attribute, since the properties count from 0 to 10.
    generic.attribute = 11;
    BoundCurve bound;
    EXPECT_EQ(nullptr, binding.BindValue(rect, generic, bound));
    EXPECT_EQ(kInstanceIDNone, binding.GetPPtrValue(bound));
    binding.SetPPtrValue(bound, rect.GetInstanceID());
    EXPECT_TRUE(binding.SerializedPropertyPathToCurveAttribute(rect, "m_Pivot.x").empty());
    EXPECT_TRUE(binding.CurveAttributeToSerializedPath(bound).empty());
}

// Keeps the registrations in the order they arrive, including those that pass null to withdraw a
// binding. It does not own the bindings.
class RecordingAnimation : public IAnimation
{
public:
    struct Registration
    {
        const ClassType* type;
        int32_t kind;
        IAnimationBinding* binding;
    };
    void RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding) override
    {
        registrations.push_back(Registration{&type, bindingKind, binding});
    }
    std::vector<Registration> registrations;
};

TEST_F(RectTransformTest, TheBindingExistsWhileTheAnimationModuleIsPresent)
{
    // The test relies on starting without a module and without a binding; otherwise the first
    // initialisation could not show that nothing is created.
    ASSERT_EQ(nullptr, GetIAnimation());
    ASSERT_EQ(nullptr, GetRectTransformAnimationBinding());
    InitializeRectTransformAnimationBinding();
    EXPECT_EQ(nullptr, GetRectTransformAnimationBinding());

    RecordingAnimation animation;
    SetIAnimation(&animation);
    InitializeRectTransformAnimationBinding();
    ASSERT_NE(nullptr, GetRectTransformAnimationBinding());
    ASSERT_EQ(1u, animation.registrations.size());
    EXPECT_EQ(&RectTransform::GetClassTypeStatic(), animation.registrations[0].type);
    EXPECT_EQ(28, animation.registrations[0].kind);
    // This pointer must be compared before the clean-up, which deletes the binding it refers to.
    EXPECT_EQ(GetRectTransformAnimationBinding(), animation.registrations[0].binding);

    // The clean-up comes before the module is taken away, because it asks for the module to
    // withdraw the binding. In the reverse order the binding would be deleted with no second
    // registration.
    CleanupRectTransformAnimationBinding();
    SetIAnimation(nullptr);
    EXPECT_EQ(nullptr, GetRectTransformAnimationBinding());
    ASSERT_EQ(2u, animation.registrations.size());
    EXPECT_EQ(nullptr, animation.registrations[1].binding);
}
}
