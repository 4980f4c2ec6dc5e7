using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace VuzadEngine
{
    // Turns managed call stacks and exceptions into the text that log messages carry: one frame
    // per line, "Namespace.Type:Method (ParameterTypes)" and " (at file:line)" when known.
    public static class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        const string kNamespaceSeparator = ".";
        const string kMemberSeparator = ":";
        const string kParametersOpen = " (";
        const string kParameterSeparator = ", ";
        const string kParametersClose = ")";
        const string kFilePositionOpen = " (at ";
        const string kLineEnd = "\n";
        const string kRethrownAs = "Rethrow as ";
        const string kMessageSeparator = ": ";

        // Frames of the log plumbing whose file positions are never shown.
        static readonly string[,] s_HiddenPositionTypes =
        {
            { "StackTraceUtility", "VuzadEngine" },
            { "Debug", "VuzadEngine" },
            { "Logger", "VuzadEngine" },
            { "DebugLogHandler", "VuzadEngine" },
        };
        static readonly string[] s_HiddenPositionMethod = { "Log", "Assert", "VuzadEngine.Assertions" };

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder;
            if (!string.IsNullOrEmpty(folder))
                s_ProjectFolder = folder.Replace("\\", "/");
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return ExtractFormattedStackTrace(trace);
        }

        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                if (string.IsNullOrEmpty(trace))
                    trace = exception.StackTrace;
                else
                    trace = exception.StackTrace + kLineEnd + trace;

                string text = exception.GetType().Name;
                string exceptionMessage = "";
                if (exception.Message != null)
                    exceptionMessage = exception.Message;
                if (exceptionMessage.Trim().Length != 0)
                    text = text + kMessageSeparator + exceptionMessage;
                message = text;

                if (exception.InnerException != null)
                    trace = kRethrownAs + text + kLineEnd + trace;
                exception = exception.InnerException;
            }

            builder.Append(trace + kLineEnd);
            StackTrace current = new StackTrace(1, true);
            builder.Append(ExtractFormattedStackTrace(current));
            stackTrace = builder.ToString();
        }

        static bool HidesFilePosition(MethodBase method, Type type)
        {
            for (int i = 0; i < s_HiddenPositionTypes.GetLength(0); ++i)
            {
                if (type.Name == s_HiddenPositionTypes[i, 0] && type.Namespace == s_HiddenPositionTypes[i, 1])
                    return true;
            }
            return method.Name == s_HiddenPositionMethod[0] && type.Name == s_HiddenPositionMethod[1] && type.Namespace == s_HiddenPositionMethod[2];
        }

        static string ExtractFormattedStackTrace(StackTrace trace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;

                string typeNamespace = type.Namespace;
                if (!string.IsNullOrEmpty(typeNamespace))
                {
                    builder.Append(typeNamespace);
                    builder.Append(kNamespaceSeparator);
                }
                builder.Append(type.Name);
                builder.Append(kMemberSeparator);
                builder.Append(method.Name);
                builder.Append(kParametersOpen);
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p != 0)
                        builder.Append(kParameterSeparator);
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(kParametersClose);

                string fileName = frame.GetFileName();
                if (fileName != null && !HidesFilePosition(method, type))
                {
                    builder.Append(kFilePositionOpen);
                    string shown = fileName.Replace("\\", "/");
                    if (!string.IsNullOrEmpty(s_ProjectFolder) && shown.StartsWith(s_ProjectFolder))
                        shown = shown.Substring(s_ProjectFolder.Length, shown.Length - s_ProjectFolder.Length);
                    builder.Append(shown);
                    builder.Append(kMemberSeparator);
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(kParametersClose);
                }
                builder.Append(kLineEnd);
            }
            return builder.ToString();
        }
    }
}
