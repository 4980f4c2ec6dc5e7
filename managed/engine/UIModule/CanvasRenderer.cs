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
    }
}
