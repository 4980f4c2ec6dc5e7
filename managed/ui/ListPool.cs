using System.Collections.Generic;
using VuzadEngine.Events;

namespace VuzadEngine.UI
{
    // Scratch lists of one element type: a list is empty when it is handed out and is emptied
    // (keeping its capacity) when it comes back.
    public static class ListPool<T>
    {
        static readonly ObjectPool<List<T>> s_ListPool = new ObjectPool<List<T>>(null, new VuzadEventCallback<List<T>>(Clear));

        static void Clear(List<T> list)
        {
            list.Clear();
        }

        public static List<T> Get()
        {
            return s_ListPool.Get();
        }

        public static void Release(List<T> toRelease)
        {
            s_ListPool.Release(toRelease);
        }
    }
}
