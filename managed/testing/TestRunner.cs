using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

// The test programs of the plain managed libraries (run under the mono launcher): a [Test] mark,
// the checks and the runner that calls every marked method of the program.
namespace VuzadTesting
{
    // Marks a static test method: it passes when it returns, and fails on any exception.
    [AttributeUsage(AttributeTargets.Method)]
    sealed class TestAttribute : Attribute
    {
    }

    sealed class CheckFailed : Exception
    {
        public CheckFailed(string message)
            : base(message)
        {
        }
    }

    static class Check
    {
        public static void True(bool condition, string what)
        {
            if (!condition)
                throw new CheckFailed(what);
        }

        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new CheckFailed(string.Format("{0}: expected <{1}>, got <{2}>", what, expected, actual));
        }

        public static void Sequence<T>(IEnumerable<T> expected, IEnumerable<T> actual, string what)
        {
            if (!expected.SequenceEqual(actual))
                throw new CheckFailed(string.Format("{0}: expected [{1}], got [{2}]", what, string.Join(" | ", expected), string.Join(" | ", actual)));
        }

        // The exception of exactly type T that the action throws.
        public static T Throws<T>(Action action, string what)
            where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception error)
            {
                if (error.GetType() == typeof(T))
                    return (T)error;
                throw new CheckFailed(string.Format("{0}: expected {1}, got {2}: {3}", what, typeof(T).Name, error.GetType().Name, error.Message));
            }
            throw new CheckFailed(string.Format("{0}: expected {1}, nothing was thrown", what, typeof(T).Name));
        }
    }

    // Runs every [Test] method of the program whose "Class.Method" name contains the filter text.
    // Usage: <program>.exe SCRIPTS_DIR [FILTER]; prepare runs first, stop after the last test.
    static class TestRunner
    {
        public static string ScriptsFolder { get; private set; }

        public static int Run(string[] arguments, Action prepare, Action stop)
        {
            Assembly program = Assembly.GetCallingAssembly();
            if (arguments.Length < 1)
            {
                Console.Error.WriteLine("usage: {0}.exe SCRIPTS_DIR [FILTER]", program.GetName().Name);
                return 2;
            }
            ScriptsFolder = arguments[0];
            prepare();
            string filter = arguments.Length > 1 ? arguments[1] : "";
            var tests = program.GetTypes()
                            .SelectMany(t => t.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic))
                            .Where(m => m.GetCustomAttributes(typeof(TestAttribute), false).Length > 0)
                            .Select(m => new {Name = m.DeclaringType.Name + "." + m.Name, Method = m})
                            .Where(t => t.Name.Contains(filter))
                            .OrderBy(t => t.Name, StringComparer.Ordinal)
                            .ToList();
            int passed = 0;
            var failed = new List<string>();
            try
            {
                foreach (var test in tests)
                {
                    try
                    {
                        test.Method.Invoke(null, null);
                        ++passed;
                    }
                    catch (TargetInvocationException error)
                    {
                        failed.Add(test.Name);
                        Console.WriteLine("[  FAILED  ] {0}: {1}", test.Name, Describe(error.InnerException));
                    }
                }
            }
            finally
            {
                stop();
            }
            Console.WriteLine("{0} passed, {1} failed", passed, failed.Count);
            return failed.Count == 0 && tests.Count > 0 ? 0 : 1;
        }

        static string Describe(Exception error)
        {
            return error is CheckFailed ? error.Message : error.ToString();
        }
    }
}
