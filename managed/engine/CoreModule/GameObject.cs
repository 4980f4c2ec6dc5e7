using System;

namespace VuzadEngine
{
    // The scene object components are attached to.
    public sealed partial class GameObject : Object
    {
    }
}
