#pragma once
// A playable that blends its inputs as layers: input i is layer i, evaluated into its own node
// output and laid over the layers below it with the layer's weight, replacing (override) or
// adding (additive), restricted to the values its skeleton mask and body mask allow.
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct LayerRecord
    {
        zezazor::skeleton::SkeletonMask* m_SkeletonMask = nullptr;
        zezazor::human::HumanPoseMask m_BodyMask = zezazor::human::FullHumanPoseMask();
        float m_Weight = 0.0f;
        bool m_Additive = false;
    };

    AnimationLayerMixerPlayable();
    ~AnimationLayerMixerPlayable() override = default;

    void SetInputCount(int32_t count) override;
    // A negative weight leaves the input weight as it is but is still stored as the layer weight.
    void SetInputWeight(int32_t layer, float weight) override;
    ScriptingClassPtr GetScriptClass() const override;
    void Destroy() override;
    bool ConnectInput(Playable* source, int32_t index, int32_t sourcePort) override;
    void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output) override;
    void CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    void SyncLayerCount();
    void SetLayerWeight(int32_t layer, float weight);
    void SetLayerAdditive(int32_t layer, bool additive);
    float GetLayerWeight(int32_t layer);
    // Stores the body mask and a copy of the skeleton mask (null for none); bindings rebuild.
    void SetLayerMask(int32_t layer, const zezazor::human::HumanPoseMask& bodyMask, const zezazor::skeleton::SkeletonMask* skeletonMask);
    LayerRecord& GetLayerRecord(int32_t layer) { return m_Layers[size_t(layer)]; }
    const zezazor::animation::AnimationNodeOutput* GetLayerOutput(int32_t layer) const
    {
        return size_t(layer) < m_LayerOutputs.size() ? m_LayerOutputs[size_t(layer)] : nullptr;
    }

    // The per-layer blends, shared with the blending of several outputs by output weight.
    static void BlendRootTransformValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                         const zezazor::animation::AnimationNodeOutput& layer, zezazor::animation::AnimationNodeOutput& destination,
                                         float weight, bool affectsRootMotion);
    static void BlendMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            const zezazor::animation::AnimationNodeOutput& layer, zezazor::animation::AnimationNodeOutput& destination, float weight,
                            bool affectsRootMotion);
    static void BlendHumanPoses(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                const zezazor::animation::AnimationNodeOutput& layer, zezazor::animation::AnimationNodeOutput& destination,
                                float weight);
    static void BlendFloatValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                 const zezazor::animation::AnimationNodeOutput& layer, zezazor::animation::AnimationNodeOutput& destination,
                                 float weight);
    static void BlendAllValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                               const zezazor::animation::AnimationNodeOutput& layer, zezazor::animation::AnimationNodeOutput& destination,
                               float weight);

    dynamic_array<zezazor::animation::AnimationNodeOutput*> m_LayerOutputs;
    zezazor::animation::ValueArrayMask** m_LayerValueMasks = nullptr;
    uint32_t m_LayerValueMaskCount = 0;
    uint8_t* m_LayerAffectsRootMotion = nullptr;
    zezazor::animation::ValueArray* m_BaseValues = nullptr;
    dynamic_array<LayerRecord> m_Layers;

private:
    enum class Pass
    {
        kMotion,
        kPose
    };
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output, Pass pass);
    void FreeSkeletonMask(LayerRecord& record);
    void DestroyLayerOutputs();
    AnimationEvaluationInput LayerInput(const AnimationEvaluationInput& input, int32_t layer, const zezazor::animation::ValueArray* base) const;
};
