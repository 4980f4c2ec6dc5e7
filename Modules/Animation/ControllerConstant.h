/*
 * Defines the records of a controller constant together with the code that reads and writes them.
 * Each record's Transfer passes its fields to a transfer object in a fixed order and descends into
 * nested arrays and pointers, so a single call at the root, made by TransferControllerConstant,
 * moves the whole tree. Blend tree nodes and states carry version numbers, and older data is
 * converted right after their fields are read. References between records are plain indices that
 * the accessors trust, so FindControllerConstantFault belongs between reading a constant and
 * evaluating it.
 */
#pragma once
// The compiled form of an animator controller, one blob in its asset's allocator: the layers, the
// state machines they play (states, transitions, conditions, entry and exit selectors), each
// state's blend trees per motion set, and the parameter table with its defaults. It is read from
// stored data only and never changed once read.
//
// State references: below 30000 a state index of the state machine, from 30000 on a selector
// state index plus 30000, 0xFFFFFFFF no destination.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

namespace zezazor
{
namespace animation
{
// Shared marker for an absent reference: a transition without a destination, a layer without a
// state machine, a blend node without a clip. It is the largest 32-bit value, so a test for it has
// to come before a range test or any arithmetic on the index.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
// This also limits what can be referred to: 29999 is the last state a transition can name, and
// 30000 already means selector 0.
constexpr uint32_t kSelectorStateEncoding = 30000;

// The numbers are what m_ConditionMode stores, so changing one changes the meaning of existing
// data. The sequence skips 5.
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Stored in m_BlendType, where it decides which of the node's data records must be present. A new
// value also needs a case in the validation, which refuses types it does not know on nodes with
// children.
enum BlendTreeType : uint32_t
{
    kBlendSimple1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4,
};

enum InterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

enum LayerBlendingMode : int32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

struct ConditionConstant
{
    // Held as a plain integer, so a value outside ConditionMode can come in from stored data.
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static constexpr const char* kSerializedTypeName = "ConditionConstant";

    // The same function serves reading and writing, with the direction set by the type of the
    // transfer. The order of the calls is the order of the fields in the data, and the strings are
    // the names they are stored under, so neither can change without affecting existing data.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    // These and the other nested arrays and pointers of the records refer to memory of the blob's
    // allocator and are valid only as long as it lives.
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // The default of 0 means state 0 and not an absent destination, which has to be written as
    // kNoIndex.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static constexpr const char* kSerializedTypeName = "TransitionConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // The two bools leave the stream off a word boundary, so it is padded before the next
        // integer. A reader and a writer must agree on this padding or the fields after it shift.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        // Padding at the end lets whatever follows this record start aligned.
        transfer.Align();
    }
};

struct Blend1dDataConstant
{
    // One threshold per child, in the order of the node's m_ChildIndices; validation requires
    // equal counts.
    BlobArray<float> m_ChildThresholdArray;

    static constexpr const char* kSerializedTypeName = "Blend1dDataConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct MotionNeighborList
{
    // Entries are positions among the blend node's children: with 4 children the valid values are
    // 0 to 3, whatever node indices those children have.
    BlobArray<uint32_t> m_NeighborArray;

    static constexpr const char* kSerializedTypeName = "MotionNeighborList";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NeighborArray, "m_NeighborArray");
    }
};

// Tables for a 2D blend of n children. The simple directional type needs only the positions; the
// freeform types also need both pair tables, with n * n entries each, and n neighbour lists. For 4
// children that is 16 entries per pair table.
struct Blend2dDataConstant
{
    BlobArray<Vector2f> m_ChildPositionArray;
    // Required, with one entry per child, only for the freeform directional type.
    BlobArray<float> m_ChildMagnitudeArray;
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobArray<MotionNeighborList> m_ChildNeighborListArray;

    static constexpr const char* kSerializedTypeName = "Blend2dDataConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildPositionArray, "m_ChildPositionArray");
        TransferBlobArray(transfer, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        TransferBlobArray(transfer, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        TransferBlobArray(transfer, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        TransferBlobArray(transfer, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct BlendDirectDataConstant
{
    // Holds one parameter identifier per child, so unlike the other blend types a direct blend has
    // a separate input for each of them.
    BlobArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;

    static constexpr const char* kSerializedTypeName = "BlendDirectDataConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

namespace detail
{
// Stored node data of version 1 kept its thresholds in the node itself.
template<typename Node, typename TransferFunction>
void UpgradeBlendTreeNode(Node& node, TransferFunction& transfer);
}

struct BlendTreeNodeConstant
{
    // Only looked at by the validation when the node has children.
    uint32_t m_BlendType = kBlendSimple1D;
    uint32_t m_BlendEventID = kNoIndex;
    uint32_t m_BlendEventYID = kNoIndex;
    // Indices into the m_NodeArray of the tree this node belongs to. Each has to be greater than
    // the node's own index, and no two nodes may share a child.
    BlobArray<uint32_t> m_ChildIndices;
    // Of the three data pointers, only the one that m_BlendType calls for has to be set on a node
    // with children; the others may stay null.
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // Holds a clip index once loaded. State data of version 2 or lower stores an identifier here,
    // which ApplyLeafInfos replaces.
    uint32_t m_ClipID = kNoIndex;
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    static constexpr const char* kSerializedTypeName = "BlendTreeNodeConstant";

    // Decided by the clip and not by the children, so a node with neither children nor a clip is
    // not a leaf.
    bool IsLeaf() const { return m_ClipID != kNoIndex; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Gives the version of the layout below. Raise it when the layout changes in a way that
        // older data needs converting for, and add the matching step at the end.
        transfer.SetVersion(2);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferBlobArray(transfer, m_ChildIndices, "m_ChildIndices");
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // The version query is compiled only for SafeBinaryRead, so other transfer types need not
        // offer it. The upgrade follows the regular fields because it must know whether they
        // already supplied a m_Blend1dData record.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            if (transfer.IsVersion(1))
                detail::UpgradeBlendTreeNode(*this, transfer);
    }
};

struct BlendTreeConstant
{
    // Nodes stand in an order where parents precede their children, so node 0 is never the child
    // of another node.
    BlobArray<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static constexpr const char* kSerializedTypeName = "BlendTreeConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NodeArray, "m_NodeArray");
    }
};

// The clip identifiers of stored state data of version 2 or lower, with the clip index of the first.
struct LeafInfoConstant
{
    BlobArray<uint32_t> m_IDArray;
    // Added to a position in m_IDArray to get the clip index: with an offset of 4, the third
    // identifier stands for clip 4 + 2 = 6.
    uint32_t m_IndexOffset = 0;

    static constexpr const char* kSerializedTypeName = "LeafInfoConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// The template below is declared ahead of StateConstant because StateConstant::Transfer calls it
// by its qualified name, which must be known at that point. Its body needs the complete type and
// so comes at the end of the header.
struct StateConstant;
namespace detail
{
// State data of version 2 or lower named its leaves' clips by identifier through its leaf infos.
template<typename TransferFunction>
void UpgradeStateLeafInfos(StateConstant& state, TransferFunction& transfer);
}

struct StateConstant
{
    BlobArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // Maps a motion set to an entry of m_BlendTreeConstantArray, or to -1 for no motion. With {0,
    // -1, 0}, sets 0 and 2 share tree 0 and set 1 plays nothing.
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static constexpr const char* kSerializedTypeName = "StateConstant";

    // The blend tree of motion set k, or null when the set has no motion in this state.
    const BlendTreeConstant* GetBlendTree(uint32_t motionSet) const
    {
        // The list may be shorter than the number of motion sets in the state machine, so a set
        // past its end counts as having no motion.
        if (motionSet >= m_BlendTreeConstantIndexArray.m_Count)
            return nullptr;
        const int32_t index = m_BlendTreeConstantIndexArray[motionSet];
        // Only the negative case is tested here. The upper limit is a precondition that
        // FindControllerConstantFault verifies, so call this on a constant that passed it.
        return index < 0 ? nullptr : m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferBlobArray(transfer, m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferBlobArray(transfer, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        TransferBlobArray(transfer, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
        transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
        transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        transfer.Transfer(m_TimeParamID, "m_TimeParamID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // The conversions run after the regular fields: the first overwrites a value just read,
        // and the second walks blend trees that must already be in place.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            // Version 1 data always ends up with a cycle offset of 0, whatever was read for it
            // above.
            if (transfer.IsVersionAtMost(1))
                m_CycleOffset = 0.0f;
            // Version 1 data meets this condition as well, so it goes through both steps.
            if (transfer.IsVersionAtMost(2))
                detail::UpgradeStateLeafInfos(*this, transfer);
        }
    }
};

struct SelectorTransitionConstant
{
    // Uses the same encoding as m_DestinationState, so 30001 leads on to selector 1 of the same
    // state machine.
    uint32_t m_Destination = 0;
    BlobArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static constexpr const char* kSerializedTypeName = "SelectorTransitionConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(transfer, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

struct SelectorStateConstant
{
    BlobArray<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static constexpr const char* kSerializedTypeName = "SelectorStateConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_TransitionConstantArray, "m_TransitionConstantArray");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

struct StateMachineConstant
{
    BlobArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    BlobArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    BlobArray<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // Must be a valid state index as soon as the machine has any state; without states its value
    // does not matter.
    uint32_t m_DefaultState = 0;
    // The number of motion sets, one for each layer that can play this machine with its own
    // motions. It may not exceed the controller's layer count, or 1 when there are no layers.
    uint32_t m_SynchronizedLayerCount = 0;

    static constexpr const char* kSerializedTypeName = "StateMachineConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateConstantArray, "m_StateConstantArray");
        TransferBlobArray(transfer, m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
        TransferBlobArray(transfer, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_SynchronizedLayerCount, "m_SynchronizedLayerCount");
    }
};

struct LayerConstant
{
    // The default names the first state machine; a layer that plays none has to hold kNoIndex.
    uint32_t m_StateMachineIndex = 0;
    // Selects the motion set the layer plays. Two layers can name the same state machine and
    // differ only here, which gives them the same states with different blend trees.
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    human::HumanPoseMask m_BodyMask;
    // May be null, and so may the data of a mask whose count is 0.
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static constexpr const char* kSerializedTypeName = "LayerConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineSynchronizedLayerIndex, "m_StateMachineSynchronizedLayerIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        // The stored name is not the member's name. Readers that look fields up by name need
        // exactly this spelling, so it must not be tidied up.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ControllerConstant
{
    BlobArray<OffsetPtr<LayerConstant>> m_LayerArray;
    BlobArray<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    // May be null, which the validation treats as a controller without parameters.
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static constexpr const char* kSerializedTypeName = "ControllerConstant";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_LayerArray, "m_LayerArray");
        TransferBlobArray(transfer, m_StateMachineArray, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// The first state whose full path, path or name identifier (tested in that order) is id; -1
// when none.
int32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id);

// Why a read constant cannot be evaluated: a null record where the evaluation follows the
// pointer, or a count or index past its array (state machine of a layer, motion sets, blend
// trees, default state, destinations, node children, per-child data, parameter entries against
// the value columns). Empty when it is sound.
core::string FindControllerConstantFault(const ControllerConstant& constant);

// The default block size of the allocators that own controller constants.
constexpr size_t kControllerBlockSize = 4096;

// The size field under sizeName, then the constant under name (type "ControllerConstant", no
// pointer node around it) in the allocator the caller put into the transfer. An empty slot is
// first given a default constant in a block reserved for the stored size (nothing reserved for 0).
template<typename TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, ControllerConstant*& constant, const char* name, uint32_t& size, const char* sizeName)
{
    // The size goes first because a read needs it below, before the constant itself arrives, to
    // decide how much to reserve.
    transfer.Transfer(size, sizeName);
    // A constant already in the slot is kept and transferred in place, without a new allocation.
    if (constant == nullptr)
    {
        // Transfers that neither read nor write leave an empty slot empty and allocate nothing.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
        {
            // The cast is unchecked, so the allocator put into the transfer must really be a
            // ChainedAllocator. With none at all, the slot stays null.
            memory::ChainedAllocator* chained = static_cast<memory::ChainedAllocator*>(GetBlobAllocator(transfer));
            if (chained == nullptr)
                return;
            // A read reserves the stored size only when the stream's remaining bytes could back
            // it (up to twice them and one ordinary block), so that a corrupt size never reserves
            // gigabytes; the constant then comes from ordinary blocks, as with a size of 0.
            size_t mostReserved = SIZE_MAX;
            // With 1000 bytes left in the window the limit is 2 * 1000 + 4096 = 6096, so a stored
            // size of 6000 is reserved and one of 7000 is not. A transfer without a cached reader
            // fails the requires test and keeps the unlimited value.
            if constexpr (TransferFunction::IsReading() && requires { transfer.GetCachedReader(); })
                mostReserved = 2 * transfer.GetCachedReader().GetBytesLeftInWindow() + kControllerBlockSize;
            // Reserving comes before the record is created, so that the record and its nested
            // arrays can come out of the reserved block.
            if (size > 0 && size <= mostReserved)
                chained->Reserve(size);
            constant = NewBlobRecord<ControllerConstant>(*chained);
        }
    }
    if (constant != nullptr)
    {
        transfer.Transfer(*constant, name);
        return;
    }
    // Reached when the slot is still null. The field is then transferred on a local default
    // record, so the transfer still sees its layout, and the caller's pointer remains null.
    ControllerConstant standIn;
    transfer.Transfer(standIn, name);
}

namespace detail
{
// Runs inside the node's own Transfer, where the name m_ChildThresholdArray refers to the field
// stored directly in the node. The values go into the separate 1D record that the current layout
// uses.
template<typename Node, typename TransferFunction>
void UpgradeBlendTreeNode(Node& node, TransferFunction& transfer)
{
    RuntimeBaseAllocator* allocator = GetBlobAllocator(transfer);
    if (allocator == nullptr)
        return;
    // A record is created only when the node has none, so an existing one is reused. The second
    // null test covers the case where no record could be made.
    if (node.m_Blend1dData.IsNull())
        node.m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(*allocator));
    if (!node.m_Blend1dData.IsNull())
        TransferBlobArray(transfer, node.m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray");
}

// Sets each leaf's clip identifier to the clip index the leaf infos give it (the last match wins).
void ApplyLeafInfos(StateConstant& state, const LeafInfoConstant* leafInfos, uint32_t count);

// Reads a field that StateConstant no longer has as a member, so it has to be called while the
// state is the record being transferred. Without an allocator nothing is read and the leaves keep
// their stored identifiers.
template<typename TransferFunction>
void UpgradeStateLeafInfos(StateConstant& state, TransferFunction& transfer)
{
    if (GetBlobAllocator(transfer) == nullptr)
        return;
    // The list is needed only for the conversion and does not become part of the state. If it is
    // empty, the count of 0 makes ApplyLeafInfos change nothing.
    BlobArray<LeafInfoConstant> leafInfos;
    TransferBlobArray(transfer, leafInfos, "m_LeafInfoArray");
    ApplyLeafInfos(state, leafInfos.data(), leafInfos.m_Count);
}
}
}
}
