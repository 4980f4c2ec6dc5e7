using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // An axis-aligned rectangle by its minimum corner and its size.
    [StructLayout(LayoutKind.Sequential)]
    public struct Rect : IEquatable<Rect>
    {
        float m_XMin;
        float m_YMin;
        float m_Width;
        float m_Height;

        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Vector2 position, Vector2 size)
        {
            m_XMin = position.x;
            m_YMin = position.y;
            m_Width = size.x;
            m_Height = size.y;
        }

        public static Rect zero { get { return new Rect(0.0f, 0.0f, 0.0f, 0.0f); } }

        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }
        public Vector2 position { get { return new Vector2(m_XMin, m_YMin); } }
        public Vector2 min { get { return new Vector2(m_XMin, m_YMin); } }
        public Vector2 max { get { return new Vector2(m_Width + m_XMin, m_Height + m_YMin); } }
        public Vector2 size { get { return new Vector2(m_Width, m_Height); } }
        public Vector2 center { get { return new Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); } }
        public float xMin { get { return m_XMin; } }
        public float yMin { get { return m_YMin; } }
        public float xMax { get { return m_Width + m_XMin; } }
        public float yMax { get { return m_Height + m_YMin; } }

        // The minimum edges belong to the rectangle, the maximum edges do not.
        public bool Contains(Vector2 point)
        {
            return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
        }

        public bool Contains(Vector3 point)
        {
            return point.x >= xMin && point.x < xMax && point.y >= yMin && point.y < yMax;
        }

        // The same intervals with non-negative width and height.
        public static Rect OrderMinMax(Rect rect)
        {
            float right = rect.m_XMin + rect.m_Width;
            if (rect.m_XMin > right)
            {
                rect.m_Width = rect.m_XMin - right;
                rect.m_XMin = right;
            }
            float top = rect.m_YMin + rect.m_Height;
            if (rect.m_YMin > top)
            {
                rect.m_Height = rect.m_YMin - top;
                rect.m_YMin = top;
            }
            return rect;
        }

        // Rectangles that only touch along an edge do not overlap.
        public bool Overlaps(Rect other)
        {
            return other.xMax > xMin && other.xMin < xMax && other.yMax > yMin && other.yMin < yMax;
        }

        public bool Overlaps(Rect other, bool allowInverse)
        {
            if (!allowInverse)
                return Overlaps(other);
            return OrderMinMax(this).Overlaps(OrderMinMax(other));
        }

        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_Width == rhs.m_Width && lhs.m_YMin == rhs.m_YMin && lhs.m_Height == rhs.m_Height;
        }

        public static bool operator !=(Rect lhs, Rect rhs) { return !(lhs == rhs); }

        public bool Equals(Rect other)
        {
            return m_XMin.Equals(other.m_XMin) && m_YMin.Equals(other.m_YMin) && m_Width.Equals(other.m_Width) && m_Height.Equals(other.m_Height);
        }

        public override bool Equals(object other) { return other is Rect && Equals((Rect)other); }

        public override int GetHashCode()
        {
            return m_XMin.GetHashCode() ^ (m_Width.GetHashCode() << 2) ^ (m_YMin.GetHashCode() >> 2) ^ (m_Height.GetHashCode() >> 1);
        }

        public override string ToString() { return VuzadString.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width, m_Height); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct RectInt : IEquatable<RectInt>
    {
        int m_XMin;
        int m_YMin;
        int m_Width;
        int m_Height;

        public RectInt(int x, int y, int width, int height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }

        public int x { get { return m_XMin; } set { m_XMin = value; } }
        public int y { get { return m_YMin; } set { m_YMin = value; } }
        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int xMax { get { return m_XMin + m_Width; } }
        public int yMax { get { return m_YMin + m_Height; } }

        public bool Equals(RectInt other)
        {
            return m_XMin == other.m_XMin && m_YMin == other.m_YMin && m_Width == other.m_Width && m_Height == other.m_Height;
        }

        public override bool Equals(object other) { return other is RectInt && Equals((RectInt)other); }
        public override int GetHashCode() { return m_XMin ^ (m_Width << 2) ^ (m_YMin >> 2) ^ (m_Height >> 1); }
        public override string ToString() { return VuzadString.Format("(x:{0}, y:{1}, width:{2}, height:{3})", m_XMin, m_YMin, m_Width, m_Height); }
    }
}
