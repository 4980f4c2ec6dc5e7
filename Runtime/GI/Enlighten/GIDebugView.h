#pragma once
// The on-screen view of one renderer's realtime GI: the renderer's world bounds and one of the
// runtime manager's debug textures of its system, the selection advancing on its own while cycling
// is on. The record exists from start-up; it starts with nothing selected and cycling off, and
// nothing in the engine changes either, so a step ends after its first checks until someone does.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/Hash128.h"

class EnlightenRuntimeManager;
class Texture2D;

struct GIDebugView
{
    InstanceID selectedRenderer = kInstanceIDNone;
    int32_t textureKind = 3;
    Hash128 systemIdentifier;
    Hash128 textureKey;
    Texture2D* texture = nullptr;
    int32_t filterMode = 0;
    uint8_t cycling = 0;
    uint8_t paused = 0;
    int32_t currentIndex = 0;
    float interval = 2.0f;
    double nextAdvanceTime = 0.0;

    ~GIDebugView();
};

bool GIDebugViewExists();
GIDebugView& GetGIDebugView();
// The per-camera step with the process's runtime manager; nothing without one or while not playing.
void StepGIDebugView();
void StepGIDebugView(GIDebugView& view, EnlightenRuntimeManager* manager, double timeSinceStartup);
// Moves the selection by n through the lighting settings' renderer entries (wrapping); nothing
// without entries.
void AdvanceGIDebugView(GIDebugView& view, int32_t n);
// Installs the step as the camera's per-render GI debug hook (and removes it).
void InstallGIDebugViewHook();
void RemoveGIDebugViewHook();
