using System;
using System.Collections.Generic;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The rectangle of a rect transform in the local space of a canvas.
    public class RectangularClipper
    {
        readonly Vector3[] m_WorldCorners = new Vector3[4];
        readonly Vector3[] m_CanvasCorners = new Vector3[4];

        // Spanned by the first and third corners, not re-sorted under rotation.
        public Rect CanvasRectOf(RectTransform t, Canvas c)
        {
            if (c == null)
                return new Rect();
            t.GetWorldCorners(m_WorldCorners);
            Transform canvasTransform = c.transform;
            for (int i = 0; i < 4; ++i)
                m_CanvasCorners[i] = canvasTransform.InverseTransformPoint(m_WorldCorners[i]);
            return new Rect(m_CanvasCorners[0].x, m_CanvasCorners[0].y, m_CanvasCorners[2].x - m_CanvasCorners[0].x, m_CanvasCorners[2].y - m_CanvasCorners[0].y);
        }
    }

    // Clips the graphics below it to its own rectangle, intersected with the rect masks above it,
    // and culls those that fall wholly outside; no stencil is involved.
    [AddComponentMenu("UI/Rect Mask 2D", 13)]
    public class RectMask2D : UIBehaviour, IClippingProvider, IRaycastLocationFilter
    {
        [NonSerialized] readonly RectangularClipper m_VertexClipper = new RectangularClipper();
        [NonSerialized] RectTransform m_RectTransform;
        [NonSerialized] readonly HashSet<MaskableGraphic> m_MaskableTargets = new HashSet<MaskableGraphic>();
        [NonSerialized] readonly HashSet<IClipTarget> m_ClipTargets = new HashSet<IClipTarget>();
        [NonSerialized] bool m_ShouldRecalculateClipRects;
        [NonSerialized] readonly List<RectMask2D> m_Clippers = new List<RectMask2D>();
        [NonSerialized] Rect m_LastClipRectCanvasSpace;
        [NonSerialized] bool m_ForceClip;
        [NonSerialized] Canvas m_Canvas;

        public Rect canvasRect
        {
            get { return m_VertexClipper.CanvasRectOf(rectTransform, canvas); }
        }

        public RectTransform rectTransform
        {
            get { return m_RectTransform ?? (m_RectTransform = GetComponent<RectTransform>()); }
        }

        // The farthest canvas above the mask.
        Canvas canvas
        {
            get
            {
                if (m_Canvas == null)
                {
                    List<Canvas> list = ListPool<Canvas>.Get();
                    gameObject.GetComponentsInParent(false, list);
                    m_Canvas = list.Count > 0 ? list[list.Count - 1] : null;
                    ListPool<Canvas>.Release(list);
                }
                return m_Canvas;
            }
        }

        // The mask's rectangle in the root canvas's space; asked only while there is a canvas.
        Rect rootCanvasRect
        {
            get { return m_VertexClipper.CanvasRectOf(rectTransform, canvas.rootCanvas); }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_ShouldRecalculateClipRects = true;
            ClipperRegistry.Register(this);
            MaskUtilities.NotifyRectClipChange(this);
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            m_ClipTargets.Clear();
            m_MaskableTargets.Clear();
            m_Clippers.Clear();
            ClipperRegistry.Unregister(this);
            MaskUtilities.NotifyRectClipChange(this);
        }

        public virtual bool AcceptsRaycastAt(Vector2 sp, Camera eventCamera)
        {
            if (!isActiveAndEnabled)
                return true;
            return RectTransformUtility.ContainsScreenPoint(rectTransform, sp, eventCamera);
        }

        public virtual void ApplyClipping()
        {
            if (canvas == null)
                return;
            if (m_ShouldRecalculateClipRects)
            {
                MaskUtilities.CollectRectMasksForClip(this, m_Clippers);
                m_ShouldRecalculateClipRects = false;
            }
            bool validRect = true;
            Rect clipRect = Clipping.FindCullAndClipWorldRect(m_Clippers, out validRect);
            RenderMode renderMode = canvas.rootCanvas.renderMode;
            bool onScreen = renderMode == RenderMode.ScreenSpaceCamera || renderMode == RenderMode.ScreenSpaceOverlay;
            if (onScreen && !clipRect.Overlaps(rootCanvasRect, true))
            {
                clipRect = Rect.zero;
                validRect = false;
            }
            if (clipRect != m_LastClipRectCanvasSpace)
            {
                foreach (IClipTarget target in m_ClipTargets)
                    target.SetClipRect(clipRect, validRect);
                foreach (MaskableGraphic target in m_MaskableTargets)
                {
                    target.SetClipRect(clipRect, validRect);
                    target.Cull(clipRect, validRect);
                }
            }
            else if (m_ForceClip)
            {
                foreach (IClipTarget target in m_ClipTargets)
                    target.SetClipRect(clipRect, validRect);
                foreach (MaskableGraphic target in m_MaskableTargets)
                {
                    target.SetClipRect(clipRect, validRect);
                    if (target.canvasRenderer.hasMoved)
                        target.Cull(clipRect, validRect);
                }
            }
            else
            {
                foreach (MaskableGraphic target in m_MaskableTargets)
                {
                    if (target.canvasRenderer.hasMoved)
                        target.Cull(clipRect, validRect);
                }
            }
            m_LastClipRectCanvasSpace = clipRect;
            m_ForceClip = false;
        }

        public void AddClipTarget(IClipTarget clippable)
        {
            if (clippable == null)
                return;
            m_ShouldRecalculateClipRects = true;
            MaskableGraphic maskable = clippable as MaskableGraphic;
            if (maskable != null)
                m_MaskableTargets.Add(maskable);
            else
                m_ClipTargets.Add(clippable);
            m_ForceClip = true;
        }

        public void RemoveClipTarget(IClipTarget clippable)
        {
            if (clippable == null)
                return;
            m_ShouldRecalculateClipRects = true;
            clippable.SetClipRect(new Rect(), false);
            MaskableGraphic maskable = clippable as MaskableGraphic;
            if (maskable != null)
                m_MaskableTargets.Remove(maskable);
            else
                m_ClipTargets.Remove(clippable);
            m_ForceClip = true;
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            m_ShouldRecalculateClipRects = true;
        }

        protected override void OnCanvasHierarchyChanged()
        {
            m_Canvas = null;
            base.OnCanvasHierarchyChanged();
            m_ShouldRecalculateClipRects = true;
        }
    }
}
