using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // A component that can be switched on and off.
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool isActiveAndEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
