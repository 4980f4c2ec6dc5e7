using System.Collections.Generic;
using System.Collections.ObjectModel;

namespace VuzadEngine.UI
{
    // The enabled graphics of each canvas, for the raycasters. A canvas has an entry exactly while
    // it has graphics. Main thread only.
    public class GraphicRegistry
    {
        static GraphicRegistry s_Instance;
        static readonly IList<Graphic> s_EmptyList = new ReadOnlyCollection<Graphic>(new List<Graphic>());

        readonly Dictionary<Canvas, IndexedUniqueList<Graphic>> m_Graphics = new Dictionary<Canvas, IndexedUniqueList<Graphic>>();

        protected GraphicRegistry()
        {
        }

        public static GraphicRegistry instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new GraphicRegistry();
                return s_Instance;
            }
        }

        public static void AddGraphic(Canvas c, Graphic graphic)
        {
            if (c == null)
                return;
            IndexedUniqueList<Graphic> graphics;
            if (instance.m_Graphics.TryGetValue(c, out graphics))
            {
                graphics.AddUnique(graphic);
                return;
            }
            graphics = new IndexedUniqueList<Graphic>();
            graphics.AddUnique(graphic);
            instance.m_Graphics.Add(c, graphics);
        }

        public static void RemoveGraphic(Canvas c, Graphic graphic)
        {
            if (c == null)
                return;
            IndexedUniqueList<Graphic> graphics;
            if (!instance.m_Graphics.TryGetValue(c, out graphics))
                return;
            graphics.Remove(graphic);
            if (graphics.Count == 0)
                instance.m_Graphics.Remove(c);
        }

        // The canvas's graphics, or a shared empty list when it has none.
        public static IList<Graphic> GraphicsOf(Canvas canvas)
        {
            IndexedUniqueList<Graphic> graphics;
            if (instance.m_Graphics.TryGetValue(canvas, out graphics))
                return graphics;
            return s_EmptyList;
        }
    }
}
