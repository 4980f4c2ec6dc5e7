namespace VuzadEngine.UI
{
    // What the slider and the scrollbar share as controls along one axis: automatic navigation
    // finds nothing along their own axis, where moves change their value, and turning their
    // direction may turn their rect layouts with it.
    static class AxisControl
    {
        public static bool KeepsMovesAlong(Navigation navigation, bool horizontalControl, bool horizontalMove)
        {
            return navigation.mode == NavigationMode.Automatic && horizontalControl == horizontalMove;
        }

        public static void TurnLayouts(RectTransform rect, bool axisChanged, bool reverseChanged, int axis)
        {
            if (axisChanged)
                RectTransformUtility.SwapLayoutAxes(rect, true, true);
            if (reverseChanged)
                RectTransformUtility.MirrorLayoutOnAxis(rect, axis, true, true);
        }
    }
}
