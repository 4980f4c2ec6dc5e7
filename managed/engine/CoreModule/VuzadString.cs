using System;
using System.Globalization;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The text form shared by the value types: composite formatting with the invariant culture's
    // number format, so that numbers always use a point as the decimal separator.
    internal static class VuzadString
    {
        public static string Format(string format, params object[] args)
        {
            return string.Format(CultureInfo.InvariantCulture.NumberFormat, format, args);
        }
    }

    // The hash of a float component: its bit pattern, with both zeros hashing to 0.
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [FieldOffset(0)] float m_Float;
        [FieldOffset(0)] int m_Int;

        public static int Hash(float value)
        {
            if (value == 0.0f)
                return 0;
            FloatBits bits = new FloatBits();
            bits.m_Float = value;
            return bits.m_Int;
        }
    }
}
