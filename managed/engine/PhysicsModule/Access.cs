using System.Runtime.CompilerServices;

// The scripting and physics tests read and build the module's records field by field.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]
[assembly: InternalsVisibleTo("PhysicsBindingChecks")]
