using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    // A handle to a native colour gradient, which lives until the finalizer frees it.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Gradient : IEquatable<Gradient>
    {
        internal IntPtr m_Ptr;

        public Gradient()
        {
            m_Ptr = Init();
        }

        ~Gradient()
        {
            Cleanup();
        }

        public bool Equals(Gradient other)
        {
            if (ReferenceEquals(other, null))
                return false;
            if (ReferenceEquals(this, other))
                return true;
            if (m_Ptr.Equals(other.m_Ptr))
                return true;
            return Internal_Equals(other.m_Ptr);
        }

        public override bool Equals(object o)
        {
            if (ReferenceEquals(o, null))
                return false;
            if (ReferenceEquals(this, o))
                return true;
            if (o.GetType() != GetType())
                return false;
            return Equals((Gradient)o);
        }

        public override int GetHashCode() { return m_Ptr.GetHashCode(); }
    }
}
