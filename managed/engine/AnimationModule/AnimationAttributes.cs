using System;

namespace VuzadEngine.Animations
{
    // Marks a script field that animation curves must not bind, nor any field inside it.
    [AttributeUsage(AttributeTargets.Field | AttributeTargets.Property)]
    public class NotKeyableAttribute : Attribute
    {
    }
}

namespace VuzadEngine
{
    // Marks a state machine behaviour whose one instance is shared by every animator that plays
    // its state.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SharedBetweenAnimatorsAttribute : Attribute
    {
    }
}
