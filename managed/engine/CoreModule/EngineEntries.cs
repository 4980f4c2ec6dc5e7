using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The engine calls this to check that managed code runs at all.
    internal class ScriptingUtility
    {
        static bool IsManagedCodeWorking()
        {
            return true;
        }
    }

    // A managed object tracking one native object by its pointer; a zero pointer equals null.
    [StructLayout(LayoutKind.Sequential)]
    public class TrackedReference
    {
        internal IntPtr m_Ptr;

        protected TrackedReference()
        {
        }

        public static bool operator ==(TrackedReference x, TrackedReference y)
        {
            object xo = x;
            object yo = y;
            if (yo == null && xo == null)
                return true;
            if (yo == null)
                return x.m_Ptr == IntPtr.Zero;
            if (xo == null)
                return y.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(TrackedReference x, TrackedReference y)
        {
            return !(x == y);
        }

        public override bool Equals(object o)
        {
            return (o as TrackedReference) == this;
        }

        public override int GetHashCode()
        {
            return (int)m_Ptr.ToInt64();
        }
    }

    // A screen mode: size in pixels and refresh rate in hertz.
    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        int m_Width;
        int m_Height;
        int m_RefreshRate;

        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }

        public override string ToString()
        {
            return VuzadString.Format("{0} x {1} @ {2}Hz", m_Width, m_Height, m_RefreshRate);
        }
    }
}
