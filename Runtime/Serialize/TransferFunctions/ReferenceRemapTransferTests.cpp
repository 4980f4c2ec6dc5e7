/*
 * Runs remapping passes over small test objects and checks what the functor is handed, in which
 * order and with which meta flags. Recording functors stand in for real ones: one maps IDs by a
 * table, the other notes the pass's field path and type name. The fixture owns the objects a test
 * makes and destroys them when it ends.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"

using namespace serialize_test;

namespace
{
// Maps IDs by a table (unknown IDs are kept) and records every call.
class TableFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, int32_t metaFlags) override
    {
        // Recorded before the lookup, so a test sees the ID the field held and not its
        // replacement.
        calls.push_back(std::make_pair(id, metaFlags));
        auto found = table.find(id);
        return found != table.end() ? found->second : id;
    }

    std::map<InstanceID, InstanceID> table;
    std::vector<std::pair<InstanceID, int32_t>> calls;
};

class SerializeReferenceRemap : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    template<typename T>
    T* Make()
    {
        T* object = Create<T>();
        // Kept for TearDown, so a test must not destroy the object itself.
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};
}

TEST_F(SerializeReferenceRemap, EveryReferenceIsVisitedWithItsMetaFlagsAndReplacedWithWriteBack)
{
    SerializeTestNode* a = Make<SerializeTestNode>();
    SerializeTestNode* b = Make<SerializeTestNode>();
    SerializeTestNode* copyA = Make<SerializeTestNode>();
    SerializeTestNode* copyB = Make<SerializeTestNode>();
    SerializeTestAllFields* object = Make<SerializeTestAllFields>();
    object->text = "not a reference";
    object->numbers = {1, 2, 3};
    object->reference = a;
    object->pointer = b;
    // entries[0].target stays unset, which shows that an empty reference reaches the functor too.
    object->entries.resize_initialized(2);
    object->entries[1].target = a;

    TableFunctor functor;
    functor.table = {{a->GetInstanceID(), copyA->GetInstanceID()}, {b->GetInstanceID(), copyB->GetInstanceID()}};
    ReferenceRemapTransfer remap(kTransferInMemoryObjectCopy, true);
    remap.SetGenerateIDFunctor(&functor);
    object->VirtualRedirectTransfer(remap);

    // Visiting order is part of the check: entries[0].target, entries[1].target, reference,
    // pointer. The first is kInstanceIDNone, which the table lacks, so it is kept.
    const std::vector<std::pair<InstanceID, int32_t>> expected = {
        {kInstanceIDNone, kMetaStrongReference},
        {a->GetInstanceID(), kMetaStrongReference},
        {a->GetInstanceID(), kMetaStrongReference},
        {b->GetInstanceID(), 0},
    };
    EXPECT_EQ(expected, functor.calls);
    EXPECT_EQ(copyA->GetInstanceID(), object->reference.GetInstanceID());
    // A raw pointer is re-pointed by looking up the new ID, so copyB has to be a live object here.
    EXPECT_EQ(copyB, object->pointer);
    EXPECT_EQ(copyA->GetInstanceID(), object->entries[1].target.GetInstanceID());
    // Back to 0 only if every flag pushed during the pass was popped again.
    EXPECT_EQ(0, remap.GetCurrentMetaFlags());
}

TEST_F(SerializeReferenceRemap, ElementsOfAStrongArrayAreStrongAndWithoutWriteBackNothingChanges)
{
    SerializeTestNode* node = Make<SerializeTestNode>();
    SerializeTestNode* child = Make<SerializeTestNode>();
    node->weak = child;
    node->children.push_back(PPtr<SerializeTestNode>(child));
    node->owner = child;

    TableFunctor functor;
    // 12 need not belong to an object: without write-back the answer is dropped and no pointer is
    // looked up from it.
    functor.table = {{child->GetInstanceID(), 12}};
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, false);
    remap.SetGenerateIDFunctor(&functor);
    node->VirtualRedirectTransfer(remap);

    // In order: strong, weak, children[0], owner. The element itself is transferred without flags,
    // so its kMetaStrongReference comes from the array field around it; weak and owner get 0
    // because that flag was popped or never pushed.
    const std::vector<std::pair<InstanceID, int32_t>> expected = {
        {kInstanceIDNone, kMetaStrongReference},
        {child->GetInstanceID(), 0},
        {child->GetInstanceID(), kMetaStrongReference},
        {child->GetInstanceID(), 0},
    };
    EXPECT_EQ(expected, functor.calls);
    EXPECT_EQ(child->GetInstanceID(), node->weak.GetInstanceID());
    EXPECT_EQ(child->GetInstanceID(), node->children[0].GetInstanceID());
    EXPECT_EQ(child, node->owner);
}

namespace
{
// Records the path and type name a pass that tracks paths gives each reference.
class PathFunctor : public GenerateIDFunctor
{
public:
    explicit PathFunctor(const ReferenceRemapTransfer& pass)
        : m_Pass(pass)
    {
    }
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        // Copied into a string at once, since the pass shortens its path as soon as this call
        // returns.
        visits.push_back(std::string(m_Pass.GetFieldPath().c_str()) + " " + m_Pass.GetReferenceTypeName());
        return id;
    }

    std::vector<std::string> visits;

private:
    // Held by reference, so the pass must outlive the functor.
    const ReferenceRemapTransfer& m_Pass;
};
}

// A pass that tracks paths names each reference's field from the object down, an element by its
// index after its array, with the reference's type; a pass that does not keeps no path.
TEST_F(SerializeReferenceRemap, APassThatTracksPathsNamesEachReferencesFieldAndType)
{
    SerializeTestNode* node = Make<SerializeTestNode>();
    // Both elements are empty references; they are still visited, each under its own index.
    node->children.resize_initialized(2);
    SerializeTestAllFields* fields = Make<SerializeTestAllFields>();
    fields->entries.resize_initialized(2);
    const struct
    {
        Object* object;
        std::vector<std::string> visits;
    } cases[] = {
        {node,
         {"strong PPtr<Object>",
          "weak PPtr<Object>",
          "children[0] PPtr<SerializeTestNode>",
          "children[1] PPtr<SerializeTestNode>",
          "owner PPtr<SerializeTestNode>"}},
        {fields, {"entries[0].target PPtr<Object>", "entries[1].target PPtr<Object>", "reference PPtr<Object>", "pointer PPtr<Object>"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.object->GetClassType()->className);
        ReferenceRemapTransfer tracking(kNoTransferInstructionFlags, false);
        tracking.TrackFieldPaths();
        // The functor needs the pass to exist first, so it is attached afterwards through the
        // setter.
        PathFunctor paths(tracking);
        tracking.SetGenerateIDFunctor(&paths);
        c.object->VirtualRedirectTransfer(tracking);
        EXPECT_EQ(c.visits, paths.visits);
        // Every name appended was erased again, back to length 0.
        EXPECT_TRUE(tracking.GetFieldPath().empty());

        ReferenceRemapTransfer plain(kNoTransferInstructionFlags, false);
        TableFunctor calls;
        plain.SetGenerateIDFunctor(&calls);
        c.object->VirtualRedirectTransfer(plain);
        // Tracking changes only what is noted, not which references are visited: both passes call
        // the functor equally often.
        EXPECT_EQ(c.visits.size(), calls.calls.size());
        EXPECT_TRUE(plain.GetFieldPath().empty());
        // Without tracking the type name is never set, so it keeps its initial null.
        EXPECT_EQ(nullptr, plain.GetReferenceTypeName());
    }
}
