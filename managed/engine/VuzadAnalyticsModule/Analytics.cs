using System;

namespace VuzadEngine.Analytics
{
    // The states the analytics session service reports.
    public enum AnalyticsSessionState
    {
        kSessionStopped = 0,
        kSessionStarted = 1,
        kSessionPaused = 2,
        kSessionResumed = 3
    }

    // The analytics session's state changes, raised by the engine's session service.
    public static class AnalyticsSessionInfo
    {
        public delegate void SessionStateChangedHandler(AnalyticsSessionState sessionState, long sessionId, long sessionElapsedTime, bool sessionChanged);

        public static event SessionStateChangedHandler SessionStateChanged;

        // Engine entry.
        internal static void CallSessionStateChanged(AnalyticsSessionState sessionState, long sessionId, long sessionElapsedTime, bool sessionChanged)
        {
            SessionStateChangedHandler handler = SessionStateChanged;
            if (handler != null)
                handler(sessionState, sessionId, sessionElapsedTime, sessionChanged);
        }
    }
}

namespace VuzadEngine
{
    // The remote settings' notifications, raised by the engine's analytics client.
    public static class RemoteSettings
    {
        public delegate void RemoteSettingsUpdatedHandler();

        public static event RemoteSettingsUpdatedHandler Updated;
        public static event Action BeforeFetchFromServer;
        public static event Action<bool, bool, int> UpdateCompleted;

        // Engine entry: the flag telling whether the settings came from the server is not passed on.
        internal static void RemoteSettingsUpdated(bool wasLastUpdatedFromServer)
        {
            RemoteSettingsUpdatedHandler handler = Updated;
            if (handler != null)
                handler();
        }

        // Engine entry.
        internal static void RemoteSettingsBeforeFetchFromServer()
        {
            Action handler = BeforeFetchFromServer;
            if (handler != null)
                handler();
        }

        // Engine entry.
        internal static void RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse)
        {
            Action<bool, bool, int> handler = UpdateCompleted;
            if (handler != null)
                handler(wasUpdatedFromServer, settingsChanged, serverResponse);
        }
    }

    // A remote configuration object of the analytics client; it releases its native object once,
    // explicitly or when finalised.
    public partial class RemoteConfigSettings
    {
        internal IntPtr m_Ptr;

        public event Action<bool> Updated;

        RemoteConfigSettings()
        {
        }

        ~RemoteConfigSettings()
        {
            Destroy();
        }

        internal void Destroy()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Internal_Destroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
        }

        // Engine entry, looked up on the object's class.
        internal void RemoteConfigSettingsUpdated(bool wasLastUpdatedFromServer)
        {
            Action<bool> handler = Updated;
            if (handler != null)
                handler(wasLastUpdatedFromServer);
        }
    }
}
