using System;

namespace VuzadEngine
{
    // Logging through the default logger, debug lines (which the player does not draw) and the
    // engine's hook for exceptions when the log handler has been replaced.
    public sealed partial class Debug
    {
        static readonly ILogger s_Logger = new Logger(new DebugLogHandler());

        Debug() {}

        public static ILogger vuzadLogger { get { return s_Logger; } }

        public static void Log(object message) { s_Logger.Log(LogType.Log, message); }
        public static void LogError(object message) { s_Logger.Log(LogType.Error, message); }
        public static void LogError(object message, Object context) { s_Logger.Log(LogType.Error, message, context); }
        public static void LogErrorFormat(Object context, string format, params object[] args) { s_Logger.LogFormat(LogType.Error, context, format, args); }
        public static void LogWarning(object message) { s_Logger.Log(LogType.Warning, message); }
        public static void LogWarning(object message, Object context) { s_Logger.Log(LogType.Warning, message, context); }
        public static void LogWarningFormat(Object context, string format, params object[] args) { s_Logger.LogFormat(LogType.Warning, context, format, args); }
        public static void LogAssertion(object message) { s_Logger.Log(LogType.Assert, message); }
        public static void LogException(Exception exception) { s_Logger.LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { s_Logger.LogException(exception, context); }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            DrawLine_Injected(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawRay(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest)
        {
            DrawLine(start, start + direction, color, duration, depthTest);
        }

        public static void DrawRay(Vector3 start, Vector3 direction, Color color) { DrawRay(start, direction, color, 0.0f, true); }

        // Called by the engine for an unhandled exception: false while the default handler is in
        // place (the engine reports the exception itself), otherwise the replacement receives it.
        static bool CallOverridenDebugHandler(Exception exception, Object obj)
        {
            ILogHandler handler = s_Logger.logHandler;
            if (handler != null && handler.GetType() == typeof(DebugLogHandler))
                return false;
            s_Logger.LogException(exception, obj);
            return true;
        }
    }
}
