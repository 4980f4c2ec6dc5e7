using VuzadEngine;

namespace VuzadSamples
{
    // The engine-wide defaults, fixed when the class is first used.
    public static class TweenDefaults
    {
        public static readonly float Duration = 1.0f;
        public static readonly float Delay = 0.0f;
        public static readonly TweenColorProperty ColourProperty = (TweenColorProperty)0;
        public static readonly EasingKind Easing = (EasingKind)16;
        public static readonly bool IsLocal = false;
        public static readonly Space Space = (Space)1;
        public static readonly Color Colour = Color.white;
        public static readonly float UpdateFraction = 0.05f;
        public static readonly float UpdateTime = Duration * UpdateFraction;
        public static readonly float LookAhead = 0.05f;
        public static readonly bool RealTime = false;
        public static readonly Vector3 Up = Vector3.up;
    }
}
