using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace VuzadEngine.Events
{
    // The callable entries of one event: persistent ones first, then run-time ones. An invocation
    // walks the execution list, so changes made while it runs take effect at the next one.
    class ListenerCallList
    {
        readonly List<ListenerCall> m_PersistentCalls = new List<ListenerCall>();
        readonly List<ListenerCall> m_RuntimeCalls = new List<ListenerCall>();
        readonly ExecutingCalls m_ExecutingCalls = new ExecutingCalls();
        bool m_NeedsUpdate = true;

        public int Count
        {
            get { return m_PersistentCalls.Count + m_RuntimeCalls.Count; }
        }

        public void AddPersistentCall(ListenerCall call)
        {
            m_PersistentCalls.Add(call);
            m_NeedsUpdate = true;
        }

        public void AddListener(ListenerCall call)
        {
            m_RuntimeCalls.Add(call);
            m_NeedsUpdate = true;
        }

        // Removes every run-time entry that calls the method on the target; persistent entries stay.
        public void RemoveListener(object target, MethodInfo method)
        {
            List<ListenerCall> found = new List<ListenerCall>();
            for (int i = 0; i < m_RuntimeCalls.Count; i++)
                if (m_RuntimeCalls[i].Find(target, method))
                    found.Add(m_RuntimeCalls[i]);
            m_RuntimeCalls.RemoveAll(found.Contains);
            m_NeedsUpdate = true;
        }

        public void ClearPersistent()
        {
            m_PersistentCalls.Clear();
            m_NeedsUpdate = true;
        }

        // Inlined into every invocation; the rebuild is out of line.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public ExecutingCalls PrepareInvoke()
        {
            if (m_NeedsUpdate)
                UpdateExecutingCalls();
            return m_ExecutingCalls;
        }

        void UpdateExecutingCalls()
        {
            m_ExecutingCalls.Clear();
            m_ExecutingCalls.AddRange(m_PersistentCalls);
            m_ExecutingCalls.AddRange(m_RuntimeCalls);
            m_NeedsUpdate = false;
        }
    }

    // The entries an invocation walks: an array filled in place and its count, read directly by
    // the invocation loops (the generic list's indexer is a shared-code call per entry). Next to
    // each entry the invocation may keep its callback once it found the callback's target to be
    // no engine object: such a callback is always allowed, as a delegate's target never changes,
    // so it is not checked again while the entry holds it.
    sealed class ExecutingCalls
    {
        internal ListenerCall[] m_Items = new ListenerCall[0];
        internal Delegate[] m_AllowedCallbacks = new Delegate[0];
        internal int m_Count;

        public void Clear()
        {
            Array.Clear(m_Items, 0, m_Count);
            Array.Clear(m_AllowedCallbacks, 0, m_Count);
            m_Count = 0;
        }

        public void AddRange(List<ListenerCall> calls)
        {
            int needed = m_Count + calls.Count;
            if (needed > m_Items.Length)
            {
                int capacity = Math.Max(needed, m_Items.Length * 2);
                Array.Resize(ref m_Items, capacity);
                Array.Resize(ref m_AllowedCallbacks, capacity);
            }
            calls.CopyTo(m_Items, m_Count);
            m_Count = needed;
        }
    }
}
