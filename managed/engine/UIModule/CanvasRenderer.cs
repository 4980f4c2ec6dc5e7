using System.Collections.Generic;

namespace VuzadEngine
{
    // The drawing state of one UI element: mesh, materials, textures, colour and clip rectangle.
    public sealed partial class CanvasRenderer : Component
    {
        public void SetColor(Color color)
        {
            SetColor_Injected(ref color);
        }

        public Color GetColor()
        {
            Color color;
            GetColor_Injected(out color);
            return color;
        }

        public void EnableRectClipping(Rect rect)
        {
            EnableRectClipping_Injected(ref rect);
        }

        // At least one material slot, the material in slot 0, and the main texture.
        public void SetMaterial(Material material, Texture texture)
        {
            materialCount = System.Math.Max(1, materialCount);
            SetMaterial(material, 0);
            SetTexture(texture);
        }

        // The records' fields into the eight attribute lists (one element per record each), and the
        // index list replaced by 0 .. record count - 1.
        public static void SplitVertexStreams(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors, List<Vector2> uv0S, List<Vector2> uv1S,
                                              List<Vector2> uv2S, List<Vector2> uv3S, List<Vector3> normals, List<Vector4> tangents, List<int> indices)
        {
            SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
            SplitIndicesStreamsInternal(verts, indices);
        }

        // The split alone; no index list is touched.
        public static void SplitVertexStreamsOnly(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors, List<Vector2> uv0S, List<Vector2> uv1S,
                                                  List<Vector2> uv2S, List<Vector2> uv3S, List<Vector3> normals, List<Vector4> tangents)
        {
            SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
        }

        // The target list becomes one record per index, in index order, gathered from the lists.
        public static void CreateVertexStream(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors, List<Vector2> uv0S, List<Vector2> uv1S,
                                              List<Vector2> uv2S, List<Vector2> uv3S, List<Vector3> normals, List<Vector4> tangents, List<int> indices)
        {
            CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
        }
    }
}
