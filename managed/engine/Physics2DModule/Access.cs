using System.Runtime.CompilerServices;

// The scripting tests build the module's records field by field.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]
