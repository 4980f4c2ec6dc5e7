using System;
using System.Threading;

namespace PictureBook
{
    // Worker threads kept from their first use on, which run the shares of one call at a time:
    // the calling thread runs the last share itself and then waits until the workers have done
    // theirs, woken by the last of them. A call starts threads only while fewer are kept than it
    // has shares for the workers. The workers take the shares in any order. One call at a time,
    // from one thread (the main thread), and a share must not call the pool.
    public static class WorkerPool
    {
        const string kThreadName = "Picture worker";
        static readonly object s_Lock = new object();
        static int s_Threads;
        static Action<int> s_Body;
        static int s_Next;
        static int s_Shares;
        static int s_Finished;
        static Exception s_Failure;

        // The number of worker threads kept.
        public static int ThreadCount
        {
            get
            {
                lock (s_Lock)
                    return s_Threads;
            }
        }

        // Runs body(0) to body(count - 1), the last on the calling thread, and returns once every
        // share is done: the first share's exception (in the order they ended), or null. A share
        // that throws is done all the same.
        public static Exception Run(int count, Action<int> body)
        {
            if (count < 1)
                return null;
            lock (s_Lock)
            {
                s_Failure = null;
                if (count > 1)
                {
                    while (s_Threads < count - 1)
                    {
                        Thread worker = new Thread(Work);
                        worker.IsBackground = true;
                        worker.Name = kThreadName;
                        worker.Start();
                        ++s_Threads;
                    }
                    s_Body = body;
                    s_Next = 0;
                    s_Shares = count - 1;
                    s_Finished = 0;
                    Monitor.PulseAll(s_Lock);
                }
            }
            RunShare(body, count - 1);
            lock (s_Lock)
            {
                while (s_Finished < s_Shares)
                    Monitor.Wait(s_Lock);
                s_Body = null;
                s_Shares = 0;
                s_Finished = 0;
                return s_Failure;
            }
        }

        static void RunShare(Action<int> body, int share)
        {
            try
            {
                body(share);
            }
            catch (Exception failure)
            {
                lock (s_Lock)
                    if (s_Failure == null)
                        s_Failure = failure;
            }
        }

        static void Work()
        {
            while (true)
            {
                Action<int> body;
                int share;
                lock (s_Lock)
                {
                    while (s_Body == null || s_Next >= s_Shares)
                        Monitor.Wait(s_Lock);
                    body = s_Body;
                    share = s_Next++;
                }
                RunShare(body, share);
                lock (s_Lock)
                    if (++s_Finished == s_Shares)
                        Monitor.PulseAll(s_Lock);
            }
        }
    }
}
