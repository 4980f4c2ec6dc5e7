using System;
using System.Globalization;

namespace VuzadEngine
{
    // The kind of a log message, shared with the engine; a smaller value is more important.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public enum LogOption
    {
        None = 0,
        NoStacktrace = 1,
    }

    public interface ILogHandler
    {
        void LogFormat(LogType logType, Object context, string format, params object[] args);
        void LogException(Exception exception, Object context);
    }

    public interface ILogger : ILogHandler
    {
        ILogHandler logHandler { get; }
        void Log(LogType logType, object message);
        void Log(LogType logType, object message, Object context);
    }

    // Filters messages by type and an enabled flag, turns message objects into text and hands them
    // to its log handler.
    public class Logger : ILogger
    {
        const string kNullMessage = "Null";
        const string kSingleArgumentFormat = "{0}";

        public Logger(ILogHandler logHandler)
        {
            this.logHandler = logHandler;
            logEnabled = true;
            filterLogType = LogType.Log;
        }

        public ILogHandler logHandler { get; set; }
        public bool logEnabled { get; set; }
        public LogType filterLogType { get; set; }

        // Exceptions always pass an enabled logger, except one filtering at Exception itself.
        public bool IsLogTypeAllowed(LogType logType)
        {
            if (!logEnabled)
                return false;
            if (logType == LogType.Exception)
                return true;
            if (filterLogType == LogType.Exception)
                return false;
            return logType <= filterLogType;
        }

        static string GetString(object message)
        {
            if (message == null)
                return kNullMessage;
            IFormattable formattable = message as IFormattable;
            if (formattable != null)
                return formattable.ToString(null, CultureInfo.InvariantCulture);
            return message.ToString();
        }

        public void Log(LogType logType, object message)
        {
            if (IsLogTypeAllowed(logType))
                logHandler.LogFormat(logType, null, kSingleArgumentFormat, new object[] {GetString(message)});
        }

        public void Log(LogType logType, object message, Object context)
        {
            if (IsLogTypeAllowed(logType))
                logHandler.LogFormat(logType, context, kSingleArgumentFormat, new object[] {GetString(message)});
        }

        public void LogFormat(LogType logType, Object context, string format, params object[] args)
        {
            if (IsLogTypeAllowed(logType))
                logHandler.LogFormat(logType, context, format, args);
        }

        public void LogException(Exception exception, Object context)
        {
            if (logEnabled)
                logHandler.LogException(exception, context);
        }
    }

    // The default handler: formats on the calling thread and writes to the engine's log.
    public sealed partial class DebugLogHandler : ILogHandler
    {
        public void LogFormat(LogType logType, Object context, string format, params object[] args)
        {
            Internal_Log(logType, LogOption.None, string.Format(format, args), context);
        }

        public void LogException(Exception exception, Object context)
        {
            if (exception == null)
                throw new ArgumentNullException("exception");
            Internal_LogException(exception, context);
        }
    }
}
