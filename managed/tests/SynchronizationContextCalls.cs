using System;
using System.Collections.Generic;
using System.Reflection;
using System.Threading;
using VuzadEngine;

namespace ScriptingTests
{
    // Work posted to and sent through the main thread's synchronization context; the engine's
    // frame step (ExecuteTasks) is called by the tests or, where a worker must be released while
    // it waits, through reflection here.
    public static class SynchronizationContextCalls
    {
        static readonly List<string> s_Ran = new List<string>();
        static SynchronizationContext s_Main;
        static int s_MainThreadId;

        static void Record(string what)
        {
            lock (s_Ran)
                s_Ran.Add(what + (Thread.CurrentThread.ManagedThreadId == s_MainThreadId ? "" : "@worker"));
        }

        static object CallEntry(string name, params object[] arguments)
        {
            Type type = typeof(VuzadEngine.Object).Assembly.GetType("VuzadEngine.VuzadSynchronizationContext");
            return type.GetMethod(name, BindingFlags.Static | BindingFlags.NonPublic).Invoke(null, arguments);
        }

        static void ExecuteTasks()
        {
            CallEntry("ExecuteTasks");
        }

        // Forgets what ran and remembers the current thread's context as the main one.
        public static string Begin()
        {
            lock (s_Ran)
                s_Ran.Clear();
            s_MainThreadId = Thread.CurrentThread.ManagedThreadId;
            s_Main = SynchronizationContext.Current;
            return s_Main == null ? "none" : s_Main.GetType().Name;
        }

        // What ran so far, in order, separated by blanks.
        public static string Ran()
        {
            lock (s_Ran)
                return string.Join(" ", s_Ran.ToArray());
        }

        // A worker posts count requests through a copy of the context; the one at index throwing
        // raises instead of recording; the last one posts a follow-up request.
        public static void PostFromWorker(int count, int throwing)
        {
            SynchronizationContext copy = s_Main.CreateCopy();
            Thread worker = new Thread(() =>
            {
                for (int i = 0; i < count; ++i)
                {
                    int index = i;
                    copy.Post(_ =>
                    {
                        if (index == throwing)
                            throw new InvalidOperationException("request " + index + " failed");
                        Record("r" + index);
                        if (index == count - 1)
                            copy.Post(__ => Record("follow-up"), null);
                    }, null);
                }
            });
            worker.Start();
            worker.Join();
        }

        // A worker sends a callback that throws, then one that records; the main thread runs the
        // frame step until the worker is through. "<worker returned> <steps taken>".
        public static string SendFromWorker()
        {
            bool returned = false;
            Thread worker = new Thread(() =>
            {
                try
                {
                    s_Main.Send(_ => { throw new InvalidOperationException("sent request failed"); }, null);
                }
                catch (Exception)
                {
                    Record("sender-saw-exception");
                }
                s_Main.Send(_ => Record("sent"), null);
                returned = true;
            });
            worker.Start();
            int steps = 0;
            while (!worker.Join(1) && steps < 5000)
            {
                ExecuteTasks();
                ++steps;
            }
            return (returned ? "returned" : "blocked") + " " + (steps < 5000 ? "released" : "stuck");
        }

        // Send on the main thread runs at once, without the frame step.
        public static string SendOnMainThread()
        {
            s_Main.Send(_ => Record("at-once"), null);
            return Ran();
        }

        // Pending work or a tracked operation keeps ExecutePendingTasks from answering true.
        // "<answer with work> <ran> <answer while tracked> <answer after>". The first call has
        // room for its pass even on a loaded machine (a timeout of 0 runs at most one pass: a
        // descheduled thread may find a millisecond gone before the first check).
        public static string ExecutePending()
        {
            s_Main.Post(_ => Record("pending"), null);
            s_Main.OperationStarted();
            bool whileTracked = (bool)CallEntry("ExecutePendingTasks", 200L);
            string ran = Ran();
            bool stillTracked = (bool)CallEntry("ExecutePendingTasks", 0L);
            s_Main.OperationCompleted();
            bool after = (bool)CallEntry("ExecutePendingTasks", 0L);
            return Flag(whileTracked) + " " + ran + " " + Flag(stillTracked) + " " + Flag(after);
        }

        // With another kind of context in place, the frame step runs nothing; back in place, it does.
        public static string ReplacedContext()
        {
            s_Main.Post(_ => Record("queued"), null);
            SynchronizationContext.SetSynchronizationContext(new SynchronizationContext());
            ExecuteTasks();
            string replaced = Ran();
            SynchronizationContext.SetSynchronizationContext(s_Main);
            ExecuteTasks();
            return (replaced.Length == 0 ? "nothing" : replaced) + " / " + Ran();
        }

        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }
    }
}
