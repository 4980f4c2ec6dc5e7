using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine;
using VuzadEngine.Scripting.APIUpdating;
using Random = VuzadEngine.Random;

#pragma warning disable 618 // the obsolete fixture types are the point
// A caller in the global namespace, for the stack formatting.
public static class GlobalFrame
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    public static string Capture()
    {
        return StackTraceUtility.ExtractStackTrace();
    }
}

namespace ScriptingTests
{
    namespace Redirection
    {
        [MovedFrom("OldName", "Old.Space", "OldAssembly")]
        public class MovedOnce
        {
        }

        public class MovedOnceChild : MovedOnce
        {
        }

        [MovedFrom("First", null, null)]
        [MovedFrom("Second", null, null)]
        public class MovedTwice
        {
        }

        [Obsolete("Use NewName instead (VuzadUpgradable) -> [Other.Assembly] New.Space.NewName")]
        public class ToAssemblyAndNamespace
        {
        }

        [Obsolete("Use NewName instead (VuzadUpgradable) -> NewName")]
        public class ToBareName
        {
        }

        [Obsolete("Use NewName instead (VuzadUpgradable) ->  [Other.Assembly]NewName ")]
        public class ToAssemblyOnly
        {
        }

        [Obsolete("(VuzadUpgradable) -> [Other.Assembly New.Space.NewName")]
        public class UnclosedAssembly
        {
        }

        [Obsolete("Use NewName instead -> New.Space.NewName")]
        public class WithoutMarker
        {
        }

        [Obsolete("Nothing follows (VuzadUpgradable) ->   ")]
        public class EmptyTarget
        {
        }

        [Obsolete("(VuzadUpgradable) -> A")]
        [MovedFrom("Both", "Old", "OldAssembly")]
        public class Plain
        {
        }
    }

    // The engine's named entries of the core module and its small value types, called as the
    // engine calls them (reflection for the internal ones).
    public static class CoreEntryChecks
    {
        static string Text(object value)
        {
            return value == null ? "null" : value.ToString();
        }

        // "<answer>|<assembly>|<namespace>|<class>" of one of the two redirection lookups.
        public static string Redirection(string lookup, string typeName)
        {
            Type helpers = typeof(VuzadEngine.Object).Assembly.GetType("VuzadEngine._Scripting.APIUpdating.APIUpdaterRuntimeHelpers");
            Type type = typeof(CoreEntryChecks).Assembly.GetType("ScriptingTests.Redirection." + typeName);
            object[] arguments = { type, null, null, null };
            try
            {
                bool answer = (bool)helpers.GetMethod(lookup, BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
                return (answer ? "true" : "false") + "|" + Text(arguments[1]) + "|" + Text(arguments[2]) + "|" + Text(arguments[3]);
            }
            catch (TargetInvocationException exception)
            {
                return exception.InnerException.GetType().Name;
            }
        }

        public static bool IsManagedCodeWorking()
        {
            Type utility = typeof(VuzadEngine.Object).Assembly.GetType("VuzadEngine.ScriptingUtility");
            return (bool)utility.GetMethod("IsManagedCodeWorking", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, null);
        }

        // Writes through a log writer of its own: a character, a text, a null text, part of a
        // buffer and a line; answers what a null buffer raises.
        public static string LogWriterForms()
        {
            VuzadLogWriter writer = new VuzadLogWriter();
            writer.Write('<');
            writer.Write("text");
            writer.Write((string)null);
            writer.Write("xbufferx".ToCharArray(), 1, 6);
            writer.WriteLine(">");
            try
            {
                writer.Write((char[])null, 0, 1);
                return "no exception";
            }
            catch (ArgumentNullException)
            {
                return "ArgumentNullException";
            }
        }

        // The unhandled-exception handler's logging of an exception two inner exceptions deep.
        public static void PrintNested()
        {
            Exception nested = new InvalidOperationException("outermost", new ArgumentException("middle", new FormatException("innermost")));
            typeof(UnhandledExceptionHandler).GetMethod("PrintException", BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, new object[] { nested });
        }

        public static void Print(string message)
        {
            MonoBehaviour.print(message);
        }

        sealed class Tracked : TrackedReference
        {
            public Tracked(long pointer)
            {
                m_Ptr = new IntPtr(pointer);
            }
        }

        static List<string> s_Failures;

        static void Check(bool holds, string what)
        {
            if (!holds)
                s_Failures.Add(what);
        }

        sealed class Invoked
        {
            string Greet() { return "no argument"; }
            string Greet(object value) { return "argument " + value; }
        }

        static Exception Thrown(Func<Exception> make)
        {
            try
            {
                throw make();
            }
            catch (Exception exception)
            {
                return exception;
            }
        }

        // The stack and exception texts and the coroutine set-up entries; lists the checks that
        // failed, one per line.
        public static string StackAndSetupEntries()
        {
            s_Failures = new List<string>();

            Check(GlobalFrame.Capture().StartsWith("GlobalFrame:Capture ()\n"), "a global-namespace frame has no namespace");
            string message, trace;
            StackTraceUtility.ExtractStringFromExceptionInternal(Thrown(() => new InvalidOperationException("   ")), out message, out trace);
            Check(message == "InvalidOperationException", "a blank message gives the type name alone");
            Exception inner = Thrown(() => new ArgumentException("inner cause"));
            Exception outer = Thrown(() => new InvalidOperationException("outer failure", inner));
            StackTraceUtility.ExtractStringFromExceptionInternal(outer, out message, out trace);
            int innerAt = trace.IndexOf(inner.StackTrace, StringComparison.Ordinal);
            int rethrowAt = trace.IndexOf("Rethrow as InvalidOperationException: outer failure\n", StringComparison.Ordinal);
            int outerAt = trace.IndexOf(outer.StackTrace, rethrowAt < 0 ? 0 : rethrowAt, StringComparison.Ordinal);
            Check(message.StartsWith("ArgumentException: inner cause"), "the message is the innermost exception's");
            Check(innerAt == 0 && rethrowAt > innerAt && outerAt > rethrowAt, "inner trace, rethrow line, outer trace");
            bool refused = false;
            try
            {
                StackTraceUtility.ExtractStringFromExceptionInternal("not an exception", out message, out trace);
            }
            catch (ArgumentException)
            {
                refused = true;
            }
            Check(refused, "a non-exception is refused");

            Invoked target = new Invoked();
            Check((string)SetupCoroutine.InvokeMember(target, "Greet", null) == "no argument", "InvokeMember without a variable passes no argument");
            Check((string)SetupCoroutine.InvokeMember(target, "Greet", 7) == "argument 7", "InvokeMember passes the variable");
            refused = false;
            try
            {
                SetupCoroutine.InvokeMoveNext(new List<int>().GetEnumerator(), IntPtr.Zero);
            }
            catch (ArgumentException)
            {
                refused = true;
            }
            Check(refused, "InvokeMoveNext refuses a zero address");
            return string.Join("\n", s_Failures.ToArray());
        }

        // Lists the checks that failed, one per line (empty when all hold).
        public static string ValueTypes()
        {
            s_Failures = new List<string>();

            Plane plane = new Plane(new Vector3(0, 2, 0), new Vector3(0, 3, 0));
            Check(plane.normal.Equals(Vector3.up) && plane.distance == -3.0f, "Plane normalises its normal");
            float enter;
            Check(plane.Raycast(new Ray(Vector3.zero, Vector3.up), out enter) && enter == 3.0f, "Plane.Raycast hits ahead");
            enter = 5.0f;
            Check(!plane.Raycast(new Ray(Vector3.zero, Vector3.right), out enter) && enter == 0.0f, "a parallel ray misses with enter 0");
            Check(!plane.Raycast(new Ray(new Vector3(0, 5, 0), Vector3.up), out enter) && enter == -2.0f, "a plane behind the ray writes a negative enter");
            Check(new IntSpan(3, 4).end == 7, "IntSpan end");
            ValueRangeAttribute range = new ValueRangeAttribute(-1.5f, 2.5f);
            Check(range.min == -1.5f && range.max == 2.5f && range is PropertyAttribute, "ValueRangeAttribute");

            Rect inverted = Rect.OrderMinMax(new Rect(5, 5, -10, -4));
            Check(inverted.Equals(new Rect(-5, 1, 10, 4)), "Rect.OrderMinMax");

            Tracked zero = new Tracked(0), first = new Tracked(0x123456789L), same = new Tracked(0x123456789L);
            Check(zero == null && null == zero && zero.Equals(null), "a zero TrackedReference equals null");
            Check(first != null && first == same && first.Equals(same) && !first.Equals("text"), "TrackedReference compares pointers");
            Check(first.GetHashCode() == 0x23456789, "TrackedReference hash is the pointer's low 32 bits");

            Resolution mode = new Resolution();
            mode.width = 2048;
            mode.height = 1536;
            mode.refreshRate = 60;
            Check(mode.ToString() == "2048 x 1536 @ 60Hz", "Resolution.ToString");

            Quaternion q = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            Check(!(q == new Quaternion(-0.5f, -0.5f, -0.5f, -0.5f)), "a quaternion and its negation are unequal");
            Quaternion nearly = new Quaternion(1, 0, 0, 0);
            Quaternion tilted = new Quaternion(0.9999995f, 0.001f, 0, 0);
            Check(nearly == tilted && !nearly.Equals(tilted), "Quaternion == by dot, Equals exact");
            Check(!q.Equals((object)new Vector4(0.5f, 0.5f, 0.5f, 0.5f)), "Quaternion.Equals of another boxed struct");
            float barelyBelow = Quaternion.Euler(0, -0.001f, 0).eulerAngles.y;
            Check(Math.Abs(Quaternion.Euler(0, -1, 0).eulerAngles.y - 359.0f) < 1e-3f && barelyBelow < 0.0f && barelyBelow > -0.002f, "eulerAngles wrap window");
            Quaternion twice = new Quaternion(0, 0, 0, 2);
            Check(Quaternion.Inverse(new Quaternion(2, 0, 0, 0)).Equals(new Quaternion(-2, 0, 0, 0)) && Quaternion.Inverse(twice).Equals(twice), "Inverse keeps the length");
            Quaternion look = Quaternion.identity;
            look.SetToLookRotation(Vector3.right, Vector3.up);
            Check(Math.Abs((look * Vector3.forward).x - 1.0f) < 1e-5f, "SetToLookRotation");

            Check(Random.Range(0, 1) == 0 && Random.Range(7, 7) == 7, "integer ranges of one value");
            bool high = false, low = false, outside = false;
            for (int i = 0; i < 400; ++i)
            {
                int n = Random.Range(10, 0);
                high |= n == 10;
                low |= n == 1;
                outside |= n < 1 || n > 10;
            }
            Check(high && low && !outside, "a reversed integer range runs from max + 1 to min");

            return string.Join("\n", s_Failures.ToArray());
        }
    }
}
#pragma warning restore 618
