using System;
using System.Runtime.InteropServices;

namespace VuzadEngine.Rendering
{
    // Second-order spherical harmonics: nine coefficients for each of red, green and blue, stored
    // channel by channel (27 floats, the engine's order).
    [StructLayout(LayoutKind.Sequential)]
    public struct SphericalHarmonicsL2 : IEquatable<SphericalHarmonicsL2>
    {
        internal float shr0;
        internal float shr1;
        internal float shr2;
        internal float shr3;
        internal float shr4;
        internal float shr5;
        internal float shr6;
        internal float shr7;
        internal float shr8;
        internal float shg0;
        internal float shg1;
        internal float shg2;
        internal float shg3;
        internal float shg4;
        internal float shg5;
        internal float shg6;
        internal float shg7;
        internal float shg8;
        internal float shb0;
        internal float shb1;
        internal float shb2;
        internal float shb3;
        internal float shb4;
        internal float shb5;
        internal float shb6;
        internal float shb7;
        internal float shb8;

        // Coefficient of channel rgb (0 red, 1 green, 2 blue).
        public float this[int rgb, int coefficient]
        {
            get
            {
                switch (rgb * 9 + coefficient)
                {
                    case 0: return shr0;
                    case 1: return shr1;
                    case 2: return shr2;
                    case 3: return shr3;
                    case 4: return shr4;
                    case 5: return shr5;
                    case 6: return shr6;
                    case 7: return shr7;
                    case 8: return shr8;
                    case 9: return shg0;
                    case 10: return shg1;
                    case 11: return shg2;
                    case 12: return shg3;
                    case 13: return shg4;
                    case 14: return shg5;
                    case 15: return shg6;
                    case 16: return shg7;
                    case 17: return shg8;
                    case 18: return shb0;
                    case 19: return shb1;
                    case 20: return shb2;
                    case 21: return shb3;
                    case 22: return shb4;
                    case 23: return shb5;
                    case 24: return shb6;
                    case 25: return shb7;
                    case 26: return shb8;
                    default: throw new IndexOutOfRangeException("Invalid index!");
                }
            }
            set
            {
                switch (rgb * 9 + coefficient)
                {
                    case 0: shr0 = value; break;
                    case 1: shr1 = value; break;
                    case 2: shr2 = value; break;
                    case 3: shr3 = value; break;
                    case 4: shr4 = value; break;
                    case 5: shr5 = value; break;
                    case 6: shr6 = value; break;
                    case 7: shr7 = value; break;
                    case 8: shr8 = value; break;
                    case 9: shg0 = value; break;
                    case 10: shg1 = value; break;
                    case 11: shg2 = value; break;
                    case 12: shg3 = value; break;
                    case 13: shg4 = value; break;
                    case 14: shg5 = value; break;
                    case 15: shg6 = value; break;
                    case 16: shg7 = value; break;
                    case 17: shg8 = value; break;
                    case 18: shb0 = value; break;
                    case 19: shb1 = value; break;
                    case 20: shb2 = value; break;
                    case 21: shb3 = value; break;
                    case 22: shb4 = value; break;
                    case 23: shb5 = value; break;
                    case 24: shb6 = value; break;
                    case 25: shb7 = value; break;
                    case 26: shb8 = value; break;
                    default: throw new IndexOutOfRangeException("Invalid index!");
                }
            }
        }

        public void Clear() { this = new SphericalHarmonicsL2(); }

        public static bool operator ==(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
        {
            return lhs.shr0 == rhs.shr0 &&
                   lhs.shr1 == rhs.shr1 &&
                   lhs.shr2 == rhs.shr2 &&
                   lhs.shr3 == rhs.shr3 &&
                   lhs.shr4 == rhs.shr4 &&
                   lhs.shr5 == rhs.shr5 &&
                   lhs.shr6 == rhs.shr6 &&
                   lhs.shr7 == rhs.shr7 &&
                   lhs.shr8 == rhs.shr8 &&
                   lhs.shg0 == rhs.shg0 &&
                   lhs.shg1 == rhs.shg1 &&
                   lhs.shg2 == rhs.shg2 &&
                   lhs.shg3 == rhs.shg3 &&
                   lhs.shg4 == rhs.shg4 &&
                   lhs.shg5 == rhs.shg5 &&
                   lhs.shg6 == rhs.shg6 &&
                   lhs.shg7 == rhs.shg7 &&
                   lhs.shg8 == rhs.shg8 &&
                   lhs.shb0 == rhs.shb0 &&
                   lhs.shb1 == rhs.shb1 &&
                   lhs.shb2 == rhs.shb2 &&
                   lhs.shb3 == rhs.shb3 &&
                   lhs.shb4 == rhs.shb4 &&
                   lhs.shb5 == rhs.shb5 &&
                   lhs.shb6 == rhs.shb6 &&
                   lhs.shb7 == rhs.shb7 &&
                   lhs.shb8 == rhs.shb8;
        }

        public static bool operator !=(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs) { return !(lhs == rhs); }

        public bool Equals(SphericalHarmonicsL2 other) { return this == other; }
        public override bool Equals(object other) { return other is SphericalHarmonicsL2 && Equals((SphericalHarmonicsL2)other); }

        public override int GetHashCode()
        {
            int hash = 17;
            for (int rgb = 0; rgb < 3; ++rgb)
                for (int coefficient = 0; coefficient < 9; ++coefficient)
                    hash = hash * 23 + this[rgb, coefficient].GetHashCode();
            return hash;
        }
    }
}
