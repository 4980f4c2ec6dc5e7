#pragma once
// The camera subsystem's answers to script components (ICameraScripting): a game object's
// camera, the image filters on it, and the render manager's "OnRenderObject" list. Installed by
// the camera class's start-up, removed by its clean-up.
void InstallCameraScripting();
void RemoveCameraScripting();
