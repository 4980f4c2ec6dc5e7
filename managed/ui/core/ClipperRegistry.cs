using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // Something that clips the graphics below it to a rectangle, computed once layout is final.
    public interface IClippingProvider
    {
        void ApplyClipping();
    }

    // The active clipping providers; the canvas update registry runs them once a frame between its
    // layout and graphic passes.
    public class ClipperRegistry
    {
        static ClipperRegistry s_Instance;

        readonly IndexedUniqueList<IClippingProvider> m_Clippers = new IndexedUniqueList<IClippingProvider>();

        protected ClipperRegistry()
        {
        }

        public static ClipperRegistry instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new ClipperRegistry();
                return s_Instance;
            }
        }

        // Runs every provider by position; a provider that throws ends the walk for this frame.
        public void Cull()
        {
            for (int i = 0; i < m_Clippers.Count; ++i)
                m_Clippers[i].ApplyClipping();
        }

        public static void Register(IClippingProvider c)
        {
            if (c == null)
                return;
            instance.m_Clippers.AddUnique(c);
        }

        public static void Unregister(IClippingProvider c)
        {
            instance.m_Clippers.Remove(c);
        }
    }

    // The one rectangle that clips a graphic below a chain of rectangular masks.
    public static class Clipping
    {
        // Indexed rectangles, read without boxing by the intersection below.
        interface IRectSource
        {
            int Count { get; }
            Rect RectAt(int i);
        }

        struct PlainRects : IRectSource
        {
            public List<Rect> m_Rects;
            public int Count { get { return m_Rects.Count; } }
            public Rect RectAt(int i) { return m_Rects[i]; }
        }

        struct MaskRects : IRectSource
        {
            public List<RectMask2D> m_Masks;
            public int Count { get { return m_Masks.Count; } }
            public Rect RectAt(int i) { return m_Masks[i].canvasRect; }
        }

        // The intersection of the masks' canvas rectangles; valid only when it has a positive width
        // and height, otherwise the zero rectangle. Rectangles that only touch along an edge do not
        // intersect.
        public static Rect FindCullAndClipWorldRect(List<Rect> canvasRects, out bool validRect)
        {
            return Intersect(new PlainRects { m_Rects = canvasRects }, out validRect);
        }

        // The same over the canvas rectangles of the masks, each asked once.
        public static Rect FindCullAndClipWorldRect(List<RectMask2D> rectMaskParents, out bool validRect)
        {
            return Intersect(new MaskRects { m_Masks = rectMaskParents }, out validRect);
        }

        static Rect Intersect<T>(T rects, out bool validRect) where T : struct, IRectSource
        {
            if (rects.Count == 0)
            {
                validRect = false;
                return new Rect();
            }
            Rect first = rects.RectAt(0);
            float xMin = first.xMin;
            float yMin = first.yMin;
            float xMax = first.xMax;
            float yMax = first.yMax;
            for (int i = 1; i < rects.Count; ++i)
            {
                Rect c = rects.RectAt(i);
                xMin = System.Math.Max(xMin, c.xMin);
                yMin = System.Math.Max(yMin, c.yMin);
                xMax = System.Math.Min(xMax, c.xMax);
                yMax = System.Math.Min(yMax, c.yMax);
            }
            validRect = xMax > xMin && yMax > yMin;
            if (!validRect)
                return new Rect();
            return new Rect(xMin, yMin, xMax - xMin, yMax - yMin);
        }
    }
}
