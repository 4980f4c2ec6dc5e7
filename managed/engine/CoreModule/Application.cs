using System;
using System.Collections.Generic;
using VuzadEngine.Events;
using VuzadEngine.SceneManagement;

namespace VuzadEngine
{
    // The running player's managed face, and the entry points through which the engine reports
    // application events. Every callback field is read once into a local before it is used.
    public partial class Application
    {
        public delegate void LowMemoryCallback();
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // The application's events store their handlers here; the engine's callbacks read them.
#pragma warning disable 0649
        static LowMemoryCallback s_LowMemory;
        static LogCallback s_LogCallbackHandler;
        static LogCallback s_LogCallbackHandlerThreaded;
        static Action<bool> s_FocusChanged;
        static Action<string> s_DeepLinkActivated;
        static Func<bool> s_WantsToQuit;
        static Action s_Quitting;
#pragma warning restore 0649

        public static void Quit() { Quit(0); }

        // Replaces the loaded scenes by the named one, through the scene manager's synchronous load.
        public static void LoadLevel(string name) { SceneManager.LoadScene(name, LoadSceneMode.Single); }

        public static bool isEditor { get { return false; } }

        // Heard when the device runs short of memory: a tablet may end the app soon after, so
        // scripts keep what must not be lost.
        public static event LowMemoryCallback lowMemory
        {
            add { s_LowMemory += value; }
            remove { s_LowMemory -= value; }
        }

        static void CallLowMemory()
        {
            LowMemoryCallback callback = s_LowMemory;
            if (callback != null)
                callback();
        }

        // The main-thread callback only from the main thread; the threaded one always.
        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            if (invokedOnMainThread)
            {
                LogCallback mainThread = s_LogCallbackHandler;
                if (mainThread != null)
                    mainThread(logString, stackTrace, type);
            }
            LogCallback threaded = s_LogCallbackHandlerThreaded;
            if (threaded != null)
                threaded(logString, stackTrace, type);
        }

        // The first handler that answers false refuses the quit and later ones are not asked; a
        // handler that throws is logged and counts as agreeing.
        static bool Internal_ApplicationWantsToQuit()
        {
            Func<bool> wantsToQuit = s_WantsToQuit;
            if (wantsToQuit == null)
                return true;
            foreach (Delegate entry in wantsToQuit.GetInvocationList())
            {
                Func<bool> handler = (Func<bool>)entry;
                try
                {
                    if (!handler())
                        return false;
                }
                catch (Exception exception)
                {
                    DebugLogHandler.Internal_LogException(exception, null);
                }
            }
            return true;
        }

        static void Internal_ApplicationQuit()
        {
            Action quitting = s_Quitting;
            if (quitting != null)
                quitting();
        }

        static void InvokeFocusChanged(bool focus)
        {
            Action<bool> focusChanged = s_FocusChanged;
            if (focusChanged != null)
                focusChanged(focus);
        }

        static void InvokeOnBeforeRender()
        {
            BeforeRenderHelper.Invoke();
        }

        static void InvokeDeepLinkActivated(string url)
        {
            Action<string> deepLinkActivated = s_DeepLinkActivated;
            if (deepLinkActivated != null)
                deepLinkActivated(url);
        }
    }

    // The callbacks run just before rendering, in their blocks' order.
    static class BeforeRenderHelper
    {
        struct OrderBlock
        {
            internal int order;
            internal VuzadEventCallback callback;
        }

        static readonly List<OrderBlock> s_OrderBlocks = new List<OrderBlock>();

        // The count is read again at every step; a callback that throws ends the walk and its
        // exception reaches the caller once the lock is released.
        public static void Invoke()
        {
            lock (s_OrderBlocks)
            {
                for (int i = 0; i < s_OrderBlocks.Count; ++i)
                {
                    VuzadEventCallback callback = s_OrderBlocks[i].callback;
                    if (callback != null)
                        callback();
                }
            }
        }
    }

    // Routes the class library's console output into the engine log.
    static class ClassLibraryInitializer
    {
        static void Init()
        {
            VuzadLogWriter.Init();
        }
    }

    // The engine's boot configuration, wrapped by the engine at start-up.
    public class BootConfigData
    {
        // Read by the engine's calls on the wrapper.
#pragma warning disable 0414
        IntPtr m_Ptr;
#pragma warning restore 0414

        static BootConfigData WrapBootConfigData(IntPtr nativeHandle) { return new BootConfigData(nativeHandle); }

        BootConfigData(IntPtr nativeHandle)
        {
            if (nativeHandle == IntPtr.Zero)
                throw new ArgumentException("BootConfigData needs a native boot configuration");
            m_Ptr = nativeHandle;
        }
    }
}
