using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // One vertex of laid-out text or of a UI mesh (76 bytes).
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

        private static readonly Color32 s_DefaultColor = new Color32(255, 255, 255, 255);
        private static readonly Vector4 s_DefaultTangent = new Vector4(1.0f, 0.0f, 0.0f, -1.0f);

        public static UIVertex simpleVert = new UIVertex
        {
            position = Vector3.zero,
            normal = new Vector3(0.0f, 0.0f, -1.0f),
            tangent = s_DefaultTangent,
            color = s_DefaultColor,
            uv0 = Vector2.zero,
            uv1 = Vector2.zero,
            uv2 = Vector2.zero,
            uv3 = Vector2.zero
        };
    }

    // Where a character's cursor stands and how far it advances (12 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }

    // A line of laid-out text: its first character, height, top and leading (16 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
        public float topY;
        public float leading;
    }
}
