using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct Color : IEquatable<Color>
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            a = 1.0f;
        }

        public static Color red { get { return new Color(1.0f, 0.0f, 0.0f, 1.0f); } }
        public static Color blue { get { return new Color(0.0f, 0.0f, 1.0f, 1.0f); } }
        public static Color white { get { return new Color(1.0f, 1.0f, 1.0f, 1.0f); } }
        public static Color black { get { return new Color(0.0f, 0.0f, 0.0f, 1.0f); } }
        public static Color clear { get { return new Color(0.0f, 0.0f, 0.0f, 0.0f); } }

        public Color linear
        {
            get { return new Color(Mathf.GammaToLinearSpace(r), Mathf.GammaToLinearSpace(g), Mathf.GammaToLinearSpace(b), a); }
        }

        public float maxColorComponent { get { return Mathf.Max(Mathf.Max(r, g), b); } }

        public Color RGBMultiplied(float multiplier) { return new Color(r * multiplier, g * multiplier, b * multiplier, a); }

        public static Color Lerp(Color x, Color y, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
        }

        public static Color operator +(Color x, Color y) { return new Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
        public static Color operator -(Color x, Color y) { return new Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
        public static Color operator *(Color x, float s) { return new Color(x.r * s, x.g * s, x.b * s, x.a * s); }

        public static bool operator ==(Color lhs, Color rhs) { return (Vector4)lhs == (Vector4)rhs; }
        public static bool operator !=(Color lhs, Color rhs) { return !(lhs == rhs); }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static implicit operator Color(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }

        public bool Equals(Color other) { return r.Equals(other.r) && g.Equals(other.g) && b.Equals(other.b) && a.Equals(other.a); }
        public override bool Equals(object other) { return other is Color && Equals((Color)other); }
        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }
        public override string ToString() { return VuzadString.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a); }
    }

    // Four bytes; r is the lowest byte of the 32-bit word the engine reads.
    [StructLayout(LayoutKind.Explicit)]
    public struct Color32
    {
        [FieldOffset(0)] int rgba;
        [FieldOffset(0)] public byte r;
        [FieldOffset(1)] public byte g;
        [FieldOffset(2)] public byte b;
        [FieldOffset(3)] public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            rgba = 0;
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Clamped to at most 1, scaled by 255, negative inputs (and NaN) giving 0, truncated.
        static byte ToByte(float value)
        {
            float scaled = (value < 1.0f ? value : 1.0f) * 255.0f;
            if (!(value >= 0.0f))
                scaled = 0.0f;
            return (byte)(int)scaled;
        }

        public static implicit operator Color32(Color c) { return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }
        public static implicit operator Color(Color32 c) { return new Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

        public override string ToString() { return VuzadString.Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a); }
    }

    public partial struct Mathf
    {
        public static float Clamp01(float value)
        {
            if (value < 0.0f)
                return 0.0f;
            if (value > 1.0f)
                return 1.0f;
            return value;
        }

        public static float Max(float a, float b) { return a > b ? a : b; }
    }
}
