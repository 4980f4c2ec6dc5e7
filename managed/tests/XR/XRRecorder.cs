// The XR tests' script: records the connection and tracking events it receives, one line each,
// and throws from the connection handler for a device id it is told to fail on.
using System;
using System.Text;
using VuzadEngine.XR;

namespace XRTests
{
    public static class XRRecorder
    {
        private static readonly StringBuilder s_Lines = new StringBuilder();
        private static bool s_Subscribed;
        private static ulong s_FailOn = ulong.MaxValue;

        public static void Subscribe()
        {
            if (s_Subscribed)
                return;
            s_Subscribed = true;
            InputDevices.deviceConnected += device => Record("connected", device.deviceId);
            InputDevices.deviceDisconnected += device => Record("disconnected", device.deviceId);
            InputTracking.nodeAdded += state => Track("added", state);
            InputTracking.nodeRemoved += state => Track("removed", state);
            InputTracking.trackingAcquired += state => Track("acquired", state);
            InputTracking.trackingLost += state => Track("lost", state);
        }

        public static void FailOn(long deviceId)
        {
            s_FailOn = unchecked((ulong)deviceId);
        }

        // The lines so far; the record starts empty again.
        public static string Take()
        {
            string text = s_Lines.ToString();
            s_Lines.Length = 0;
            return text;
        }

        private static void Record(string what, ulong deviceId)
        {
            s_Lines.Append(what).Append(' ').Append(deviceId).Append('\n');
            if (deviceId == s_FailOn)
                throw new InvalidOperationException("recorder fails on " + deviceId);
        }

        private static void Track(string what, XRNodeState state)
        {
            s_Lines.Append(what).Append(' ').Append((int)state.nodeType).Append(' ').Append(state.uniqueID).Append(' ').Append(state.tracked).Append('\n');
        }
    }
}
