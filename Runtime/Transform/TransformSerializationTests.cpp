// Game objects and transforms through the binary, type-tree and remapping transfer kinds.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Virtual dispatch picks the object's own transfer, so one helper serves game objects and
// transforms. The options decide which fields go into the stream, and the binary form holds no
// field names, so a later Read has to be given the same options.
void Write(Object& object, BlockMemoryCacheWriter& sink, int32_t options = kNoTransferInstructionFlags)
{
    BinaryWriteTransfer write(options);
    write.GetCachedWriter().Open(&sink);
    object.VirtualRedirectTransfer(write);
    write.GetCachedWriter().Close();
}

// Reads straight from the sink's blocks, so the sink has to outlive the call. The reader is
// bounded by the number of bytes written, not by the size of the blocks.
void Read(Object& object, BlockMemoryCacheWriter& sink, int32_t options = kNoTransferInstructionFlags)
{
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    BinaryReadTransfer read(options, object.GetMemoryLabel());
    read.GetCachedReader().Open(&source, 0, sink.GetLength());
    object.VirtualRedirectTransfer(read);
    read.GetCachedReader().Close();
}

// The cast is sound because the type handed to Object::Produce is T's own. The object comes
// without a game object or links, and the test that asks for it must destroy it.
template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    // Walks the direct children only. The parameter itself is the loop variable, so when no name
    // matches it has become the null iterator that the last line returns.
    for (node = node.Children(); !node.IsNull(); node = node.Next())
        if (strcmp(node.Name(), name) == 0)
            return node;
    return node;
}

class TransformSerializationTest : public SceneGraphTest
{
};

// Writes both objects, reads them into two fresh ones and compares. The stream lengths are checked
// as well, because a field added on both the writing and the reading side would still survive the
// round trip.
TEST_F(TransformSerializationTest, BinaryRoundTripOfAGameObjectAndItsTransform)
{
    GameObject& saved = NewGameObject("Saved");
    GameObject& child = NewChild(saved, "Child");
    saved.SetLayer(7);
    saved.SetTag(2);
    Transform& transform = TransformOf(saved);
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    // Already of unit length, 0.36 + 0.64 = 1, so normalising has nothing to change and the exact
    // comparison after loading can hold.
    transform.SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    transform.SetLocalScale(Vector3f(2, 2, 2));

    BlockMemoryCacheWriter gameObjectStream(kMemTempAlloc), transformStream(kMemTempAlloc);
    // The expected lengths are 35 bytes here and 80 for the transform. The name takes 12 of the
    // 35: a length of 4, the five characters of "Saved" and 3 bytes of padding.
    Write(saved, gameObjectStream);
    Write(transform, transformStream);
    // Components: count and one reference; layer; name with its alignment; tag; flag.
    EXPECT_EQ(4u + 12 + 4 + 12 + 2 + 1, gameObjectStream.GetLength());
    // The game object reference; rotation, position, scale; one child; the parent.
    EXPECT_EQ(12u + 16 + 12 + 12 + 4 + 12 + 12, transformStream.GetLength());

    GameObject& loaded = Produce<GameObject>();
    Transform& loadedTransform = Produce<Transform>();
    // The stored references resolve to live objects, so the loaded game object points at the saved
    // transform and not at loadedTransform. That is why the checks below compare with the
    // addresses of the originals.
    Read(loaded, gameObjectStream);
    Read(loadedTransform, transformStream);
    EXPECT_STREQ("Saved", loaded.GetName());
    EXPECT_EQ(7u, loaded.GetLayer());
    EXPECT_EQ(2, loaded.GetTag());
    EXPECT_TRUE(loaded.IsSelfActive());
    ASSERT_EQ(1, loaded.GetComponentCount());
    EXPECT_EQ(&transform, &loaded.GetComponentAtIndex(0));
    // The 35 bytes have no room for a type index, so reading must derive it from the component
    // that the reference resolves to.
    EXPECT_EQ(int32_t(Transform::GetClassTypeStatic().runtimeTypeIndex), loaded.GetComponentTypeIndexAt(0));
    EXPECT_EQ(&saved, loadedTransform.GetGameObject());
    // The cached getters look at the values held by the transform itself, which is where reading
    // leaves them for a transform produced on its own.
    EXPECT_EQ(Vector3f(1, 2, 3), loadedTransform.GetCachedLocalPosition());
    EXPECT_EQ(Quaternionf(0, 0.6f, 0, 0.8f), loadedTransform.GetCachedLocalRotation());
    EXPECT_EQ(Vector3f(2, 2, 2), loadedTransform.GetCachedLocalScale());
    ASSERT_EQ(1, loadedTransform.GetChildrenCount());
    EXPECT_EQ(&TransformOf(child), loadedTransform.GetChild(0));
    EXPECT_EQ(nullptr, loadedTransform.GetParent());

    // The copies borrow the saved objects' references; they are destroyed alone.
    DestroySingleObject(&loaded);
    DestroySingleObject(&loadedTransform);
}

// With the flag, the component list, the game object reference, the children and the parent are
// not written. Reading with the same flag must then leave the target's own links as they are.
TEST_F(TransformSerializationTest, LinksAreLeftOutForCloning)
{
    GameObject& gameObject = NewGameObject("Clone");
    // Gives the source a child, so that both the missing bytes and the target's child count of
    // zero mean something.
    NewChild(gameObject, "Child");
    BlockMemoryCacheWriter gameObjectStream(kMemTempAlloc), transformStream(kMemTempAlloc);
    Write(gameObject, gameObjectStream, kTransferNoHierarchyLinks);
    Write(TransformOf(gameObject), transformStream, kTransferNoHierarchyLinks);
    // The component list's 16 bytes are gone, 35 - 16 = 19, since "Clone" is as long as "Saved".
    // The transform loses 12 + 4 + 12 + 12 = 40 of its 80 bytes.
    EXPECT_EQ(4u + 12 + 2 + 1, gameObjectStream.GetLength());
    EXPECT_EQ(16u + 12 + 12, transformStream.GetLength());

    Transform& target = TransformOf(NewGameObject("Target"));
    // Moved only after the first two writes, so a third stream is needed to carry the new
    // position.
    TransformOf(gameObject).SetLocalPosition(Vector3f(5, 6, 7));
    BlockMemoryCacheWriter moved(kMemTempAlloc);
    Write(TransformOf(gameObject), moved, kTransferNoHierarchyLinks);
    Read(target, moved, kTransferNoHierarchyLinks);
    EXPECT_EQ(Vector3f(5, 6, 7), target.GetLocalPosition());
    EXPECT_EQ(0, target.GetChildrenCount());
}

// Checks names, types and order of the described fields, which is what tolerant reading and stored
// type trees depend on.
TEST_F(TransformSerializationTest, TypeTreesNameTheFields)
{
    GameObject& gameObject = NewGameObject("Described");
    TypeTree gameObjectTree, transformTree;
    {
        // The generators fill trees declared outside this scope and are destroyed at its end,
        // before the trees are read.
        TypeTreeGenerator generator(gameObjectTree, kNoTransferInstructionFlags);
        gameObject.VirtualRedirectTransfer(generator);
        TypeTreeGenerator transformGenerator(transformTree, kNoTransferInstructionFlags);
        TransformOf(gameObject).VirtualRedirectTransfer(transformGenerator);
    }
    const TypeTreeIterator root = gameObjectTree.Root();
    EXPECT_STREQ("GameObject", root.Type());
    EXPECT_EQ(6, root.GetNode().m_Version);
    const std::pair<const char*, const char*> gameObjectFields[] = {
        {"m_Component", "vector"}, {"m_Layer", "unsigned int"}, {"m_Name", "string"}, {"m_Tag", "UInt16"}, {"m_IsActive", "bool"}};
    // Steps from sibling to sibling beside the expected list, so a field in the wrong place fails
    // as well as a wrong name. The null check is an assertion because the lines after it read the
    // node.
    TypeTreeIterator field = root.Children();
    for (const auto& expected : gameObjectFields)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(expected.first, field.Name());
        EXPECT_STREQ(expected.second, field.Type());
        field = field.Next();
    }
    const TypeTreeIterator components = Child(root, "m_Component");
    // Masked before comparing, so other flags on the node do not matter but all the expected ones
    // must be set.
    EXPECT_EQ(uint32_t(GameObject::kComponentsMetaFlags), components.GetNode().m_MetaFlag & uint32_t(GameObject::kComponentsMetaFlags));
    // A vector node holds a node "Array", whose child "data" describes one element, hence the two
    // nested lookups.
    const TypeTreeIterator pair = Child(Child(components, "Array"), "data");
    EXPECT_STREQ("ComponentPair", pair.Type());
    EXPECT_STREQ("PPtr<Component>", Child(pair, "component").Type());

    const std::pair<const char*, const char*> transformFields[] = {{"m_GameObject", "PPtr<GameObject>"},
                                                                   {"m_LocalRotation", "Quaternionf"},
                                                                   {"m_LocalPosition", "Vector3f"},
                                                                   {"m_LocalScale", "Vector3f"},
                                                                   {"m_Children", "vector"},
                                                                   {"m_Father", "PPtr<Transform>"}};
    field = transformTree.Root().Children();
    for (const auto& expected : transformFields)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(expected.first, field.Name());
        EXPECT_STREQ(expected.second, field.Type());
        field = field.Next();
    }
    // 65 is 64 + 1. Both bits must be set on the children, while the parent link needs only the
    // lowest one.
    EXPECT_EQ(65u, Child(transformTree.Root(), "m_Children").GetNode().m_MetaFlag & 65u);
    EXPECT_EQ(1u, Child(transformTree.Root(), "m_Father").GetNode().m_MetaFlag & 1u);
    EXPECT_STREQ("PPtr<Transform>", Child(Child(Child(transformTree.Root(), "m_Children"), "Array"), "data").Type());
}

// Replaces the IDs found in the map and returns the rest unchanged, so a reference that a test
// does not mention keeps its target. The second argument plays no part.
class MapIDs : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        auto found = map.find(id);
        return found == map.end() ? id : found->second;
    }
    std::map<InstanceID, InstanceID> map;
};

// Runs the same ID mapping twice, first without and then with writing the results back, and checks
// that a child slot accepts nothing but a transform.
TEST_F(TransformSerializationTest, RemappingRepointsOnlyToTransforms)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& first = NewChild(parent, "First");
    GameObject& second = NewChild(parent, "Second");
    Transform& transform = TransformOf(parent);
    // A copy, not a reference: the second remap overwrites the list in place, and the last line
    // needs the old contents to make the links agree with the block again.
    const Transform::TransformChildren original = transform.GetChildren();
    Transform& replacement = TransformOf(NewGameObject("Replacement"));

    MapIDs ids;
    ids.map[TransformOf(first).GetInstanceID()] = replacement.GetInstanceID();
    // Maps a transform's ID to that of a game object. The slot is typed for transforms, so this
    // child must come out as null.
    ids.map[TransformOf(second).GetInstanceID()] = second.GetInstanceID();
    // With false the IDs pass through the functor but are not stored, so the first child is still
    // the old one afterwards.
    ReferenceRemapTransfer collect(kNoTransferInstructionFlags, false);
    collect.SetGenerateIDFunctor(&ids);
    transform.VirtualRedirectTransfer(collect);
    EXPECT_EQ(&TransformOf(first), transform.GetChild(0));

    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&ids);
    transform.VirtualRedirectTransfer(remap);
    EXPECT_EQ(&replacement, transform.GetChild(0));
    EXPECT_EQ(nullptr, transform.GetChild(1));
    transform.GetChildrenInternal() = original;
}
}

// Fields are matched by name here, so one that is missing from the stored form must leave the
// object's present value alone instead of resetting it.
TEST_F(TransformSerializationTest, TolerantReadingKeepsTheLinksTheStoredDataLacks)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& gameObject = NewChild(parent, "Target");
    NewChild(gameObject, "Grandchild");
    Transform& transform = TransformOf(gameObject);
    // Fetched before reading, so that the last checks can tell the original link from a rebuilt
    // one.
    Transform* const grandchild = transform.GetChild(0);
    // Stored as for cloning: without "m_Component", "m_GameObject", "m_Children" and "m_Father".
    const serialize_test::StoredForm storedObject = serialize_test::StoreObject(gameObject, kTransferNoHierarchyLinks);
    const serialize_test::StoredForm storedTransform = serialize_test::StoreObject(transform, kTransferNoHierarchyLinks);
    // Changed after storing. The stored position is still the origin, so finding zero at the end
    // proves that the read took place.
    transform.SetLocalPosition(Vector3f(4, 5, 6));

    serialize_test::ReadObjectTolerantly(storedObject, gameObject);
    serialize_test::ReadObjectTolerantly(storedTransform, transform);
    ASSERT_EQ(1, gameObject.GetComponentCount());
    EXPECT_EQ(&transform, &gameObject.GetComponentAtIndex(0));
    EXPECT_EQ(&gameObject, transform.GetGameObject());
    EXPECT_EQ(&TransformOf(parent), transform.GetParent());
    ASSERT_EQ(1, transform.GetChildrenCount());
    EXPECT_EQ(grandchild, transform.GetChild(0));
    // What was stored is read.
    EXPECT_EQ(Vector3f(0, 0, 0), transform.GetLocalPosition());
}
