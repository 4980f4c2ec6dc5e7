#pragma once
// The runtime of the UI benchmarks whose managed loops run over canvases: the engine and the
// managed runtime with the UI module's assembly and the test assembly, a 640 x 480 screen, and the
// test natives of textures, cameras and canvas ordering.
#include "Modules/UI/UIModule.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/UIEventNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchRuntime.h"

class UIBenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

inline bool StartUIBenchRuntime()
{
    RegisterUILibrary();
    if (!StartBenchmarkEngineAndManagedRuntime())
        return false;
    SetScreenManager(new UIBenchScreen());
    // The UI module's assembly gives canvases their wrappers; the requirements of script classes
    // (the raycaster's canvas) are the runtime's.
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", "VuzadEngine.UIModule.dll", kBenchmarkTestAssembly})
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    GetMonoManager().SetAssemblies(names, types);
    GetMonoManager().LoadAssemblies();
    GetMonoManager().RebuildClassIDToScriptingClass();
    SetScriptComponentServices(&GetMonoScriptComponentServices());
    UIGraphicNativesTest::RegisterTextureRows();
    RegisterCameraTestNatives();
    UIEventNativesTest::RegisterEventNatives();
    return true;
}
