namespace VuzadEngine
{
    // Hit tests of screen points against UI rectangles, conversions between screen points, rays and
    // a rectangle's plane, snapping to a canvas's pixel grid, and mirroring or swapping layouts.
    public sealed partial class RectTransformUtility
    {
        // The ray of a point without a camera starts this far in front of the screen.
        const float kNoCameraRayDepth = -100.0f;
        // In place of an axis to mirror on: exchange the axes.
        const int kSwapAxes = -1;

        RectTransformUtility()
        {
        }

        public static bool PointInRectangle(Vector2 screenPoint, RectTransform rect, Camera cam)
        {
            return PointInRectangle_Injected(ref screenPoint, rect, cam);
        }

        public static bool ContainsScreenPoint(RectTransform rect, Vector2 screenPoint, Camera cam)
        {
            return PointInRectangle(screenPoint, rect, cam);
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

        public static Ray ScreenPointToRay(Camera cam, Vector2 screenPos)
        {
            if (cam != null)
                return cam.ScreenPointToRay(new Vector3(screenPos.x, screenPos.y, 0.0f));
            return new Ray(new Vector3(screenPos.x, screenPos.y, kNoCameraRayDepth), Vector3.forward);
        }

        // The point where the screen point's ray meets the rectangle's plane in front of the ray's
        // origin; false, with the origin, when it meets it nowhere there.
        public static bool ScreenPointToWorldPointOnRect(RectTransform rect, Vector2 screenPoint, Camera cam, out Vector3 worldPoint)
        {
            worldPoint = Vector3.zero;
            Ray ray = ScreenPointToRay(cam, screenPoint);
            Plane plane = new Plane(rect.rotation * Vector3.back, rect.position);
            float distance;
            if (!plane.Raycast(ray, out distance))
                return false;
            worldPoint = ray.GetPoint(distance);
            return true;
        }

        public static bool ScreenPointToLocalPointInRectangle(RectTransform rect, Vector2 screenPoint, Camera cam, out Vector2 localPoint)
        {
            localPoint = Vector2.zero;
            Vector3 worldPoint;
            if (!ScreenPointToWorldPointOnRect(rect, screenPoint, cam, out worldPoint))
                return false;
            localPoint = rect.InverseTransformPoint(worldPoint);
            return true;
        }

        public static Vector2 WorldToScreenPoint(Camera cam, Vector3 worldPoint)
        {
            if (cam == null)
                return new Vector2(worldPoint.x, worldPoint.y);
            return cam.WorldToScreenPoint(worldPoint);
        }

        // Flips the rectangle's layout along one axis; children first, always repositioned.
        public static void MirrorLayoutOnAxis(RectTransform rect, int axis, bool keepPositioning, bool recursive)
        {
            ChangeLayout(rect, axis, keepPositioning, recursive);
        }

        // Exchanges the rectangle's horizontal and vertical layout; children first, always
        // repositioned.
        public static void SwapLayoutAxes(RectTransform rect, bool keepPositioning, bool recursive)
        {
            ChangeLayout(rect, kSwapAxes, keepPositioning, recursive);
        }

        static void ChangeLayout(RectTransform rect, int axis, bool keepPositioning, bool recursive)
        {
            if (rect == null)
                return;
            if (recursive)
                for (int i = 0; i < rect.childCount; i++)
                {
                    RectTransform child = rect.GetChild(i) as RectTransform;
                    if (child != null)
                        ChangeLayout(child, axis, false, true);
                }
            if (axis == kSwapAxes)
                SwapAxes(rect, keepPositioning);
            else
                Mirror(rect, axis, keepPositioning);
        }

        static void Mirror(RectTransform rect, int axis, bool keepPositioning)
        {
            Vector2 pivot = rect.pivot;
            pivot[axis] = 1.0f - pivot[axis];
            rect.pivot = pivot;
            if (keepPositioning)
                return;
            Vector2 anchoredPosition = rect.anchoredPosition;
            anchoredPosition[axis] = -anchoredPosition[axis];
            rect.anchoredPosition = anchoredPosition;
            Vector2 anchorMin = rect.anchorMin;
            Vector2 anchorMax = rect.anchorMax;
            float min = anchorMin[axis];
            anchorMin[axis] = 1.0f - anchorMax[axis];
            anchorMax[axis] = 1.0f - min;
            rect.anchorMin = anchorMin;
            rect.anchorMax = anchorMax;
        }

        static void SwapAxes(RectTransform rect, bool keepPositioning)
        {
            rect.pivot = Swapped(rect.pivot);
            rect.sizeDelta = Swapped(rect.sizeDelta);
            if (keepPositioning)
                return;
            rect.anchoredPosition = Swapped(rect.anchoredPosition);
            rect.anchorMin = Swapped(rect.anchorMin);
            rect.anchorMax = Swapped(rect.anchorMax);
        }

        static Vector2 Swapped(Vector2 v)
        {
            return new Vector2(v.y, v.x);
        }
    }
}
