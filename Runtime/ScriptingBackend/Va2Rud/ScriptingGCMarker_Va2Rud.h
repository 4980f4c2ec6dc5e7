#pragma once
// Every collection the managed runtime runs, whoever triggered it, is one sample of the
// garbage collector's profiler marker.
void InitializeScriptingGCMarker();
