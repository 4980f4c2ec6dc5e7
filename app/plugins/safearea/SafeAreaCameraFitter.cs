using VuzadEngine;

namespace VuzadSafeArea
{
    // Sets a camera's normalized viewport rect to the screen's safe area when applied.
    public class SafeAreaCameraFitter : MonoBehaviour
    {
        [SerializeField] bool m_FitToSafeArea = true;
        [SerializeField] bool m_UseFullViewport = true;

        Camera m_Camera;

        public bool fitToSafeArea
        {
            get { return m_FitToSafeArea; }
            set { m_FitToSafeArea = value; }
        }

        public bool useFullViewport
        {
            get { return m_UseFullViewport; }
            set { m_UseFullViewport = value; }
        }

        protected virtual void Awake()
        {
            m_Camera = GetComponent<Camera>();
        }

        // From the full viewport the rect is the safe area; from the camera's own rect, that rect
        // is taken within the safe area. Not fitting leaves the full viewport or the own rect.
        public void Apply()
        {
            if (m_Camera == null)
                m_Camera = GetComponent<Camera>();
            Rect viewport = m_UseFullViewport ? new Rect(0, 0, 1, 1) : m_Camera.rect;
            if (m_FitToSafeArea)
            {
                Rect area = Screen.safeArea;
                float width = Screen.width;
                float height = Screen.height;
                Rect safe = new Rect(area.x / width, area.y / height, area.width / width, area.height / height);
                viewport = new Rect(safe.x + viewport.x * safe.width, safe.y + viewport.y * safe.height, viewport.width * safe.width, viewport.height * safe.height);
            }
            m_Camera.rect = viewport;
        }
    }
}
