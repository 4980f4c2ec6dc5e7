using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // An axis-aligned box: its centre and half its size.
    [StructLayout(LayoutKind.Sequential)]
    public struct Bounds : IEquatable<Bounds>
    {
        Vector3 m_Center;
        Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
        public Vector3 size { get { return m_Extents * 2.0f; } set { m_Extents = value * 0.5f; } }
        public Vector3 min { get { return m_Center - m_Extents; } }
        public Vector3 max { get { return m_Center + m_Extents; } }

        public void SetMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }

        public void Encapsulate(Vector3 point)
        {
            SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
        }

        public void Encapsulate(Bounds bounds)
        {
            Encapsulate(bounds.m_Center - bounds.m_Extents);
            Encapsulate(bounds.m_Center + bounds.m_Extents);
        }

        public static bool operator ==(Bounds lhs, Bounds rhs) { return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents; }
        public static bool operator !=(Bounds lhs, Bounds rhs) { return !(lhs == rhs); }

        public bool Equals(Bounds other) { return m_Center.Equals(other.m_Center) && m_Extents.Equals(other.m_Extents); }
        public override bool Equals(object other) { return other is Bounds && Equals((Bounds)other); }
        public override int GetHashCode() { return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2); }
        public override string ToString() { return VuzadString.Format("Center: {0}, Extents: {1}", m_Center, m_Extents); }
    }

    // An integer box: its minimum corner and its size.
    [StructLayout(LayoutKind.Sequential)]
    public struct BoundsInt : IEquatable<BoundsInt>
    {
        Vector3Int m_Position;
        Vector3Int m_Size;

        public BoundsInt(Vector3Int position, Vector3Int size)
        {
            m_Position = position;
            m_Size = size;
        }

        public BoundsInt(int xMin, int yMin, int zMin, int sizeX, int sizeY, int sizeZ)
        {
            m_Position = new Vector3Int(xMin, yMin, zMin);
            m_Size = new Vector3Int(sizeX, sizeY, sizeZ);
        }

        public Vector3Int position { get { return m_Position; } set { m_Position = value; } }
        public Vector3Int size { get { return m_Size; } set { m_Size = value; } }
        public Vector3Int min { get { return m_Position; } }
        public Vector3Int max { get { return m_Position + m_Size; } }

        public static bool operator ==(BoundsInt lhs, BoundsInt rhs) { return lhs.m_Position == rhs.m_Position && lhs.m_Size == rhs.m_Size; }
        public static bool operator !=(BoundsInt lhs, BoundsInt rhs) { return !(lhs == rhs); }

        public bool Equals(BoundsInt other) { return this == other; }
        public override bool Equals(object other) { return other is BoundsInt && Equals((BoundsInt)other); }
        public override int GetHashCode() { return m_Position.GetHashCode() ^ (m_Size.GetHashCode() << 2); }
        public override string ToString() { return VuzadString.Format("Position: {0}, Size: {1}", m_Position, m_Size); }
    }
}
