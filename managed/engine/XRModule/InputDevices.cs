// The XR input devices' connection events as scripts see them.
using System;

namespace VuzadEngine.XR
{
    // A device of the XR input registry, known by its id: the owning input subsystem's index in
    // the high 32 bits, the subsystem's own device number in the low 32 bits.
    public struct InputDevice
    {
        private ulong m_DeviceId;

        internal InputDevice(ulong deviceId)
        {
            m_DeviceId = deviceId;
        }

        public ulong deviceId
        {
            get { return m_DeviceId; }
        }
    }

    public static class InputDevices
    {
        public static event Action<InputDevice> deviceConnected;
        public static event Action<InputDevice> deviceDisconnected;

        // Called by the engine once per connection or disconnection, in the order they happened,
        // at the frame's XR update.
        private static void InvokeConnectionEvent(ulong deviceId, bool connected)
        {
            Action<InputDevice> listeners = connected ? deviceConnected : deviceDisconnected;
            if (listeners != null)
                listeners(new InputDevice(deviceId));
        }
    }
}
