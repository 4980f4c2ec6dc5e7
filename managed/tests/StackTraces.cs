namespace ScriptingTests
{
    public static class Traces
    {
        public static string Current() { return VuzadEngine.StackTraceUtility.ExtractStackTrace(); }
        public static void Log(string message) { LogFromManaged(message); }
        public static string ProjectFolder()
        {
            System.Reflection.FieldInfo field = typeof(VuzadEngine.StackTraceUtility).GetField("s_ProjectFolder",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            return (string)field.GetValue(null);
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void LogFromManaged(string message);
    }
}
