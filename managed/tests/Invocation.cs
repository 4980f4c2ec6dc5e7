using System;
using System.Runtime.CompilerServices;

namespace ScriptingTests
{
    public class Calls
    {
        public int counter;

        public Calls() { counter = 5; }

        public static string Echo(string text) { return text; }
        public static int Length(string text) { return text == null ? -1 : text.Length; }
        public static bool IsTrue(bool value) { return value; }
        public static double Sum(int a, float b, double c, long d, ulong e, Small f) { return a + b + c + d + e + (int)f; }
        public static int SumPair(Pair pair) { return pair.first + (int)pair.second; }
        public static int Count(int[] values) { return values == null ? -1 : values.Length; }
        public static void Produce(out string result) { result = "produced"; }
        public static IntPtr Address(IntPtr value) { return value; }
        public int Add(int value) { counter += value; return counter; }
        public static void Throw(string message) { throw new InvalidOperationException(message); }
        public static bool ThrowBool() { throw new ArgumentException("no bool"); }
        public static void ThrowNested()
        {
            try
            {
                throw new ArgumentException("inner");
            }
            catch (Exception inner)
            {
                throw new InvalidOperationException("outer", inner);
            }
        }
        public static void ThrowNullMessage() { throw new NullMessageException(); }
    }

    public class NullMessageException : Exception
    {
        public override string Message { get { return null; } }
    }

    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new InvalidOperationException("constructor"); }
    }

    public class ThrowingStaticConstructor
    {
        public static int value;
        static ThrowingStaticConstructor() { throw new InvalidOperationException("static constructor"); }
    }

    // Calls into native code registered by the tests.
    public static class Natives
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeAdd(int a, int b);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseFromNative(int kind);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EarlyRegistered();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NativeString(string text);

        public static int CallAdd(int a, int b) { return NativeAdd(a, b); }
        public static string CallRaise(int kind)
        {
            try
            {
                RaiseFromNative(kind);
                return "no exception";
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }
        public static int CallEarly() { return EarlyRegistered(); }
        public static string CallNativeString(string text) { return NativeString(text); }
        public static string CallUnbound()
        {
            try
            {
                // A row that has no native body yet (an extern property getter, reached by reflection on
                // an object no engine object stands behind: the staged body checks nothing).
                object collider = System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(VuzadEngine.Collider));
                typeof(VuzadEngine.Collider).GetProperty("isTrigger").GetGetMethod().Invoke(collider, null);
                return "no exception";
            }
            catch (System.Reflection.TargetInvocationException wrapped)
            {
                return wrapped.InnerException.GetType().FullName + "|" + wrapped.InnerException.Message;
            }
        }
    }

    // Stands in for the managed debug handler: records what it was offered.
    public static class DebugHandlerProbe
    {
        static bool handles;
        static int calls;
        static object context;

        public static void Reset(bool handle) { handles = handle; calls = 0; context = null; }
        public static bool Handle(Exception exception, object offered) { ++calls; context = offered; return handles; }
        public static int Calls() { return calls; }
        public static bool ContextIs(object expected) { return ReferenceEquals(context, expected); }
    }
}
