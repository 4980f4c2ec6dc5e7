using System;

namespace VuzadEngine.UI
{
    // The stages of the once-a-frame rebuild, in run order: three of layout, two of graphics.
    public enum CanvasRebuildStage
    {
        PreLayout = 0,
        Layout = 1,
        PostLayout = 2,
        PreRender = 3,
        LatePreRender = 4
    }

    // What waits in the registry's queues for the next frame's rebuild.
    public interface ICanvasRebuildTarget
    {
        void Rebuild(CanvasRebuildStage stage);
        Transform transform { get; }
        void OnLayoutRebuildDone();
        void OnGraphicRebuildDone();
        bool IsDestroyed();
    }

    // The one place where UI elements wait for their layout or geometry to be rebuilt. Just before
    // canvases render, the queues are drained: every layout stage (shallowest elements first), the
    // clippers, then every graphic stage. Main thread only; registration may happen from inside a
    // rebuild, under the rules of the pass that runs.
    public class CanvasUpdateRegistry
    {
        const string kGraphicPassMessage = "Trying to add {0} for graphic rebuild while we are already inside a graphic rebuild loop. This is not supported.";
        const string kUnregisterMessage = "Trying to remove {0} from rebuild list while we are already inside a rebuild loop. This is not supported.";

        static CanvasUpdateRegistry s_Instance;
        static readonly Comparison<ICanvasRebuildTarget> s_CompareByDepth = CompareByDepth;

        bool m_LayoutRebuilding;
        bool m_GraphicRebuilding;
        readonly IndexedUniqueList<ICanvasRebuildTarget> m_LayoutQueue = new IndexedUniqueList<ICanvasRebuildTarget>();
        readonly IndexedUniqueList<ICanvasRebuildTarget> m_GraphicQueue = new IndexedUniqueList<ICanvasRebuildTarget>();

        protected CanvasUpdateRegistry()
        {
            Canvas.willRenderCanvases += RunFrameUpdate;
        }

        public static CanvasUpdateRegistry instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new CanvasUpdateRegistry();
                return s_Instance;
            }
        }

        public static void RegisterForLayoutRebuild(ICanvasRebuildTarget element)
        {
            TryRegisterForLayoutRebuild(element);
        }

        // Accepted during the layout pass too: such an element runs later in the same stage.
        public static bool TryRegisterForLayoutRebuild(ICanvasRebuildTarget element)
        {
            return instance.AddToLayoutQueue(element);
        }

        public static void RegisterForGraphicRebuild(ICanvasRebuildTarget element)
        {
            TryRegisterForGraphicRebuild(element);
        }

        public static bool TryRegisterForGraphicRebuild(ICanvasRebuildTarget element)
        {
            return instance.AddToGraphicQueue(element);
        }

        // Tells the element its work is done and takes it out of both queues, unless a pass runs.
        public static void UnregisterFromRebuild(ICanvasRebuildTarget element)
        {
            instance.UnregisterFromLayout(element);
            instance.UnregisterFromGraphic(element);
        }

        public static bool IsLayoutPassRunning()
        {
            return instance.m_LayoutRebuilding;
        }

        public static bool IsGraphicPassRunning()
        {
            return instance.m_GraphicRebuilding;
        }

        bool AddToLayoutQueue(ICanvasRebuildTarget element)
        {
            return m_LayoutQueue.AddUnique(element);
        }

        bool AddToGraphicQueue(ICanvasRebuildTarget element)
        {
            if (m_GraphicRebuilding)
            {
                Debug.LogError(string.Format(kGraphicPassMessage, element));
                return false;
            }
            return m_GraphicQueue.AddUnique(element);
        }

        void UnregisterFromLayout(ICanvasRebuildTarget element)
        {
            if (m_LayoutRebuilding)
            {
                Debug.LogError(string.Format(kUnregisterMessage, element));
                return;
            }
            element.OnLayoutRebuildDone();
            m_LayoutQueue.Remove(element);
        }

        void UnregisterFromGraphic(ICanvasRebuildTarget element)
        {
            if (m_GraphicRebuilding)
            {
                Debug.LogError(string.Format(kUnregisterMessage, element));
                return;
            }
            element.OnGraphicRebuildDone();
            m_GraphicQueue.Remove(element);
        }

        // A plain element is always valid; an engine object only while it is alive.
        static bool IsValidForUpdate(ICanvasRebuildTarget element)
        {
            bool valid = element != null;
            bool isEngineObject = element is Object;
            if (isEngineObject)
                valid = (element as Object) != null;
            return valid;
        }

        // Null entries leave the queues; destroyed ones leave and are told their work is done.
        void DropInvalidElements()
        {
            DropInvalidElements(m_LayoutQueue, true);
            DropInvalidElements(m_GraphicQueue, false);
        }

        static void DropInvalidElements(IndexedUniqueList<ICanvasRebuildTarget> queue, bool layout)
        {
            for (int i = queue.Count - 1; i >= 0; --i)
            {
                ICanvasRebuildTarget item = queue[i];
                if (item == null)
                {
                    queue.RemoveAt(i);
                    continue;
                }
                if (!item.IsDestroyed())
                    continue;
                queue.RemoveAt(i);
                if (layout)
                    item.OnLayoutRebuildDone();
                else
                    item.OnGraphicRebuildDone();
            }
        }

        // Walks the queue by position for one stage; the count is read again at each step, so
        // elements added meanwhile run too. A failing element is logged and the walk goes on.
        static void RunStage(IndexedUniqueList<ICanvasRebuildTarget> queue, CanvasRebuildStage stage)
        {
            for (int k = 0; k < queue.Count; k++)
            {
                ICanvasRebuildTarget element = queue[k];
                try
                {
                    if (IsValidForUpdate(element))
                        element.Rebuild(stage);
                }
                catch (Exception e)
                {
                    Debug.LogException(e, ContextOf(element));
                }
            }
        }

        // The element's transform for the log; none when even that cannot be read.
        static Object ContextOf(ICanvasRebuildTarget element)
        {
            try
            {
                return element != null ? element.transform : null;
            }
            catch (Exception)
            {
                return null;
            }
        }

        void RunFrameUpdate()
        {
            UISystemProfilerApi.BeginSample(UISystemProfilerApi.SampleType.Layout);
            DropInvalidElements();

            m_LayoutRebuilding = true;
            m_LayoutQueue.Sort(s_CompareByDepth);
            for (int i = 0; i <= (int)CanvasRebuildStage.PostLayout; i++)
                RunStage(m_LayoutQueue, (CanvasRebuildStage)i);
            for (int i = 0; i < m_LayoutQueue.Count; ++i)
                m_LayoutQueue[i].OnLayoutRebuildDone();
            m_LayoutQueue.Clear();
            m_LayoutRebuilding = false;

            // Clipping is computed once layout is final and before any graphic rebuilds.
            ClipperRegistry.instance.Cull();

            m_GraphicRebuilding = true;
            for (int i = (int)CanvasRebuildStage.PreRender; i <= (int)CanvasRebuildStage.LatePreRender; i++)
                RunStage(m_GraphicQueue, (CanvasRebuildStage)i);
            for (int i = 0; i < m_GraphicQueue.Count; ++i)
                m_GraphicQueue[i].OnGraphicRebuildDone();
            m_GraphicQueue.Clear();
            m_GraphicRebuilding = false;
            UISystemProfilerApi.EndSample(UISystemProfilerApi.SampleType.Layout);
        }

        static int AncestorCount(Transform child)
        {
            if (child == null)
                return 0;
            Transform parent = child.parent;
            int count = 0;
            while (parent != null)
            {
                count++;
                parent = parent.parent;
            }
            return count;
        }

        // Shallower elements first.
        static int CompareByDepth(ICanvasRebuildTarget x, ICanvasRebuildTarget y)
        {
            return AncestorCount(x.transform) - AncestorCount(y.transform);
        }
    }
}
