#pragma once
// The animation module's start-up: binds its classes (Motion, AnimationClip,
// RuntimeAnimatorController) and its module by name; called before the classes are registered.
void RegisterAnimationLibrary();
