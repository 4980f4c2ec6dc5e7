#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// One record per callback: the system's name and the names of the reported transforms.
struct DispatchRecord
{
    std::string system;
    std::vector<std::string> transforms;

    bool operator==(const DispatchRecord& other) const { return system == other.system && transforms == other.transforms; }
};
std::vector<DispatchRecord> s_Records;

template<int kIndex>
void RecordingCallback(const TransformAccess* transforms, size_t count)
{
    static const char* const names[] = {"P", "A", "PA", "C", "Typed"};
    DispatchRecord record{names[kIndex], {}};
    for (size_t i = 0; i < count; ++i)
        record.transforms.push_back(transforms[i].hierarchy->transformPointers[transforms[i].index]->GetName());
    s_Records.push_back(record);
}

void PrintTo(const DispatchRecord& record, std::ostream* out)
{
    *out << record.system << ":";
    for (const std::string& name : record.transforms)
        *out << " " << name;
}

class TransformHierarchyChangeDispatchTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        s_Records.clear();
    }
    void TearDown() override
    {
        SceneGraphTest::TearDown();
        for (int32_t& handle : m_Systems)
            Dispatch().UnregisterSystem(handle);
    }

    static TransformHierarchyChangeDispatch& Dispatch() { return GetTransformHierarchyChangeDispatch(); }

    int32_t Register(const char* name, uint32_t flags, TransformHierarchyChangeDispatch::Callback callback)
    {
        const int32_t handle = Dispatch().RegisterSystem(name, flags, callback);
        m_Systems.push_back(handle);
        return handle;
    }
    static void Interest(Transform& transform, int32_t handle)
    {
        const TransformAccess access = transform.GetTransformAccess();
        Dispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), handle, true);
    }

    std::vector<int32_t> m_Systems;
};

TEST_F(TransformHierarchyChangeDispatchTest, ThirtyTwoSystemsAreTooMany)
{
    TestConsoleCapture console;
    int32_t handle = 0;
    while ((handle = Dispatch().RegisterSystem("TestFill", TransformHierarchyChangeDispatch::kDestroyed, &RecordingCallback<0>)) != -1)
        m_Systems.push_back(handle);
    EXPECT_GE(m_Systems.size(), 1u);
    EXPECT_NE(std::string::npos, console.GetText().find("TransformHierarchyChangeDispatch only supports up to 31 systems\n"));
    EXPECT_NE(std::string::npos, console.GetText().find("(Filename: Runtime/Transform/TransformHierarchyChangeDispatch Line: "));
    std::vector<int32_t> handles = m_Systems;
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(TransformHierarchyChangeDispatch::kMaxSystems - 1, handles.back());

    const int32_t freed = m_Systems.front();
    Dispatch().UnregisterSystem(m_Systems.front());
    EXPECT_EQ("", Dispatch().GetSystemName(freed));
    m_Systems.front() = Dispatch().RegisterSystem("TestAgain", TransformHierarchyChangeDispatch::kDestroyed, &RecordingCallback<0>);
    EXPECT_EQ(freed, m_Systems.front());
}

TEST_F(TransformHierarchyChangeDispatchTest, ReparentingReportsParentAndAccessChanges)
{
    const int32_t p = Register("TestP", TransformHierarchyChangeDispatch::kParentChanged, &RecordingCallback<0>);
    const int32_t a = Register("TestA", TransformHierarchyChangeDispatch::kAccessChanged, &RecordingCallback<1>);
    const int32_t pa = Register(
        "TestPA", TransformHierarchyChangeDispatch::kParentChanged | TransformHierarchyChangeDispatch::kAccessChanged, &RecordingCallback<2>);
    GameObject& root = NewGameObject("R");
    GameObject& x = NewChild(root, "X");
    GameObject& y = NewChild(root, "Y");
    NewChild(x, "X1");
    GameObject& other = NewGameObject("S");
    for (Transform* transform : {&TransformOf(x), TransformOf(x).GetChild(0)})
        for (int32_t handle : {p, a, pa})
            Interest(*transform, handle);

    s_Records.clear();
    TransformOf(x).SetParent(&TransformOf(y));
    EXPECT_EQ((std::vector<DispatchRecord>{{"P", {"X", "X1"}}, {"PA", {"X", "X1"}}}), s_Records);

    s_Records.clear();
    TransformOf(x).SetParent(&TransformOf(other));
    EXPECT_EQ((std::vector<DispatchRecord>{{"P", {"X", "X1"}}, {"A", {"X", "X1"}}, {"PA", {"X", "X1"}}}), s_Records);
}

TEST_F(TransformHierarchyChangeDispatchTest, OnlyInterestedTransformsAreReported)
{
    const int32_t p = Register("TestP", TransformHierarchyChangeDispatch::kParentChanged, &RecordingCallback<0>);
    const int32_t c = Register("TestC", TransformHierarchyChangeDispatch::kChildrenChanged, &RecordingCallback<3>);
    GameObject& grandparent = NewGameObject("G");
    GameObject& parent = NewChild(grandparent, "P");
    GameObject& child = NewChild(parent, "C");
    GameObject& newRoot = NewGameObject("N");
    GameObject& newParent = NewChild(newRoot, "NP");
    Interest(TransformOf(child), p);
    Interest(TransformOf(grandparent), c);
    Interest(TransformOf(newRoot), c);

    s_Records.clear();
    TransformOf(parent).SetParent(&TransformOf(newParent));
    EXPECT_EQ((std::vector<DispatchRecord>{{"P", {"C"}}, {"C", {"G"}}, {"C", {"N"}}}), s_Records);

    // Sibling moves report the parent chain.
    NewChild(newParent, "Second");
    s_Records.clear();
    TransformOf(parent).SetSiblingIndex(-1);
    EXPECT_EQ((std::vector<DispatchRecord>{{"C", {"N"}}}), s_Records);
}

TEST_F(TransformHierarchyChangeDispatchTest, LargeSubtreesAreReportedWhole)
{
    const int32_t p = Register("TestP", TransformHierarchyChangeDispatch::kParentChanged, &RecordingCallback<0>);
    GameObject& root = NewGameObject("Big");
    Interest(TransformOf(root), p);
    for (int i = 0; i < 200; ++i)
        Interest(TransformOf(NewChild(root, "Leaf")), p);
    const TransformAccess access = TransformOf(root).GetTransformAccess();
    Dispatch().DispatchSelfAndAllChildren(
        *access.hierarchy, 0, TransformHierarchyChangeDispatch::kParentChanged | TransformHierarchyChangeDispatch::kDestroyed);
    ASSERT_EQ(1u, s_Records.size());
    EXPECT_EQ(201u, s_Records[0].transforms.size());
    s_Records.clear();
    Dispatch().DispatchSelf(*access.hierarchy, 0, TransformHierarchyChangeDispatch::kParentChanged);
    EXPECT_EQ((std::vector<DispatchRecord>{{"P", {"Big"}}}), s_Records);
}

TEST_F(TransformHierarchyChangeDispatchTest, TypeInterestComesFromComponents)
{
    const int32_t typed = Dispatch().RegisterSystemForTypes(
        "TestTyped", TestRecorder::GetClassTypeStatic(), TransformHierarchyChangeDispatch::kParentChanged, &RecordingCallback<4>);
    m_Systems.push_back(typed);
    EXPECT_NE(0u, Dispatch().GetTypeInterestSystems() & (1u << typed));
    GameObject& parent = NewGameObject("Parent");
    GameObject& mover = NewGameObject("Mover");
    TestRecorder& recorder = AddComponent<TestRecorder>(mover);
    MessageData added(&Vuzad::Component::GetClassTypeStatic(), static_cast<Object*>(&recorder));
    mover.SendMessage(kDidAddComponent, added);
    TransformOf(mover).SetParent(&TransformOf(parent));
    EXPECT_EQ((std::vector<DispatchRecord>{{"Typed", {"Mover"}}}), s_Records);
}

TEST_F(TransformHierarchyChangeDispatchTest, AccessEntriesFollowTheirTransform)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    Transform& transform = TransformOf(child);
    TransformAccessArrayOwner owner;
    AddTransformAccessEntry(transform.GetTransformAccess(), transform.GetInstanceID(), owner);

    // Growth gives the transform a new handle.
    for (int i = 0; i < 4; ++i)
        NewChild(root, "More");
    TransformAccess recorded;
    ASSERT_TRUE(FindTransformAccessEntry(transform.GetInstanceID(), owner, recorded));
    EXPECT_TRUE(recorded == transform.GetTransformAccess());
    EXPECT_TRUE(owner.changed);

    owner.changed = false;
    TransformOf(root).ReleaseHierarchy();
    ASSERT_TRUE(FindTransformAccessEntry(transform.GetInstanceID(), owner, recorded));
    EXPECT_EQ(nullptr, recorded.hierarchy);
    EXPECT_TRUE(owner.changed);
    EXPECT_TRUE(WasTransformStorageReleased(transform.GetInstanceID()));
    TransformOf(root).CreateHierarchyForTree();
    RemoveTransformAccessEntries(owner);

    const InstanceID id = transform.GetInstanceID();
    AddTransformAccessEntry(transform.GetTransformAccess(), id, owner);
    owner.changed = false;
    DestroyGameObjectTree(child);
    EXPECT_FALSE(FindTransformAccessEntry(id, owner, recorded));
    EXPECT_TRUE(owner.changed);
    RemoveTransformAccessEntries(owner);
}
}
