#pragma once
// Start-up of the liveness walk: the profiler handle through which it sees collections.
void InitializeScriptingLiveness();
