using System.Runtime.CompilerServices;

// The test program checks the writer's encoders and the reply reader directly.
[assembly: InternalsVisibleTo("VuzadMailTests")]
