using System;

namespace VuzadEngine
{
    // Hands managed exceptions that nothing handled to the engine's native handler, after logging
    // them with their inner exceptions.
    public static partial class UnhandledExceptionHandler
    {
        static UnhandledExceptionEventHandler s_Handler;

        static void RegisterUECatcher()
        {
            if (s_Handler == null)
                s_Handler = HandleUnhandledException;
            AppDomain.CurrentDomain.UnhandledException += s_Handler;
        }

        static void HandleUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception exception = args.ExceptionObject as Exception;
            if (exception != null)
            {
                PrintException(exception);
                iOSNativeUnhandledExceptionHandler(exception.GetType().Name, exception.Message, exception.StackTrace);
            }
            else
            {
                iOSNativeUnhandledExceptionHandler(null, null, null);
            }
        }

        static void PrintException(Exception exception)
        {
            for (Exception current = exception; current != null; current = current.InnerException)
                Debug.LogException(current);
        }
    }
}
