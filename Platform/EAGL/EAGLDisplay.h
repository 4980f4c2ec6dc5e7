#pragma once
// Inside the GL context kit: its one EGL display and the dump files' names, shared by the
// context, the layer storage and the window present.
#include <EGL/egl.h>
#include <cstdint>
#include <string>
#include <vector>

// The display (EGL_NO_DISPLAY when it cannot be opened).
EGLDisplay EAGLGetDisplay();

// The next "--host-dump" file of the process in folder: "<folder>/frame<number>.png", numbered
// from 0.
std::string EAGLNextDumpPath(const char* folder);

// The pixels of the bound read framebuffer's (0, 0, width, height) as RGBA8 rows, bottom row
// first; the pack alignment is put back.
void EAGLReadBoundPixels(int32_t width, int32_t height, std::vector<uint8_t>& pixels);
