using System;
using System.Collections.Generic;
using System.Reflection;

namespace VuzadEngine.Events
{
    // The callable entries of one event: persistent ones first, then run-time ones. An invocation
    // walks the execution list, so changes made while it runs take effect at the next one.
    class ListenerCallList
    {
        readonly List<ListenerCall> m_PersistentCalls = new List<ListenerCall>();
        readonly List<ListenerCall> m_RuntimeCalls = new List<ListenerCall>();
        readonly List<ListenerCall> m_ExecutingCalls = new List<ListenerCall>();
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

        public List<ListenerCall> PrepareInvoke()
        {
            if (m_NeedsUpdate)
            {
                m_ExecutingCalls.Clear();
                m_ExecutingCalls.AddRange(m_PersistentCalls);
                m_ExecutingCalls.AddRange(m_RuntimeCalls);
                m_NeedsUpdate = false;
            }
            return m_ExecutingCalls;
        }
    }
}
