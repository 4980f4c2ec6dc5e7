using System;

namespace ScriptingTests
{
    public class Base
    {
        public int Inherited() { return 1; }
        public static int StaticOnBase() { return 2; }
        public virtual int Virtual() { return 10; }
    }

    public class Derived : Base
    {
        public T Pick<T>(T value) { return value; }
        public int Pick(int value) { return value + 1; }
        public static int Mixed() { return 3; }
        public int Mixed(int value) { return value; }
        public int Overloaded(int value) { return 1; }
        public int Overloaded(float value) { return 2; }
        public int Overloaded(int a, int b) { return 3; }
        public override int Virtual() { return 20; }
    }

    public class Outer
    {
        public class Middle
        {
            public class Inner
            {
            }
        }
    }

    public class Box<T>
    {
        public T value;
    }

    public interface IShape
    {
        int Corners();
    }

    public abstract class Shape : IShape
    {
        public abstract int Corners();
    }

    [Serializable]
    public sealed class Square : Shape
    {
        public override int Corners() { return 4; }
    }

    public enum Small : byte
    {
        A,
        B,
    }

    public enum Wide : long
    {
        A,
    }

    public struct Pair
    {
        public int first;
        public float second;
    }

    public unsafe struct FixedInts
    {
        public fixed int values[4];
    }

    public class Fields
    {
        public static int s_Static;
        public const int kConstant = 3;
        [NonSerialized] int m_Private;
        public Small small;
        public Pair pair;
        public string text;
        public Box<int> box;
        public FixedInts fixedInts;

        public int Private() { return m_Private; }
        public static void Split(string text, out string first, ref string second)
        {
            first = text.Substring(0, 1);
            second = text.Substring(1);
        }
    }

    public class ListOwner
    {
        public System.Collections.Generic.List<int> numbers = new System.Collections.Generic.List<int>();
        public System.Collections.Generic.Dictionary<string, int> names = new System.Collections.Generic.Dictionary<string, int>();
    }

    public class EngineObjectSubclass : VuzadEngine.Object
    {
        public int extra;
    }
}

namespace ScriptingTests
{
    public class ConstructedEngineObject : VuzadEngine.Object
    {
        public int counter;
        public ConstructedEngineObject() { counter = 5; }
    }

    public class ThrowingEngineObject : VuzadEngine.Object
    {
        public ThrowingEngineObject() { throw new System.InvalidOperationException("engine object constructor"); }
    }
}
