#pragma once
// The controller asset an Animator plays: the compiled controller constant in the asset's own
// chained allocator, the table of the names behind its identifiers, the clips its blend-tree
// leaves index, the state machine behaviours of its states and whether its state machines may
// run on worker threads. It builds the animation set bindings of its clips when it awakes and
// tells its users when one of its clips changes or is deleted.
#include <cstdint>
#include <map>
#include <utility>
#include "Modules/Animation/ControllerConstant.h"
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class MonoBehaviour;

// A state of a layer, the key of a run of state machine behaviours.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static constexpr const char* kSerializedTypeName = "StateKey";
    static constexpr bool kAllowTransferOptimization = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static constexpr const char* kSerializedTypeName = "StateRange";
    static constexpr bool kAllowTransferOptimization = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// The ranges in the order they were read (stored as a "map"; nothing sorts them).
struct StateRangeSequence
{
    dynamic_array<std::pair<StateKey, StateRange>> m_Pairs{kMemDynamicArray};
};

template<>
struct SerializeTraits<StateRangeSequence> : serialize_detail::ArrayTraitsBase<std::pair<StateKey, StateRange>>
{
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(StateRangeSequence& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.m_Pairs);
    }
};

struct StateMachineBehaviourVectorDescription
{
    StateRangeSequence m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};

    static constexpr const char* kSerializedTypeName = "StateMachineBehaviourVectorDescription";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
};

class AnimatorController : public RuntimeAnimatorController
{
    VZ_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr size_t kAllocatorBlockSize = zezazor::animation::kControllerBlockSize;
    using TableOfStrings = std::map<uint32_t, core::string>;

    explicit AnimatorController(MemLabelId label);

    void Teardown() override;
    // Builds the animation set bindings once, when a constant was read.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The constant to evaluate; null when none was read.
    const zezazor::animation::ControllerConstant* GetAsset() const override { return m_Controller; }
    const AnimationSetBindings* GetAnimationSetBindings() const override { return m_AnimationSetBindings; }
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const override;
    void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const override;
    // The name stored under id; empty when the table has none.
    core::string StringFromID(uint32_t id) const override;
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    const dynamic_array<PPtr<AnimationClip>>& GetClipList() const { return m_AnimationClips; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    const TableOfStrings& GetTableOfStrings() const { return m_TOS; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }

    // The authored parts the data builder fills before it compiles the constant.
    dynamic_array<PPtr<AnimationClip>>& GetClipList() { return m_AnimationClips; }
    dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() { return m_StateMachineBehaviourVectorDescription; }
    TableOfStrings& GetTableOfStrings() { return m_TOS; }
    zezazor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // Makes constant (in GetAllocator()) the controller's, with its stored size.
    void SetController(zezazor::animation::ControllerConstant* constant, uint32_t size);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void InitializeClass();
    // A read constant that cannot be evaluated is refused, naming the controller.
    template<typename TransferFunction>
    void RefuseUnsoundConstant(TransferFunction& transfer);
    void OnClipDeleted(const AnimationClip* clip);

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips;
    zezazor::memory::ChainedAllocator m_Allocator;
    zezazor::animation::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    TableOfStrings m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
};
