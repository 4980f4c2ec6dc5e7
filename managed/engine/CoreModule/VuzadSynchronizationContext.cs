using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;

namespace VuzadEngine
{
    // The main thread's synchronization context: work posted or sent from any thread is queued
    // and run on the main thread when the engine's frame step calls ExecuteTasks.
    internal sealed class VuzadSynchronizationContext : SynchronizationContext
    {
        const int kInitialCapacity = 20;

        // Shared with the copies of this context; also the lock of the queue.
        readonly List<WorkRequest> m_AsyncWorkQueue;
        // The requests being run in this frame; only the main thread touches it.
        readonly List<WorkRequest> m_CurrentFrameWork = new List<WorkRequest>(kInitialCapacity);
        readonly int m_MainThreadID;
        int m_TrackedCount = 0;

        VuzadSynchronizationContext(int mainThreadID)
        {
            m_AsyncWorkQueue = new List<WorkRequest>(kInitialCapacity);
            m_MainThreadID = mainThreadID;
        }

        VuzadSynchronizationContext(List<WorkRequest> queue, int mainThreadID)
        {
            m_AsyncWorkQueue = queue;
            m_MainThreadID = mainThreadID;
        }

        // On the main thread the callback runs at once; another thread waits until the main thread
        // has run it (also when it threw).
        public override void Send(SendOrPostCallback callback, object state)
        {
            if (m_MainThreadID == Thread.CurrentThread.ManagedThreadId)
            {
                callback(state);
                return;
            }
            using (ManualResetEvent waitHandle = new ManualResetEvent(false))
            {
                lock (m_AsyncWorkQueue)
                    m_AsyncWorkQueue.Add(new WorkRequest(callback, state, waitHandle));
                waitHandle.WaitOne();
            }
        }

        public override void OperationStarted() { Interlocked.Increment(ref m_TrackedCount); }
        public override void OperationCompleted() { Interlocked.Decrement(ref m_TrackedCount); }

        public override void Post(SendOrPostCallback callback, object state)
        {
            lock (m_AsyncWorkQueue)
                m_AsyncWorkQueue.Add(new WorkRequest(callback, state));
        }

        public override SynchronizationContext CreateCopy()
        {
            return new VuzadSynchronizationContext(m_AsyncWorkQueue, m_MainThreadID);
        }

        // Runs what was queued before the call, in order of arrival; work queued meanwhile waits
        // for the next call. The lock is held only while the requests move.
        void Exec()
        {
            lock (m_AsyncWorkQueue)
            {
                m_CurrentFrameWork.AddRange(m_AsyncWorkQueue);
                m_AsyncWorkQueue.Clear();
            }
            for (int i = 0; i < m_CurrentFrameWork.Count; ++i)
                m_CurrentFrameWork[i].Invoke();
            m_CurrentFrameWork.Clear();
        }

        // Read without the lock: enough for the polling of ExecutePendingTasks.
        bool HasPendingTasks()
        {
            return m_AsyncWorkQueue.Count != 0 || m_TrackedCount != 0;
        }

        static void InitializeSynchronizationContext()
        {
            SynchronizationContext.SetSynchronizationContext(new VuzadSynchronizationContext(Thread.CurrentThread.ManagedThreadId));
        }

        // Nothing when scripts replaced the main thread's context with another kind.
        static void ExecuteTasks()
        {
            VuzadSynchronizationContext context = SynchronizationContext.Current as VuzadSynchronizationContext;
            if (context != null && context.GetType() == typeof(VuzadSynchronizationContext))
                context.Exec();
        }

        // Runs passes until no work or tracked operation is left or the time is up (checked
        // before each pass); true when nothing is left.
        static bool ExecutePendingTasks(long millisecondsTimeout)
        {
            VuzadSynchronizationContext context = SynchronizationContext.Current as VuzadSynchronizationContext;
            if (context == null || context.GetType() != typeof(VuzadSynchronizationContext))
                return true;
            Stopwatch stopwatch = Stopwatch.StartNew();
            while (context.HasPendingTasks())
            {
                if (stopwatch.ElapsedMilliseconds > millisecondsTimeout)
                    break;
                context.Exec();
                Thread.Sleep(1);
            }
            return !context.HasPendingTasks();
        }

        struct WorkRequest
        {
            readonly SendOrPostCallback m_Callback;
            readonly object m_State;
            readonly ManualResetEvent m_WaitHandle;

            public WorkRequest(SendOrPostCallback callback, object state, ManualResetEvent waitHandle = null)
            {
                m_Callback = callback;
                m_State = state;
                m_WaitHandle = waitHandle;
            }

            // A throwing callback is logged; a waiting sender is released either way.
            public void Invoke()
            {
                try
                {
                    m_Callback(m_State);
                }
                catch (Exception exception)
                {
                    Debug.LogException(exception);
                }
                if (m_WaitHandle != null)
                    m_WaitHandle.Set();
            }
        }
    }
}
