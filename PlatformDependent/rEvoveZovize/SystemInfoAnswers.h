#pragma once
// The engine's SystemInfo queries on this platform (the analytics device information, the
// graphics set-up, scripts): the device and application answers as engine strings.
#include "Runtime/Core/Containers/String.h"

namespace systeminfo
{
core::string GetDeviceName();
core::string GetDeviceModel();
// "<system name> <version>".
core::string GetOperatingSystem();
core::string GetDeviceUniqueIdentifier();
core::string GetProcessorType();
core::string GetSystemLanguageCode();
int GetSystemLanguage();
int GetProcessorCount();
int GetProcessorFrequencyMHz();
int GetPhysicalMemoryMB();
int GetGraphicsMemoryMB();
float GetDisplayDensity();
// The graphics capabilities' answers: compute support, native render-texture and texture
// formats, a GraphicsFormat's support for a usage, a similar supported format, and the default
// format of a kind, and the shader level the feature bits give.
bool SupportsComputeShaders();
bool HasRenderTextureNative(int renderTextureFormat);
bool SupportsTextureFormatNative(int textureFormat);
bool IsFormatSupported(int graphicsFormat, int usage);
int GetCompatibleFormat(int graphicsFormat, int usage);
int GetGraphicsFormat(int defaultFormatKind);
int GetGraphicsShaderLevel();
core::string GetApplicationIdentifier();
core::string GetApplicationVersion();
core::string GetInstallerName();
int GetInstallMode();
}
