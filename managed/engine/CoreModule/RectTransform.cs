namespace VuzadEngine
{
    // The transform of user-interface objects: a rectangle placed in its parent's rectangle by two
    // anchors, a pivot, a size delta and an anchored position. Scripts that drive some of its values
    // re-apply them when the engine says so.
    public partial class RectTransform : Transform
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);

        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        public Rect rect
        {
            get
            {
                Rect ret = default(Rect);
                get_rect_Injected(ref ret);
                return ret;
            }
        }

        public Vector2 anchorMin
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_anchorMin_Injected(ref ret);
                return ret;
            }
            set { set_anchorMin_Injected(ref value); }
        }

        public Vector2 anchorMax
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_anchorMax_Injected(ref ret);
                return ret;
            }
            set { set_anchorMax_Injected(ref value); }
        }

        public Vector2 anchoredPosition
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_anchoredPosition_Injected(ref ret);
                return ret;
            }
            set { set_anchoredPosition_Injected(ref value); }
        }

        public Vector2 sizeDelta
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_sizeDelta_Injected(ref ret);
                return ret;
            }
            set { set_sizeDelta_Injected(ref value); }
        }

        public Vector2 pivot
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_pivot_Injected(ref ret);
                return ret;
            }
            set { set_pivot_Injected(ref value); }
        }

        // Called by the engine when the values a script drives on this rect transform must be re-applied.
        public static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
}

namespace VuzadEngine
{
    // The properties of a rectangle transform that a layout driver controls.
    [System.Flags]
    public enum DrivenTransformProperties
    {
        None = 0,
        All = -1,
    }

    // Where layout code records which rectangle-transform properties a driver controls; the player
    // keeps no such record, so both operations do nothing.
    public struct DrivenTransformTracker
    {
        public void Add(Object driver, RectTransform rectTransform, DrivenTransformProperties drivenProperties)
        {
        }

        public void Clear()
        {
        }
    }
}
