/*
 * Builds a small graph of four test nodes and checks which IDs CollectDependencies gathers from
 * one of them. The node class is registered by a start-up callback, so that the nodes can be
 * created by the time the test runs.
 */
#include "Runtime/BaseClasses/CollectDependencies.h"
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// The reference-graph node of the serialization tests, registered in this executable too.
VZ_DEFINE_OBJECT_CLASS(SerializeTestNode)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestNode)

void SerializeTestNode::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SerializeTestNode>(row, false));
}

namespace
{
void RegisterDependencyTestClasses(void*)
{
    // The row is a temporary that lives until the call returns; its strings are literals and last
    // longer.
    SerializeTestNode::RegisterClass({"Tests", "SerializeTestNode", 1998000002, ""});
}
StaticInitCleanupRegistration s_DependencyTestClasses(&RegisterDependencyTestClasses, nullptr, 1);
}

TEST(CollectDependencies, DependenciesFollowStrongReferencesEachObjectOnce)
{
    std::vector<SerializeTestNode*> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(serialize_test::Create<SerializeTestNode>());
    SerializeTestNode* a = nodes[0];
    SerializeTestNode* b = nodes[1];
    SerializeTestNode* weakOnly = nodes[2];
    SerializeTestNode* child = nodes[3];
    a->strong = b;
    b->strong = a; // a cycle
    a->weak = weakOnly;
    b->children.push_back(PPtr<SerializeTestNode>(child));
    child->strong = PPtr<Object>(4000002); // cannot be resolved: skipped
    child->owner = a;

    InstanceIDSet ids;
    CollectDependencies(a, ids);
    // The cycle adds a and b once each, and child is reached only through the children of b.
    // weakOnly is missing although a refers to it, because that reference is weak.
    EXPECT_EQ((InstanceIDSet{a->GetInstanceID(), b->GetInstanceID(), child->GetInstanceID()}), ids);
    for (SerializeTestNode* node : nodes)
        DestroySingleObject(node);
}
