using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Four edge offsets (left, right, top, bottom) in a native record. The record is this object's
    // own unless it belongs to a source style, which then frees it.
    [StructLayout(LayoutKind.Sequential)]
    public partial class RectOffset
    {
        internal IntPtr m_Ptr;
        readonly object m_SourceStyle;

        public RectOffset()
        {
            m_Ptr = InternalCreate();
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            m_Ptr = InternalCreate();
            this.left = left;
            this.right = right;
            this.top = top;
            this.bottom = bottom;
        }

        internal RectOffset(object sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        ~RectOffset()
        {
            if (m_SourceStyle == null)
                Destroy();
        }

        internal void Destroy()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                InternalDestroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
        }

        public override string ToString() { return VuzadString.Format("RectOffset (l:{0} r:{1} t:{2} b:{3})", left, right, top, bottom); }
    }
}
