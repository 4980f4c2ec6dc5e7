using System;

namespace VuzadEngine.iOS
{
    // The release calls of the notification records.
    public partial class NotificationHelper
    {
    }

    // A local notification: owns its native record from creation until the runtime finalises the
    // wrapper, which releases it once.
    public sealed class LocalNotification
    {
        // Set by the engine when it makes the wrapper.
        internal IntPtr m_NotificationPtr;

        // The reference instant of the platform's date values: 2001-01-01 00:00:00 UTC.
        internal static readonly long s_ReferenceTicks = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc).Ticks;

        ~LocalNotification()
        {
            NotificationHelper.DestroyLocal(m_NotificationPtr);
        }
    }

    // A remote notification: owns its native record like a local one.
    public sealed class RemoteNotification
    {
        // Set by the engine when it makes the wrapper.
        internal IntPtr m_NotificationPtr;

        ~RemoteNotification()
        {
            NotificationHelper.DestroyRemote(m_NotificationPtr);
        }
    }
}
