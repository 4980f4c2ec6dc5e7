using System.Runtime.CompilerServices;
using VuzadEngine;
using NumericsQuaternion = System.Numerics.Quaternion;
using NumericsVector3 = System.Numerics.Vector3;

namespace ScriptingTests
{
    // Loops that the managed-core benchmark times: engine-object equality against plain reference
    // equality, and the vector and quaternion products against the class library's numerics types
    // doing the same arithmetic.
    public static class CoreBenchLoops
    {
        // A plain class of the wrapper's shape, compared as plain references.
        public sealed class PlainHandle
        {
            internal System.IntPtr m_Ptr = new System.IntPtr(1);
        }

        static PlainHandle s_PlainA = new PlainHandle();
        static PlainHandle s_PlainB = new PlainHandle();

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static int EngineEquality(Object a, Object b, int count)
        {
            int equal = 0;
            for (int i = 0; i < count; ++i)
            {
                if (a == b)
                    ++equal;
                if (a != null)
                    ++equal;
            }
            return equal;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static int PlainEquality(int count)
        {
            PlainHandle a = s_PlainA, b = s_PlainB;
            int equal = 0;
            for (int i = 0; i < count; ++i)
            {
                if (a == b)
                    ++equal;
                if (a != null)
                    ++equal;
            }
            return equal;
        }

        // Per step: a quaternion product, a point rotated, a sum and a scaling.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static float EngineProducts(int count)
        {
            Quaternion q = Quaternion.Euler(10, 20, 30);
            Quaternion turn = Quaternion.Euler(1, 2, 3);
            Vector3 v = new Vector3(1, 2, 3);
            Vector3 sum = Vector3.zero;
            for (int i = 0; i < count; ++i)
            {
                q = q * turn;
                sum = sum + (q * v) * 0.5f;
            }
            return sum.x + q.w;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static float NumericsProducts(int count)
        {
            Quaternion start = Quaternion.Euler(10, 20, 30);
            Quaternion step = Quaternion.Euler(1, 2, 3);
            NumericsQuaternion q = new NumericsQuaternion(start.x, start.y, start.z, start.w);
            NumericsQuaternion turn = new NumericsQuaternion(step.x, step.y, step.z, step.w);
            NumericsVector3 v = new NumericsVector3(1, 2, 3);
            NumericsVector3 sum = NumericsVector3.Zero;
            for (int i = 0; i < count; ++i)
            {
                q = q * turn;
                sum = sum + NumericsVector3.Transform(v, q) * 0.5f;
            }
            return sum.X + q.W;
        }
    }
}
