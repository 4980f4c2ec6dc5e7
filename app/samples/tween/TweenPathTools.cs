using VuzadEngine;

namespace VuzadSamples
{
    // Utilities that need no running tween: placing an object along a path, the transform forms
    // of the path queries, straight lines through points as gizmos, and a screen-sized texture of
    // one colour.
    public partial class HashtableTweenEngine
    {
        internal const string kLineHandlesMessage = "Line handles cannot be drawn while the player runs.";

        // Sets the object's world position to the path point at the fraction (not clamped).
        public static void PlaceOnPath(GameObject target, Vector3[] path, float fraction) { PlaceOnPath(target.transform, path, fraction); }
        public static void PlaceOnPath(Transform target, Vector3[] path, float fraction) { target.position = PathPointAt(path, fraction); }
        public static void PlaceOnPath(GameObject target, Transform[] path, float fraction) { PlaceOnPath(target.transform, PositionsOf(path), fraction); }
        public static void PlaceOnPath(Transform target, Transform[] path, float fraction) { PlaceOnPath(target, PositionsOf(path), fraction); }

        public static Vector3 PathPointAt(Transform[] path, float fraction) { return PathPointAt(PositionsOf(path), fraction); }
        public static float MeasurePathLength(Transform[] path) { return MeasurePathLength(PositionsOf(path)); }

        // The colour is set even when there is no segment; gizmo mode draws each segment, handle
        // mode logs one error per segment, any other mode draws nothing.
        public static void TraceLineSegments(Vector3[] points, Color colour, string mode)
        {
            Gizmos.color = colour;
            for (int i = 0; i < points.Length - 1; ++i)
            {
                if (mode == kGizmoMode)
                    Gizmos.DrawLine(points[i], points[i + 1]);
                else if (mode == kHandleMode)
                    Debug.LogError(kLineHandlesMessage);
            }
        }

        public static void TraceLine(Vector3[] line) { TraceIfAny(line, TweenDefaults.Colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLine(Vector3[] line, Color colour) { TraceIfAny(line, colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLine(Transform[] line) { TraceIfAny(line, TweenDefaults.Colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLine(Transform[] line, Color colour) { TraceIfAny(line, colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLineGizmo(Vector3[] line) { TraceIfAny(line, TweenDefaults.Colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLineGizmo(Vector3[] line, Color colour) { TraceIfAny(line, colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLineGizmo(Transform[] line) { TraceIfAny(line, TweenDefaults.Colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLineGizmo(Transform[] line, Color colour) { TraceIfAny(line, colour, kGizmoMode, TraceLineSegments); }
        public static void TraceLineHandle(Vector3[] line) { TraceIfAny(line, TweenDefaults.Colour, kHandleMode, TraceLineSegments); }
        public static void TraceLineHandle(Vector3[] line, Color colour) { TraceIfAny(line, colour, kHandleMode, TraceLineSegments); }
        public static void TraceLineHandle(Transform[] line) { TraceIfAny(line, TweenDefaults.Colour, kHandleMode, TraceLineSegments); }
        public static void TraceLineHandle(Transform[] line, Color colour) { TraceIfAny(line, colour, kHandleMode, TraceLineSegments); }

        // A screen-sized 32-bit ARGB texture without mipmaps, every pixel the colour; it stays
        // readable and belongs to the caller.
        public static Texture2D CreateScreenColourTexture(Color colour)
        {
            Texture2D texture = new Texture2D(Screen.width, Screen.height, (TextureFormat)5, false);
            Color[] pixels = new Color[Screen.width * Screen.height];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = colour;
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }
    }
}
