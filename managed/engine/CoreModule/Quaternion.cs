using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Quaternion : IEquatable<Quaternion>
    {
        public const float kEpsilon = 0.000001f;

        public float x;
        public float y;
        public float z;
        public float w;

        static readonly Quaternion s_Identity = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f);

        public Quaternion(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public static Quaternion identity { get { return s_Identity; } }

        // The conjugate: a quaternion that is not of unit length is not inverted.
        public static Quaternion Inverse(Quaternion rotation)
        {
            Quaternion result;
            Inverse_Injected(ref rotation, out result);
            return result;
        }

        // t is clamped to [0, 1].
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t)
        {
            Quaternion result;
            Slerp_Injected(ref a, ref b, t, out result);
            return result;
        }

        // t is clamped to [0, 1]; the blend is normalised.
        public static Quaternion Lerp(Quaternion a, Quaternion b, float t)
        {
            Quaternion result;
            Lerp_Injected(ref a, ref b, t, out result);
            return result;
        }

        static Quaternion Internal_FromEulerRad(Vector3 euler)
        {
            Quaternion result;
            Internal_FromEulerRad_Injected(ref euler, out result);
            return result;
        }

        static Vector3 Internal_ToEulerRad(Quaternion rotation)
        {
            Vector3 result;
            Internal_ToEulerRad_Injected(ref rotation, out result);
            return result;
        }

        // The rotation by angle degrees about axis; the identity for a zero axis.
        public static Quaternion AngleAxis(float angle, Vector3 axis)
        {
            Quaternion result;
            AngleAxis_Injected(angle, ref axis, out result);
            return result;
        }

        // A zero forward logs and gives the identity.
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards)
        {
            Quaternion result;
            LookRotation_Injected(ref forward, ref upwards, out result);
            return result;
        }

        public void SetToLookRotation(Vector3 view, Vector3 up) { this = LookRotation(view, up); }
        public void SetLookRotation(Vector3 view, Vector3 up) { SetToLookRotation(view, up); }

        // Degrees about z, then x, then y.
        public static Quaternion Euler(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x, y, z) * Deg2Rad); }
        public static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(euler * Deg2Rad); }

        public Vector3 eulerAngles { get { return WrapEulerDegrees(Internal_ToEulerRad(this) * Rad2Deg); } }

        const float Deg2Rad = 0.0174532924f;
        const float Rad2Deg = 57.29578f;
        const float kWrapLow = -0.005729578f;
        const float kWrapHigh = 359.99426f;

        // Each component moved into [0, 360) once, with a small tolerance around the ends.
        static float WrapEulerDegree(float value)
        {
            if (value < kWrapLow)
                return value + 360.0f;
            if (value > kWrapHigh)
                return value - 360.0f;
            return value;
        }

        static Vector3 WrapEulerDegrees(Vector3 euler)
        {
            return new Vector3(WrapEulerDegree(euler.x), WrapEulerDegree(euler.y), WrapEulerDegree(euler.z));
        }

        public static Quaternion operator *(Quaternion lhs, Quaternion rhs)
        {
            return new Quaternion(lhs.w * rhs.x + lhs.x * rhs.w + lhs.y * rhs.z - lhs.z * rhs.y,
                                  lhs.w * rhs.y + lhs.y * rhs.w + lhs.z * rhs.x - lhs.x * rhs.z,
                                  lhs.w * rhs.z + lhs.z * rhs.w + lhs.x * rhs.y - lhs.y * rhs.x,
                                  lhs.w * rhs.w - lhs.x * rhs.x - lhs.y * rhs.y - lhs.z * rhs.z);
        }

        // The point rotated by the quaternion, which is not normalised first.
        public static Vector3 operator *(Quaternion rotation, Vector3 point)
        {
            float x2 = rotation.x + rotation.x, y2 = rotation.y + rotation.y, z2 = rotation.z + rotation.z;
            float xx = rotation.x * x2, yy = rotation.y * y2, zz = rotation.z * z2;
            float xy = rotation.x * y2, xz = rotation.x * z2, yz = rotation.y * z2;
            float wx = rotation.w * x2, wy = rotation.w * y2, wz = rotation.w * z2;
            Vector3 result;
            result.x = (1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z;
            result.y = (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z;
            result.z = (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z;
            return result;
        }

        public static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

        static bool IsNearlyEqualDot(float dot) { return dot > 1.0f - kEpsilon; }

        public static bool operator ==(Quaternion lhs, Quaternion rhs) { return IsNearlyEqualDot(Dot(lhs, rhs)); }
        public static bool operator !=(Quaternion lhs, Quaternion rhs) { return !(lhs == rhs); }

        public bool Equals(Quaternion other) { return x.Equals(other.x) && y.Equals(other.y) && z.Equals(other.z) && w.Equals(other.w); }
        public override bool Equals(object other) { return other is Quaternion && Equals((Quaternion)other); }

        public override int GetHashCode()
        {
            return x.GetHashCode() ^ (y.GetHashCode() << 2) ^ (z.GetHashCode() >> 2) ^ (w.GetHashCode() >> 1);
        }

        public override string ToString() { return VuzadString.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w); }
    }
}
