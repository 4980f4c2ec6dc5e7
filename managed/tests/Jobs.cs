using System;
using System.Runtime.InteropServices;
using System.Threading;

namespace ScriptingTests
{
    // The job data of the native script-job tests; the native side reads back what the managed
    // execute methods write.
    [StructLayout(LayoutKind.Sequential)]
    public struct CountingJobData
    {
        public int threadIndex;
        public int increment;
        public int total;
        public int calls;
        public int seenThreadIndex;
        public int seenJobIndex;
        public int rangesWereNull;
        public int padding;
        public long firstArgument;
        public long secondArgument;
    }

    public struct JobRanges
    {
        public int batchSize;
        public int jobCount;
    }

    // A job type whose execute method runs on the managed job object.
    public class CountingJob
    {
        public int executions;

        public void Execute(ref CountingJobData data, IntPtr first, IntPtr second, ref JobRanges ranges, int jobIndex)
        {
            JobWrappers.Record(ref data, first, second, ref ranges, jobIndex);
            Interlocked.Increment(ref executions);
        }
    }

    // Static wrapper methods, and execute methods that fail.
    public static class JobWrappers
    {
        public static unsafe void Record(ref CountingJobData data, IntPtr first, IntPtr second, ref JobRanges ranges, int jobIndex)
        {
            data.total += data.increment;
            data.calls++;
            data.seenThreadIndex = data.threadIndex;
            data.seenJobIndex = jobIndex;
            fixed (JobRanges* address = &ranges)
                data.rangesWereNull = address == null ? 1 : 0;
            data.firstArgument = first.ToInt64();
            data.secondArgument = second.ToInt64();
        }

        public static void RecordTwo(ref CountingJobData a, ref CountingJobData b, IntPtr first, IntPtr second, ref JobRanges ranges, int jobIndex)
        {
            Record(ref a, first, second, ref ranges, jobIndex);
            Record(ref b, first, second, ref ranges, jobIndex);
        }

        public static void Throw(ref CountingJobData data, IntPtr first, IntPtr second, ref JobRanges ranges, int jobIndex)
        {
            data.calls++;
            throw new InvalidOperationException("job failed");
        }

        // Takes the range structure by value: not callable with the null structure.
        public static void RangesByValue(ref CountingJobData data, IntPtr first, IntPtr second, JobRanges ranges, int jobIndex)
        {
            data.calls++;
        }
    }
}
