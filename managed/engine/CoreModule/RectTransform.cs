namespace VuzadEngine
{
    // The transform of user-interface objects: a rectangle placed in its parent's rectangle by two
    // anchors, a pivot, a size delta and an anchored position. Scripts that drive some of its values
    // re-apply them when the engine says so.
    public sealed partial class RectTransform : Transform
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

        // The pivot's place in the parent: the anchored position with the local position's depth.
        public Vector3 anchoredPosition3D
        {
            get
            {
                Vector2 anchored = anchoredPosition;
                return new Vector3(anchored.x, anchored.y, localPosition.z);
            }
            set
            {
                anchoredPosition = new Vector2(value.x, value.y);
                Vector3 local = localPosition;
                local.z = value.z;
                localPosition = local;
            }
        }

        // Moves the lower-left corner relative to the anchors, keeping the upper-right one.
        public Vector2 offsetMin
        {
            set
            {
                Vector2 offset = value - (anchoredPosition - Vector2.Scale(sizeDelta, pivot));
                sizeDelta -= offset;
                anchoredPosition += Vector2.Scale(offset, Vector2.one - pivot);
            }
        }

        // Moves the upper-right corner relative to the anchors, keeping the lower-left one.
        public Vector2 offsetMax
        {
            set
            {
                Vector2 offset = value - (anchoredPosition + Vector2.Scale(sizeDelta, Vector2.one - pivot));
                sizeDelta += offset;
                anchoredPosition += Vector2.Scale(offset, pivot);
            }
        }

        const string kLocalCornersMessage = "GetLocalCorners needs an array of at least four elements.";
        const string kWorldCornersMessage = "GetWorldCorners needs an array of at least four elements.";

        // The rect's corners in local space, clockwise from the lower left; a missing or short array
        // is reported and left as it is.
        public void GetLocalCorners(Vector3[] fourCornersArray)
        {
            if (fourCornersArray == null || fourCornersArray.Length < 4)
            {
                Debug.LogError(kLocalCornersMessage);
                return;
            }
            Rect r = rect;
            float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
            fourCornersArray[0] = new Vector3(x0, y0, 0.0f);
            fourCornersArray[1] = new Vector3(x0, y1, 0.0f);
            fourCornersArray[2] = new Vector3(x1, y1, 0.0f);
            fourCornersArray[3] = new Vector3(x1, y0, 0.0f);
        }

        // The same corners in world space.
        public void GetWorldCorners(Vector3[] fourCornersArray)
        {
            if (fourCornersArray == null || fourCornersArray.Length < 4)
            {
                Debug.LogError(kWorldCornersMessage);
                return;
            }
            GetLocalCorners(fourCornersArray);
            Matrix4x4 matrix = transform.localToWorldMatrix;
            for (int i = 0; i < 4; ++i)
                fourCornersArray[i] = matrix.MultiplyPoint(fourCornersArray[i]);
        }

        // Gives the rect that size along the axis (0 horizontal, 1 vertical) with its anchors as
        // they are.
        public void SetSizeWithCurrentAnchors(int axis, float size)
        {
            Vector2 delta = sizeDelta;
            Vector2 parentSize = GetParentSize();
            delta[axis] = size - parentSize[axis] * (anchorMax[axis] - anchorMin[axis]);
            sizeDelta = delta;
        }

        // The parent rect's size; (0, 0) without a live rect-transform parent.
        Vector2 GetParentSize()
        {
            Transform parentTransform = parentInternal;
            RectTransform parentRect = !ReferenceEquals(parentTransform, null) && parentTransform.GetType() == typeof(RectTransform)
                                           ? (RectTransform)parentTransform
                                           : null;
            if (!parentRect)
                return Vector2.zero;
            return parentRect.rect.size;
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
