using System;
using System.Collections;
using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // A set kept in a list with a map from each item to its position: membership, position and
    // removal cost one map lookup. A removal fills the freed position with the last item, so the
    // order survives only until the first removal that is not at the end. Walk it by position.
    public class IndexedUniqueList<T> : IList<T>
    {
        const string kInsertMessage = "Random access insertion is not supported by this list; use Add or AddUnique.";

        readonly List<T> m_List = new List<T>();
        readonly Dictionary<T, int> m_Dictionary = new Dictionary<T, int>();

        // Appends an item that is not in the set yet. The map is checked first, so a null or
        // duplicate item is refused before the list changes and the two never disagree.
        public void Add(T item)
        {
            if (item == null)
                throw new ArgumentNullException("item");
            if (m_Dictionary.ContainsKey(item))
                throw new ArgumentException("The item is in the set already.", "item");
            m_List.Add(item);
            m_Dictionary.Add(item, m_List.Count - 1);
        }

        public bool AddUnique(T item)
        {
            if (m_Dictionary.ContainsKey(item))
                return false;
            m_List.Add(item);
            m_Dictionary.Add(item, m_List.Count - 1);
            return true;
        }

        public bool Remove(T item)
        {
            int index;
            if (!m_Dictionary.TryGetValue(item, out index))
                return false;
            RemoveAt(index);
            return true;
        }

        public IEnumerator<T> GetEnumerator()
        {
            throw new NotImplementedException();
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }

        public void Clear()
        {
            m_List.Clear();
            m_Dictionary.Clear();
        }

        public bool Contains(T item)
        {
            return m_Dictionary.ContainsKey(item);
        }

        public void CopyTo(T[] array, int arrayIndex)
        {
            m_List.CopyTo(array, arrayIndex);
        }

        public int Count
        {
            get { return m_List.Count; }
        }

        public bool IsReadOnly
        {
            get { return false; }
        }

        public int IndexOf(T item)
        {
            int index;
            return m_Dictionary.TryGetValue(item, out index) ? index : -1;
        }

        public void Insert(int index, T item)
        {
            throw new NotSupportedException(kInsertMessage);
        }

        public void RemoveAt(int index)
        {
            T item = m_List[index];
            m_Dictionary.Remove(item);
            int last = m_List.Count - 1;
            if (index != last)
            {
                T moved = m_List[last];
                m_List[index] = moved;
                m_Dictionary[moved] = index;
            }
            m_List.RemoveAt(last);
        }

        // Replacing an item by one present elsewhere in the set is refused before anything changes.
        public T this[int index]
        {
            get { return m_List[index]; }
            set
            {
                T old = m_List[index];
                if (value == null)
                    throw new ArgumentNullException("value");
                int at;
                if (m_Dictionary.TryGetValue(value, out at) && at != index)
                    throw new ArgumentException("The item is in the set already.", "value");
                m_Dictionary.Remove(old);
                m_List[index] = value;
                m_Dictionary.Add(value, index);
            }
        }

        // Tests every item present at the start once; a removed item's position is tested again
        // since it now holds the former last item.
        public void RemoveAll(Predicate<T> match)
        {
            int i = 0;
            while (i < m_List.Count)
            {
                T item = m_List[i];
                if (match(item))
                    Remove(item);
                else
                    i++;
            }
        }

        public void Sort(Comparison<T> sortLayoutFunction)
        {
            m_List.Sort(sortLayoutFunction);
            for (int i = 0; i < m_List.Count; i++)
                m_Dictionary[m_List[i]] = i;
        }
    }
}
