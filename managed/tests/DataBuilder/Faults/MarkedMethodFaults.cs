using VuzadEngine;

namespace BuilderFaults
{
    // Marked methods the player cannot run, one of each kind, and one it can.
    public class Marked
    {
        [RuntimeInitializeOnLoadMethod]
        void OnInstance() { }

        [RuntimeInitializeOnLoadMethod]
        static void WithParameter(int value) { }

        [RuntimeInitializeOnLoadMethod((RuntimeInitializeLoadType)7)]
        static void Unknown() { }

        [RuntimeInitializeOnLoadMethod]
        static void Fine() { }

        public class Inner
        {
            [RuntimeInitializeOnLoadMethod]
            static void Nested() { }
        }
    }

    public class Generic<T>
    {
        [RuntimeInitializeOnLoadMethod]
        static void InGeneric() { }
    }
}
