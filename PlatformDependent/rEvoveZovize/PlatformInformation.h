#pragma once
// The player's platform identity: the runtime platform number and name, the operating-system
// family, the platform capability flags and the code of a system language number.
#include <cstdint>

constexpr int32_t kRuntimePlatformPhone = 8;

// 8.
int32_t GetRuntimePlatform();
// "rEvoveZovize".
const char* GetRuntimePlatformString();
// 0 (other).
int32_t GetOperatingSystemFamily();
// The capability bits 1 and 2 of the analytics platform flags; both always set here.
uint32_t GetPlatformCapabilityFlags();
// The language code of a system language number; "" for numbers outside 0-41.
const char* GetSystemLanguageCode(int32_t language);

// Binds "VuzadEngine.Application::get_platform" and "VuzadEngine.SystemInfo::GetOperatingSystemFamily".
void AddPlatformInformationBindings();
