namespace VuzadEngine.EventSystems
{
    // One hit of a raycaster under a pointer. The default value (all zero) is the no-hit result.
    public struct RaycastResult
    {
        GameObject m_GameObject;
        public BaseRaycaster module;
        public float distance;
        // The hit's position in the result list when it was added; makes every pair of results
        // distinct when they are sorted.
        public float index;
        public int depth;
        public int sortingLayer;
        public int sortingOrder;
        public Vector3 worldPosition;
        public Vector3 worldNormal;
        public Vector2 screenPosition;
        public int displayIndex;

        public GameObject gameObject
        {
            get { return m_GameObject; }
            set { m_GameObject = value; }
        }

        // A destroyed raycaster or object makes the result invalid.
        public bool isValid
        {
            get { return module != null && gameObject != null; }
        }

        // Everything but the display index back to nothing, with an upward normal.
        public void Clear()
        {
            gameObject = null;
            module = null;
            distance = 0;
            index = 0;
            depth = 0;
            sortingLayer = 0;
            sortingOrder = 0;
            worldNormal = Vector3.up;
            worldPosition = Vector3.zero;
            screenPosition = Vector3.zero;
        }

        public override string ToString()
        {
            if (!isValid)
                return "";
            return "object: " + gameObject + "\n" +
                   "module: " + module + "\n" +
                   "distance: " + distance + "\n" +
                   "index: " + index + "\n" +
                   "depth: " + depth + "\n" +
                   "world normal: " + worldNormal + "\n" +
                   "world position: " + worldPosition + "\n" +
                   "screen position: " + screenPosition + "\n" +
                   "sort order priority: " + module.sortOrderPriority + "\n" +
                   "render order priority: " + module.renderOrderPriority + "\n" +
                   "sorting layer: " + sortingLayer + "\n" +
                   "sorting order: " + sortingOrder;
        }
    }
}
