using System;

namespace ScriptingTests
{
    // Stand-ins for the core module's engine entry points: each records what it was given in a
    // text the test reads back, or throws when told to.
    public static class EntryPointProbe
    {
        static string s_Log = "";
        public static bool s_Throw;
        public static bool s_Answer;

        public static void Reset(bool throwing, bool answer) { s_Log = ""; s_Throw = throwing; s_Answer = answer; }
        public static string Log() { return s_Log; }

        static void Record(string entry)
        {
            s_Log += entry + ";";
            if (s_Throw)
                throw new InvalidOperationException("probe " + entry);
        }

        public static bool Query() { Record("query"); return s_Answer; }
        public static void Plain() { Record("plain"); }
        public static void Text(string text) { Record(text == null ? "text null" : "text '" + text + "'"); }
        public static void Flag(bool value) { Record("flag " + value); }
        public static bool Handler(Exception exception, object context)
        {
            Record("handler " + exception.Message + (context == null ? "" : " with context"));
            return s_Answer;
        }

        public static void Lights(object[] lights, IntPtr buffer, int count)
        {
            Record("lights " + lights.Length + " " + count);
            unsafe
            {
                int* output = (int*)buffer;
                for (int i = 0; i < count; ++i)
                    output[i] = 10 + i;
            }
        }

        public static object NewSystem() { Record("new"); return new ProbeTarget { m_Written = 7 }; }
        public static void SetSystem(object system) { Record("set " + (system is ProbeTarget)); }

        public static void Culling(object group, ProbeRecord record, ProbeRecord parameters)
        {
            Record("culling " + (group is ProbeTarget) + " " + record.value + " " + parameters.value);
        }

        public static void BakeType(int bakeType, IntPtr supported)
        {
            Record("bake " + bakeType);
            unsafe { *(bool*)supported = s_Answer; }
        }
    }

    public struct ProbeRecord
    {
        public int value;
    }

    public class ProbeTarget
    {
        public byte m_Written;

        // Writes the stored byte into the by-reference boolean, then throws when told to.
        public void Tick(ref bool result)
        {
            unsafe
            {
                fixed (bool* target = &result)
                    *(byte*)target = m_Written;
            }
            if (EntryPointProbe.s_Throw)
                throw new InvalidOperationException("probe tick");
        }
    }
}
