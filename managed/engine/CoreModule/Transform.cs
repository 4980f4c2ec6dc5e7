using System.Collections;
using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // The hierarchy node of a game object; enumerating it gives its children in order.
    public class Transform : Component, IEnumerable
    {
        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform outer;
            int currentIndex = -1;

            internal Enumerator(Transform outer)
            {
                this.outer = outer;
            }

            public object Current
            {
                get { return outer.GetChild(currentIndex); }
            }

            public bool MoveNext()
            {
                return ++currentIndex < outer.childCount;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }
    }
}
