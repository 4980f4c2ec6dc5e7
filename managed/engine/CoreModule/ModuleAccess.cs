using System.Runtime.CompilerServices;

// The engine's module assemblies reach the core module's internals: the legacy input module's
// mouse-event sender uses the camera raycast helper, the immediate-mode GUI's event record formats
// its text invariantly, the physics modules' hit records the object lookup by instance ID and
// their scene handles the invariant text formatting.
[assembly: InternalsVisibleTo("VuzadEngine.InputLegacyModule")]
[assembly: InternalsVisibleTo("VuzadEngine.IMGUIModule")]
[assembly: InternalsVisibleTo("VuzadEngine.PhysicsModule")]
[assembly: InternalsVisibleTo("VuzadEngine.Physics2DModule")]
