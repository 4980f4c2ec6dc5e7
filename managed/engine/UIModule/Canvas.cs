using System.Runtime.CompilerServices;
using System.Threading;

// The test assembly reaches the module's internals.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine
{
    public enum RenderMode
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2
    }

    // The root of a tree of UI elements: how it is placed, ordered and scaled.
    public sealed partial class Canvas : Behaviour
    {
        public delegate void WillRenderCanvases();

        static WillRenderCanvases s_WillRenderCanvases;

        // Raised once a frame before canvases update their batches: the UI rebuilds its layouts
        // and meshes here. Handlers may be added and removed from any thread: the new handler list
        // is stored only when no other thread changed it in between (compared by reference, since
        // two handler lists of equal handlers compare equal).
        public static event WillRenderCanvases willRenderCanvases
        {
            add { ExchangeHandlers(value, true); }
            remove { ExchangeHandlers(value, false); }
        }

        static void ExchangeHandlers(WillRenderCanvases handler, bool add)
        {
            WillRenderCanvases current = s_WillRenderCanvases;
            WillRenderCanvases seen;
            do
            {
                seen = current;
                System.Delegate next = add ? System.Delegate.Combine(seen, handler) : System.Delegate.Remove(seen, handler);
                current = Interlocked.CompareExchange(ref s_WillRenderCanvases, (WillRenderCanvases)next, seen);
            }
            while (!ReferenceEquals(current, seen));
        }

        static void SendWillRenderCanvases()
        {
            WillRenderCanvases handlers = s_WillRenderCanvases;
            if (handlers != null)
                handlers();
        }

        // Builds pending layouts and meshes at once instead of before the next rendering.
        public static void UpdateCanvasesNow()
        {
            SendWillRenderCanvases();
        }
    }
}
