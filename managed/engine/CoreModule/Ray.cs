using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // An origin and a unit direction; a zero direction stays zero.
    [StructLayout(LayoutKind.Sequential)]
    public struct Ray
    {
        Vector3 m_Origin;
        Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }

        public Vector3 GetPoint(float distance) { return m_Origin + m_Direction * distance; }

        public override string ToString() { return VuzadString.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }
    }
}
