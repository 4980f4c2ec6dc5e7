// The tracked nodes of XR devices and their tracking events as scripts see them.
using System;

namespace VuzadEngine.XR
{
    public enum XRNode
    {
        LeftEye = 0,
        RightEye = 1,
        CenterEye = 2,
        Head = 3,
        LeftHand = 4,
        RightHand = 5,
        GameController = 6,
        TrackingReference = 7,
        HardwareTracker = 8,
    }

    public struct XRNodeState
    {
        private XRNode m_Type;
        private ulong m_UniqueID;
        private bool m_Tracked;

        internal XRNodeState(XRNode type, ulong uniqueID, bool tracked)
        {
            m_Type = type;
            m_UniqueID = uniqueID;
            m_Tracked = tracked;
        }

        public XRNode nodeType
        {
            get { return m_Type; }
        }

        // The id of the device the node belongs to.
        public ulong uniqueID
        {
            get { return m_UniqueID; }
        }

        public bool tracked
        {
            get { return m_Tracked; }
        }
    }

    public static class InputTracking
    {
        private enum TrackingStateEventType
        {
            NodeAdded = 0,
            NodeRemoved = 1,
            TrackingAcquired = 2,
            TrackingLost = 3,
        }

        public static event Action<XRNodeState> nodeAdded;
        public static event Action<XRNodeState> nodeRemoved;
        public static event Action<XRNodeState> trackingAcquired;
        public static event Action<XRNodeState> trackingLost;

        // Called by the engine for each tracking event, in the order they were queued.
        private static void InvokeTrackingEvent(TrackingStateEventType eventType, XRNode nodeType, long uniqueID, bool tracked)
        {
            Action<XRNodeState> listeners = null;
            switch (eventType)
            {
                case TrackingStateEventType.NodeAdded: listeners = nodeAdded; break;
                case TrackingStateEventType.NodeRemoved: listeners = nodeRemoved; break;
                case TrackingStateEventType.TrackingAcquired: listeners = trackingAcquired; break;
                case TrackingStateEventType.TrackingLost: listeners = trackingLost; break;
            }
            if (listeners != null)
                listeners(new XRNodeState(nodeType, unchecked((ulong)uniqueID), tracked));
        }
    }
}
