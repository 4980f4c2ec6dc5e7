namespace ScriptingTests
{
    // Loops that the scripting benchmark times from native code.
    public static class Benchmarks
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern int RegisteredAdd(int a, int b);
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern int RawAdd(int a, int b);

        public static int LoopRegistered(int count)
        {
            int total = 0;
            for (int i = 0; i < count; ++i)
                total = RegisteredAdd(total, 1);
            return total;
        }

        public static int LoopRaw(int count)
        {
            int total = 0;
            for (int i = 0; i < count; ++i)
                total = RawAdd(total, 1);
            return total;
        }

        public static int Empty(int value) { return value; }
    }
}
