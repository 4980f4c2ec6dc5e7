/*
 * Drives TypeTreeCache through its public calls, using engine objects from the test support and
 * managed classes faked by plain structs. The fixture installs a copy of the object hooks in which
 * SerializeTestNode hosts scripts, and script hooks that find the running fixture through a static
 * pointer. The cache and the hooks are process-wide, so set-up and tear-down flush the one and
 * restore the other. Sharing is judged by the addresses and reference counts of tree blocks,
 * layout by TypeTreesEqual.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Utilities/CityHash.h"

using serialize_test::Create;

namespace
{
// Poses as a managed class: the handle is the struct's own address, which From casts back inside
// the script hooks. It must not reach a real scripting runtime.
struct FakeClass
{
    std::string assembly, nameSpace, name;
    ScriptingClassPtr Ptr() { return reinterpret_cast<ScriptingClassPtr>(this); }
    static FakeClass& From(ScriptingClassPtr klass) { return *reinterpret_cast<FakeClass*>(klass); }
};

// Objects of SerializeTestNode host scripts: the fixture says which class and instance each has.
class TypeTreeCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Fixture = this;
        m_ObjectHooks = *GetTypeTreeCacheObjectHooks();
        // Saved before the copy is installed, or TearDown would put the copy back. Apart from
        // isScriptHost the copy keeps the real callbacks, so trees are generated as usual.
        s_RealObjectHooks = GetTypeTreeCacheObjectHooks();
        m_ObjectHooks.isScriptHost = [](const Object& object) { return object.Is<SerializeTestNode>(); };
        SetTypeTreeCacheObjectHooks(&m_ObjectHooks);
        SetTypeTreeCacheScriptHooks(&kScriptHooks);
        // Makes tree counts start at zero and forgets hashes keyed by class address: a FakeClass
        // on the stack may reuse the address of one from an earlier test.
        TypeTreeCache::Flush();
    }
    void TearDown() override
    {
        TypeTreeCache::Flush();
        // A flushed table is let go by the second run, not the first, so both are needed for its
        // trees to be released before the objects are destroyed.
        EndOfFrameCallback::RunAll();
        EndOfFrameCallback::RunAll();
        SetTypeTreeCacheObjectHooks(s_RealObjectHooks);
        SetTypeTreeCacheScriptHooks(nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        s_Fixture = nullptr;
    }

    template<typename T>
    T& Make()
    {
        T* object = Create<T>();
        m_Objects.push_back(object);
        return *object;
    }
    // A script host running klass, with an instance unless withInstance is false.
    SerializeTestNode& Host(FakeClass& klass, bool withInstance = true)
    {
        SerializeTestNode& host = Make<SerializeTestNode>();
        m_Scripts[&host] = TypeTreeCacheScriptInstance{klass.Ptr(), withInstance ? &m_Instance : nullptr, 8};
        return host;
    }

    static const TypeTreeCacheScriptHooks kScriptHooks;
    // The hook tables take plain function pointers, so their lambdas cannot capture the fixture
    // and reach it here. Set first in SetUp and cleared last in TearDown, it is valid while the
    // script hooks are installed.
    static inline TypeTreeCacheTest* s_Fixture = nullptr;
    static inline const TypeTreeCacheObjectHooks* s_RealObjectHooks = nullptr;

    TypeTreeCacheObjectHooks m_ObjectHooks;
    std::map<const Object*, TypeTreeCacheScriptInstance> m_Scripts;
    std::vector<Object*> m_Objects;
    uint64_t m_Instance = 0;
};

// The lookup with at() throws for a host that Host() did not register, so a SerializeTestNode from
// plain Make must not be looked up while it counts as a script host.
const TypeTreeCacheScriptHooks TypeTreeCacheTest::kScriptHooks = {
    [](Object& host) { return s_Fixture->m_Scripts.at(&host); },
    [](ScriptingClassPtr klass) { return FakeClass::From(klass).assembly.c_str(); },
    [](ScriptingClassPtr klass) { return FakeClass::From(klass).nameSpace.c_str(); },
    [](ScriptingClassPtr klass) { return FakeClass::From(klass).name.c_str(); },
};

int32_t RefCount(const TypeTree& tree)
{
    return tree.GetData().m_RefCount.load();
}
}

TEST_F(TypeTreeCacheTest, OneTreePerClassAndOptions)
{
    SerializeTestAllFields& a = Make<SerializeTestAllFields>();
    SerializeTestAllFields& b = Make<SerializeTestAllFields>();
    TypeTree treeA, treeB, treeFile, direct;
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&a, kNoTransferInstructionFlags, treeA));
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&b, kNoTransferInstructionFlags, treeB));
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&a, kSerializedFileTransfer, treeFile));
    EXPECT_EQ(&treeA.GetData(), &treeB.GetData());
    EXPECT_NE(&treeA.GetData(), &treeFile.GetData());
    EXPECT_EQ(2u, TypeTreeCache::GetCachedTreeCount());
    // The cache's reference and the two trees'.
    EXPECT_EQ(3, RefCount(treeA));

    TypeTreeGenerator generator(direct, kNoTransferInstructionFlags, &a, sizeof(SerializeTestAllFields));
    a.VirtualRedirectTransfer(generator);
    EXPECT_TRUE(TypeTreesEqual(direct.Root(), treeA.Root()));
    EXPECT_STREQ("SerializeTestAllFields", treeA.Root().Type());
}

TEST_F(TypeTreeCacheTest, ScriptHostsAreKeyedByScriptClassAndUncachedWithoutInstance)
{
    FakeClass walker{"Assembly-CSharp", "", "Walker"}, flyer{"Assembly-CSharp", "", "Flyer"};
    TypeTree walkerA, walkerB, flyerTree, noInstance;
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&Host(walker), 0, walkerA));
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&Host(walker), 0, walkerB));
    EXPECT_TRUE(TypeTreeCache::GetTypeTree(&Host(flyer), 0, flyerTree));
    EXPECT_EQ(&walkerA.GetData(), &walkerB.GetData());
    EXPECT_NE(&walkerA.GetData(), &flyerTree.GetData());
    EXPECT_EQ(2u, TypeTreeCache::GetCachedTreeCount());

    EXPECT_FALSE(TypeTreeCache::GetTypeTree(&Host(walker, false), 0, noInstance));
    EXPECT_TRUE(TypeTreesEqual(walkerA.Root(), noInstance.Root()));
    EXPECT_EQ(1, RefCount(noInstance));
    EXPECT_EQ(2u, TypeTreeCache::GetCachedTreeCount());

    // Without the scripting runtime's hooks no host has an instance.
    SetTypeTreeCacheScriptHooks(nullptr);
    EXPECT_FALSE(TypeTreeCache::GetTypeTree(&Host(walker), 0, noInstance));
    // noInstance holds a generated tree from the call before, so the single node left, the bare
    // root, proves that a null object resets the output.
    EXPECT_FALSE(TypeTreeCache::GetTypeTree(nullptr, 0, noInstance));
    EXPECT_EQ(1u, noInstance.GetNodeCount());
}

TEST_F(TypeTreeCacheTest, AddManagedClassTreeKeepsTheFirstTree)
{
    FakeClass klass{"Assembly-CSharp", "Game", "Inventory"};
    TypeTree shared(kMemTypeTree, true), other(kMemTypeTree, true), privateTree;
    SerializeTestEntry entry;
    serialize_test::Generate(shared, entry);
    EXPECT_FALSE(TypeTreeCache::AddManagedClassTree(nullptr, 0, shared));
    EXPECT_TRUE(TypeTreeCache::AddManagedClassTree(klass.Ptr(), 0, shared));
    // One reference is the caller's and one the cache's: a shareable tree is stored by sharing its
    // block. The refused tree below stays at 1, so a failed insert keeps no reference.
    EXPECT_EQ(2, RefCount(shared));
    EXPECT_FALSE(TypeTreeCache::AddManagedClassTree(klass.Ptr(), 0, other));
    EXPECT_EQ(1, RefCount(other));
    // A private tree is copied; the caller's tree stays private.
    EXPECT_TRUE(TypeTreeCache::AddManagedClassTree(klass.Ptr(), kSerializedFileTransfer, privateTree));
    EXPECT_TRUE(privateTree.IsDataPrivate());
    EXPECT_EQ(2u, TypeTreeCache::GetCachedTreeCount());
}

TEST_F(TypeTreeCacheTest, TreesSurviveAFlushAndTheCacheLetsGoAtTheNextFramesEnd)
{
    SerializeTestAllFields& object = Make<SerializeTestAllFields>();
    TypeTree before, after;
    ASSERT_TRUE(TypeTreeCache::GetTypeTree(&object, 0, before));
    const size_t nodes = before.GetNodeCount();
    TypeTreeCache::Flush();
    EXPECT_EQ(0u, TypeTreeCache::GetCachedTreeCount());
    // Readers may still hold the old table during this frame and the next.
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(2, RefCount(before));
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(1, RefCount(before));
    EXPECT_EQ(nodes, before.GetNodeCount());
    EXPECT_STREQ("m_Name", serialize_test::Find(before, {"m_Name"}).Name());

    ASSERT_TRUE(TypeTreeCache::GetTypeTree(&object, 0, after));
    // before keeps the old block allocated, so a new tree cannot land at its address and comparing
    // pointers really tells the two apart.
    EXPECT_NE(&before.GetData(), &after.GetData());
    EXPECT_TRUE(TypeTreesEqual(before.Root(), after.Root()));
}

TEST_F(TypeTreeCacheTest, ClassHashChainsAssemblyNamespaceAndNameAndIsCached)
{
    FakeClass klass{"Assembly-CSharp", "Game", "Inventory"}, other{"Assembly-CSharp", "Game", "Shop"};
    // The lengths leave out the terminating NUL, and a step's result seeds the next: 15 characters
    // of assembly name, then 4 of namespace, then 9 of class name.
    uint64_t expected = CityHash64("Assembly-CSharp", 15);
    expected = CityHash64WithSeed("Game", 4, expected);
    expected = CityHash64WithSeed("Inventory", 9, expected);
    EXPECT_EQ(expected, TypeTreeCache::ClassHash(klass.Ptr()));
    EXPECT_NE(expected, TypeTreeCache::ClassHash(other.Ptr()));
    // The complement of a null class is the table's deleted-bucket key: nothing is stored for it.
    EXPECT_EQ(0u, TypeTreeCache::ClassHash(nullptr));

    // Renaming in place keeps the handle, so the old hash comes back until the flush makes the
    // cache read the names again.
    klass.name = "Renamed";
    EXPECT_EQ(expected, TypeTreeCache::ClassHash(klass.Ptr()));
    TypeTreeCache::Flush();
    EXPECT_NE(expected, TypeTreeCache::ClassHash(klass.Ptr()));
}

TEST_F(TypeTreeCacheTest, ConcurrentLookupsShareOneTreePerKey)
{
    constexpr int kThreads = 4;
    constexpr int kOptions = 24; // more keys than the first table holds
    SerializeTestAllFields& fields = Make<SerializeTestAllFields>();
    SerializeTestNode& node = Make<SerializeTestNode>();
    m_ObjectHooks.isScriptHost = [](const Object&) { return false; };
    std::vector<std::vector<const TypeTreeData*>> seen(kThreads);
    std::atomic<int> uncached{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TypeTree tree;
            // Even i takes fields and odd i takes node, with i / 2 as the option value: i = 5
            // gives node with 2 << 16. The 48 steps are 48 distinct keys, walked in the same order
            // by the threads so that they contend for the same inserts.
            for (int i = 0; i < 2 * kOptions; ++i)
            {
                Object& object = (i & 1) != 0 ? static_cast<Object&>(node) : fields;
                if (!TypeTreeCache::GetTypeTree(&object, (i / 2) << 16, tree))
                    uncached.fetch_add(1);
                // The address stays meaningful after tree is reused, because the cache holds a
                // reference to the block. A thread that loses the race to insert must return the
                // winner's tree, or the lists differ.
                seen[t].push_back(&tree.GetData());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, uncached.load());
    EXPECT_EQ(size_t(2 * kOptions), TypeTreeCache::GetCachedTreeCount());
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[0], seen[t]);
}

TEST(TypeTreesEqual, ComparesTheStreamLayoutOnly)
{
    SerializeTestEntry entry;
    TypeTree original;
    serialize_test::Generate(original, entry);
    struct Case
    {
        const char* change;
        std::function<void(TypeTree&)> apply;
        bool equal;
    };
    const Case cases[] = {
        {"none", [](TypeTree&) {}, true},
        {"child-aligns bit", [](TypeTree& t) { t.GetNode(0).m_MetaFlag ^= kMetaChildAligns; }, true},
        {"other meta flag", [](TypeTree& t) { t.GetNode(1).m_MetaFlag ^= kMetaStrongReference; }, true},
        {"indices", [](TypeTree& t) { t.GetNode(2).m_Index += 5; }, true},
        {"array flag", [](TypeTree& t) { t.GetNode(1).m_NodeFlags ^= TypeTreeNode::kNodeIsArray; }, true},
        {"byte size", [](TypeTree& t) { t.GetNode(2).m_ByteSize = 2; }, false},
        {"version", [](TypeTree& t) { t.GetNode(0).m_Version = 4; }, false},
        {"align-after bit", [](TypeTree& t) { t.GetNode(2).m_MetaFlag ^= kMetaAlignAfter; }, false},
        {"field name", [](TypeTree& t) { serialize_test::Find(t, {"weight"}).SetFieldName("mass"); }, false},
        {"type name", [](TypeTree& t) { serialize_test::Find(t, {"weight"}).SetTypeName("SInt8"); }, false},
        {"extra trailing field", [](TypeTree& t) { TypeTree::AddChildNode(t.GetData(), 0); }, false},
    };
    for (const Case& c : cases)
    {
        // original is private, so this copies its nodes; with a shared block the edit would reach
        // original too and the unequal cases would compare equal.
        TypeTree changed(original);
        c.apply(changed);
        EXPECT_EQ(c.equal, TypeTreesEqual(original.Root(), changed.Root())) << c.change;
        // Comparing both ways catches an extra trailing child on either side.
        EXPECT_EQ(c.equal, TypeTreesEqual(changed.Root(), original.Root())) << c.change;
    }
}
