using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.UI;

namespace ScriptingTests
{
    public static class UIHelperChecks
    {
        static string Items(IndexedUniqueList<string> set)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < set.Count; i++)
            {
                if (set.IndexOf(set[i]) != i)
                    text.Append("(position of ").Append(set[i]).Append(" is ").Append(set.IndexOf(set[i])).Append(')');
                text.Append(set[i]);
            }
            return text.ToString();
        }

        static IndexedUniqueList<string> Set(string items)
        {
            IndexedUniqueList<string> set = new IndexedUniqueList<string>();
            foreach (char c in items)
                set.Add(c.ToString());
            return set;
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        // Removals fill the freed position with the last item; the map follows every change.
        public static string DenseSet()
        {
            StringBuilder result = new StringBuilder();
            IndexedUniqueList<string> set = Set("abc");
            set.RemoveAt(0);
            result.Append(Items(set)).Append('|');
            set = Set("abc");
            set.RemoveAt(2);
            result.Append(Items(set)).Append('|');

            set = Set("abcd");
            StringBuilder tested = new StringBuilder();
            set.RemoveAll(item => { tested.Append(item); return item == "a" || item == "d"; });
            result.Append(tested).Append(' ').Append(Items(set)).Append('|');

            set = Set("abc");
            set[1] = "x";
            result.Append(Items(set)).Append(set.Contains("b") ? " has b" : " no b").Append('|');
            result.Append(set.AddUnique("a")).Append(set.Count).Append(set.IndexOf("q")).Append('|');

            set = Set("dbca");
            set.Sort(string.CompareOrdinal);
            result.Append(Items(set)).Append('|');
            result.Append(Raised(() => { foreach (string s in set) { } })).Append(' ');
            result.Append(Raised(() => set.Insert(0, "z"))).Append(' ').Append(set.IsReadOnly).Append('|');

            // Refused additions leave the list and the map agreeing.
            result.Append(Raised(() => set.Add("a"))).Append(' ');
            result.Append(Raised(() => set.Add(null))).Append(' ');
            result.Append(Raised(() => set.AddUnique(null))).Append(' ');
            result.Append(Raised(() => { set[0] = "b"; })).Append(' ');
            result.Append(Raised(() => set.RemoveAt(4))).Append(' ');
            result.Append(Items(set));
            return result.ToString();
        }

        class Pooled
        {
        }

        public static string Pools()
        {
            StringBuilder result = new StringBuilder();
            ObjectPool<Pooled> pool = new ObjectPool<Pooled>(p => result.Append("get;"), p => result.Append("release ").Append(p != null).Append(';'));
            Pooled first = pool.Get();
            result.Append(pool.countAll).Append(pool.countActive).Append(pool.countInactive).Append('|');
            pool.Release(first);
            Pooled again = pool.Get();
            result.Append(ReferenceEquals(first, again)).Append(pool.countAll).Append('|');
            pool.Release(new Pooled());
            result.Append(pool.countActive).Append('|');

            List<int> list = ListPool<int>.Get();
            for (int i = 0; i < 40; i++)
                list.Add(i);
            int capacity = list.Capacity;
            ListPool<int>.Release(list);
            List<int> reused = ListPool<int>.Get();
            result.Append(ReferenceEquals(list, reused)).Append(reused.Count).Append(reused.Capacity == capacity);
            ListPool<int>.Release(reused);
            return result.ToString();
        }

        // Releases the same object twice in a row; the caller counts the logged errors.
        // "<inactive after the second release> <the next two gets hand out different objects>"
        public static string ReleaseTwice()
        {
            ObjectPool<Pooled> pool = new ObjectPool<Pooled>(null, null);
            Pooled element = pool.Get();
            pool.Release(element);
            pool.Release(element);
            int inactive = pool.countInactive;
            return inactive + " " + !ReferenceEquals(pool.Get(), pool.Get());
        }

        public static int ScratchListAllocations()
        {
            for (int i = 0; i < 10; i++)
                ListPool<Component>.Release(ListPool<Component>.Get());
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < 10000; i++)
                ListPool<Component>.Release(ListPool<Component>.Get());
            return (int)Math.Min(GC.GetAllocatedBytesForCurrentThread() - before, int.MaxValue);
        }

        class Same
        {
            public override bool Equals(object other) { return other is Same; }
            public override int GetHashCode() { return 1; }
        }

        public static string PropertyChanges()
        {
            StringBuilder result = new StringBuilder();
            int number = 3;
            result.Append(PropertyChange.SetValue(ref number, 3)).Append(number).Append(' ');
            result.Append(PropertyChange.SetValue(ref number, 4)).Append(number).Append('|');
            Same current = null;
            result.Append(PropertyChange.SetReference(ref current, null)).Append(' ');
            Same stored = new Same();
            current = stored;
            result.Append(PropertyChange.SetReference(ref current, new Same())).Append(ReferenceEquals(current, stored)).Append(' ');
            result.Append(PropertyChange.SetReference(ref current, null)).Append(current == null).Append('|');
            float nan = float.NaN;
            float zero = -0.0f;
            float spacing = 1.0f;
            result.Append(PropertyChange.SetLayoutProperty(ref nan, float.NaN)).Append(' ');
            result.Append(PropertyChange.SetLayoutProperty(ref zero, 0.0f)).Append(BitConverter.ToInt32(BitConverter.GetBytes(zero), 0) != 0).Append(' ');
            result.Append(PropertyChange.SetLayoutProperty(ref spacing, 2.0f)).Append(spacing);
            return result.ToString();
        }
    }
}
