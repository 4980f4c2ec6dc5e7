using System;
using System.Globalization;
using VuzadEngine;

namespace VuzadSamplesTests
{
    // The probes' lines for the test program: "app-check NAME ok" or "app-check NAME failed: WHY",
    // and "app-note TEXT".
    public static class SampleReport
    {
        // Runs the check; a check that throws fails with the exception.
        public static void Check(string name, Func<string> check)
        {
            string failure;
            try
            {
                failure = check();
            }
            catch (Exception exception)
            {
                failure = "threw " + exception.GetType().Name + ": " + exception.Message;
            }
            Debug.Log("app-check " + name + (string.IsNullOrEmpty(failure) ? " ok" : " failed: " + failure));
        }

        public static void Note(string text)
        {
            Debug.Log("app-note " + text);
        }

        // "" when it holds, else what went wrong.
        public static string Expect(bool holds, string what)
        {
            return holds ? "" : what;
        }

        // The failures that are not "", joined.
        public static string All(params string[] failures)
        {
            return string.Join("; ", Array.FindAll(failures, failure => !string.IsNullOrEmpty(failure)));
        }

        public static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // The object's identity hash, as the recording rows print it.
        public static uint Identity(object target)
        {
            return (uint)System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(target);
        }
    }
}
