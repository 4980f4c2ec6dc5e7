using System.Runtime.CompilerServices;

// The scripting tests reach the configuration object's release, which no script calls.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]
