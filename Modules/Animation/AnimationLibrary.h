#pragma once
// The animation library's registration: the player's start calls it, which links the library's
// start-up registrations (the constraint manager) into the program.
void RegisterAnimationLibrary();
