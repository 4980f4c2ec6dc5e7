using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // The hierarchy searches shared by stencil masks and rect masks. All scratch lists come from
    // the list pool.
    public class MaskUtilities
    {
        // Every mask target below the component (its own object left out) recomputes its stencil.
        public static void NotifyStencilChange(Component mask)
        {
            NotifyBelow(mask, true);
        }

        // Every clip target below the component (its own object left out) re-chooses its rect mask.
        public static void NotifyRectClipChange(Component mask)
        {
            NotifyBelow(mask, false);
        }

        static void NotifyBelow(Component mask, bool stencil)
        {
            List<Component> components = ListPool<Component>.Get();
            mask.GetComponentsInChildren(components);
            for (int i = 0; i < components.Count; i++)
            {
                if (components[i] == null || components[i].gameObject == mask.gameObject)
                    continue;
                if (stencil)
                {
                    IMaskTarget target = components[i] as IMaskTarget;
                    if (target != null)
                        target.RecalculateMasking();
                }
                else
                {
                    IClipTarget target = components[i] as IClipTarget;
                    if (target != null)
                        target.RecalculateClipping();
                }
            }
            ListPool<Component>.Release(components);
        }

        // The nearest canvas above that overrides sorting, else the farthest canvas.
        public static Transform FindRootSortingCanvas(Transform start)
        {
            List<Canvas> canvases = ListPool<Canvas>.Get();
            start.GetComponentsInParent(false, canvases);
            Canvas canvas = null;
            for (int i = 0; i < canvases.Count; ++i)
            {
                canvas = canvases[i];
                if (canvas.overrideSorting)
                    break;
            }
            ListPool<Canvas>.Release(canvases);
            return canvas != null ? canvas.transform : null;
        }

        // The number of objects above the transform, up to and including the stop transform, that
        // carry an active mask over an active graphic.
        public static int StencilDepth(Transform transform, Transform stopAfter)
        {
            int depth = 0;
            if (transform == stopAfter)
                return depth;
            Transform t = transform.parent;
            List<Mask> components = ListPool<Mask>.Get();
            while (t != null)
            {
                t.GetComponents(components);
                for (int i = 0; i < components.Count; ++i)
                {
                    if (components[i] != null && components[i].IsMaskingActive() && components[i].graphic.IsActive())
                    {
                        ++depth;
                        break;
                    }
                }
                if (t == stopAfter)
                    break;
                t = t.parent;
            }
            ListPool<Mask>.Release(components);
            return depth;
        }

        public static bool IsDescendantOrSelf(Transform father, Transform child)
        {
            if (father == null || child == null)
                return false;
            if (father == child)
                return true;
            while (child.parent != null)
            {
                if (child.parent == father)
                    return true;
                child = child.parent;
            }
            return false;
        }

        // True when some canvas above overrides sorting and does not contain the transform.
        static bool SortingCanvasSeparates(List<Canvas> canvases, Transform t)
        {
            for (int i = canvases.Count - 1; i >= 0; i--)
            {
                if (!IsDescendantOrSelf(canvases[i].transform, t) && canvases[i].overrideSorting)
                    return true;
            }
            return false;
        }

        // The nearest active rect mask above the target (not on its own object), unless a canvas
        // that overrides sorting lies between them.
        public static RectMask2D FindParentRectMask(IClipTarget clippable)
        {
            List<RectMask2D> rectMaskComponents = ListPool<RectMask2D>.Get();
            List<Canvas> canvasComponents = ListPool<Canvas>.Get();
            RectMask2D componentToReturn = null;
            clippable.gameObject.GetComponentsInParent(false, rectMaskComponents);
            for (int i = 0; i < rectMaskComponents.Count; ++i)
            {
                RectMask2D candidate = rectMaskComponents[i];
                if (candidate.gameObject == clippable.gameObject || !candidate.isActiveAndEnabled)
                    continue;
                clippable.gameObject.GetComponentsInParent(false, canvasComponents);
                componentToReturn = SortingCanvasSeparates(canvasComponents, candidate.transform) ? null : candidate;
                break;
            }
            ListPool<RectMask2D>.Release(rectMaskComponents);
            ListPool<Canvas>.Release(canvasComponents);
            return componentToReturn;
        }

        // The rect masks clipping the mask's content, outermost first, the mask itself last.
        public static void CollectRectMasksForClip(RectMask2D clipper, List<RectMask2D> masks)
        {
            masks.Clear();
            List<Canvas> canvasComponents = ListPool<Canvas>.Get();
            List<RectMask2D> rectMaskComponents = ListPool<RectMask2D>.Get();
            clipper.transform.GetComponentsInParent(false, rectMaskComponents);
            if (rectMaskComponents.Count > 0)
            {
                clipper.transform.GetComponentsInParent(false, canvasComponents);
                for (int i = rectMaskComponents.Count - 1; i >= 0; i--)
                {
                    if (!rectMaskComponents[i].IsActive())
                        continue;
                    if (!SortingCanvasSeparates(canvasComponents, rectMaskComponents[i].transform))
                        masks.Add(rectMaskComponents[i]);
                }
            }
            ListPool<RectMask2D>.Release(rectMaskComponents);
            ListPool<Canvas>.Release(canvasComponents);
        }
    }
}
