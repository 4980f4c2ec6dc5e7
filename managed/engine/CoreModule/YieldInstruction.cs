using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The base of the objects a coroutine yields to wait for the engine. Sequential layout keeps
    // the native pointer of derived handles right after the 16-byte object header.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }
}
