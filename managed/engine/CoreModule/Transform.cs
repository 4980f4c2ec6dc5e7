using System.Collections;

namespace VuzadEngine
{
    // The hierarchy node of a game object; enumerating it gives its children in order.
    public partial class Transform : Component, IEnumerable
    {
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
