using System;
using VuzadEngine;
using VuzadEngine.Rendering;

namespace ScriptingTests
{
    // Fields of the value rows read through their stored shapes and of the engine classes read
    // through their native values, for tolerant round trips.
    public class SafeReadRows : MonoBehaviour
    {
        public Vector2Int m_Int2 = new Vector2Int(1, 2);
        public Vector3Int m_Int3 = new Vector3Int(3, 4, 5);
        public BoundsInt m_BoundsInt = new BoundsInt(1, 2, 3, 4, 5, 6);
        public Rect m_Rect = new Rect(1.5f, 2.5f, 3.5f, 4.5f);
        public RectInt m_RectInt = new RectInt(6, 7, 8, 9);
        public PropertyName m_Property = new PropertyName(77);
        public SphericalHarmonicsL2 m_Harmonics;
        public AnimationCurve m_Curve = new AnimationCurve();
        public Gradient m_Gradient = new Gradient();
        public RectOffset m_Offset = new RectOffset(1, 2, 3, 4);
        public Vector3Int[] m_Int3s = { new Vector3Int(1, 2, 3), new Vector3Int(4, 5, 6) };
        public Rect[] m_Rects = { new Rect(1, 2, 3, 4) };
        public RectOffset[] m_Offsets = { new RectOffset(5, 6, 7, 8), null };
    }

    // An older layout of SafeReadRows: other stored types under the same names.
    public class SafeReadRowsOlder : MonoBehaviour
    {
        public Vector3 m_Int3 = new Vector3(7.0f, 8.0f, 9.0f);
        public int m_Offset = 3;
        public Rect m_RectInt = new Rect(1, 2, 3, 4);
        public RectInt m_Rect = new RectInt(10, 20, 30, 40);
    }
}
