#pragma once
// The shell's answers to the OpenGL ES device: the main display's GL context (one context the
// shell keeps, made for the first API version asked), making it current and releasing it, the
// state-validity queries (valid, never reset), the frame statistics it receives at present and
// the native plug-ins' device events (the displays present with each frame), and the back buffer:
// the main display's buffers, or RGBA8 and D24S8 renderbuffers of the screen's size until the
// display has them. Installed at start-up together with the device's factory.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/ContextHooksGLES.h"

class EAGLContext;

// Installs the hooks into the OpenGL ES device and registers its factory for renderers 8, 11 and
// 17; the removal takes the hooks out.
void InstallShellContextHooks();
void RemoveShellContextHooks();

// The main display's context: created and made current on the calling thread when missing; true
// when a main context exists. The API version (2 or 3) only picks the version of a new context.
bool CreateMasterGraphicsContext(int32_t apiVersion);
// Makes the main context current on the calling thread; false without one or while another
// thread holds it.
bool MakeMainContextCurrent();
// Makes no context current on the calling thread.
void ReleaseCurrentContext();
// The kept context, or null.
EAGLContext* GetMainGraphicsContext();
// Releases the kept context (at shutdown, and in tests).
void ReleaseMainGraphicsContext();

// The statistics of the last presented frame, as the shell received them.
const GLESFrameStats& GetLastShellFrameStats();
