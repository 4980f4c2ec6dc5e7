#pragma once
// The script-callable functions whose bodies live in this library: the preference store's and
// the device queries of SystemInfo. Registered once, before the scripting runtime starts.
void RegisterEnginePlatformInternalCalls();
