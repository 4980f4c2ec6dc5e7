/*
 * Blends a stack of animation inputs into one node output, in a motion pass and a pose pass that
 * share one evaluation routine. Changes to the inputs resize a parallel array of layer records,
 * and a changed count or mask marks the bindings dirty. Building the bindings creates a node
 * output, a value mask and a root motion flag per layer, which evaluation then looks up by layer
 * index. Layers run from index 0 upwards, and a scratch value array hands the result of the lower
 * layers to the next one. With inputs present, evaluation returns early unless the layer arrays
 * match the input count, so bindings must be built first.
 */
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include <cstring>
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;
namespace zs = zezazor::skeleton;

namespace
{
// Bit positions in a HumanPoseMask, split into word and bit by BlendHumanPoses: 60 is bit 28 of
// word 1, and 61 is bit 29 of word 1.
constexpr uint32_t kLeftHandBit = 60;
constexpr uint32_t kRightHandBit = 61;

// Whether some element of weight above 0 names the value's id; an id of 0 matches the first such
// element.
bool MaskAllows(const zs::SkeletonMask& mask, uint32_t id)
{
    // With duplicate hashes one element of positive weight is enough, even if another with the
    // same hash has weight 0.
    for (uint32_t i = 0; i < mask.m_Count; ++i)
        if (mask.m_Data[i].m_Weight > 0.0f && (id == 0 || mask.m_Data[i].m_PathHash == id))
            return true;
    // An empty mask ends up here and allows nothing, which is why AllocateBindings tests m_Count
    // first and treats an empty mask as no mask.
    return false;
}
}

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
    : m_LayerOutputs(kMemDynamicArray)
    , m_Layers(kMemDynamicArray)
{
}

ScriptingClassPtr AnimationLayerMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimationLayerMixerPlayable);
}

void AnimationLayerMixerPlayable::SetInputCount(int32_t count)
{
    // The base goes first because SyncLayerCount sizes the records from GetInputCount.
    AnimationPlayable::SetInputCount(count);
    SyncLayerCount();
}

void AnimationLayerMixerPlayable::SetInputWeight(int32_t layer, float weight)
{
    SyncLayerCount();
    AnimationPlayable::SetInputWeight(layer, weight);
    // Synced again so that the range check below runs against the input count as it stands after
    // the base call.
    SyncLayerCount();
    if (layer >= 0 && size_t(layer) < m_Layers.size())
        m_Layers[size_t(layer)].m_Weight = weight;
}

void AnimationLayerMixerPlayable::Destroy()
{
    // The records hold their mask copies by raw pointer and the destructor is defaulted, so the
    // copies have to be released here.
    for (LayerRecord& record : m_Layers)
        FreeSkeletonMask(record);
    AnimationPlayable::Destroy();
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* source, int32_t index, int32_t sourcePort)
{
    const bool connected = AnimationPlayable::ConnectInput(source, index, sourcePort);
    // A failed connection leaves the records and the bindings as they were.
    if (connected)
        SyncLayerCount();
    return connected;
}

void AnimationLayerMixerPlayable::FreeSkeletonMask(LayerRecord& record)
{
    if (record.m_SkeletonMask != nullptr)
        m_Allocator.Deallocate(record.m_SkeletonMask);
    // Nulling the pointer lets this run repeatedly on one record without a double free.
    record.m_SkeletonMask = nullptr;
}

// Brings m_Layers to the current input count. Surviving layers keep their settings, and new ones
// start with no skeleton mask, the full body mask, weight 0 and override mode.
void AnimationLayerMixerPlayable::SyncLayerCount()
{
    const size_t count = size_t(GetInputCount());
    // An unchanged count returns before the bindings are marked dirty, so the setters can call
    // this each time without forcing a rebuild.
    if (m_Layers.size() == count)
        return;
    // Resizing would drop the raw pointers, so the masks of removed layers are freed first. Going
    // from 3 inputs to 1 frees those of records 1 and 2.
    for (size_t i = count; i < m_Layers.size(); ++i)
        FreeSkeletonMask(m_Layers[i]);
    m_Layers.resize_initialized(count, LayerRecord());
    MarkBindingsDirty();
}

// Writes only the layer record, which gates CollectAnimationEvents; the blend weight in Evaluate
// comes from GetInputWeight. An index out of range is ignored.
void AnimationLayerMixerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    SyncLayerCount();
    if (layer >= 0 && size_t(layer) < m_Layers.size())
        m_Layers[size_t(layer)].m_Weight = weight;
}

// No rebuild is needed: the flag is read at each evaluation, by LayerInput and by the single-layer
// test in Evaluate.
void AnimationLayerMixerPlayable::SetLayerAdditive(int32_t layer, bool additive)
{
    SyncLayerCount();
    if (layer >= 0 && size_t(layer) < m_Layers.size())
        m_Layers[size_t(layer)].m_Additive = additive;
}

float AnimationLayerMixerPlayable::GetLayerWeight(int32_t layer)
{
    SyncLayerCount();
    return m_Layers[size_t(layer)].m_Weight;
}

void AnimationLayerMixerPlayable::SetLayerMask(int32_t layer, const zh::HumanPoseMask& bodyMask, const zs::SkeletonMask* skeletonMask)
{
    SyncLayerCount();
    if (layer < 0 || size_t(layer) >= m_Layers.size())
        return;
    LayerRecord& record = m_Layers[size_t(layer)];
    record.m_BodyMask = bodyMask;
    // The old copy goes first, so passing null simply leaves the layer without a skeleton mask.
    FreeSkeletonMask(record);
    if (skeletonMask != nullptr)
    {
        // One block: the mask record, then its elements.
        const size_t bytes = sizeof(zs::SkeletonMask) + skeletonMask->m_Count * sizeof(zs::SkeletonMaskElement);
        void* block = m_Allocator.Allocate(bytes, alignof(zs::SkeletonMask));
        zs::SkeletonMask* copy = new (block) zs::SkeletonMask();
        auto* elements = reinterpret_cast<zs::SkeletonMaskElement*>(copy + 1);
        for (uint32_t i = 0; i < skeletonMask->m_Count; ++i)
            elements[i] = skeletonMask->m_Data[i];
        copy->m_Count = skeletonMask->m_Count;
        // The copy points at the elements behind it in the same block, not at the caller's array,
        // so the single Deallocate in FreeSkeletonMask releases both.
        copy->m_Data.Set(elements);
        record.m_SkeletonMask = copy;
    }
    // The body mask is read afresh at each evaluation, but the skeleton mask takes effect only
    // through the value masks and root motion flags built in AllocateBindings.
    MarkBindingsDirty();
}

void AnimationLayerMixerPlayable::DestroyLayerOutputs()
{
    for (za::AnimationNodeOutput* output : m_LayerOutputs)
        za::DestroyAnimationNodeOutput(output, m_Allocator);
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    if (!m_BindingsAllocated)
    {
        SyncLayerCount();
        const uint32_t n = uint32_t(GetInputCount());
        // Existing node outputs are reused when their number already fits; otherwise the whole set
        // is rebuilt.
        if (m_LayerOutputs.size() != n)
        {
            DestroyLayerOutputs();
            for (uint32_t i = 0; i < n; ++i)
                m_LayerOutputs.push_back(
                    za::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_Humanoid, constant.m_WithoutSecondPose, m_Allocator));
        }
        // Scratch array for Evaluate, holding the values of the layers below the one being
        // evaluated. It is created even when there are no inputs.
        m_BaseValues = za::CreateValueArray(*constant.m_ValueConstant, m_Allocator);
        if (n > 0)
        {
            m_LayerValueMasks = static_cast<za::ValueArrayMask**>(m_Allocator.Allocate(n * sizeof(za::ValueArrayMask*), alignof(void*)));
            m_LayerValueMaskCount = n;
            m_LayerAffectsRootMotion = static_cast<uint8_t*>(m_Allocator.Allocate(n, 1));
            std::memset(m_LayerAffectsRootMotion, 1, n);
            const zh::AvatarConstant* avatar = constant.m_AvatarConstant;
            for (uint32_t i = 0; i < n; ++i)
            {
                // Starts the layer's output at the defaults, so it holds defined values before a
                // child first writes to it.
                za::ValueArrayCopy(*constant.m_DefaultValues, *m_LayerOutputs[i]->m_Values);
                za::ValueArrayMask* mask = za::CreateValueArrayMask(*constant.m_ValueConstant, m_Allocator);
                // Everything starts allowed. A layer without a mask therefore passes all values,
                // and so do value types that have no case in the switch below.
                za::SetValueArrayMask(*mask, true);
                m_LayerValueMasks[i] = mask;
                const zs::SkeletonMask* skeletonMask = m_Layers[i].m_SkeletonMask;
                const bool hasMask = skeletonMask != nullptr && skeletonMask->m_Count > 0;
                if (hasMask)
                {
                    const za::ValueArrayConstant& values = *constant.m_ValueConstant;
                    for (uint32_t v = 0; v < values.m_ValueArray.m_Count; ++v)
                    {
                        // m_ID is matched against the mask, while m_Index is the slot within the
                        // array for the value's type. A position value with m_Index 2 whose only
                        // matching element has weight 0 sets m_PositionValues[2] to false.
                        const za::ValueConstant& value = values.m_ValueArray[v];
                        const bool allowed = MaskAllows(*skeletonMask, value.m_ID);
                        switch (value.m_Type)
                        {
                            case za::kPositionType: mask->m_PositionValues[value.m_Index] = allowed; break;
                            case za::kQuaternionType: mask->m_QuaternionValues[value.m_Index] = allowed; break;
                            case za::kScaleType: mask->m_ScaleValues[value.m_Index] = allowed; break;
                            case za::kIntType: mask->m_IntValues[value.m_Index] = allowed; break;
                            default: break;
                        }
                    }
                }
                // Layer 0 and layers without a mask always affect root motion. A masked higher
                // layer never does so for a human avatar; for others it does so only if the mask
                // gives the root motion bone a positive weight. Without such a bone the answer is
                // no.
                bool affects = true;
                if (i > 0 && hasMask)
                {
                    if (avatar != nullptr && avatar->IsHuman())
                        affects = false;
                    else if (avatar != nullptr && avatar->m_RootMotionBoneIndex >= 0 && !avatar->m_AvatarSkeleton.IsNull())
                    {
                        // The id is compared exactly here, because MaskAllows would let an id of 0
                        // match any element of positive weight.
                        const uint32_t boneId = avatar->m_AvatarSkeleton->m_ID[avatar->m_RootMotionBoneIndex];
                        affects = false;
                        for (uint32_t e = 0; e < skeletonMask->m_Count; ++e)
                            if (skeletonMask->m_Data[e].m_PathHash == boneId && skeletonMask->m_Data[e].m_Weight > 0.0f)
                                affects = true;
                    }
                    else
                        affects = false;
                }
                m_LayerAffectsRootMotion[i] = affects ? 1 : 0;
            }
        }
    }
    // The base runs last, here and in DeallocateBindings, so m_BindingsAllocated is tested as it
    // stood before the base call.
    AnimationPlayable::AllocateBindings(constant);
}

void AnimationLayerMixerPlayable::DeallocateBindings()
{
    if (m_BindingsAllocated)
    {
        // The masks are destroyed before the pointer array that leads to them is freed.
        for (uint32_t i = 0; i < m_LayerValueMaskCount; ++i)
            za::DestroyValueArrayMask(m_LayerValueMasks[i], m_Allocator);
        if (m_LayerAffectsRootMotion != nullptr)
            m_Allocator.Deallocate(m_LayerAffectsRootMotion);
        if (m_LayerValueMasks != nullptr)
            m_Allocator.Deallocate(m_LayerValueMasks);
        if (m_BaseValues != nullptr)
            DestroyBlob(m_BaseValues, m_Allocator);
        // This leaves m_LayerOutputs empty, so Evaluate returns early while there are inputs,
        // until the bindings are built again.
        DestroyLayerOutputs();
        m_LayerValueMasks = nullptr;
        m_LayerValueMaskCount = 0;
        m_LayerAffectsRootMotion = nullptr;
        m_BaseValues = nullptr;
    }
    AnimationPlayable::DeallocateBindings();
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        // The records are not synced here, hence the size check. Writing the test as a negated
        // comparison also skips a NaN weight.
        if (GetInput(i).source == nullptr || size_t(i) >= m_Layers.size() || !(m_Layers[size_t(i)].m_Weight > 0.0f))
            continue;
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectAnimationEvents(events, GetInputWeight(i) * weight);
    }
}

// Gives a copy of the input with the layer's own additive flag and body mask. These replace the
// incoming ones rather than combining with them, and everything else but the default values
// override passes through.
AnimationEvaluationInput AnimationLayerMixerPlayable::LayerInput(const AnimationEvaluationInput& input, int32_t layer,
                                                                 const za::ValueArray* base) const
{
    AnimationEvaluationInput copy = input;
    copy.m_Additive = m_Layers[size_t(layer)].m_Additive;
    copy.m_HumanPoseMask = m_Layers[size_t(layer)].m_BodyMask;
    copy.m_DefaultValuesOverride = base;
    return copy;
}

void AnimationLayerMixerPlayable::BlendRootTransformValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                           const za::AnimationNodeOutput& layer, za::AnimationNodeOutput& destination, float weight,
                                                           bool affectsRootMotion)
{
    const bool human = constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->IsHuman();
    // With mode -1 the root values are blended unconditionally. In any other mode the layer must
    // affect root motion and, for a human avatar, its body mask must also have bit 0 set.
    const bool restricted = input.m_RootMotionMode != -1;
    if (restricted && !(affectsRootMotion && (!human || input.m_HumanPoseMask.Test(0))))
        return;
    za::ValueArrayTransformLayerBlend(*input.DefaultValues(constant),
                                      *layer.m_Values,
                                      *layer.m_Mask,
                                      input.m_Additive,
                                      *destination.m_Values,
                                      *destination.m_Mask,
                                      weight,
                                      constant.m_RootIndices);
}

void AnimationLayerMixerPlayable::BlendMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                              const za::AnimationNodeOutput& layer, za::AnimationNodeOutput& destination, float weight,
                                              bool affectsRootMotion)
{
    if (!layer.m_HasMotion)
        return;
    // Additive layers contribute no motion delta, nor do layers whose mask excludes root motion.
    if (input.m_MotionRequested && !input.m_Additive && affectsRootMotion)
        za::BlendRootMotionDelta(*destination.m_Motion, *layer.m_Motion, constant.m_Humanoid, input.m_HumanPoseMask, weight);
    // The flag is passed on even when the delta above was not blended, so it tells only that some
    // layer had motion.
    destination.m_HasMotion |= layer.m_HasMotion;
}

void AnimationLayerMixerPlayable::BlendHumanPoses(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                  const za::AnimationNodeOutput& layer, za::AnimationNodeOutput& destination, float weight)
{
    // A local copy, since hand bits are cleared below for hands the avatar lacks. Without human
    // data both are cleared.
    zh::HumanPoseMask mask = input.m_HumanPoseMask;
    const zh::Human* human =
        constant.m_AvatarConstant != nullptr && !constant.m_AvatarConstant->m_Human.IsNull() ? constant.m_AvatarConstant->m_Human.Get() : nullptr;
    for (const auto& [bit, has] :
         {std::pair{kLeftHandBit, human != nullptr && human->m_HasLeftHand}, std::pair{kRightHandBit, human != nullptr && human->m_HasRightHand}})
        if (!has)
            mask.m_Words[bit / 32] &= ~(1u << (bit % 32));
    if (layer.m_HasHuman && layer.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
    {
        auto blend = [&](zh::HumanPose& to, const zh::HumanPose& from) {
            if (input.m_Additive)
                zh::AddHumanPoseMasked(to, from, mask, weight);
            else
                zh::BlendHumanPoseMasked(to, from, mask, weight);
        };
        blend(*destination.m_HumanPose, *layer.m_HumanPose);
        // The second pose may be absent on either side, and it is blended only when the body mask
        // has bit 0 set.
        if (destination.m_SecondHumanPose != nullptr && layer.m_SecondHumanPose != nullptr && mask.Test(0))
            blend(*destination.m_SecondHumanPose, *layer.m_SecondHumanPose);
    }
    destination.m_HasHuman |= layer.m_HasHuman;
}

// Used in the motion pass, where only float values are blended besides the root transform; the
// pose pass uses BlendAllValues.
void AnimationLayerMixerPlayable::BlendFloatValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                   const za::AnimationNodeOutput& layer, za::AnimationNodeOutput& destination, float weight)
{
    za::FloatValueArrayLayerBlend(
        *input.DefaultValues(constant), *layer.m_Values, *layer.m_Mask, input.m_Additive, *destination.m_Values, *destination.m_Mask, weight);
}

void AnimationLayerMixerPlayable::BlendAllValues(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                 const za::AnimationNodeOutput& layer, za::AnimationNodeOutput& destination, float weight)
{
    za::ValueArrayLayerBlend(
        *input.DefaultValues(constant), *layer.m_Values, *layer.m_Mask, input.m_Additive, *destination.m_Values, *destination.m_Mask, weight);
}

void AnimationLayerMixerPlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                     AnimationEvaluationOutput& output)
{
    Evaluate(constant, input, output, Pass::kMotion);
}

void AnimationLayerMixerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                   AnimationEvaluationOutput& output)
{
    Evaluate(constant, input, output, Pass::kPose);
}

// Runs either pass. The per-layer blends get the input made by LayerInput, not the caller's, so
// that each layer's additive flag and body mask apply.
void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                           AnimationEvaluationOutput& output, Pass pass)
{
    const int32_t n = GetInputCount();
    // Without layer outputs (bindings not built for this layout) there is nothing to blend through.
    if (n > 0 && (m_LayerOutputs.size() != size_t(n) || m_Layers.size() != size_t(n)))
        return;
    const auto runPass = [pass, &constant](AnimationPlayable& child, const AnimationEvaluationInput& childInput, AnimationEvaluationOutput& to) {
        if (pass == Pass::kMotion)
            child.EvaluateMotionPass(constant, childInput, to);
        else
            child.EvaluatePosePass(constant, childInput, to);
    };
    za::AnimationNodeOutput& out = *output.m_NodeOutput;
    const bool human = constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->IsHuman();

    // A single override layer has nothing below it to blend with, so its child writes straight
    // into the caller's output and the input weight is not consulted. The result is then copied
    // into the layer's own output, which GetLayerOutput exposes. A single additive layer takes the
    // general path.
    if (n == 1 && !m_Layers[0].m_Additive)
    {
        za::AnimationNodeOutput& first = *m_LayerOutputs[0];
        const AnimationEvaluationInput layerInput = LayerInput(input, 0, first.m_Values);
        if (AnimationPlayable* child = GetAnimationInput(0))
            runPass(*child, layerInput, output);
        const za::ValueArrayMask* firstMask = m_LayerValueMaskCount > 0 ? m_LayerValueMasks[0] : nullptr;
        if (pass == Pass::kMotion)
        {
            if (input.m_MotionRequested)
                za::CopyAnimationNodeMotion(out, first, constant.m_Humanoid, m_Layers[0].m_BodyMask);
            if (constant.m_HasRootTransformValues || input.m_ValuesRequested)
            {
                // The mask is narrowed before the copies, so the layer's output receives the
                // restricted mask too.
                if (firstMask != nullptr)
                    za::AndValueArrayMask(*firstMask, *out.m_Mask);
                if (constant.m_HasRootTransformValues)
                {
                    za::ValueArrayTransformCopy(*out.m_Values, *first.m_Values, constant.m_RootIndices);
                    za::ValueArrayTransformCopyMask(*out.m_Mask, *first.m_Mask, constant.m_RootIndices);
                }
                if (input.m_ValuesRequested)
                {
                    za::FloatValueArrayCopy(*out.m_Values, *first.m_Values);
                    za::CopyFloatValueArrayMask(*out.m_Mask, *first.m_Mask);
                }
            }
        }
        else
        {
            if (firstMask != nullptr)
                za::AndValueArrayMask(*firstMask, *out.m_Mask);
            // Only values set in the narrowed mask are copied; the others keep what the layer's
            // output already held.
            za::ValueArrayMaskedCopy(*out.m_Values, *first.m_Values, *out.m_Mask);
            // Merged rather than copied, so bits already set in the layer's mask, such as those
            // from the motion pass, remain.
            za::OrValueArrayMask(*out.m_Mask, *first.m_Mask);
            if (human && out.m_HumanPose != nullptr)
            {
                // Applied to the caller's pose before the copy, so that both outputs reflect the
                // body mask.
                zh::ResetUnmaskedHumanPose(*out.m_HumanPose, m_Layers[0].m_BodyMask);
                za::CopyAnimationNodeHumanPoses(out, first, m_Layers[0].m_BodyMask);
            }
        }
        return;
    }

    if (pass == Pass::kMotion)
    {
        za::ResetAnimationNodeMotion(out);
        za::SetValueArrayMask(*out.m_Mask, false);
    }
    else
    {
        za::SetValueArrayMask(*out.m_Mask, false);
        za::ResetAnimationNodeHumanPoses(out);
    }
    // The resets above come first, so a mixer without inputs still clears the output's mask and
    // its motion or poses.
    if (n == 0)
        return;
    // Seeds the scratch array with the values the caller's output came in with, which stand for
    // whatever no layer has written yet.
    za::ValueArrayCopy(*out.m_Values, *m_BaseValues);

    for (int32_t i = 0; i < n; ++i)
    {
        const float weight = GetInputWeight(i);
        AnimationPlayable* child = GetBlendedInput(i);
        if (child == nullptr)
            continue;
        const AnimationEvaluationInput layerInput = LayerInput(input, i, m_BaseValues);
        // Folds in what the lower layers have marked in the output mask. For the first layer that
        // mask is all false and nothing is copied; before a later layer, the values marked so far
        // replace the seeded ones.
        za::ValueArrayMaskedCopy(*out.m_Values, *m_BaseValues, *out.m_Mask);
        AnimationEvaluationOutput layerOutput{m_LayerOutputs[size_t(i)]};
        runPass(*child, layerInput, layerOutput);
        za::AnimationNodeOutput& layer = *m_LayerOutputs[size_t(i)];
        const bool affects = m_LayerAffectsRootMotion[i] != 0;
        if (pass == Pass::kMotion)
        {
            // The skeleton mask matters only to the two value blends below, so this step is
            // skipped when neither will run.
            if (constant.m_HasRootTransformValues || input.m_ValuesRequested)
                za::AndValueArrayMask(*m_LayerValueMasks[i], *layer.m_Mask);
            if (constant.m_HasRootTransformValues)
                BlendRootTransformValues(constant, layerInput, layer, out, weight, affects);
            if (input.m_ValuesRequested)
                BlendFloatValues(constant, layerInput, layer, out, weight);
            BlendMotion(constant, layerInput, layer, out, weight, affects);
        }
        else
        {
            za::AndValueArrayMask(*m_LayerValueMasks[i], *layer.m_Mask);
            BlendAllValues(constant, layerInput, layer, out, weight);
            if (human)
            {
                // One evaluated layer raising a flag is enough, whatever its weight or body mask,
                // and only human avatars pass these flags on.
                output.m_IKOnFeet |= layerOutput.m_IKOnFeet;
                output.m_SecondFlag |= layerOutput.m_SecondFlag;
                BlendHumanPoses(constant, layerInput, layer, out, weight);
            }
        }
    }
}
