// The controller constant's stored form: binary and tolerant round trips, the type tree, the
// stream layout, the defaults, the upgrades of older state and node data, and the refusal of
// constants whose counts or indices leave their arrays.
#include <gtest/gtest.h>
#include <functional>
#include "Modules/Animation/ControllerConstant.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"

using namespace zezazor;
using namespace zezazor::animation;
using memory::ChainedAllocator;
using zezazor_test::ReadBinary;
using zezazor_test::ReadTolerant;
using zezazor_test::WriteBinary;

namespace
{
// Two layers sharing one state machine: layer 2 plays motion set 1 with its own clips and takes
// part in the timing. State 0 has motions in both sets, state 1 only in set 0.
ControllerDescription SynchronizedController()
{
    ControllerDescription description;
    // The indices within the columns come out as 0 for the bool, 1 for the trigger, which shares
    // the bool column, and 0 for both the float and the int. The damaged parameter index in the
    // last test relies on the float being entry 2 and alone in its column.
    description.parameters = {{0x51, kBoolType, 1.0f}, {0x52, kTriggerType, 0.0f}, {0x53, kFloatType, 0.25f}, {0x54, kIntType, 3.0f}};
    StateMachineDescription machine;
    machine.motionSetCount = 2;
    // Not the default of 0, so that a round trip which dropped the field would show.
    machine.defaultState = 1;
    StateDescription idle;
    idle.nameID = 0x1001;
    idle.pathID = 0x1002;
    idle.fullPathID = 0x1003;
    idle.speed = 1.5f;
    idle.loop = true;
    // Two motions give two blend trees, with the index array {0, 1}.
    idle.clips = {0, 2};
    // Each plain field set below differs from the default in TransitionDescription, including the
    // two whose default is not zero or false: the exit time of 0.9 and the ordered interruption.
    TransitionDescription toWalk;
    toWalk.destination = 1;
    toWalk.duration = 0.25f;
    toWalk.offset = 0.1f;
    toWalk.exitTime = 0.75f;
    toWalk.hasExitTime = true;
    toWalk.fixedDuration = true;
    toWalk.interruptionSource = kInterruptionSourceThenDestination;
    toWalk.orderedInterruption = false;
    toWalk.canTransitionToSelf = true;
    toWalk.conditions = {{kConditionIf, 0x51, 0.0f}, {kConditionGreater, 0x53, 0.5f}};
    idle.transitions = {toWalk};
    StateDescription walk;
    walk.nameID = 0x2001;
    // One motion gives a single blend tree and the index array {0, -1}. Clip 1 and tree 0 differ,
    // which keeps clip indices and tree indices apart in the checks.
    walk.clips = {1, -1};
    machine.states = {idle, walk};
    TransitionDescription any;
    any.destination = 0;
    any.conditions = {{kConditionIf, 0x52, 0.0f}};
    machine.anyStateTransitions = {any};
    description.stateMachines = {machine};
    // Both layers name state machine 0 and differ in the motion set, 0 and 1, which matches the
    // machine's motionSetCount of 2.
    description.layers = {{0, 0, 1.0f, kLayerBlendingOverride, false}, {0, 1, 0.5f, kLayerBlendingAdditive, true}};
    return description;
}

// Fills the fields the builder leaves at their defaults, so that a round trip shows every one.
void SetEveryOtherField(ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    // Works only on a constant built from SynchronizedController: it indexes layer 1, states 0 and
    // 1, the first transition with its second condition, and the one blend tree of state 1 without
    // checking that they exist. What it adds must come from an allocator that lives as long as the
    // constant.
    LayerConstant& layer = *constant.m_LayerArray[1];
    layer.m_BodyMask.m_Words[1] = 0x1234;
    layer.m_Binding = 0xB1;
    // Flags that are true in a new record are set to false here and below, because writing true
    // again would prove nothing.
    layer.m_IKPass = false;
    const skeleton::SkeletonMaskElement elements[] = {{0xAB, 0.5f}, {0xCD, 1.0f}};
    layer.m_SkeletonMask.Set(skeleton::CreateSkeletonMask(2, elements, allocator));
    StateMachineConstant& machine = *constant.m_StateMachineArray[0];
    StateConstant& state = *machine.m_StateConstantArray[0];
    state.m_TagID = 7;
    // The speed and mirror parameters are the identifiers of the float and the bool in the
    // description. The 9 and 10 below match no parameter, and the round trip test still expects no
    // fault.
    state.m_SpeedParamID = 0x53;
    state.m_MirrorParamID = 0x51;
    state.m_CycleOffsetParamID = 9;
    state.m_TimeParamID = 10;
    state.m_CycleOffset = 0.3f;
    state.m_IKOnFeet = false;
    state.m_WriteDefaultValues = false;
    state.m_Mirror = true;
    TransitionConstant& transition = *state.m_TransitionConstantArray[0];
    transition.m_FullPathID = 11;
    transition.m_ID = 12;
    transition.m_UserID = 13;
    // The second condition, so that its value cannot be mistaken for one from the first element.
    transition.m_ConditionConstantArray[1]->m_ExitTime = 0.4f;
    // A 1D blend root over the two leaves of a second tree of state 1, with 2D and direct data.
    BlendTreeConstant& tree = *machine.m_StateConstantArray[1]->m_BlendTreeConstantArray[0];
    BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    BlendTreeNodeConstant* second = NewBlobRecord<BlendTreeNodeConstant>(allocator);
    // The leaf made by the builder is kept and becomes node 1 of the larger tree.
    BlendTreeNodeConstant& first = *tree.m_NodeArray[0];
    second->m_ClipID = 3;
    second->m_Duration = 2.0f;
    second->m_CycleOffset = 0.5f;
    second->m_Mirror = true;
    // The builder's array has one slot, so a new one of three replaces it: the root at 0, the old
    // leaf at 1, the second leaf at 2. The count and the data pointer have to change together.
    OffsetPtr<BlendTreeNodeConstant>* nodes = AllocateOffsetPtrArray<BlendTreeNodeConstant>(allocator, 3);
    nodes[0].Set(root);
    nodes[1].Set(&first);
    nodes[2].Set(second);
    tree.m_NodeArray.m_Count = 3;
    tree.m_NodeArray.m_Data.Set(nodes);
    root->m_BlendEventID = 0x53;
    root->m_BlendEventYID = 0x54;
    uint32_t* children = static_cast<uint32_t*>(allocator.Allocate(8, 4));
    // Children are named by their index in the node array, not by pointer: 1 and 2 are the two
    // leaves. The damage cases for child indices overwrite the second of these.
    children[0] = 1;
    children[1] = 2;
    root->m_ChildIndices.m_Count = 2;
    root->m_ChildIndices.m_Data.Set(children);
    // The root gets 1D, 2D and direct data at once, so that a single round trip passes through all
    // three.
    Blend1dDataConstant* blend1d = NewBlobRecord<Blend1dDataConstant>(allocator);
    float* thresholds = static_cast<float*>(allocator.Allocate(8, 4));
    // One threshold for each of the two children, in the order of the child indices.
    thresholds[0] = 0.0f;
    thresholds[1] = 1.0f;
    blend1d->m_ChildThresholdArray.m_Count = 2;
    blend1d->m_ChildThresholdArray.m_Data.Set(thresholds);
    root->m_Blend1dData.Set(blend1d);
    Blend2dDataConstant* blend2d = NewBlobRecord<Blend2dDataConstant>(allocator);
    Vector2f* positions = static_cast<Vector2f*>(allocator.Allocate(16, 4));
    positions[0] = Vector2f(1.0f, 0.0f);
    positions[1] = Vector2f(0.0f, 1.0f);
    blend2d->m_ChildPositionArray.m_Count = 2;
    blend2d->m_ChildPositionArray.m_Data.Set(positions);
    MotionNeighborList* lists = static_cast<MotionNeighborList*>(allocator.Allocate(sizeof(MotionNeighborList), 8));
    // Allocate hands back raw memory, so the list has to be constructed before its array member is
    // assigned.
    new (lists) MotionNeighborList();
    uint32_t* neighbours = static_cast<uint32_t*>(allocator.Allocate(4, 4));
    neighbours[0] = 1;
    lists->m_NeighborArray.m_Count = 1;
    lists->m_NeighborArray.m_Data.Set(neighbours);
    blend2d->m_ChildNeighborListArray.m_Count = 1;
    blend2d->m_ChildNeighborListArray.m_Data.Set(lists);
    root->m_Blend2dData.Set(blend2d);
    BlendDirectDataConstant* direct = NewBlobRecord<BlendDirectDataConstant>(allocator);
    direct->m_NormalizedBlendValues = true;
    root->m_BlendDirectData.Set(direct);
    // The builder makes no selector states, so one is added by hand, with a single transition to
    // state 1. Being the only one, it also makes selector 1 an index out of range for the last
    // test.
    SelectorStateConstant* selector = NewBlobRecord<SelectorStateConstant>(allocator);
    selector->m_FullPathID = 0x77;
    selector->m_IsEntry = true;
    SelectorTransitionConstant* entry = NewBlobRecord<SelectorTransitionConstant>(allocator);
    entry->m_Destination = 1;
    OffsetPtr<SelectorTransitionConstant>* entries = AllocateOffsetPtrArray<SelectorTransitionConstant>(allocator, 1);
    entries[0].Set(entry);
    selector->m_TransitionConstantArray.m_Count = 1;
    selector->m_TransitionConstantArray.m_Data.Set(entries);
    OffsetPtr<SelectorStateConstant>* selectors = AllocateOffsetPtrArray<SelectorStateConstant>(allocator, 1);
    selectors[0].Set(selector);
    machine.m_SelectorStateConstantArray.m_Count = 1;
    machine.m_SelectorStateConstantArray.m_Data.Set(selectors);
}

// A default record of T written alone.
template<typename T>
std::vector<uint8_t> DefaultRecordBytes()
{
    // The record lives on the stack and is written as constructed, with its arrays still empty,
    // which is why no allocator is passed.
    T record;
    return WriteBinary(record);
}

// State data as version 2 stored it: the current fields, then its leaf infos.
struct VersionTwoState
{
    // Both members are references, so the state and the leaf infos must outlive this wrapper and
    // the storing of it.
    StateConstant& state;
    BlobArray<LeafInfoConstant>& leafInfos;
    // Stores the data under the name of the real type, although another struct writes it.
    static constexpr const char* kSerializedTypeName = "StateConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        state.Transfer(transfer);
        TransferBlobArray(transfer, leafInfos, "m_LeafInfoArray");
        // Set after the state's own transfer, whose current version is 3 according to the type
        // tree test, so that the data is marked as 2.
        transfer.SetVersion(2);
    }
};

// Node data as version 1 stored it: its thresholds in the node itself.
struct VersionOneNode
{
    // References again: the node and its thresholds belong to the test.
    BlendTreeNodeConstant& node;
    BlobArray<float>& thresholds;
    static constexpr const char* kSerializedTypeName = "BlendTreeNodeConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        node.Transfer(transfer);
        TransferBlobArray(transfer, thresholds, "m_ChildThresholdArray");
        // Set last for the same reason as in VersionTwoState; the current node version is 2.
        transfer.SetVersion(1);
    }
};

// Copies the values into memory of the allocator and points the array at them. The elements are
// assigned without being constructed first, which suits the plain numbers it is used with here.
template<typename T>
void SetArray(BlobArray<T>& array, std::initializer_list<T> values, RuntimeBaseAllocator& allocator)
{
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
    size_t i = 0;
    for (const T& value : values)
        elements[i++] = value;
    array.m_Count = static_cast<uint32_t>(values.size());
    array.m_Data.Set(elements);
}
}

TEST(ControllerConstant, ABinaryRoundTripOfASynchronizedControllerKeepsEveryField)
{
    // Holds the records the constant points to, so it has to stay alive until the last use of the
    // constant, which is the tolerant store near the end.
    ChainedAllocator written(4096, kMemAnimation);
    ControllerConstant* constant = BuildControllerConstant(SynchronizedController(), written);
    ASSERT_NE(nullptr, constant);
    SetEveryOtherField(*constant, written);
    // Shows that the constant is valid before it is damaged in the last test, which builds it the
    // same way; a fault found there then comes from the damage.
    ASSERT_EQ("", FindControllerConstantFault(*constant));
    const std::vector<uint8_t> bytes = WriteBinary(*constant, &written);

    ChainedAllocator read(4096, kMemAnimation);
    ControllerConstant copy;
    bool outOfBounds = false;
    // Reading must consume exactly the bytes written; a field read with another size or skipped
    // would change the total.
    EXPECT_EQ(bytes.size(), ReadBinary(bytes, copy, read, &outOfBounds));
    EXPECT_FALSE(outOfBounds);
    // Writing the copy again compares all stored data in one step. A field missing from the
    // transfer itself would be missing from both streams, which is why single fields are checked
    // below as well.
    EXPECT_EQ(bytes, WriteBinary(copy, &read));
    ASSERT_EQ(2u, copy.m_LayerArray.m_Count);
    // Layer 0 plays motion set 0 and layer 1 motion set 1 of the same state machine.
    EXPECT_EQ(0u, copy.m_LayerArray[0]->m_StateMachineSynchronizedLayerIndex);
    EXPECT_EQ(1u, copy.m_LayerArray[1]->m_StateMachineSynchronizedLayerIndex);
    EXPECT_EQ(kLayerBlendingAdditive, copy.m_LayerArray[1]->m_LayerBlendingMode);
    EXPECT_EQ(0xCDu, copy.m_LayerArray[1]->m_SkeletonMask->m_Data[1].m_PathHash);
    const StateMachineConstant& machine = *copy.m_StateMachineArray[0];
    EXPECT_EQ(1u, machine.m_DefaultState);
    EXPECT_EQ(2u, machine.m_SynchronizedLayerCount);
    // Both states have an entry per motion set, although state 1 has only one blend tree.
    for (uint32_t s = 0; s < 2; ++s)
        EXPECT_EQ(2u, machine.m_StateConstantArray[s]->m_BlendTreeConstantIndexArray.m_Count) << s;
    EXPECT_EQ(-1, machine.m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[1]);
    const TransitionConstant& transition = *machine.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(0.75f, transition.m_ExitTime);
    EXPECT_EQ(kInterruptionSourceThenDestination, transition.m_InterruptionSource);
    EXPECT_EQ(0.5f, transition.m_ConditionConstantArray[1]->m_EventThreshold);
    EXPECT_EQ(1u, machine.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination);
    // The index is that of the column: the float is the third parameter but the first float. The
    // int below was described as 3.0 and is stored as 3.
    EXPECT_EQ(0.25f, copy.m_DefaultValues->m_FloatValues[0]);
    EXPECT_EQ(3, copy.m_DefaultValues->m_IntValues[0]);

    // The tolerant read of the same data gives the same constant.
    const serialize_test::StoredForm form = serialize_test::Store(*constant);
    ChainedAllocator tolerant(4096, kMemAnimation);
    ControllerConstant again;
    // Read into a fresh constant with its own allocator, so nothing can be left over from the
    // binary read.
    ReadTolerant(form, again, tolerant);
    EXPECT_EQ(bytes, WriteBinary(again, &tolerant));
}

TEST(ControllerConstant, TheTypeTreeNamesTheStoredForm)
{
    ControllerConstant constant;
    TypeTree tree;
    serialize_test::Generate(tree, constant);
    using serialize_test::Find;
    // The path to one state. Under each Array the first data is the element, an OffsetPtr, and the
    // second data is the record it points to.
    const std::vector<const char*> state = {"m_StateMachineArray", "Array", "data", "data", "m_StateConstantArray", "Array", "data", "data"};
    // Appends a tail to that path, so at({}) is the state itself and at({"m_NameID"}) one of its
    // fields.
    auto at = [&](std::initializer_list<const char*> tail) {
        std::vector<const char*> path(state.begin(), state.end());
        path.insert(path.end(), tail.begin(), tail.end());
        return Find(tree, path);
    };
    EXPECT_STREQ("OffsetPtr", Find(tree, {"m_LayerArray", "Array", "data"}).Type());
    EXPECT_STREQ("LayerConstant", Find(tree, {"m_LayerArray", "Array", "data", "data"}).Type());
    // The cast is part of the stored name, so the path has to spell it out exactly.
    EXPECT_STREQ("int", Find(tree, {"m_LayerArray", "Array", "data", "data", "(int&)m_LayerBlendingMode"}).Type());
    EXPECT_STREQ("HumanPoseMask", Find(tree, {"m_LayerArray", "Array", "data", "data", "m_BodyMask"}).Type());
    EXPECT_STREQ("StateConstant", at({}).Type());
    // Must agree with the upgrade tests below, which store state data as versions 1 and 2 and
    // expect it to be converted.
    EXPECT_EQ(3, at({}).GetNode().m_Version);
    EXPECT_STREQ("int", at({"m_BlendTreeConstantIndexArray", "Array", "data"}).Type());
    EXPECT_STREQ("unsigned int", at({"m_NameID"}).Type());
    EXPECT_STREQ("BlendTreeNodeConstant", at({"m_BlendTreeConstantArray", "Array", "data", "data", "m_NodeArray", "Array", "data", "data"}).Type());
    EXPECT_EQ(2, at({"m_BlendTreeConstantArray", "Array", "data", "data", "m_NodeArray", "Array", "data", "data"}).GetNode().m_Version);
    // A single pointer and not an array, so one data step leads to the record.
    EXPECT_STREQ("ValueArrayConstant", Find(tree, {"m_Values", "data"}).Type());
}

TEST(ControllerConstant, AConditionLessTransitionTakesFortyFourStreamBytes)
{
    const std::vector<uint8_t> bytes = DefaultRecordBytes<TransitionConstant>();
    // An assertion and not an expectation, because the lines below index up to byte 43 and must
    // not run on a shorter stream.
    ASSERT_EQ(44u, bytes.size());
    // The empty condition array, then the exit time 0.9 at byte 28; the padding is zero.
    const float exitTime = 0.9f;
    // Compares the stored bytes themselves, not a value converted back.
    EXPECT_EQ(0, memcmp(&bytes[28], &exitTime, 4));
    // The combined value is zero only if each of the bytes is zero.
    EXPECT_EQ(0, bytes[34] | bytes[35]);
    EXPECT_EQ(1, bytes[40]); // ordered interruption
    EXPECT_EQ(0, bytes[41] | bytes[42] | bytes[43]);
}

TEST(ControllerConstant, NewRecordsHoldTheirDefaults)
{
    EXPECT_EQ(kConditionIf, ConditionConstant().m_ConditionMode);
    EXPECT_EQ(0.9f, TransitionConstant().m_ExitTime);
    // Const and never filled, so the checks see just what the constructor set.
    const StateConstant state;
    EXPECT_EQ(1.0f, state.m_Speed);
    EXPECT_TRUE(state.m_IKOnFeet);
    EXPECT_TRUE(state.m_WriteDefaultValues);
    const BlendTreeNodeConstant node;
    EXPECT_EQ(0xFFFFFFFFu, node.m_BlendEventID);
    EXPECT_EQ(0xFFFFFFFFu, node.m_BlendEventYID);
    // Clip 0 is a real index, used by the idle state above, so a leaf without a clip needs a
    // default other than 0.
    EXPECT_EQ(0xFFFFFFFFu, node.m_ClipID);
    EXPECT_TRUE(LayerConstant().m_IKPass);
}

TEST(ControllerConstant, StateDataOfVersionOneReadsCycleOffsetZero)
{
    StateConstant stored;
    // Stored on purpose with a value that the read must not return.
    stored.m_CycleOffset = 0.3f;
    stored.m_Speed = 2.0f;
    zezazor_test::StoredAsVersion<StateConstant, 1> old{stored};
    const serialize_test::StoredForm form = serialize_test::Store(old);
    ChainedAllocator allocator(4096, kMemAnimation);
    StateConstant read;
    ReadTolerant(form, read, allocator);
    EXPECT_EQ(0.0f, read.m_CycleOffset);
    // Shows that the rest of the old data is still read: a new state has speed 1, so 2 can only
    // come from the stream.
    EXPECT_EQ(2.0f, read.m_Speed);
}

TEST(ControllerConstant, StateDataOfVersionTwoTurnsLeafClipIdentifiersIntoClipIndices)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    StateConstant stored;
    BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
    OffsetPtr<BlendTreeNodeConstant>* nodes = AllocateOffsetPtrArray<BlendTreeNodeConstant>(allocator, 3);
    // The leaves hold identifiers here, not indices, as the old data did.
    const uint32_t ids[] = {0xAAAA, 0xBBBB, 0xCCCC};
    for (uint32_t i = 0; i < 3; ++i)
    {
        nodes[i].Set(NewBlobRecord<BlendTreeNodeConstant>(allocator));
        nodes[i]->m_ClipID = ids[i];
    }
    tree->m_NodeArray.m_Count = 3;
    tree->m_NodeArray.m_Data.Set(nodes);
    OffsetPtr<BlendTreeConstant>* trees = AllocateOffsetPtrArray<BlendTreeConstant>(allocator, 1);
    trees[0].Set(tree);
    stored.m_BlendTreeConstantArray.m_Count = 1;
    stored.m_BlendTreeConstantArray.m_Data.Set(trees);
    BlobArray<LeafInfoConstant> leafInfos;
    LeafInfoConstant* info = NewBlobRecord<LeafInfoConstant>(allocator);
    // Lists the identifiers in another order than the nodes and leaves out 0xCCCC, so the result
    // has to come from the position in this list and not from the position of the node.
    SetArray(info->m_IDArray, {0xBBBBu, 0xAAAAu}, allocator);
    info->m_IndexOffset = 3;
    leafInfos.m_Count = 1;
    // One record serves as an array of one element, as the elements are stored directly and not
    // through pointers.
    leafInfos.m_Data.Set(info);
    VersionTwoState old{stored, leafInfos};
    const serialize_test::StoredForm form = serialize_test::Store(old);

    ChainedAllocator readAllocator(4096, kMemAnimation);
    StateConstant read;
    ReadTolerant(form, read, readAllocator);
    ASSERT_EQ(1u, read.m_BlendTreeConstantArray.m_Count);
    const BlendTreeConstant& readTree = *read.m_BlendTreeConstantArray[0];
    // The new index is the offset plus the position in the list: 0xAAAA is at position 1, so 3 + 1
    // = 4, and 0xBBBB at position 0 gives 3.
    EXPECT_EQ(4u, readTree.m_NodeArray[0]->m_ClipID);
    EXPECT_EQ(3u, readTree.m_NodeArray[1]->m_ClipID);
    EXPECT_EQ(0xCCCCu, readTree.m_NodeArray[2]->m_ClipID) << "an identifier no leaf info lists keeps its value";
}

TEST(ControllerConstant, NodeDataOfVersionOneMovesItsThresholdsIntoTheOneDimensionalData)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    // Has no 1D data of its own, so the record found after the read was made by the upgrade.
    BlendTreeNodeConstant stored;
    BlobArray<float> thresholds;
    SetArray(thresholds, {0.0f, 0.5f, 2.0f}, allocator);
    VersionOneNode old{stored, thresholds};
    const serialize_test::StoredForm form = serialize_test::Store(old);
    ChainedAllocator readAllocator(4096, kMemAnimation);
    BlendTreeNodeConstant read;
    ReadTolerant(form, read, readAllocator);
    // Stops the test before the pointer is followed if the upgrade made no record.
    ASSERT_FALSE(read.m_Blend1dData.IsNull());
    const BlobArray<float>& readThresholds = read.m_Blend1dData->m_ChildThresholdArray;
    ASSERT_EQ(3u, readThresholds.m_Count);
    EXPECT_EQ(0.5f, readThresholds[1]);
    EXPECT_EQ(2.0f, readThresholds[2]);
}

TEST(ControllerConstant, TheSizeFieldReservesOneBlockUnlessItIsZeroOrBeyondTheStream)
{
    // The empty constant's stream backs a reservation of up to twice its bytes and one block.
    const struct
    {
        uint32_t size;
        // A size of 0 falls back to the allocator's block of 4096. 4150 is larger than that block,
        // so it shows that the size was used. 1 << 30 lies far beyond the limit and falls back to
        // 4096 again.
        size_t capacity;
    } cases[] = {{0u, 4096u}, {4150u, 4150u}, {1u << 30, 4096u}};
    for (const auto& c : cases)
    {
        const uint32_t size = c.size;
        ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant* constant = nullptr;
        const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
            ChainedAllocator scratch(4096, kMemAnimation);
            // The transfer finds its allocator through the user data, so this comes before the
            // transfer, in the writer as in the reader.
            t.SetUserData(static_cast<RuntimeBaseAllocator*>(&scratch));
            // A null pointer is written, yet the reader below expects a constant: null is stored
            // as an empty one.
            ControllerConstant* empty = nullptr;
            uint32_t stored = size;
            TransferControllerConstant(t, empty, "m_Controller", stored, "m_ControllerSize");
        });
        serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) {
            t.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
            uint32_t read = 0;
            TransferControllerConstant(t, constant, "m_Controller", read, "m_ControllerSize");
            // The size field itself comes back unchanged, even when it is too large to be
            // reserved.
            EXPECT_EQ(size, read);
        });
        ASSERT_NE(nullptr, constant);
        // A single block means that the whole constant fitted into the reservation. It also has to
        // exist before its capacity is asked for.
        ASSERT_EQ(1u, allocator.GetBlockCount()) << size;
        EXPECT_EQ(c.capacity, allocator.GetBlockCapacity(0)) << size;
    }
}

TEST(ControllerConstant, ALoadedConstantWhoseIndicesLeaveTheirArraysIsFound)
{
    struct Case
    {
        const char* what;
        std::function<void(ControllerConstant&)> damage;
        // Only a part of the expected message, looked up with find, so the wording around it may
        // change.
        const char* fault;
    };
    // Most damage uses the first index out of range: state 2 of two states, state machine 1 of
    // one, motion set 2 of two, blend tree 1 of one. This catches a bound that is off by one,
    // which a large number would not.
    const Case cases[] = {
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 2; }, "default state 2"},
        {"layer's state machine", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineIndex = 1; }, "layer 1 plays state machine 1"},
        {"motion set", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineSynchronizedLayerIndex = 2; }, "motion set 2"},
        {"blend tree index",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 1; },
         "names blend tree 1"},
        {"transition destination",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 5; },
         "leads to state 5"},
        {"selector destination",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = 30001; },
         "leads to selector 1"},
        {"child index",
         [](ControllerConstant& c) {
             // The tree has nodes 0 to 2, so 3 is the first index that names none.
             c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 3;
         },
         "names child 3"},
        {"motion sets", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_SynchronizedLayerCount = 3; }, "3 motion sets for 2 layers"},
        {"child named twice",
         [](ControllerConstant& c) {
             // Makes the child list {1, 1}. Both indices are in range, so a check of the bounds
             // alone would miss it.
             c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 1;
         },
         "blend node 1 is the child of more than one node"},
        {"parameter index", [](ControllerConstant& c) { c.m_Values->m_ValueArray[2].m_Index = 1; }, "index 1 in a column of 1"},
        {"missing state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1].Set(nullptr); }, "entry 1 is missing"},
    };
    for (const Case& c : cases)
    {
        // Each case builds its own constant, so one damage cannot hide or cause the fault of
        // another.
        ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant* constant = BuildControllerConstant(SynchronizedController(), allocator);
        SetEveryOtherField(*constant, allocator);
        c.damage(*constant);
        const core::string fault = FindControllerConstantFault(*constant);
        // An undamaged constant gives an empty string, which contains none of the expected parts,
        // so a fault that goes unnoticed fails here too.
        EXPECT_NE(core::string::npos, fault.find(c.fault)) << c.what << ": " << fault.c_str();
    }
}
