#pragma once
// The legacy input module: its registration installs the mouse-event step of the player loop,
// which hands the frame's pointer to the managed mouse-event sender of
// "VuzadEngine.InputLegacyModule.dll". Main thread.

// Appends the module's (empty) requirement list and its three callbacks to the module registry:
// nothing early; on the first initialise since the last clean-up the step goes into the player
// loop's "PreUpdate/SendMouseEvents" slot; clean-up lets the next initialise install it again.
void RegisterModule_InputLegacy();
bool IsInputLegacyModuleInitialized();

// While the world plays and the build settings say that some script uses the mouse messages,
// the managed sender runs, leaving out cameras that render into a texture; otherwise nothing.
void InputLegacyMouseEventStep();
