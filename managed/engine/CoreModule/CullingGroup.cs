using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // A change of one bounding sphere of a culling group, as the engine writes it: the sphere's
    // index, its previous and its current state (bit 7 visible, bits 0 to 6 the distance band).
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
#pragma warning disable 0649
        int m_Index;
        byte m_PrevState;
        byte m_ThisState;
#pragma warning restore 0649

        const byte kIsVisibleMask = 1 << 7;
        const byte kDistanceMask = (1 << 7) - 1;

        public int index
        {
            get { return m_Index; }
        }

        public bool isVisible
        {
            get { return (m_ThisState & kIsVisibleMask) != 0; }
        }

        public bool wasVisible
        {
            get { return (m_PrevState & kIsVisibleMask) != 0; }
        }

        public int currentDistance
        {
            get { return m_ThisState & kDistanceMask; }
        }

        public int previousDistance
        {
            get { return m_PrevState & kDistanceMask; }
        }
    }

    // Bounding spheres of a script whose visibility and distance band changes the engine reports
    // in batches during culling.
    [StructLayout(LayoutKind.Sequential)]
    public partial class CullingGroup
    {
        internal IntPtr m_Ptr;
        CullingGroupStateChanged m_OnStateChanged;

        public CullingGroupStateChanged onStateChanged
        {
            get { return m_OnStateChanged; }
            set { m_OnStateChanged = value; }
        }

        // A group still holding its native group when collected was never disposed: the engine
        // reports it and destroys the native group.
        ~CullingGroup()
        {
            if (m_Ptr != IntPtr.Zero)
                FinalizerFailure();
        }

        // Called by the engine with count consecutive 8-byte records at events. The handler is read
        // again before each record, so a handler that replaces itself hands the rest to the new one
        // (and one that clears itself makes the next record raise NullReferenceException).
        static unsafe void SendEvents(CullingGroup cullingGroup, IntPtr events, int count)
        {
            CullingGroupEvent* records = (CullingGroupEvent*)events.ToPointer();
            if (cullingGroup.m_OnStateChanged == null || count <= 0)
                return;
            for (int i = 0; i < count; ++i)
                cullingGroup.m_OnStateChanged(records[i]);
        }
    }

    public delegate void CullingGroupStateChanged(CullingGroupEvent sphere);
}
