using System;
using System.Collections.Generic;

namespace ScriptingTests
{
    // The value a readback callback receives: the request node and its version.
    public struct ReadbackRequest
    {
        public IntPtr node;
        public uint version;
    }

    public delegate void ReadbackCallback(ReadbackRequest request);

    // Readback callbacks that note the version they saw under their own name, or throw.
    public static class ReadbackCallbacks
    {
        static readonly List<string> s_Seen = new List<string>();

        public static ReadbackCallback Recording(string name)
        {
            return request => s_Seen.Add(name + ":" + request.version);
        }

        public static ReadbackCallback Throwing(string message)
        {
            return request => { throw new InvalidOperationException(message); };
        }

        public static string Seen()
        {
            return string.Join(",", s_Seen.ToArray());
        }

        public static void Clear()
        {
            s_Seen.Clear();
        }
    }
}
