#pragma once
// How the animation module enters and leaves the engine: its registration with the module
// registry, its start-up (the module interface and the script cache flags) and shutdown, and the
// process-wide binding cache, which the static start-up list creates.

// Appends the module's type list and registers its start-up and shutdown callbacks.
void RegisterModule_Animation();
// Adds the module's binding by name; part of the animation library's start-up.
void AddAnimationModuleBindings();

// The start-up and shutdown callbacks: the first start-up runs the module's initialisation, a
// later one does nothing; a shutdown runs its clean-up only after a start-up.
void AnimationModuleStartup();
void AnimationModuleShutdown();
bool IsAnimationModuleInitialized();
