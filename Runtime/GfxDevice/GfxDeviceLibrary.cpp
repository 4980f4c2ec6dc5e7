/*
 * Registration goes straight through to AddGLBindings, which supplies this layer's calls.
 */
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/GfxDevice/GLBindings.h"

void AddGfxDeviceInternalCallBindings()
{
    AddGLBindings();
}

void RegisterGfxDeviceLibrary()
{
    AddGfxDeviceInternalCallBindings();
}
