using System;
using System.Runtime.InteropServices;
using Vuzad.Collections.LowLevel.Unsafe;

namespace Vuzad.Collections
{
    // Who owns a block of native memory.
    public enum Allocator
    {
        Invalid = 0,
        None = 1,
        Temp = 2,
        TempJob = 3,
        Persistent = 4,
        AudioKernel = 5,
    }

    // A view of native memory as elements of T: the address of element 0, the element count and the
    // owner's allocator, kept as given.
    public unsafe struct NativeArray<T> where T : struct
    {
        internal void* m_Buffer;
        internal int m_Length;
        internal Allocator m_AllocatorLabel;

        public int Length
        {
            get { return m_Length; }
        }

        // Presents memory the engine owns, in place: no check, no allocation, no copy.
        internal static NativeArray<T> WrapExistingData(void* data, int length, Allocator allocator)
        {
            NativeArray<T> array;
            array.m_Buffer = data;
            array.m_Length = length;
            array.m_AllocatorLabel = allocator;
            return array;
        }

        public T this[int index]
        {
            get { return UnsafeUtility.ReadElement<T>(m_Buffer, index); }
            set { UnsafeUtility.WriteElement<T>(m_Buffer, index, value); }
        }
    }
}

namespace Vuzad.Collections.LowLevel.Unsafe
{
    // Element access to arrays of plain values in native memory. The caller keeps the index inside
    // the array; element i starts i times the element's size after the array's address. Elements
    // are values only: a managed reference kept in native memory would not follow the collector.
    public static unsafe partial class UnsafeUtility
    {
        public static T ReadElement<T>(void* source, int index) where T : struct
        {
            return (T)Marshal.PtrToStructure(ElementAddress<T>(source, index), typeof(T));
        }

        public static void WriteElement<T>(void* destination, int index, T value) where T : struct
        {
            Marshal.StructureToPtr(value, ElementAddress<T>(destination, index), false);
        }

        static IntPtr ElementAddress<T>(void* array, int index)
        {
            return (IntPtr)((byte*)array + (long)index * Marshal.SizeOf(typeof(T)));
        }
    }
}

namespace Vuzad.Jobs
{
    // The fence of a group of scheduled jobs; ScheduleBatchedJobs hands the jobs scheduled in
    // batches to the job system's workers.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct JobHandle
    {
#pragma warning disable 0649
        internal IntPtr jobGroup;
        internal int version;
#pragma warning restore 0649
    }
}
