#pragma once
// The XR module's set-up: its objects are statics the engine's static initialisation creates (the
// frame hub first, the input registry next, then the pre-initialisation, the subsystem manager,
// the trace interface, the statistics interface, the legacy VR input subsystem and descriptor list, and the input listeners); this call, made once by the engine's start before
// the graphics device exists, keeps them in the program and installs the pre-init answers.
void RegisterXRLibrary();
