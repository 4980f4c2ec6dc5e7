using System.Runtime.CompilerServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Loops that the time benchmark times: Time.deltaTime through the engine's table, a raw call
    // registered by hand that reads the same field, and a plain managed static property.
    public static class TimeBenchLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float HandDeltaTime();

        static float s_DeltaTime = 0.02f;

        static float plainDeltaTime
        {
            [MethodImpl(MethodImplOptions.NoInlining)]
            get { return s_DeltaTime; }
        }

        public static float LoopTable(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        public static float LoopHandRaw(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += HandDeltaTime();
            return sum;
        }

        public static float LoopPlain(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += plainDeltaTime;
            return sum;
        }
    }
}
