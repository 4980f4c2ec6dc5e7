using System.Runtime.CompilerServices;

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

        // Raised once a frame before canvases update their batches: the UI rebuilds its layouts
        // and meshes here.
        public static event WillRenderCanvases willRenderCanvases;

        static void SendWillRenderCanvases()
        {
            WillRenderCanvases handlers = willRenderCanvases;
            if (handlers != null)
                handlers();
        }
    }
}
