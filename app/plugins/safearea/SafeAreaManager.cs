using System.Collections.Generic;
using VuzadEngine;

namespace VuzadSafeArea
{
    // Re-applies the safe-area fitters at the moments its refresh bits choose: the canvas fitters
    // on its object and its active descendants (target 0), or every active camera fitter of the
    // loaded scenes (target 1).
    public class SafeAreaManager : MonoBehaviour
    {
        // The moments, as bits of refreshOn.
        public const int kRefreshOnAwake = 2;
        public const int kRefreshOnEnable = 4;
        public const int kRefreshOnStart = 8;
        public const int kRefreshOnRectChange = 16;
        public const int kRefreshOnCanvasHierarchyChange = 32;

        // Pixels kept free above the bottom of the safe area; nothing in the system changes it.
        public static int bottomMargin = 0;

        [SerializeField] int m_Target = 0;
        [SerializeField] int m_RefreshOn = kRefreshOnAwake;

        Canvas m_Canvas;
        readonly List<SafeAreaFitter> m_Fitters = new List<SafeAreaFitter>();

        public int target
        {
            get { return m_Target; }
            set { m_Target = value; }
        }

        public int refreshOn
        {
            get { return m_RefreshOn; }
            set { m_RefreshOn = value; }
        }

        protected virtual void Awake()
        {
            m_Canvas = GetComponent<Canvas>();
            RefreshWhen(kRefreshOnAwake);
        }

        protected virtual void OnEnable()
        {
            RefreshWhen(kRefreshOnEnable);
        }

        protected virtual void Start()
        {
            RefreshWhen(kRefreshOnStart);
        }

        protected virtual void OnRectTransformDimensionsChange()
        {
            RefreshWhen(kRefreshOnRectChange);
        }

        protected virtual void OnCanvasHierarchyChanged()
        {
            RefreshWhen(kRefreshOnCanvasHierarchyChange);
        }

        public bool HasRefreshFlag(int bit)
        {
            return (m_RefreshOn & bit) != 0;
        }

        public void Refresh()
        {
            if (m_Target == 0)
                ApplyToCanvasFitters();
            else if (m_Target == 1)
                ApplyToCameraFitters();
        }

        void RefreshWhen(int bit)
        {
            if (HasRefreshFlag(bit))
                Refresh();
        }

        void ApplyToCanvasFitters()
        {
            GetComponentsInChildren(false, m_Fitters);
            Rect margins = new Rect(0, 0, 0, bottomMargin);
            for (int i = 0; i < m_Fitters.Count; i++)
                m_Fitters[i].Apply(m_Canvas.sortingOrder, margins);
            m_Fitters.Clear();
        }

        static void ApplyToCameraFitters()
        {
            Object[] fitters = FindObjectsOfType(typeof(SafeAreaCameraFitter));
            for (int i = 0; i < fitters.Length; i++)
                ((SafeAreaCameraFitter)fitters[i]).Apply();
        }
    }
}
