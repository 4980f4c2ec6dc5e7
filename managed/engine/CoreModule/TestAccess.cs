using System.Runtime.CompilerServices;

// The managed test assembly reaches the module's internals: the fast component lookup, and the
// persistent listener records it builds and reads back field by field.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]
