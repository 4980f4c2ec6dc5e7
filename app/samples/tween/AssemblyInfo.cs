using System.Runtime.CompilerServices;

// The probes of the fixture scenes read and steer the tween records' fields.
[assembly: InternalsVisibleTo("VuzadSamplesTests")]
// The benchmark counts the tweens in a pass.
[assembly: InternalsVisibleTo("VuzadSamplesBench")]
