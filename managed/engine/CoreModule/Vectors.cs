using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct Vector2 : IEquatable<Vector2>
    {
        public const float kEpsilon = 9.99999975e-06f;
        public const float kEpsilonNormalSqrt = 1e-15f;

        public float x;
        public float y;

        static readonly Vector2 s_Zero = new Vector2(0.0f, 0.0f);
        static readonly Vector2 s_One = new Vector2(1.0f, 1.0f);
        static readonly Vector2 s_Up = new Vector2(0.0f, 1.0f);
        static readonly Vector2 s_Down = new Vector2(0.0f, -1.0f);
        static readonly Vector2 s_Left = new Vector2(-1.0f, 0.0f);
        static readonly Vector2 s_Right = new Vector2(1.0f, 0.0f);
        static readonly Vector2 s_PositiveInfinity = new Vector2(float.PositiveInfinity, float.PositiveInfinity);
        static readonly Vector2 s_NegativeInfinity = new Vector2(float.NegativeInfinity, float.NegativeInfinity);

        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    default: throw new IndexOutOfRangeException("Invalid Vector2 index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Vector2 index!");
                }
            }
        }

        public static Vector2 zero { get { return s_Zero; } }
        public static Vector2 one { get { return s_One; } }
        public static Vector2 up { get { return s_Up; } }
        public static Vector2 right { get { return s_Right; } }

        public float sqrMagnitude { get { return x * x + y * y; } }
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y); } }

        public static float Dot(Vector2 lhs, Vector2 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y; }

        public static Vector2 Scale(Vector2 a, Vector2 b) { return new Vector2(a.x * b.x, a.y * b.y); }

        // Zero when the length is 1e-5 or less.
        public void Normalize()
        {
            float length = magnitude;
            if (length > kEpsilon)
                this = this / length;
            else
                this = s_Zero;
        }

        public Vector2 normalized
        {
            get
            {
                Vector2 result = this;
                result.Normalize();
                return result;
            }
        }

        // Degrees between the two directions; 0 when either is (nearly) zero.
        public static float Angle(Vector2 from, Vector2 to)
        {
            float denominator = (float)Math.Sqrt(from.sqrMagnitude * to.sqrMagnitude);
            if (denominator < kEpsilonNormalSqrt)
                return 0.0f;
            float cosine = Mathf.Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
            return (float)Math.Acos(cosine) * 57.29578f;
        }

        public static Vector2 operator +(Vector2 a, Vector2 b) { return new Vector2(a.x + b.x, a.y + b.y); }
        public static Vector2 operator -(Vector2 a, Vector2 b) { return new Vector2(a.x - b.x, a.y - b.y); }
        public static Vector2 operator -(Vector2 a) { return new Vector2(-a.x, -a.y); }
        public static Vector2 operator *(Vector2 a, float d) { return new Vector2(a.x * d, a.y * d); }
        public static Vector2 operator *(float d, Vector2 a) { return new Vector2(a.x * d, a.y * d); }
        public static Vector2 operator /(Vector2 a, float d) { return new Vector2(a.x / d, a.y / d); }
        public static Vector2 operator *(Vector2 a, Vector2 b) { return new Vector2(a.x * b.x, a.y * b.y); }
        public static Vector2 operator /(Vector2 a, Vector2 b) { return new Vector2(a.x / b.x, a.y / b.y); }

        public static bool operator ==(Vector2 lhs, Vector2 rhs) { return (lhs - rhs).sqrMagnitude < kEpsilon * kEpsilon; }
        public static bool operator !=(Vector2 lhs, Vector2 rhs) { return !(lhs == rhs); }

        public static implicit operator Vector2(Vector3 v) { return new Vector2(v.x, v.y); }
        public static implicit operator Vector3(Vector2 v) { return new Vector3(v.x, v.y, 0.0f); }

        public bool Equals(Vector2 other) { return x == other.x && y == other.y; }
        public override bool Equals(object other) { return other is Vector2 && Equals((Vector2)other); }
        public override int GetHashCode() { return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2); }
        public override string ToString() { return VuzadString.Format("({0:F1}, {1:F1})", x, y); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Vector3 : IEquatable<Vector3>
    {
        public const float kEpsilon = 9.99999975e-06f;
        public const float kEpsilonNormalSqrt = 1e-15f;

        public float x;
        public float y;
        public float z;

        static readonly Vector3 s_Zero = new Vector3(0.0f, 0.0f, 0.0f);
        static readonly Vector3 s_One = new Vector3(1.0f, 1.0f, 1.0f);
        static readonly Vector3 s_Up = new Vector3(0.0f, 1.0f, 0.0f);
        static readonly Vector3 s_Down = new Vector3(0.0f, -1.0f, 0.0f);
        static readonly Vector3 s_Left = new Vector3(-1.0f, 0.0f, 0.0f);
        static readonly Vector3 s_Right = new Vector3(1.0f, 0.0f, 0.0f);
        static readonly Vector3 s_Forward = new Vector3(0.0f, 0.0f, 1.0f);
        static readonly Vector3 s_Back = new Vector3(0.0f, 0.0f, -1.0f);
        static readonly Vector3 s_PositiveInfinity = new Vector3(float.PositiveInfinity, float.PositiveInfinity, float.PositiveInfinity);
        static readonly Vector3 s_NegativeInfinity = new Vector3(float.NegativeInfinity, float.NegativeInfinity, float.NegativeInfinity);

        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3(float x, float y)
        {
            this.x = x;
            this.y = y;
            z = 0.0f;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Vector3 index!");
                }
            }
        }

        public static Vector3 zero { get { return s_Zero; } }
        public static Vector3 one { get { return s_One; } }
        public static Vector3 forward { get { return s_Forward; } }
        public static Vector3 back { get { return s_Back; } }
        public static Vector3 up { get { return s_Up; } }
        public static Vector3 down { get { return s_Down; } }
        public static Vector3 left { get { return s_Left; } }
        public static Vector3 right { get { return s_Right; } }

        public float sqrMagnitude { get { return x * x + y * y + z * z; } }
        public float magnitude { get { return (float)Math.Sqrt(x * x + y * y + z * z); } }

        public static float Magnitude(Vector3 vector) { return (float)Math.Sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z); }

        // Zero when the length is 1e-5 or less.
        public Vector3 normalized { get { return Normalize(this); } }

        public static Vector3 Normalize(Vector3 value)
        {
            float length = Magnitude(value);
            if (length > kEpsilon)
                return value / length;
            return s_Zero;
        }

        public static float Dot(Vector3 lhs, Vector3 rhs) { return lhs.x * rhs.x + lhs.y * rhs.y + lhs.z * rhs.z; }

        // Directions interpolated on the sphere, lengths linearly; t is clamped to [0, 1].
        public static Vector3 Slerp(Vector3 a, Vector3 b, float t)
        {
            Vector3 result;
            Slerp_Injected(ref a, ref b, t, out result);
            return result;
        }

        public static Vector3 Scale(Vector3 a, Vector3 b) { return new Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

        public static float Distance(Vector3 a, Vector3 b)
        {
            float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            return (float)Math.Sqrt(dx * dx + dy * dy + dz * dz);
        }

        public static Vector3 ClampMagnitude(Vector3 vector, float maxLength)
        {
            if (vector.sqrMagnitude > maxLength * maxLength)
                return vector / vector.magnitude * maxLength;
            return vector;
        }

        // t is clamped to [0, 1].
        public static Vector3 Lerp(Vector3 a, Vector3 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        }

        // Over the last frame, without a speed limit.
        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, deltaTime);
        }

        // A critically damped spring towards target; a step that would pass it ends on it at rest.
        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            smoothTime = Mathf.Max(0.0001f, smoothTime);
            float omega = 2.0f / smoothTime;
            float x = omega * deltaTime;
            float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
            Vector3 change = current - target;
            Vector3 requested = target;
            float maxChange = maxSpeed * smoothTime;
            float sqrLength = change.sqrMagnitude;
            if (sqrLength > maxChange * maxChange)
                change = change / (float)Math.Sqrt(sqrLength) * maxChange;
            target = current - change;
            Vector3 temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * e;
            Vector3 output = target + (change + temp) * e;
            if (Dot(requested - current, output - requested) > 0.0f)
            {
                output = requested;
                currentVelocity = (output - requested) / deltaTime;
            }
            return output;
        }

        public static Vector3 Cross(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(lhs.y * rhs.z - lhs.z * rhs.y, lhs.z * rhs.x - lhs.x * rhs.z, lhs.x * rhs.y - lhs.y * rhs.x);
        }

        public static Vector3 Min(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(lhs.x < rhs.x ? lhs.x : rhs.x, lhs.y < rhs.y ? lhs.y : rhs.y, lhs.z < rhs.z ? lhs.z : rhs.z);
        }

        public static Vector3 Max(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y), Mathf.Max(lhs.z, rhs.z));
        }

        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 operator -(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static Vector3 operator -(Vector3 a) { return new Vector3(-a.x, -a.y, -a.z); }
        public static Vector3 operator *(Vector3 a, float d) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public static Vector3 operator *(float d, Vector3 a) { return new Vector3(a.x * d, a.y * d, a.z * d); }
        public static Vector3 operator /(Vector3 a, float d) { return new Vector3(a.x / d, a.y / d, a.z / d); }

        public static bool operator ==(Vector3 lhs, Vector3 rhs) { return (lhs - rhs).sqrMagnitude < kEpsilon * kEpsilon; }
        public static bool operator !=(Vector3 lhs, Vector3 rhs) { return !(lhs == rhs); }

        public bool Equals(Vector3 other) { return x == other.x && y == other.y && z == other.z; }
        public override bool Equals(object other) { return other is Vector3 && Equals((Vector3)other); }
        public override int GetHashCode() { return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2) ^ (FloatBits.Hash(z) >> 2); }
        public override string ToString() { return VuzadString.Format("({0:F1}, {1:F1}, {2:F1})", x, y, z); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Vector4 : IEquatable<Vector4>
    {
        public const float kEpsilon = 9.99999975e-06f;

        public float x;
        public float y;
        public float z;
        public float w;

        static readonly Vector4 s_Zero = new Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        static readonly Vector4 s_One = new Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        static readonly Vector4 s_PositiveInfinity = new Vector4(float.PositiveInfinity, float.PositiveInfinity, float.PositiveInfinity, float.PositiveInfinity);
        static readonly Vector4 s_NegativeInfinity = new Vector4(float.NegativeInfinity, float.NegativeInfinity, float.NegativeInfinity, float.NegativeInfinity);

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException("Invalid Vector4 index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Vector4 index!");
                }
            }
        }

        public static Vector4 zero { get { return s_Zero; } }
        public static Vector4 one { get { return s_One; } }

        public static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

        public float sqrMagnitude { get { return Dot(this, this); } }
        public float magnitude { get { return (float)Math.Sqrt(Dot(this, this)); } }

        public static Vector4 operator +(Vector4 a, Vector4 b) { return new Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
        public static Vector4 operator -(Vector4 a, Vector4 b) { return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
        public static Vector4 operator -(Vector4 a) { return new Vector4(-a.x, -a.y, -a.z, -a.w); }
        public static Vector4 operator *(Vector4 a, float d) { return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d); }
        public static Vector4 operator /(Vector4 a, float d) { return new Vector4(a.x / d, a.y / d, a.z / d, a.w / d); }

        public static bool operator ==(Vector4 lhs, Vector4 rhs) { return (lhs - rhs).sqrMagnitude < kEpsilon * kEpsilon; }
        public static bool operator !=(Vector4 lhs, Vector4 rhs) { return !(lhs == rhs); }

        public bool Equals(Vector4 other) { return x == other.x && y == other.y && z == other.z && w == other.w; }
        public override bool Equals(object other) { return other is Vector4 && Equals((Vector4)other); }

        public override int GetHashCode()
        {
            return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2) ^ (FloatBits.Hash(z) >> 2) ^ (FloatBits.Hash(w) >> 1);
        }

        public override string ToString() { return VuzadString.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Vector2Int : IEquatable<Vector2Int>
    {
        int m_X;
        int m_Y;

        public Vector2Int(int x, int y)
        {
            m_X = x;
            m_Y = y;
        }

        public int x { get { return m_X; } set { m_X = value; } }
        public int y { get { return m_Y; } set { m_Y = value; } }

        public static Vector2Int operator +(Vector2Int a, Vector2Int b) { return new Vector2Int(a.m_X + b.m_X, a.m_Y + b.m_Y); }
        public static Vector2Int operator -(Vector2Int a, Vector2Int b) { return new Vector2Int(a.m_X - b.m_X, a.m_Y - b.m_Y); }
        public static bool operator ==(Vector2Int lhs, Vector2Int rhs) { return lhs.m_X == rhs.m_X && lhs.m_Y == rhs.m_Y; }
        public static bool operator !=(Vector2Int lhs, Vector2Int rhs) { return !(lhs == rhs); }
        public static implicit operator Vector2(Vector2Int v) { return new Vector2(v.m_X, v.m_Y); }

        public bool Equals(Vector2Int other) { return this == other; }
        public override bool Equals(object other) { return other is Vector2Int && Equals((Vector2Int)other); }
        public override int GetHashCode() { return m_X.GetHashCode() ^ (m_Y.GetHashCode() << 2); }
        public override string ToString() { return VuzadString.Format("({0}, {1})", m_X, m_Y); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Vector3Int : IEquatable<Vector3Int>
    {
        int m_X;
        int m_Y;
        int m_Z;

        public Vector3Int(int x, int y, int z)
        {
            m_X = x;
            m_Y = y;
            m_Z = z;
        }

        public int x { get { return m_X; } set { m_X = value; } }
        public int y { get { return m_Y; } set { m_Y = value; } }
        public int z { get { return m_Z; } set { m_Z = value; } }

        public static Vector3Int operator +(Vector3Int a, Vector3Int b) { return new Vector3Int(a.m_X + b.m_X, a.m_Y + b.m_Y, a.m_Z + b.m_Z); }
        public static Vector3Int operator -(Vector3Int a, Vector3Int b) { return new Vector3Int(a.m_X - b.m_X, a.m_Y - b.m_Y, a.m_Z - b.m_Z); }
        public static bool operator ==(Vector3Int lhs, Vector3Int rhs) { return lhs.m_X == rhs.m_X && lhs.m_Y == rhs.m_Y && lhs.m_Z == rhs.m_Z; }
        public static bool operator !=(Vector3Int lhs, Vector3Int rhs) { return !(lhs == rhs); }
        public static implicit operator Vector3(Vector3Int v) { return new Vector3(v.m_X, v.m_Y, v.m_Z); }

        public bool Equals(Vector3Int other) { return this == other; }
        public override bool Equals(object other) { return other is Vector3Int && Equals((Vector3Int)other); }
        public override int GetHashCode() { return m_X.GetHashCode() ^ (m_Y.GetHashCode() << 2) ^ (m_Z.GetHashCode() >> 2); }
        public override string ToString() { return VuzadString.Format("({0}, {1}, {2})", m_X, m_Y, m_Z); }
    }
}
