using System;
using System.Reflection;
using VuzadEngine;

namespace PlayerFixture
{
    // Prints what the engine's mouse-event sender did, as its scripts can see it: whether its class
    // is loaded ("sender class found|missing"), then whenever it changes the number of cameras the
    // sender listed in its last pass, or "none" before any pass ("sender <update> <cameras>"), and
    // the edges of mouse button 0 ("mouse <update> down|up").
    public class MouseSenderProbe : MonoBehaviour
    {
        FieldInfo m_SenderCameras;
        int m_Updates;
        string m_Seen;

        void Awake()
        {
            Type sender = Type.GetType("VuzadEngine.SendMouseEvents, VuzadEngine.InputLegacyModule");
            m_SenderCameras = sender != null ? sender.GetField("m_Cameras", BindingFlags.NonPublic | BindingFlags.Static) : null;
            Debug.Log("sender class " + (m_SenderCameras != null ? "found" : "missing"));
        }

        void Update()
        {
            ++m_Updates;
            Array cameras = m_SenderCameras != null ? (Array)m_SenderCameras.GetValue(null) : null;
            string seen = cameras != null ? cameras.Length.ToString() : "none";
            if (seen != m_Seen)
            {
                m_Seen = seen;
                Debug.Log("sender " + m_Updates + " " + seen);
            }
            if (Input.GetMouseButtonDown(0))
                Debug.Log("mouse " + m_Updates + " down");
            if (Input.GetMouseButtonUp(0))
                Debug.Log("mouse " + m_Updates + " up");
        }
    }
}
