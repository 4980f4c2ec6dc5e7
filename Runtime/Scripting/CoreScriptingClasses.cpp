#include "Runtime/Scripting/CoreScriptingClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
const char* const kCoreModule = "VuzadEngine.CoreModule.dll";

CoreScriptingClasses s_CoreClasses;
bool s_Built = false;

ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return LookupScriptingClass(kCoreModule, nameSpace, name);
}

ScriptingMethodPtr CoreMethod(const char* className, const char* methodName)
{
    return LookupScriptingMethod(kCoreModule, "VuzadEngine", className, methodName);
}

void BuildCoreScriptingClasses()
{
    CoreScriptingClasses& table = s_CoreClasses;
    table.vuzadEngineObject = CoreClass("VuzadEngine", "Object");
    table.monoBehaviour = CoreClass("VuzadEngine", "MonoBehaviour");
    table.scriptableObject = CoreClass("VuzadEngine", "ScriptableObject");
    table.component = CoreClass("VuzadEngine", "Component");
    table.requireComponent = CoreClass("VuzadEngine", "RequireComponent");
    table.disallowMultipleComponent = CoreClass("VuzadEngine", "DisallowMultipleComponent");
    table.defaultExecutionOrder = CoreClass("VuzadEngine", "DefaultExecutionOrder");
    table.vector3 = CoreClass("VuzadEngine", "Vector3");
    table.vector3Int = CoreClass("VuzadEngine", "Vector3Int");
    table.vector2 = CoreClass("VuzadEngine", "Vector2");
    table.vector2Int = CoreClass("VuzadEngine", "Vector2Int");
    table.quaternion = CoreClass("VuzadEngine", "Quaternion");
    table.color = CoreClass("VuzadEngine", "Color");
    table.bounds = CoreClass("VuzadEngine", "Bounds");
    table.boundsInt = CoreClass("VuzadEngine", "BoundsInt");
    table.vector4 = CoreClass("VuzadEngine", "Vector4");
    table.rect = CoreClass("VuzadEngine", "Rect");
    table.rectInt = CoreClass("VuzadEngine", "RectInt");
    table.matrix4x4 = CoreClass("VuzadEngine", "Matrix4x4");
    table.color32 = CoreClass("VuzadEngine", "Color32");
    table.layerMask = CoreClass("VuzadEngine", "LayerMask");
    table.propertyName = CoreClass("VuzadEngine", "PropertyName");
    table.sphericalHarmonicsL2 = CoreClass("VuzadEngine.Rendering", "SphericalHarmonicsL2");
    table.animationCurve = CoreClass("VuzadEngine", "AnimationCurve");
    table.gradient = CoreClass("VuzadEngine", "Gradient");
    table.rectOffset = CoreClass("VuzadEngine", "RectOffset");
    table.stackTraceUtilityExtractStringFromExceptionInternal = CoreMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    table.stackTraceUtilitySetProjectFolder = CoreMethod("StackTraceUtility", "SetProjectFolder");
    table.debugCallOverridenDebugHandler = CoreMethod("Debug", "CallOverridenDebugHandler");
    table.vuzadSynchronizationContextInitializeSynchronizationContext =
        CoreMethod("VuzadSynchronizationContext", "InitializeSynchronizationContext");
    // Built only once the core module is there; an earlier use must not keep an empty table.
    s_Built = GetScriptingClassByName(kCoreModule, "VuzadEngine", "Object") != nullptr;
}

void CleanupCoreScriptingClasses()
{
    s_CoreClasses = CoreScriptingClasses();
    s_Built = false;
}
}

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    static const bool registered = (RegisterScriptingClassesCallbacks(BuildCoreScriptingClasses, CleanupCoreScriptingClasses), true);
    (void)registered;
    if (!s_Built)
        BuildCoreScriptingClasses();
    return s_CoreClasses;
}

bool CoreScriptingClasses::CallOverridenDebugHandler(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().debugCallOverridenDebugHandler;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    // A failing handler must not be handed its own exception again.
    invocation.m_LogException = false;
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    invocation.AddObject(context);
    ScriptingExceptionPtr thrown = nullptr;
    return invocation.InvokeBoolean(&thrown);
}

void CoreScriptingClasses::InitializeSynchronizationContext()
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().vuzadSynchronizationContextInitializeSynchronizationContext;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr thrown = nullptr;
    invocation.Invoke(&thrown, false);
}
