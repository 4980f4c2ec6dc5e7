using System;

namespace ScriptingTests
{
    [AttributeUsage(AttributeTargets.All)]
    public class MarkAttribute : Attribute
    {
        public int value;
        public MarkAttribute(int value) { this.value = value; }
    }

    public class ThrowingAttribute : Attribute
    {
        public ThrowingAttribute() { throw new InvalidOperationException("attribute"); }
    }

    [Mark(7)]
    public class Marked
    {
        [Mark(8)]
        public void MarkedMethod() { }
        public void PlainMethod() { }
    }

    [Throwing]
    [Mark(9)]
    public class MarkedWithThrowing
    {
    }
}
