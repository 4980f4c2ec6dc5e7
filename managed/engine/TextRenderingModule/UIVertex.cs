using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // One vertex of UI geometry as graphics, the mesh builder, the text generator and the canvas
    // renderer exchange it. The engine reads the fields in this order (76 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Vector4 tangent;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector2 uv2;
        public Vector2 uv3;

        static readonly Color32 s_DefaultColor = new Color32(255, 255, 255, 255);
        static readonly Vector4 s_DefaultTangent = new Vector4(1.0f, 0.0f, 0.0f, -1.0f);

        // Position at the origin, facing -z, opaque white, all texture coordinates zero.
        public static UIVertex simpleVert = new UIVertex
        {
            position = Vector3.zero,
            normal = Vector3.back,
            tangent = s_DefaultTangent,
            color = s_DefaultColor,
            uv0 = Vector2.zero,
            uv1 = Vector2.zero,
            uv2 = Vector2.zero,
            uv3 = Vector2.zero
        };
    }
}
