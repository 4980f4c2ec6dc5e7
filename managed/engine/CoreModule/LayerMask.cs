using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // A set of layers as one 32-bit mask.
    [StructLayout(LayoutKind.Sequential)]
    public struct LayerMask
    {
        int m_Mask;

        public int value { get { return m_Mask; } set { m_Mask = value; } }

        public static implicit operator int(LayerMask mask) { return mask.m_Mask; }

        public static implicit operator LayerMask(int mask)
        {
            LayerMask result;
            result.m_Mask = mask;
            return result;
        }
    }
}
