using System.Runtime.CompilerServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Loops that the transform benchmark times: the position through the Transform face, through
    // hand-registered raw calls doing the same native work, and a plain managed property.
    public static class TransformBenchLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void HandGetPosition(Transform t, ref Vector3 ret);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void HandSetPosition(Transform t, ref Vector3 value);

        public sealed class Holder
        {
            Vector3 m_Position;

            public Vector3 position
            {
                [MethodImpl(MethodImplOptions.NoInlining)]
                get { return m_Position; }
                [MethodImpl(MethodImplOptions.NoInlining)]
                set { m_Position = value; }
            }
        }

        public static float LoopFace(Transform t, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = t.position;
                p.x += 1.0f;
                t.position = p;
            }
            return t.position.x;
        }

        public static float LoopHandRaw(Transform t, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = default(Vector3);
                HandGetPosition(t, ref p);
                p.x += 1.0f;
                HandSetPosition(t, ref p);
            }
            Vector3 last = default(Vector3);
            HandGetPosition(t, ref last);
            return last.x;
        }

        public static float LoopPlain(Holder h, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Vector3 p = h.position;
                p.x += 1.0f;
                h.position = p;
            }
            return h.position.x;
        }

        // Kept in a static field so that it stays alive between the benchmark's calls.
        static Holder s_Holder;

        public static Holder NewHolder()
        {
            s_Holder = new Holder();
            return s_Holder;
        }
    }
}
