using System.Runtime.CompilerServices;

// The engine's module assemblies reach the core module's internals: the legacy input module's
// mouse-event sender uses the camera raycast helper, the immediate-mode GUI's event record formats
// its text invariantly.
[assembly: InternalsVisibleTo("VuzadEngine.InputLegacyModule")]
[assembly: InternalsVisibleTo("VuzadEngine.IMGUIModule")]
