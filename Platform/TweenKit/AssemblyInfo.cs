using System.Runtime.CompilerServices;

// The test program steps the kit's clock on plain values, without the engine.
[assembly: InternalsVisibleTo("VuzadTweenKitTests")]
