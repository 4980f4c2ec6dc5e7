#pragma once
// The animation module's start-up: binds its classes (Motion, AnimationClip,
// RuntimeAnimatorController) and its module by name and links the constraint manager, which the
// start-up list makes, into the program; called before the classes are registered.
void RegisterAnimationLibrary();
