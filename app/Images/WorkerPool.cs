using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Threading;

namespace PictureBook
{
// Worker threads kept from their first use on, which run the shares of one call at a time:
// the calling thread hands share i to worker i, runs the last share itself and then waits
// until the workers have done theirs, woken by the last of them. Each worker sleeps on a lock
// of its own, so that a call wakes exactly the threads it has shares for, and none of them
// waits for a lock the others hold. A call starts threads only while fewer are kept than it
// has shares for the workers. One call at a time, from one thread (the main thread), and a
// share must not call the pool.
public static class WorkerPool
{
    const string kThreadName = "Picture worker";

    // A kept thread and the one share it is handed at a time.
    sealed class Worker
    {
        readonly object m_Lock = new object();
        Action<int> m_Body;
        int m_Share;

        public Worker()
        {
            Thread thread = new Thread(Work);
            thread.IsBackground = true;
            thread.Name = kThreadName;
            thread.Start();
        }

        public void Hand(Action<int> body, int share)
        {
            lock (m_Lock)
            {
                m_Body = body;
                m_Share = share;
                Monitor.Pulse(m_Lock);
            }
        }

        void Work()
        {
            while (true)
            {
                Action<int> body;
                int share;
                lock (m_Lock)
                {
                    while (m_Body == null)
                        Monitor.Wait(m_Lock);
                    body = m_Body;
                    share = m_Share;
                    m_Body = null;
                }
                RunShare(body, share);
                ShareDone();
            }
        }
    }

    // Guards the kept workers and the caller's wait for the unfinished count.
    static readonly object s_Lock = new object();
    static readonly List<Worker> s_Workers = new List<Worker>();
    static int s_Unfinished;
    static Exception s_Failure;

    // The number of worker threads kept.
    public static int ThreadCount
    {
        get {
            lock (s_Lock) return s_Workers.Count;
        }
    }

    // Runs body(0) to body(count - 1), the last on the calling thread, and returns once every
    // share is done: the first share's exception (in the order they ended), or null. A share
    // that throws is done all the same.
    public static Exception Run(int count, Action<int> body)
    {
        if (count < 1)
            return null;
        s_Failure = null;
        lock (s_Lock)
        {
            while (s_Workers.Count < count - 1)
                s_Workers.Add(new Worker());
            s_Unfinished = count - 1;
        }
        for (int share = 0; share < count - 1; ++share)
            s_Workers[share].Hand(body, share);
        RunShare(body, count - 1);
        lock (s_Lock)
        {
            while (s_Unfinished > 0)
                Monitor.Wait(s_Lock);
            return s_Failure;
        }
    }

    // Runs body(0) to body(count - 1) in at most `shares` shares (the last on the calling
    // thread), each share taking the next index not yet taken, and returns once every share is
    // done; then the first exception (in the order the shares ended) is thrown again with its
    // own stack. An index that throws ends its share.
    public static void Each(int count, int shares, Action<int> body)
    {
        int next = -1;
        Exception failure = Run(Math.Min(count, shares), share => {
            for (int i = Interlocked.Increment(ref next); i < count; i = Interlocked.Increment(ref next))
                body(i);
        });
        if (failure != null)
            ExceptionDispatchInfo.Capture(failure).Throw();
    }

    static void RunShare(Action<int> body, int share)
    {
        try
        {
            body(share);
        }
        catch (Exception failure)
        {
            Interlocked.CompareExchange(ref s_Failure, failure, null);
        }
    }

    // The last worker to finish wakes the caller; the count drops outside the lock, and the
    // wake is given under it, so that it cannot fall between the caller's look and its wait.
    static void ShareDone()
    {
        if (Interlocked.Decrement(ref s_Unfinished) == 0)
            lock (s_Lock) Monitor.Pulse(s_Lock);
    }
}
}
