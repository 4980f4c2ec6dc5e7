/*
 * Searches a state machine for a state by identifier, validates a whole controller constant after
 * it is read, and rewrites clip identifiers from older stored data into clip indices. Validation
 * walks from the controller to its state machines, then to states, transitions, selectors and
 * blend tree nodes, and finishes with the layers and the parameter table. One finder object
 * carries the fault through that walk, and a failed check makes its callers stop and hand back the
 * finder's text. Each list is checked for usable records before its elements are dereferenced, so
 * the order of the checks matters.
 */
#include "Modules/Animation/ControllerConstant.h"
#include <algorithm>
#include <vector>
#include "Modules/Animation/zezazor/FaultFinder.h"
#include "Runtime/Utilities/Word.h"

namespace zezazor
{
namespace animation
{
// The identifier kinds are compared state by state, not in one pass over the list per kind. If id
// is 5, state 0 has name identifier 5 and state 1 has full path identifier 5, the result is 0: the
// earlier state wins although its match is of the weaker kind.
int32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id)
{
    for (uint32_t i = 0; i < stateMachine.m_StateConstantArray.m_Count; ++i)
    {
        // The record is dereferenced without a null test, so the state machine has to be one that
        // FindControllerConstantFault accepts.
        const StateConstant& state = *stateMachine.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

namespace
{
// The controller's own checks on the shared ones.
class ControllerFaultFinder : public FaultFinder
{
public:
    // Decodes a state reference and tests it against the array it points into. The index argument
    // only tells the message which transition is meant.
    bool Destination(uint32_t destination, const StateMachineConstant& machine, const char* what, uint32_t index)
    {
        // A transition without a destination is valid, and this value has to be taken out first
        // because it would otherwise be read as a huge selector index.
        if (destination == kNoIndex)
            return true;
        if (destination < kSelectorStateEncoding)
            return Check(destination < machine.m_StateConstantArray.m_Count,
                         "%s %u leads to state %u of %u",
                         what,
                         index,
                         destination,
                         machine.m_StateConstantArray.m_Count);
        // Subtracting the offset gives the position in the selector array: 30002 is selector 2, so
        // it needs at least 3 selectors. The subtraction cannot wrap, as smaller values were
        // handled above.
        return Check(destination - kSelectorStateEncoding < machine.m_SelectorStateConstantArray.m_Count,
                     "%s %u leads to selector %u of %u",
                     what,
                     index,
                     destination - kSelectorStateEncoding,
                     machine.m_SelectorStateConstantArray.m_Count);
    }

    bool Conditions(const BlobArray<OffsetPtr<ConditionConstant>>& conditions) { return Records(conditions, "a condition list"); }

    // Serves both a state's own transitions and the any-state ones; what names the list in the
    // messages. The machine is passed along because destinations are indices into its arrays.
    bool Transitions(const BlobArray<OffsetPtr<TransitionConstant>>& transitions, const StateMachineConstant& machine, const char* what)
    {
        if (!Records(transitions, what))
            return false;
        // Conditions are tested before the destination, and the first bad transition ends the
        // loop.
        for (uint32_t i = 0; i < transitions.m_Count; ++i)
            if (!Conditions(transitions[i]->m_ConditionConstantArray) || !Destination(transitions[i]->m_DestinationState, machine, what, i))
                return false;
        return true;
    }

    // parents counts, per node, the child slots that name it: a tree names each node once.
    bool BlendNode(const BlendTreeNodeConstant& node, uint32_t index, uint32_t nodeCount, std::vector<uint8_t>& parents)
    {
        // The number of children decides how long each per-child table of the blend data has to
        // be.
        const uint32_t n = node.m_ChildIndices.m_Count;
        if (!Elements(node.m_ChildIndices, "a blend node's child list"))
            return false;
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t child = node.m_ChildIndices[k];
            // Children must come after their parent in the node list, which rules out cycles and
            // lets a walk down the tree end. The range test has to stand before the second check,
            // because child indexes parents there. With node 0 naming children 1 and 2, a node 1
            // that also names 2 passes the first check and fails the second, as parents[2] is
            // already 1.
            if (!Check(child > index && child < nodeCount, "blend node %u names child %u of %u nodes", index, child, nodeCount) ||
                !Check(parents[child]++ == 0, "blend node %u is the child of more than one node", child))
                return false;
        }
        // Without children there is nothing to blend, so neither the blend type nor the blend data
        // of such a node is looked at.
        if (n == 0)
            return true;
        switch (node.m_BlendType)
        {
            case kBlendSimple1D:
                // The null test comes first in the chain, so the threshold array is reached only
                // through a set pointer.
                return Check(!node.m_Blend1dData.IsNull() && node.m_Blend1dData->m_ChildThresholdArray.m_Count == n &&
                                 Elements(node.m_Blend1dData->m_ChildThresholdArray, "a threshold list"),
                             "blend node %u has no threshold per child",
                             index);
            case kBlendSimpleDirectional2D:
            case kBlendFreeformDirectional2D:
            // The 2D types share one data record and differ in which of its tables they need, so
            // the type is passed on.
            case kBlendFreeformCartesian2D: return Blend2d(node.m_Blend2dData.Get(), node.m_BlendType, index, n);
            case kBlendDirect:
                return Check(!node.m_BlendDirectData.IsNull() && node.m_BlendDirectData->m_ChildBlendEventIDArray.m_Count == n &&
                                 Elements(node.m_BlendDirectData->m_ChildBlendEventIDArray, "a parameter list"),
                             "blend node %u has no parameter per child",
                             index);
            // A node with children and a type outside BlendTreeType is refused, since no rule here
            // says which data it would need.
            default: return Check(false, "blend node %u has the unknown blend type %u", index, node.m_BlendType);
        }
    }

    // Checks the 2D data of a node with n children. Positions are required for each 2D type, the
    // other tables only for the freeform ones.
    bool Blend2d(const Blend2dDataConstant* data, uint32_t type, uint32_t index, uint32_t n)
    {
        if (!Check(data != nullptr && data->m_ChildPositionArray.m_Count == n && Elements(data->m_ChildPositionArray, "a position list"),
                   "blend node %u has no position per child",
                   index))
            return false;
        // The simple directional type is done once its positions are known to be there; its other
        // tables may be empty.
        if (type == kBlendSimpleDirectional2D)
            return true;
        // The pair tables hold one entry for each ordered pair of children, a child with itself
        // included: 3 children need 9 entries in both, and 3 neighbour lists. Magnitudes are
        // demanded for the freeform directional type alone, so a cartesian node may leave them
        // out.
        const bool pairs = data->m_ChildPairVectorArray.m_Count == n * n && data->m_ChildPairAvgMagInvArray.m_Count == n * n &&
                           data->m_ChildNeighborListArray.m_Count == n &&
                           (type != kBlendFreeformDirectional2D || data->m_ChildMagnitudeArray.m_Count == n);
        if (!Check(pairs && Elements(data->m_ChildPairVectorArray, "a pair list") && Elements(data->m_ChildPairAvgMagInvArray, "a pair list") &&
                       Elements(data->m_ChildNeighborListArray, "a neighbour list") && Elements(data->m_ChildMagnitudeArray, "a magnitude list"),
                   "blend node %u lacks its per-child tables",
                   index))
            return false;
        for (uint32_t k = 0; k < n; ++k)
        {
            // Neighbour entries are positions among this node's children, from 0 to n - 1, and not
            // indices into the tree's node list.
            const BlobArray<uint32_t>& neighbours = data->m_ChildNeighborListArray[k].m_NeighborArray;
            if (!Elements(neighbours, "a neighbour list"))
                return false;
            for (uint32_t j = 0; j < neighbours.m_Count; ++j)
                if (!Check(neighbours[j] < n, "blend node %u names neighbour %u of %u children", index, neighbours[j], n))
                    return false;
        }
        return true;
    }

    // Checks one state against the machine that owns it. The machine supplies the ranges for the
    // destinations and the limit for the motion sets.
    bool State(const StateConstant& state, const StateMachineConstant& machine, uint32_t index)
    {
        if (!Transitions(state.m_TransitionConstantArray, machine, "a state's transition") ||
            !Elements(state.m_BlendTreeConstantIndexArray, "a motion set list") || !Records(state.m_BlendTreeConstantArray, "a blend tree list"))
            return false;
        // A state may list fewer motion sets than its machine, because GetBlendTree answers null
        // for a set past the end of the list. Listing more is a fault.
        if (!Check(state.m_BlendTreeConstantIndexArray.m_Count <= machine.m_SynchronizedLayerCount,
                   "state %u has %u motion sets, its state machine %u",
                   index,
                   state.m_BlendTreeConstantIndexArray.m_Count,
                   machine.m_SynchronizedLayerCount))
            return false;
        for (uint32_t k = 0; k < state.m_BlendTreeConstantIndexArray.m_Count; ++k)
        {
            const int32_t tree = state.m_BlendTreeConstantIndexArray[k];
            // -1 stands for a motion set without a tree. The count is widened to a signed 64-bit
            // value so that the comparison stays signed; against the unsigned count itself, -1
            // would turn into 4294967295 and be refused.
            if (!Check(tree >= -1 && tree < static_cast<int64_t>(state.m_BlendTreeConstantArray.m_Count),
                       "state %u names blend tree %d of %u",
                       index,
                       tree,
                       state.m_BlendTreeConstantArray.m_Count))
                return false;
        }
        // Goes over the trees themselves and not over the motion sets, so a tree used by two sets
        // is checked once and one that no set names is checked too.
        for (uint32_t t = 0; t < state.m_BlendTreeConstantArray.m_Count; ++t)
        {
            const BlobArray<OffsetPtr<BlendTreeNodeConstant>>& nodes = state.m_BlendTreeConstantArray[t]->m_NodeArray;
            if (!Records(nodes, "a blend tree's node list"))
                return false;
            // Child indices are local to their tree, so the parent counts start from zero for each
            // one.
            std::vector<uint8_t> parents(nodes.m_Count, 0);
            for (uint32_t i = 0; i < nodes.m_Count; ++i)
                if (!BlendNode(*nodes[i], i, nodes.m_Count, parents))
                    return false;
        }
        return true;
    }

    // Checks everything below one state machine. The state and selector lists come first, since
    // the loops further down dereference their records.
    bool StateMachine(const StateMachineConstant& machine)
    {
        const BlobArray<OffsetPtr<StateConstant>>& states = machine.m_StateConstantArray;
        if (!Records(states, "a state list") || !Records(machine.m_SelectorStateConstantArray, "a selector list") ||
            !Transitions(machine.m_AnyStateTransitionConstantArray, machine, "an any-state transition"))
            return false;
        // A machine without states is accepted whatever its default state says, as there is no
        // state to enter.
        if (!Check(states.m_Count == 0 || machine.m_DefaultState < states.m_Count,
                   "the default state %u is not one of %u states",
                   machine.m_DefaultState,
                   states.m_Count))
            return false;
        for (uint32_t i = 0; i < states.m_Count; ++i)
            if (!State(*states[i], machine, i))
                return false;
        // Selector transitions use the same destination encoding as state transitions, so a
        // selector may lead to a state, to another selector or nowhere.
        for (uint32_t s = 0; s < machine.m_SelectorStateConstantArray.m_Count; ++s)
        {
            const BlobArray<OffsetPtr<SelectorTransitionConstant>>& transitions = machine.m_SelectorStateConstantArray[s]->m_TransitionConstantArray;
            if (!Records(transitions, "a selector's transition list"))
                return false;
            for (uint32_t i = 0; i < transitions.m_Count; ++i)
                if (!Conditions(transitions[i]->m_ConditionConstantArray) ||
                    !Destination(transitions[i]->m_Destination, machine, "a selector transition", i))
                    return false;
        }
        return true;
    }

    // Each parameter's index lies inside its column as the memory lays the columns out.
    bool Values(const ValueArrayConstant* values)
    {
        // One return serves two cases: a missing table is fine and gives true unless a fault was
        // found before, while a faulty table gives false.
        if (values == nullptr || !Elements(values->m_ValueArray, "the parameter table"))
            return !Failed();
        const ValueCounts counts = CountValues(*values);
        for (uint32_t i = 0; i < values->m_ValueArray.m_Count; ++i)
        {
            // An index counts within the column of the parameter's own type, not within the whole
            // table. If counts.floats is 2, float parameters may use index 0 or 1, and a float
            // with index 2 is a fault.
            const ValueConstant& value = values->m_ValueArray[i];
            uint32_t column = 0;
            switch (value.m_Type)
            {
                case kFloatType: column = counts.floats; break;
                case kIntType: column = counts.ints; break;
                case kBoolType:
                // Triggers are stored together with the bools, so both are measured against the
                // same column.
                case kTriggerType: column = counts.bools; break;
                case kPositionType: column = counts.positions; break;
                case kQuaternionType: column = counts.rotations; break;
                case kScaleType: column = counts.scales; break;
                // A type without a column here is passed over and not reported.
                default: continue;
            }
            if (!Check(value.m_Index < column, "parameter %u has index %u in a column of %u", i, value.m_Index, column))
                return false;
        }
        return true;
    }
};
}

core::string FindControllerConstantFault(const ControllerConstant& constant)
{
    // Holds the result for the whole function; each exit returns its text, which is empty when no
    // check failed.
    ControllerFaultFinder finder;
    if (!finder.Records(constant.m_LayerArray, "the layer list") || !finder.Records(constant.m_StateMachineArray, "the state machine list"))
        return finder.Fault();
    // Each motion set of a state machine is played by a layer, so no state machine has more
    // motion sets than the controller has layers (memory and scratch are sized by the count).
    const uint32_t mostMotionSets = std::max(constant.m_LayerArray.m_Count, 1u);
    for (uint32_t i = 0; i < constant.m_StateMachineArray.m_Count; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        // The motion set count is limited before StateMachine runs, because State uses that count
        // as the limit for its own lists.
        if (!finder.Check(machine.m_SynchronizedLayerCount <= mostMotionSets,
                          "state machine %u has %u motion sets for %u layers",
                          i,
                          machine.m_SynchronizedLayerCount,
                          constant.m_LayerArray.m_Count) ||
            !finder.StateMachine(machine))
            return finder.Fault();
    }
    for (uint32_t i = 0; i < constant.m_LayerArray.m_Count; ++i)
    {
        const LayerConstant& layer = *constant.m_LayerArray[i];
        // A layer that plays no state machine has no index to verify, and the rest of its checks
        // are skipped with it.
        if (layer.m_StateMachineIndex == kNoIndex)
            continue;
        // Has to pass before the machine is fetched below, since the index goes straight into the
        // array.
        if (!finder.Check(layer.m_StateMachineIndex < constant.m_StateMachineArray.m_Count,
                          "layer %u plays state machine %u of %u",
                          i,
                          layer.m_StateMachineIndex,
                          constant.m_StateMachineArray.m_Count))
            break;
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        // The motion set must exist in the machine, except when the machine has no states and so
        // nothing to play.
        if (!finder.Check(layer.m_StateMachineSynchronizedLayerIndex < machine.m_SynchronizedLayerCount || machine.m_StateConstantArray.m_Count == 0,
                          "layer %u plays motion set %u of %u",
                          i,
                          layer.m_StateMachineSynchronizedLayerIndex,
                          machine.m_SynchronizedLayerCount))
            break;
        const skeleton::SkeletonMask* mask = layer.m_SkeletonMask.Get();
        // A layer may have no mask or an empty one; only a mask that claims entries needs data
        // behind it.
        if (!finder.Check(mask == nullptr || mask->m_Count == 0 || !mask->m_Data.IsNull(), "layer %u has a skeleton mask without data", i))
            break;
    }
    // The breaks above end up here, and a fault they found is returned without going on to the
    // parameters. The result of Values can be dropped because the finder keeps the fault.
    if (!finder.Failed())
        finder.Values(constant.m_Values.Get());
    return finder.Fault();
}

namespace detail
{
// Runs while a state is still being read, before the constant can be validated, which is why null
// trees and nodes are stepped over here. A node whose identifier is in none of the lists keeps its
// stored value.
void ApplyLeafInfos(StateConstant& state, const LeafInfoConstant* leafInfos, uint32_t count)
{
    for (uint32_t t = 0; t < state.m_BlendTreeConstantArray.m_Count; ++t)
    {
        BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get();
        if (tree == nullptr)
            continue;
        for (uint32_t i = 0; i < tree->m_NodeArray.m_Count; ++i)
        {
            BlendTreeNodeConstant* node = tree->m_NodeArray[i].Get();
            if (node == nullptr)
                continue;
            // The comparison uses the value as stored, because m_ClipID changes inside the loops.
            // Take one leaf info with identifiers 7 and 9 and offset 10, and a second with
            // identifier 11 and offset 20. A stored 9 becomes 10 + 1 = 11; comparing the new value
            // would then match the second list and wrongly give 20.
            const uint32_t stored = node->m_ClipID;
            for (uint32_t k = 0; k < count; ++k)
                for (uint32_t l = 0; l < leafInfos[k].m_IDArray.m_Count; ++l)
                    if (leafInfos[k].m_IDArray[l] == stored)
                        node->m_ClipID = leafInfos[k].m_IndexOffset + l;
        }
    }
}
}
}
}
