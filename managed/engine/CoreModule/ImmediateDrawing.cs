namespace VuzadEngine
{
    // Immediate-mode primitives: a batch between Begin and End, its vertices and texture
    // coordinates, and the matrix stack.
    public static partial class GL
    {
        public static void TexCoord2(float x, float y)
        {
            TexCoord3(x, y, 0.0f);
        }
    }

    // Debug shapes, drawn only where the engine shows gizmos.
    public static partial class Gizmos
    {
        public static Color color
        {
            set { set_color_Injected(ref value); }
        }

        public static void DrawLine(Vector3 from, Vector3 to)
        {
            DrawLine_Injected(ref from, ref to);
        }

        public static void DrawWireSphere(Vector3 center, float radius)
        {
            DrawWireSphere_Injected(ref center, radius);
        }

        public static void DrawSphere(Vector3 center, float radius)
        {
            DrawSphere_Injected(ref center, radius);
        }
    }

    // Texture copies into render textures, the immediate-mode GUI's texture draw and the instance
    // limit of instanced mesh drawing.
    public partial class Graphics
    {
        internal static readonly int maxDrawMeshInstanceCount;

        // An explicit static constructor, so that the query runs before the first blit.
        static Graphics()
        {
            maxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount();
        }

        public static void Blit(Texture source, RenderTexture dest)
        {
            Blit2(source, dest);
        }

        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass)
        {
            Internal_BlitMaterial5(source, dest, mat, pass, true);
        }
    }
}
