namespace VuzadEngine
{
    // Hit tests of screen points against UI rectangles, and snapping to a canvas's pixel grid.
    public sealed partial class RectTransformUtility
    {
        RectTransformUtility()
        {
        }

        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint, Camera cam)
        {
            return PointInRectangle_Injected(ref screenPoint, rect, cam);
        }

        public static Vector2 PixelAdjustPoint(Vector2 point, Transform elementTransform, Canvas canvas)
        {
            Vector2 adjusted;
            PixelAdjustPoint_Injected(ref point, elementTransform, canvas, out adjusted);
            return adjusted;
        }

        public static Rect PixelAdjustRect(RectTransform rectTransform, Canvas canvas)
        {
            Rect adjusted;
            PixelAdjustRect_Injected(rectTransform, canvas, out adjusted);
            return adjusted;
        }
    }
}
