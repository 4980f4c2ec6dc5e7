using System;
using System.IO;
using System.Runtime.InteropServices;
using VuzadEngine;

namespace ScriptingTests
{
    // The engine's stream callbacks called as the engine calls them; each answers text.
    public static class StreamCalls
    {
        // Reads, but cannot seek.
        sealed class ForwardOnlyStream : MemoryStream
        {
            public ForwardOnlyStream() : base(new byte[16]) { }
            public override bool CanSeek { get { return false; } }
        }

        static string Outcome(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (ArgumentException exception)
            {
                return exception.GetType().Name + ":" + exception.ParamName;
            }
        }

        // "<zero result, null stream> <null stream> / <forward-only read, seek, length> / <read seek length>"
        public static string Callbacks()
        {
            IntPtr result = Marshal.AllocHGlobal(8);
            try
            {
                byte[] buffer = new byte[4];
                string zero = Outcome(() => ManagedStreamHelpers.ManagedStreamRead(buffer, 0, 4, null, IntPtr.Zero)) + " " +
                              Outcome(() => ManagedStreamHelpers.ManagedStreamSeek(0, 0, null, IntPtr.Zero)) + " " +
                              Outcome(() => ManagedStreamHelpers.ManagedStreamLength(null, IntPtr.Zero)) + " " +
                              Outcome(() => ManagedStreamHelpers.ManagedStreamRead(buffer, 0, 4, null, result));
                Stream forward = new ForwardOnlyStream();
                string refused = Outcome(() => ManagedStreamHelpers.ManagedStreamRead(buffer, 0, 4, forward, result)) + " " +
                                 Outcome(() => ManagedStreamHelpers.ManagedStreamSeek(0, 0, forward, result)) + " " +
                                 Outcome(() => ManagedStreamHelpers.ManagedStreamLength(forward, result));
                Stream data = new MemoryStream(new byte[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
                Marshal.WriteInt64(result, -1);
                ManagedStreamHelpers.ManagedStreamSeek(7, 0, data, result);
                long position = Marshal.ReadInt64(result);
                Marshal.WriteInt64(result, -1);
                ManagedStreamHelpers.ManagedStreamRead(buffer, 0, 4, data, result);
                // The count takes four bytes; the four after it stay as they were.
                string read = Marshal.ReadInt32(result) + "," + Marshal.ReadInt32(result, 4) + "," + buffer[0];
                ManagedStreamHelpers.ManagedStreamLength(data, result);
                return zero + " / " + refused + " / " + position + " " + read + " " + Marshal.ReadInt64(result);
            }
            finally
            {
                Marshal.FreeHGlobal(result);
            }
        }
    }
}
