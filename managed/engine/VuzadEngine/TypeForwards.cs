// The engine's facade assembly: its types live in the core module.
using System.Runtime.CompilerServices;

[assembly: TypeForwardedTo(typeof(VuzadEngine.Object))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.StackTraceUtility))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.VuzadException))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.UnhandledExceptionHandler))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.Component))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.Behaviour))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.MonoBehaviour))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.ScriptableObject))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.GameObject))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.Transform))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.YieldInstruction))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.Coroutine))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.RequireComponent))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.DisallowMultipleComponent))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.DefaultExecutionOrder))]
