using System.Runtime.CompilerServices;

// The test program reads the colour space an image is embedded with.
[assembly: InternalsVisibleTo("VuzadPdfWriterTests")]
