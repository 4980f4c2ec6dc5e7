#pragma once
// Engine objects reach their managed wrappers through hooks that exist while the runtime runs.
void InstallObjectScriptingHooks();
void RemoveObjectScriptingHooks();
