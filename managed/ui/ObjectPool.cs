using System.Collections.Generic;
using VuzadEngine.Events;

namespace VuzadEngine.UI
{
    // Reusable objects on a last-in-first-out stack, with optional callbacks when an object is
    // handed out and when it comes back. Objects are created only when the stack is empty.
    public class ObjectPool<T> where T : class, new()
    {
        const string kReleasedTwiceMessage = "Internal error. Trying to release an object that is already released to the pool.";

        readonly Stack<T> m_Stack = new Stack<T>();
        readonly VuzadEventCallback<T> m_ActionOnGet;
        readonly VuzadEventCallback<T> m_ActionOnRelease;

        public int countAll { get; private set; }

        public int countActive
        {
            get { return countAll - countInactive; }
        }

        public int countInactive
        {
            get { return m_Stack.Count; }
        }

        public ObjectPool(VuzadEventCallback<T> actionOnGet, VuzadEventCallback<T> actionOnRelease)
        {
            m_ActionOnGet = actionOnGet;
            m_ActionOnRelease = actionOnRelease;
        }

        public T Get()
        {
            T element;
            if (m_Stack.Count == 0)
            {
                element = new T();
                countAll++;
            }
            else
                element = m_Stack.Pop();
            if (m_ActionOnGet != null)
                m_ActionOnGet(element);
            return element;
        }

        // Only an immediate second release of the same object is detected; it is logged and goes
        // no further, so the object is not handed out twice.
        public void Release(T element)
        {
            if (m_Stack.Count > 0 && ReferenceEquals(m_Stack.Peek(), element))
            {
                Debug.LogError(kReleasedTwiceMessage);
                return;
            }
            if (m_ActionOnRelease != null)
                m_ActionOnRelease(element);
            m_Stack.Push(element);
        }
    }
}
