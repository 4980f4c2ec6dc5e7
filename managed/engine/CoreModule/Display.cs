using System;

namespace VuzadEngine
{
    // A screen the engine renders to. The engine replaces the list whenever displays change and
    // then tells the subscribers; until then the list holds one placeholder display (handle 0).
    public partial class Display
    {
        internal IntPtr nativeDisplay;

        public static Display[] displays = new Display[] { new Display() };
        static Display mainDisplay = displays[0];

        public delegate void DisplaysUpdatedCallback();
        public static event DisplaysUpdatedCallback onDisplaysUpdated = null;

        internal Display()
        {
            nativeDisplay = IntPtr.Zero;
        }

        internal Display(IntPtr nativeDisplay)
        {
            this.nativeDisplay = nativeDisplay;
        }

        public static Display main
        {
            get { return mainDisplay; }
        }

        public int renderingWidth
        {
            get
            {
                int w = 0, h = 0;
                GetRenderingExtImpl(nativeDisplay, out w, out h);
                return w;
            }
        }

        public int renderingHeight
        {
            get
            {
                int w = 0, h = 0;
                GetRenderingExtImpl(nativeDisplay, out w, out h);
                return h;
            }
        }

        public int systemWidth
        {
            get
            {
                int w = 0, h = 0;
                GetSystemExtImpl(nativeDisplay, out w, out h);
                return w;
            }
        }

        public int systemHeight
        {
            get
            {
                int w = 0, h = 0;
                GetSystemExtImpl(nativeDisplay, out w, out h);
                return h;
            }
        }

        // The position relative to the display under it, with that display's index as z; the zero
        // vector where the platform keeps no such answer.
        public static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates)
        {
            int rx = 0, ry = 0;
            int index = RelativeMouseAtImpl((int)inputMouseCoordinates.x, (int)inputMouseCoordinates.y, out rx, out ry);
            return new Vector3(rx, ry, index);
        }

        // Called by the engine with the handles of the displays, the main one first; an empty list
        // keeps the previous one.
        static void RecreateDisplayList(IntPtr[] nativeDisplay)
        {
            if (nativeDisplay.Length == 0)
                return;
            Display[] list = new Display[nativeDisplay.Length];
            for (int i = 0; i < nativeDisplay.Length; ++i)
                list[i] = new Display(nativeDisplay[i]);
            displays = list;
            mainDisplay = list[0];
        }

        // Called by the engine after the list changed.
        static void FireDisplaysUpdated()
        {
            DisplaysUpdatedCallback callback = onDisplaysUpdated;
            if (callback != null)
                callback();
        }
    }
}
