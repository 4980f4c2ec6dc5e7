using System;
using System.Reflection;

namespace ScriptingTests
{
    // Hands the engine's unhandled-exception handler what the application domain's event would.
    public static class UnhandledExceptions
    {
        static void Raise(object exceptionObject)
        {
            MethodInfo handler = typeof(VuzadEngine.UnhandledExceptionHandler).GetMethod(
                "HandleUnhandledException", BindingFlags.NonPublic | BindingFlags.Static);
            handler.Invoke(null, new object[] { null, new UnhandledExceptionEventArgs(exceptionObject, true) });
        }

        public static void RaiseException(string message)
        {
            Raise(new InvalidOperationException(message, new ArgumentException("torn by the cat")));
        }
        public static void RaiseNonException() { Raise("not an exception"); }
    }
}
