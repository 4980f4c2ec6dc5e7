using System.Runtime.CompilerServices;

// The probes of the fixture scenes read and steer the tween records' fields.
[assembly: InternalsVisibleTo("VuzadSamplesTests")]
