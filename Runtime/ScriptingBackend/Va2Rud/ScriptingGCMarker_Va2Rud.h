#pragma once
// The scripting profiler: every collection the managed runtime runs, whoever triggered it, is one
// sample of the garbage collector's profiler marker while the profiler exists.
class ScriptingProfiler
{
public:
    // Once, at runtime start; again does nothing.
    static void Create();
    // After the runtime has shut down (which frees its profilers).
    static void Destroy();
};
