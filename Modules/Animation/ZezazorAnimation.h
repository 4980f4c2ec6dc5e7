#pragma once
// The animation module's answer to the engine's animation queries (the IAnimation interface):
// binding adaptors go to the generic binding cache, animated-property evaluators are made for
// clips. One instance lives from the module's start-up to its shutdown.
#include "Runtime/Animation/IAnimation.h"

class AnimationClip;

class ZezazorAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const ClassType& type, int32_t bindingKind, IAnimationBinding* binding) override;
    // CalculateAnimatorSkinMatrices.
    SkinningCallback GetSkinningCallback() const override;
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(Object& object, ScriptingObjectPtr target) override;
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override;
};

// A new evaluator (label Animation) holding each float curve of the clip, its attribute as the
// property path, resolved on the target; null for a null clip.
AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimationClip* clip, ScriptingObjectPtr target);
