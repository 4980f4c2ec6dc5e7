using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The points p with Dot(normal, p) + distance = 0.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        Vector3 m_Normal;
        float m_Distance;

        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(m_Normal, inPoint);
        }

        public Vector3 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }

        // The distance along the ray to the plane in enter; false for a ray parallel to the plane
        // (enter 0) and for a plane behind the ray's origin (enter negative).
        public bool Raycast(Ray ray, out float enter)
        {
            Vector3 direction = ray.direction;
            Vector3 origin = ray.origin;
            float vdot = direction.x * m_Normal.x + direction.y * m_Normal.y + direction.z * m_Normal.z;
            if (Mathf.Approximately(vdot, 0.0f))
            {
                enter = 0.0f;
                return false;
            }
            float ndot = -(origin.x * m_Normal.x + origin.y * m_Normal.y + origin.z * m_Normal.z) - m_Distance;
            enter = ndot / vdot;
            return enter > 0.0f;
        }

        public override string ToString()
        {
            return VuzadString.Format("(normal:({0:F1}, {1:F1}, {2:F1}), distance:{3:F1})", m_Normal.x, m_Normal.y, m_Normal.z, m_Distance);
        }
    }

    // A run of integers: start and length.
    [StructLayout(LayoutKind.Sequential)]
    public struct IntSpan
    {
        public int start;
        public int length;

        public IntSpan(int start, int length)
        {
            this.start = start;
            this.length = length;
        }

        public int end { get { return start + length; } }
    }

    // A float range for a field, read through reflection.
    public sealed class ValueRangeAttribute : PropertyAttribute
    {
        public readonly float min;
        public readonly float max;

        public ValueRangeAttribute(float min, float max)
        {
            this.min = min;
            this.max = max;
        }
    }
}
