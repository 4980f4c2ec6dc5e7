using VuzadEngine;

namespace VuzadSafeArea
{
    // Anchors a canvas's rect to the screen's safe area and places the canvas at a sorting order
    // relative to a base. It does nothing by itself: the manager or the app applies it.
    public class SafeAreaFitter : MonoBehaviour
    {
        [SerializeField] bool m_FitToSafeArea = true;
        [SerializeField] int m_SortingOrderOffset = 0;

        public bool fitToSafeArea
        {
            get { return m_FitToSafeArea; }
            set { m_FitToSafeArea = value; }
        }

        public int sortingOrderOffset
        {
            get { return m_SortingOrderOffset; }
            set { m_SortingOrderOffset = value; }
        }

        // With zero offsets the rect covers exactly the safe area.
        public void Apply(int baseSortingOrder)
        {
            Apply(baseSortingOrder, new Rect(0, 0, 0, 0));
        }

        // Margins in pixels inside the safe area: x left, y top, width right, height bottom.
        public void Apply(int baseSortingOrder, Rect margins)
        {
            Canvas canvas = GetComponent<Canvas>();
            RectTransform rect = GetComponent<RectTransform>();
            if (m_FitToSafeArea)
            {
                Rect area = Screen.safeArea;
                float width = Screen.width;
                float height = Screen.height;
                rect.anchorMin = new Vector2((area.x + margins.x) / width, (area.y + margins.height) / height);
                rect.anchorMax = new Vector2((area.x + area.width - margins.width) / width, (area.y + area.height - margins.y) / height);
            }
            canvas.sortingOrder = baseSortingOrder + m_SortingOrderOffset;
        }
    }
}
