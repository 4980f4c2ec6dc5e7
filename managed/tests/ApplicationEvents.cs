using System;
using System.Globalization;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Installs handlers in Application's callback fields (the program offers a way to add them only
    // for the low-memory event) and records which ran.
    public static class ApplicationEvents
    {
        static string s_Log = "";

        static void Set(string field, Delegate handler)
        {
            typeof(Application).GetField(field, BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, handler);
        }

        static Func<bool> Answer(string name, bool answer)
        {
            return () => { s_Log += name + ";"; return answer; };
        }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }

        public static void Clear()
        {
            foreach (string field in new[] { "s_LowMemory", "s_LogCallbackHandler", "s_LogCallbackHandlerThreaded", "s_FocusChanged",
                                             "s_DeepLinkActivated", "s_WantsToQuit", "s_Quitting" })
                Set(field, null);
            s_Log = "";
        }

        public static void QuitHandlers(bool first, bool second, bool third)
        {
            Set("s_WantsToQuit", Answer("first", first) + Answer("second", second) + Answer("third", third));
        }

        public static void ThrowingQuitHandler()
        {
            Set("s_WantsToQuit", (Func<bool>)(() => { s_Log += "throwing;"; throw new InvalidOperationException("refuses loudly"); }));
        }

        public static void OtherHandlers()
        {
            Set("s_LogCallbackHandler", (Application.LogCallback)((text, trace, type) => s_Log += "main " + text + " " + type + ";"));
            Set("s_LogCallbackHandlerThreaded", (Application.LogCallback)((text, trace, type) => s_Log += "threaded " + text + " " + type + ";"));
            Set("s_FocusChanged", (Action<bool>)(focus => s_Log += "focus " + focus + ";"));
            Set("s_DeepLinkActivated", (Action<string>)(url => s_Log += "link " + url + ";"));
            Set("s_Quitting", (Action)(() => s_Log += "quitting;"));
            Set("s_LowMemory", (Application.LowMemoryCallback)(() => s_Log += "lowMemory;"));
        }

        // Two handlers added through the public low-memory event, the second taken off again.
        public static void LowMemoryEventHandlers()
        {
            Application.LowMemoryCallback first = () => s_Log += "low first;";
            Application.LowMemoryCallback second = () => s_Log += "low second;";
            Application.lowMemory += first;
            Application.lowMemory += second;
            Application.lowMemory -= second;
        }

        public static void CallLogCallback(string text, bool mainThread)
        {
            typeof(Application).GetMethod("CallLogCallback", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { text, "trace", LogType.Warning, mainThread });
        }

        public static void CallLowMemory()
        {
            typeof(Application).GetMethod("CallLowMemory", BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, null);
        }

        // Fills the before-render list with blocks: a null callback for each false entry.
        public static void BeforeRenderBlocks(bool first, bool second, bool third)
        {
            Type helper = typeof(Application).Assembly.GetType("VuzadEngine.BeforeRenderHelper");
            Type block = helper.GetNestedType("OrderBlock", BindingFlags.NonPublic);
            System.Collections.IList blocks =
                (System.Collections.IList)helper.GetField("s_OrderBlocks", BindingFlags.NonPublic | BindingFlags.Static).GetValue(null);
            blocks.Clear();
            bool[] present = { first, second, third };
            for (int i = 0; i < present.Length; ++i)
            {
                object entry = Activator.CreateInstance(block);
                string name = "block " + i;
                VuzadEngine.Events.VuzadEventCallback callback = () => s_Log += name + ";";
                block.GetField("order", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(entry, i);
                block.GetField("callback", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(entry, present[i] ? callback : null);
                blocks.Add(entry);
            }
        }

        public static void QuitWithoutCode() { Application.Quit(); }
        public static void QuitWithCode(int code) { Application.Quit(code); }
        public static bool IsEditor() { return Application.isEditor; }
        public static bool IsPlaying() { return Application.isPlaying; }

        public static string Paths() { return Application.persistentDataPath + "|" + Application.temporaryCachePath; }
        public static bool PathsAreNewStrings() { return !ReferenceEquals(Application.persistentDataPath, Application.persistentDataPath); }
        public static void SetTargetFrameRate(int value) { Application.targetFrameRate = value; }

        public static int ActiveColorSpace() { return (int)QualitySettings.activeColorSpace; }

        public static string ScreenReadings()
        {
            Rect safe = Screen.safeArea;
            return string.Format(CultureInfo.InvariantCulture, "{0}x{1} dpi {2} safe {3} {4} {5} {6}", Screen.width, Screen.height, Screen.dpi,
                                 safe.x, safe.y, safe.width, safe.height);
        }

        public static string TimeReadings()
        {
            return string.Format(CultureInfo.InvariantCulture, "{0} {1} {2} {3} {4} {5} {6} {7} {8}", Time.time, Time.deltaTime, Time.unscaledTime,
                                 Time.unscaledDeltaTime, Time.fixedDeltaTime, Time.smoothDeltaTime, Time.timeScale, Time.frameCount,
                                 Time.realtimeSinceStartup);
        }
    }

    // One real-time wait, stepped as the coroutine scheduler steps a custom yield instruction.
    public static class RealtimeWait
    {
        static WaitForSecondsRealtime s_Wait;

        public static void Make(float seconds) { s_Wait = new WaitForSecondsRealtime(seconds); }
        public static bool Step() { return s_Wait.MoveNext() && s_Wait.Current == null; }
    }
}
