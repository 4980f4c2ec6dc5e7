using System.Collections.Generic;
using VuzadEngine.EventSystems;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // The raycaster of a canvas: the canvas's graphics under the pointer, front-most first,
    // optionally hidden by 2D or 3D colliders in front of the canvas.
    [AddComponentMenu("Event/Graphic Raycaster")]
    [RequireComponent(typeof(Canvas))]
    public class GraphicRaycaster : BaseRaycaster
    {
        // The ray of a canvas without a camera reaches this far into blocking colliders.
        const float kNoCameraBlockingReach = 100.0f;

        public enum BlockingObjects
        {
            None = 0,
            Colliders2D = 1,
            Colliders3D = 2,
            AllColliders = 3,
        }

        [FormerlySerializedAs("ignoreReversedGraphics")]
        [SerializeField] bool m_IgnoreReversedGraphics = true;
        [FormerlySerializedAs("blockingObjects")]
        [SerializeField] BlockingObjects m_BlockingObjects = BlockingObjects.None;
        [SerializeField] protected LayerMask m_BlockingMask = kNoEventMaskSet;

        // Every layer.
        protected const int kNoEventMaskSet = -1;

        Canvas m_Canvas;
        [System.NonSerialized] readonly List<Graphic> m_RaycastResults = new List<Graphic>();
        static readonly List<Graphic> s_SortedGraphics = new List<Graphic>();
        static readonly DepthOrder s_DepthOrder = new DepthOrder();

        protected GraphicRaycaster()
        {
        }

        public override int sortOrderPriority
        {
            get
            {
                if (canvas.renderMode == RenderMode.ScreenSpaceOverlay)
                    return canvas.sortingOrder;
                return base.sortOrderPriority;
            }
        }

        public override int renderOrderPriority
        {
            get
            {
                if (canvas.renderMode == RenderMode.ScreenSpaceOverlay)
                    return canvas.rootCanvas.renderOrder;
                return base.renderOrderPriority;
            }
        }

        public bool ignoreReversedGraphics
        {
            get { return m_IgnoreReversedGraphics; }
            set { m_IgnoreReversedGraphics = value; }
        }

        public BlockingObjects blockingObjects
        {
            get { return m_BlockingObjects; }
            set { m_BlockingObjects = value; }
        }

        public Canvas canvas
        {
            get
            {
                if (m_Canvas != null)
                    return m_Canvas;
                m_Canvas = GetComponent<Canvas>();
                return m_Canvas;
            }
        }

        // None for an overlay canvas, or a camera canvas without its camera; else the canvas's
        // camera, or the main camera for a world canvas without one.
        public override Camera eventCamera
        {
            get
            {
                Canvas c = canvas;
                if (c.renderMode == RenderMode.ScreenSpaceOverlay || (c.renderMode == RenderMode.ScreenSpaceCamera && c.worldCamera == null))
                    return null;
                return c.worldCamera != null ? c.worldCamera : Camera.main;
            }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            Canvas c = canvas;
            if (c == null)
                return;
            IList<Graphic> canvasGraphics = GraphicRegistry.GraphicsOf(c);
            if (canvasGraphics == null || canvasGraphics.Count == 0)
                return;

            Camera currentEventCamera = eventCamera;
            int displayIndex = c.renderMode == RenderMode.ScreenSpaceOverlay || currentEventCamera == null
                ? c.targetDisplay
                : currentEventCamera.targetDisplay;

            Vector3 eventPosition = Display.RelativeMouseAt(eventData.position);
            if (eventPosition != Vector3.zero)
            {
                if ((int)eventPosition.z != displayIndex)
                    return;
            }
            else
            {
                eventPosition = eventData.position;
            }

            Vector2 pos;
            if (currentEventCamera == null)
            {
                float w = Screen.width;
                float h = Screen.height;
                if (displayIndex > 0 && displayIndex < Display.displays.Length)
                {
                    w = Display.displays[displayIndex].systemWidth;
                    h = Display.displays[displayIndex].systemHeight;
                }
                pos = new Vector2(eventPosition.x / w, eventPosition.y / h);
            }
            else
            {
                pos = currentEventCamera.ScreenToViewportPoint(eventPosition);
            }
            if (pos.x < 0f || pos.x > 1f || pos.y < 0f || pos.y > 1f)
                return;

            float hitDistance = float.MaxValue;
            Ray ray = new Ray();
            if (currentEventCamera != null)
                ray = currentEventCamera.ScreenPointToRay(eventPosition);
            if (c.renderMode != RenderMode.ScreenSpaceOverlay && blockingObjects != BlockingObjects.None)
                hitDistance = BlockingDistance(currentEventCamera, ray);

            m_RaycastResults.Clear();
            CollectHits(c, currentEventCamera, eventPosition, canvasGraphics, m_RaycastResults);
            int totalCount = m_RaycastResults.Count;
            for (int index = 0; index < totalCount; index++)
            {
                Graphic graphic = m_RaycastResults[index];
                GameObject go = graphic.gameObject;
                Transform graphicTransform = graphic.transform;
                if (ignoreReversedGraphics)
                {
                    Vector3 viewForward = currentEventCamera == null ? Vector3.forward : currentEventCamera.transform.rotation * Vector3.forward;
                    if (Vector3.Dot(viewForward, graphicTransform.rotation * Vector3.forward) <= 0)
                        continue;
                }
                float distance = 0;
                Vector3 transForward = graphicTransform.forward;
                if (currentEventCamera != null && c.renderMode != RenderMode.ScreenSpaceOverlay)
                {
                    distance = Vector3.Dot(transForward, graphicTransform.position - ray.origin) / Vector3.Dot(transForward, ray.direction);
                    if (distance < 0)
                        continue;
                }
                if (distance >= hitDistance)
                    continue;
                RaycastResult castResult = new RaycastResult
                {
                    gameObject = go,
                    module = this,
                    distance = distance,
                    screenPosition = eventPosition,
                    displayIndex = displayIndex,
                    index = resultAppendList.Count,
                    depth = graphic.depth,
                    sortingLayer = c.sortingLayerID,
                    sortingOrder = c.sortingOrder,
                    worldPosition = ray.origin + ray.direction * distance,
                    worldNormal = -transForward
                };
                resultAppendList.Add(castResult);
            }
        }

        // How far the pointer reaches before a collider of the blocking kinds stops it; the 2D
        // answer replaces the 3D one. A kind whose physics queries are absent blocks nothing.
        float BlockingDistance(Camera currentEventCamera, Ray ray)
        {
            float hitDistance = float.MaxValue;
            float distanceToClipPlane = currentEventCamera != null ? DistanceToClipPlane(currentEventCamera, ray) : kNoCameraBlockingReach;
            PhysicsQueryCache queries = PhysicsQueryCache.Instance;
            bool blocks3D = blockingObjects == BlockingObjects.Colliders3D || blockingObjects == BlockingObjects.AllColliders;
            bool blocks2D = blockingObjects == BlockingObjects.Colliders2D || blockingObjects == BlockingObjects.AllColliders;
            if (blocks3D && queries.raycastAll3D != null)
            {
                System.Array hits = queries.raycastAll3D(ray, distanceToClipPlane, m_BlockingMask);
                hitDistance = hits != null && hits.Length > 0 ? queries.hits3D.DistanceAt(hits, 0) : float.MaxValue;
            }
            if (blocks2D && queries.rayIntersectAll2D != null)
            {
                System.Array hits = queries.rayIntersectAll2D(ray, distanceToClipPlane, m_BlockingMask);
                if (hits != null && hits.Length > 0)
                    hitDistance = queries.hits2D.DistanceAt(hits, 0);
            }
            return hitDistance;
        }

        // The graphics under the point, highest depth first: the cheap tests (depth, flag,
        // culling, rectangle, far plane) before the filters up the hierarchy.
        public static void CollectHits(Canvas canvas, Camera eventCamera, Vector2 pointerPosition, IList<Graphic> foundGraphics,
                                       List<Graphic> results)
        {
            int totalCount = foundGraphics.Count;
            for (int i = 0; i < totalCount; ++i)
            {
                Graphic graphic = foundGraphics[i];
                if (graphic.depth == -1 || !graphic.raycastTarget || graphic.canvasRenderer.cull)
                    continue;
                if (!RectTransformUtility.ContainsScreenPoint(graphic.rectTransform, pointerPosition, eventCamera))
                    continue;
                if (eventCamera != null && eventCamera.WorldToScreenPoint(graphic.rectTransform.position).z > eventCamera.farClipPlane)
                    continue;
                if (graphic.PassesRaycastFilters(pointerPosition, eventCamera))
                    s_SortedGraphics.Add(graphic);
            }
            s_SortedGraphics.Sort(s_DepthOrder);
            totalCount = s_SortedGraphics.Count;
            for (int i = 0; i < totalCount; ++i)
                results.Add(s_SortedGraphics[i]);
            s_SortedGraphics.Clear();
        }

        // Highest depth first.
        sealed class DepthOrder : IComparer<Graphic>
        {
            public int Compare(Graphic g1, Graphic g2)
            {
                return g2.depth.CompareTo(g1.depth);
            }
        }
    }
}
