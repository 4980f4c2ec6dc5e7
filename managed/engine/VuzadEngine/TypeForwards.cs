// The engine's facade assembly: its types live in the core module.
using System.Runtime.CompilerServices;

[assembly: TypeForwardedTo(typeof(VuzadEngine.Object))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.StackTraceUtility))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.VuzadException))]
[assembly: TypeForwardedTo(typeof(VuzadEngine.UnhandledExceptionHandler))]
