#pragma once
// The 2D physics library's set-up: the "Physics2DSettings" class (manager slot 14) and the module
// "Physics2D", bound by name; called once by the engine's start (and the data builder's), before
// the classes are registered.
void RegisterPhysics2DLibrary();
