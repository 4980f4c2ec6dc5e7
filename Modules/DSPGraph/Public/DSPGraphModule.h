#pragma once
// The audio graph module's start-up and clean-up, run by the audio module: its interface for the
// engine (installed as the process's IDSPGraph) and the output hook manager.
void InitializeDSPGraphModule();
void CleanupDSPGraphModule();
