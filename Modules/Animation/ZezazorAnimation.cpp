/*
 * Answers animation queries by forwarding them: bindings go to the generic cache, while evaluators
 * are built from a clip's float curves and handed to the caller, who returns them through
 * DestroyAnimatedPropertyEvaluator.
 */
#include "Modules/Animation/ZezazorAnimation.h"
#include "Modules/Animation/AnimatedPropertyEvaluator.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Allocator/MemoryManager.h"

void ZezazorAnimation::RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding)
{
    // A binding registered before the cache exists is dropped, not queued, so the cache must be
    // created first.
    if (IsGenericAnimationBindingCacheCreated())
        GetGenericAnimationBindingCache().RegisterIAnimationBinding(type, bindingKind, binding);
}

IAnimation::SkinningCallback ZezazorAnimation::GetSkinningCallback() const
{
    return &CalculateAnimatorSkinMatrices;
}

AnimatedPropertyEvaluator* ZezazorAnimation::CreateAnimatedPropertyEvaluator(Object& object, ScriptingObjectPtr target)
{
    if (!object.GetClassType()->IsDerivedFrom(AnimationClip::GetClassTypeStatic()))
        return nullptr;
    // The leading :: is needed: the member of the same name would otherwise hide the free
    // function.
    return ::CreateAnimatedPropertyEvaluator(static_cast<const AnimationClip*>(&object), target);
}

void ZezazorAnimation::DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator)
{
    if (evaluator == nullptr || *evaluator == nullptr)
        return;
    // Uses the label the evaluator was allocated with. Clearing the caller's pointer afterwards
    // makes a second call do nothing.
    VZ_DELETE(*evaluator, kMemAnimation);
    *evaluator = nullptr;
}

AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimationClip* clip, ScriptingObjectPtr target)
{
    if (clip == nullptr)
        return nullptr;
    AnimatedPropertyEvaluator* evaluator = VZ_NEW(AnimatedPropertyEvaluator, kMemAnimation)();
    for (const FloatCurve& curve : clip->m_FloatCurves)
    {
        AnimatedPropertyDescriptor descriptor;
        descriptor.path = curve.attribute;
        descriptor.curve = curve.curve;
        evaluator->AddProperty(descriptor, target);
    }
    return evaluator;
}
