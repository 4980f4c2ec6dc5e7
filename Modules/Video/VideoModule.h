#pragma once
// The video library's module, bound by name; called once by the engine's start, before the
// modules are registered.
void RegisterVideoLibrary();
// The module "Video": its component list, and its start and end.
void RegisterModule_Video();
bool IsVideoModuleInitialized();
