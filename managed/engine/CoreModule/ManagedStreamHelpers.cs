using System;
using System.IO;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The callbacks through which the engine reads asset data from a managed stream: each checks
    // the result address first, then the stream, then stores its answer at the address.
    internal static class ManagedStreamHelpers
    {
        internal static void ValidateLoadFromStream(Stream stream)
        {
            if (stream == null)
                throw new ArgumentNullException("stream", "The stream to load from is null.");
            if (!stream.CanRead)
                throw new ArgumentException("The stream to load from cannot be read.", "stream");
            if (!stream.CanSeek)
                throw new ArgumentException("The stream to load from cannot seek.", "stream");
        }

        static void CheckResult(IntPtr result)
        {
            if (result == IntPtr.Zero)
                throw new ArgumentException("The result address is zero.", "result");
        }

        internal static void ManagedStreamRead(byte[] buffer, int offset, int count, Stream stream, IntPtr result)
        {
            CheckResult(result);
            ValidateLoadFromStream(stream);
            Marshal.WriteInt32(result, stream.Read(buffer, offset, count));
        }

        internal static void ManagedStreamSeek(long offset, uint origin, Stream stream, IntPtr result)
        {
            CheckResult(result);
            ValidateLoadFromStream(stream);
            Marshal.WriteInt64(result, stream.Seek(offset, (SeekOrigin)origin));
        }

        internal static void ManagedStreamLength(Stream stream, IntPtr result)
        {
            CheckResult(result);
            ValidateLoadFromStream(stream);
            Marshal.WriteInt64(result, stream.Length);
        }
    }
}
