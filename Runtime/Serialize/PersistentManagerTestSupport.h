#pragma once
// Test support for the persistent manager: a fixture with a path-name manager under test, and
// files of reference-graph nodes written the way the data builder writes them (objects with IDs
// from a manager of their own, the engine's transfers with the serialized-file option, the write
// name space of the file, SerializedFileWriter).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Threads/EndOfFrameCallback.h"

namespace persistent_manager_test
{
// A reference to the object pathID of the fixture file named file ("" for the referring file).
struct Ref
{
    std::string file;
    int64_t pathID = 0;
};

struct Node
{
    int64_t pathID = 0;
    Ref strong;
    Ref weak;
    std::vector<Ref> children;
    // The node of the same file the owner pointer holds; 0 for none.
    int64_t owner = 0;
};

// How often part occurs in text.
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

inline int32_t NodeClassID()
{
    return SerializeTestNode::GetClassTypeStatic().classID;
}

class PersistentManagerTest : public serialized_file_test::SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        ClassIDRemap::Build();
        CreatePathNamePersistentManager();
    }
    void TearDown() override
    {
        GetPersistentManager()->SetAbortLoading(false);
        DestroyLoadedObjects();
        DestroyPersistentManager();
        ClassIDRemap::Clear();
        TypeTreeCache::Flush();
        EndOfFrameCallback::RunAll();
        EndOfFrameCallback::RunAll();
        SerializedFileTest::TearDown();
    }

    PersistentManager& Manager() { return *GetPersistentManager(); }
    std::string PathOf(const std::string& name) const { return m_Directory / name; }

    // Every registered object that came from a file (positive IDs) is destroyed; the files still
    // hold them, so they can be loaded again.
    static void DestroyLoadedObjects()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
        for (Object* object : objects)
            if (object->GetInstanceID() > 0)
                DestroySingleObjectNoPersistence(object);
    }

    // Writes the nodes as the file name; the manager under test is set aside meanwhile, so the
    // file's references are its own business. Its path.
    std::string WriteNodes(const std::string& name, const std::vector<Node>& nodes, bool typeTrees = false)
    {
        PersistentManager* underTest = GetPersistentManager();
        SetPersistentManager(nullptr);
        CreatePathNamePersistentManager();
        PersistentManager& writing = *GetPersistentManager();
        const std::string path = PathOf(name);
        const auto idOf = [&](const Ref& ref) {
            return ref.pathID == 0 ? kInstanceIDNone : writing.GetInstanceIDFromPathAndFileID(ref.file.empty() ? path : PathOf(ref.file), ref.pathID);
        };

        std::vector<SerializeTestNode*> made;
        for (const Node& node : nodes)
        {
            const ClassType& type = SerializeTestNode::GetClassTypeStatic();
            SerializeTestNode* object =
                static_cast<SerializeTestNode*>(Object::Produce(&type, &type, idOf(Ref{"", node.pathID}), kMemBaseObject, kCreateDefault));
            object->strong = PPtr<Object>(idOf(node.strong));
            object->weak = PPtr<Object>(idOf(node.weak));
            for (const Ref& child : node.children)
                object->children.push_back(PPtr<SerializeTestNode>(idOf(child)));
            made.push_back(object);
        }
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t j = 0; j < nodes.size(); ++j)
                if (nodes[i].owner != 0 && nodes[j].pathID == nodes[i].owner)
                    made[i]->owner = made[j];

        SerializedFileWriter writer(SerializedFileWriter::kDefaultFormatVersion, typeTrees);
        {
            PersistentManager::WriteNameSpaceScope scope(writing, path, writer);
            TypeTree tree(kMemTypeTree);
            if (typeTrees && !made.empty())
                TypeTreeCache::GetTypeTree(made.front(), kSerializedFileTransfer, tree);
            const int32_t type = writer.AddType(NodeClassID(), typeTrees ? &tree : nullptr);
            for (size_t i = 0; i < made.size(); ++i)
            {
                BlockMemoryCacheWriter sink(kMemTempAlloc);
                serialize_test::WriteObject(*made[i], sink, kSerializedFileTransfer);
                const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
                writer.AddObject(nodes[i].pathID, type, bytes.data(), bytes.size());
            }
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        for (SerializeTestNode* object : made)
            DestroySingleObject(object);
        DestroyPersistentManager();
        SetPersistentManager(underTest);
        EXPECT_TRUE(vfs_test::WriteWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }

    // Nodes with the given path IDs and no references.
    std::string WritePlainNodes(const std::string& name, std::initializer_list<int64_t> pathIDs)
    {
        std::vector<Node> nodes;
        for (int64_t pathID : pathIDs)
            nodes.push_back(Node{pathID, {}, {}, {}});
        return WriteNodes(name, nodes);
    }

    // A file of objects of classID with the given path IDs and 8 zero bytes each.
    std::string WriteObjectsOfClass(const std::string& name, int32_t classID, std::initializer_list<int64_t> pathIDs)
    {
        SerializedFileWriter writer;
        const int32_t type = writer.AddType(classID, nullptr);
        const uint8_t zeros[8] = {};
        for (int64_t pathID : pathIDs)
            writer.AddObject(pathID, type, zeros, sizeof(zeros));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.Write(bytes));
        const std::string path = PathOf(name);
        EXPECT_TRUE(vfs_test::WriteWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }

    InstanceID IDOf(const std::string& name, int64_t pathID) { return Manager().GetInstanceIDFromPathAndFileID(PathOf(name), pathID); }
    static SerializeTestNode* Registered(InstanceID id)
    {
        Object* object = FindRegisteredObject(id);
        return object != nullptr && object->Is<SerializeTestNode>() ? static_cast<SerializeTestNode*>(object) : nullptr;
    }
};
}
