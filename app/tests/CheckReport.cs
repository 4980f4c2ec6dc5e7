using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;

namespace PictureBookTests
{
    // What the app's test behaviours print, one line each, for the test program to read:
    // "app-check NAME ok" or "app-check NAME failed: WHY".
    public static class CheckReport
    {
        public static void Report(string name, string failure)
        {
            Debug.Log("app-check " + name + (string.IsNullOrEmpty(failure) ? " ok" : " failed: " + failure));
        }

        public static void Note(string text)
        {
            Debug.Log("app-note " + text);
        }

        // The object's identity hash, as the recording rows print it.
        public static uint Identity(object target)
        {
            return (uint)System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(target);
        }

        public static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        public static string Text(Vector3 value)
        {
            return "(" + Text(value.x) + ", " + Text(value.y) + ", " + Text(value.z) + ")";
        }

        // Bit for bit, not within the vectors' tolerance.
        public static bool Same(Vector3 a, Vector3 b)
        {
            return a.x.Equals(b.x) && a.y.Equals(b.y) && a.z.Equals(b.z);
        }

        public static bool Same(List<Vector3> a, List<Vector3> b)
        {
            if (a.Count != b.Count)
                return false;
            for (int i = 0; i < a.Count; ++i)
                if (!Same(a[i], b[i]))
                    return false;
            return true;
        }

        public static string Expect(bool holds, string what)
        {
            return holds ? "" : what;
        }

        // The first failure of the list, or "".
        public static string First(params string[] failures)
        {
            foreach (string failure in failures)
                if (!string.IsNullOrEmpty(failure))
                    return failure;
            return "";
        }

        public static string Joined<T>(IEnumerable<T> values)
        {
            List<string> texts = new List<string>();
            foreach (T value in values)
                texts.Add(value.ToString());
            return string.Join(" ", texts.ToArray());
        }
    }
}
