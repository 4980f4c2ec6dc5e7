namespace VuzadEngine
{
    // Sends the mouse messages to the game objects under the pointer, once a frame from the legacy
    // input module's player-loop step. Three kinds of hit are kept apart, each in its own slot of the
    // hit arrays: slot 0 the GUI element hit, slot 1 the 3D physics hit, slot 2 the 2D physics hit.
    // Only mouse button 0 is looked at. Nothing here allocates once the camera array has its size.
    internal class SendMouseEvents
    {
        const int kGUIElementSlot = 0;
        const int kPhysicsSlot = 1;
        const int kPhysics2DSlot = 2;
        const int kSlotCount = 3;

        const int kClearFlagsSkybox = 1;
        const int kClearFlagsSolidColor = 2;

        // The messages, sent without argument and without requiring a receiver.
        const string kMouseDown = "OnMouseDown";
        const string kMouseDrag = "OnMouseDrag";
        const string kMouseUp = "OnMouseUp";
        const string kMouseUpAsButton = "OnMouseUpAsButton";
        const string kMouseEnter = "OnMouseEnter";
        const string kMouseOver = "OnMouseOver";
        const string kMouseExit = "OnMouseExit";

        // An object under the pointer and the camera that found it.
        struct HitInfo
        {
            public GameObject target;
            public Camera camera;

            public void SendMessage(string name)
            {
                target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }

            // Valid when both are live engine objects.
            public static implicit operator bool(HitInfo exists)
            {
                return exists.target != null && exists.camera != null;
            }

            public static bool Compare(HitInfo lhs, HitInfo rhs)
            {
                return lhs.target == rhs.target && lhs.camera == rhs.camera;
            }
        }

        // Set by the GUI's event handling: the next pass skips hit testing.
        static bool s_MouseUsed = false;
        static readonly HitInfo[] m_LastHit = new HitInfo[kSlotCount];
        static readonly HitInfo[] m_MouseDownHit = new HitInfo[kSlotCount];
        static readonly HitInfo[] m_CurrentHit = new HitInfo[kSlotCount];
        static Camera[] m_Cameras;

        // Called by the engine.
        static void SetMouseMoved()
        {
            s_MouseUsed = true;
        }

        // Called by the engine; skipRTCameras not 0 leaves out cameras that render into a texture.
        static void DoSendMouseEvents(int skipRTCameras)
        {
            Vector3 mousePosition = Input.mousePosition;
            int camerasCount = Camera.allCamerasCount;
            if (m_Cameras == null || m_Cameras.Length != camerasCount)
                m_Cameras = new Camera[camerasCount];
            Camera.GetAllCameras(m_Cameras);

            for (int slot = 0; slot < kSlotCount; ++slot)
                m_CurrentHit[slot] = new HitInfo();

            if (!s_MouseUsed)
            {
                foreach (Camera camera in m_Cameras)
                    HitTestCamera(camera, mousePosition, skipRTCameras != 0);
            }

            for (int slot = 0; slot < kSlotCount; ++slot)
                SendEvents(slot, m_CurrentHit[slot]);

            s_MouseUsed = false;
        }

        static void HitTestCamera(Camera camera, Vector3 mousePosition, bool skipRTCameras)
        {
            if (camera == null || (skipRTCameras && camera.targetTexture != null))
                return;

            Vector3 position = mousePosition;
            Vector3 displayPosition = Display.RelativeMouseAt(mousePosition);
            if (displayPosition != Vector3.zero)
            {
                int displayIndex = (int)displayPosition.z;
                if (displayIndex != camera.targetDisplay)
                    return;
                float width = Screen.width;
                float height = Screen.height;
                if (displayIndex > 0 && displayIndex < Display.displays.Length)
                {
                    width = Display.displays[displayIndex].systemWidth;
                    height = Display.displays[displayIndex].systemHeight;
                }
                float x = displayPosition.x / width;
                float y = displayPosition.y / height;
                if (x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f)
                    return;
                position = new Vector3(displayPosition.x, displayPosition.y, mousePosition.z);
            }

            if (!camera.pixelRect.Contains(position))
                return;

            HitTestLegacyGUI(camera, position, ref m_CurrentHit[kGUIElementSlot]);

            if (camera.eventMask == 0)
                return;

            Ray ray = camera.ScreenPointToRay(position);
            float directionZ = ray.direction.z;
            float distance = Mathf.Approximately(0.0f, directionZ) ? Mathf.Infinity : Mathf.Abs((camera.farClipPlane - camera.nearClipPlane) / directionZ);
            int mask = camera.cullingMask & camera.eventMask;
            // Where it finds nothing, a camera that clears only depth (or nothing) keeps the hit
            // of an earlier camera.
            bool clears = camera.clearFlags == kClearFlagsSkybox || camera.clearFlags == kClearFlagsSolidColor;

            StoreHit(kPhysicsSlot, camera, CameraRaycastHelper.RaycastTry(camera, ray, distance, mask), clears);
            StoreHit(kPhysics2DSlot, camera, CameraRaycastHelper.RaycastTry2D(camera, ray, distance, mask), clears);
        }

        static void StoreHit(int slot, Camera camera, GameObject target, bool clears)
        {
            if (target != null)
            {
                m_CurrentHit[slot].target = target;
                m_CurrentHit[slot].camera = camera;
            }
            else if (clears)
            {
                m_CurrentHit[slot].target = null;
                m_CurrentHit[slot].camera = null;
            }
        }

        // A camera with a GUI layer answers its element under the position (or none); a camera
        // without one leaves the slot as it is.
        static void HitTestLegacyGUI(Camera camera, Vector3 mousePosition, ref HitInfo hitInfo)
        {
            GUILayer layer = camera.GetComponent<GUILayer>();
            if (!layer)
                return;
            GUIElement element = layer.HitTest(mousePosition);
            if (element)
            {
                hitInfo.target = element.gameObject;
                hitInfo.camera = camera;
            }
            else
            {
                hitInfo.target = null;
                hitInfo.camera = null;
            }
        }

        static void SendEvents(int slot, HitInfo hit)
        {
            bool mouseDownThisFrame = Input.GetMouseButtonDown(0);
            bool mouseDown = Input.GetMouseButton(0);

            if (mouseDownThisFrame && hit)
            {
                m_MouseDownHit[slot] = hit;
                m_MouseDownHit[slot].SendMessage(kMouseDown);
            }
            else if (mouseDown && m_MouseDownHit[slot])
            {
                m_MouseDownHit[slot].SendMessage(kMouseDrag);
            }
            else if (!mouseDown && m_MouseDownHit[slot])
            {
                if (HitInfo.Compare(hit, m_MouseDownHit[slot]))
                    m_MouseDownHit[slot].SendMessage(kMouseUpAsButton);
                m_MouseDownHit[slot].SendMessage(kMouseUp);
                m_MouseDownHit[slot] = new HitInfo();
            }

            if (!HitInfo.Compare(hit, m_LastHit[slot]))
            {
                if (m_LastHit[slot])
                    m_LastHit[slot].SendMessage(kMouseExit);
                if (hit)
                {
                    hit.SendMessage(kMouseEnter);
                    hit.SendMessage(kMouseOver);
                }
            }
            else if (hit)
            {
                hit.SendMessage(kMouseOver);
            }

            m_LastHit[slot] = hit;
        }
    }
}
