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
core::string GetApplicationIdentifier();
core::string GetApplicationVersion();
core::string GetInstallerName();
int GetInstallMode();
}
