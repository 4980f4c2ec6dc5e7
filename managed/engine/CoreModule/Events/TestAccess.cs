using System.Runtime.CompilerServices;

// The managed test assembly builds persistent listener records and reads them back field by field.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]
