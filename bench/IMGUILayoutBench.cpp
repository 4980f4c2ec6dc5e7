// One GUI repaint of display 0 over a behaviour placing 200 buttons with the automatic layout (its
// Layout pass, measuring and placing the column, then the Repaint pass fetching the rectangles)
// against a behaviour calling 200 buttons at fixed rectangles (the Repaint pass alone). Both draw
// with a default skin's button style, with no graphics device drawing (none is started here),
// so the difference is the managed layout's cost. Counter: buttons per second.
// Run once: IMGUILayoutBench
#include <benchmark/benchmark.h>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"

namespace
{
constexpr int32_t kButtons = 200;

class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1280; }
    int32_t GetHeight() const override { return 800; }
};

GameObject* s_Laid = nullptr;
GameObject* s_Fixed = nullptr;

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

GameObject* MakeButtons(const char* scriptClass)
{
    ScriptingClassPtr klass = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", scriptClass);
    MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
    if (script == nullptr)
        return nullptr;
    GameObject& gameObject = Produce<GameObject>();
    gameObject.AddComponentInternal(Produce<Transform>());
    MonoBehaviour& behaviour = Produce<MonoBehaviour>();
    behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
    gameObject.AddComponentInternal(behaviour);
    return behaviour.GetInstance() != nullptr ? &gameObject : nullptr;
}

// Repaints with only the given behaviour's object active.
void Repaints(benchmark::State& state, GameObject& active, GameObject& inactive)
{
    inactive.SetActive(false);
    active.SetActive(true);
    for (auto _ : state)
        GetGUIManagerPtr()->Repaint(0);
    state.counters["buttons/s"] = benchmark::Counter(double(state.iterations()) * kButtons, benchmark::Counter::kIsRate);
}

void LayoutButtons(benchmark::State& state)
{
    Repaints(state, *s_Laid, *s_Fixed);
}
BENCHMARK(LayoutButtons);

void FixedRectangleButtons(benchmark::State& state)
{
    Repaints(state, *s_Fixed, *s_Laid);
}
BENCHMARK(FixedRectangleButtons);

bool SetUp()
{
    RegisterIMGUILibrary();
    if (!StartBenchmarkEngineAndManagedRuntime({"VuzadEngine.TextRenderingModule.dll", "VuzadEngine.IMGUIModule.dll"}))
        return false;
    GetMonoManager().RebuildClassIDToScriptingClass();
    SetScriptComponentServices(&GetMonoScriptComponentServices());
    SetIsWorldPlaying(true);
    SetScreenManager(new BenchScreen());
    InitializeIMGUIModule();
    // A skin of its own as the default skin: the benchmark has no built-in resources.
    ScriptingClassPtr checks = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "IMGUIManagedChecks");
    ScriptingMethodPtr newSkin = checks != nullptr ? ScriptingClassFindMethod(checks, "NewSkin", 0) : nullptr;
    if (newSkin == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr skin = ScriptingInvocation(newSkin).Invoke(&exception);
    if (skin == nullptr || exception != nullptr)
        return false;
    SetDefaultGUISkin(ScriptingObjectGetCachedPtr<Object>(skin)->GetInstanceID());
    s_Laid = MakeButtons("GUILayoutButtons");
    s_Fixed = MakeButtons("GUIFixedButtons");
    return s_Laid != nullptr && s_Fixed != nullptr;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The GUI module, its default skin or the button behaviours could not be set up.");
}
