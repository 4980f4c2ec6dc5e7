using System;
using System.Collections.Generic;
using VuzadEngine.UI;

namespace VuzadEngine.EventSystems
{
    // Casts the pointer's ray from the camera of its object into the 3D colliders of the event
    // layers; nearest hit first. Without the 3D physics queries it reports nothing.
    [AddComponentMenu("Event/Physics Raycaster")]
    [RequireComponent(typeof(Camera))]
    public class PhysicsRaycaster : BaseRaycaster
    {
        // The layer mask of every layer.
        protected const int kNoEventMaskSet = -1;
        // The depth reported without an event camera.
        const int kNoCameraDepth = 0xFFFFFF;

        protected Camera m_EventCamera;
        [SerializeField] protected LayerMask m_EventMask = kNoEventMaskSet;
        [SerializeField] protected int m_MaxRayIntersections = 0;
        protected int m_LastMaxRayIntersections = 0;
        Array m_Hits;

        protected PhysicsRaycaster()
        {
        }

        public override Camera eventCamera
        {
            get
            {
                if (m_EventCamera == null)
                    m_EventCamera = GetComponent<Camera>();
                return m_EventCamera != null ? m_EventCamera : Camera.main;
            }
        }

        public virtual int depth
        {
            get { return eventCamera != null ? (int)eventCamera.depth : kNoCameraDepth; }
        }

        public int finalEventMask
        {
            get { return eventCamera != null ? eventCamera.cullingMask & m_EventMask : kNoEventMaskSet; }
        }

        public LayerMask eventMask
        {
            get { return m_EventMask; }
            set { m_EventMask = value; }
        }

        public int maxRayIntersections
        {
            get { return m_MaxRayIntersections; }
            set { m_MaxRayIntersections = value; }
        }

        // The camera's ray through the pointer and how far to query along it; false without an
        // event camera, for another display's event, or outside the camera's pixel rectangle.
        protected bool ComputeRayAndDistance(PointerEventData eventData, ref Ray ray, ref int eventDisplayIndex, ref float distanceToClipPlane)
        {
            Camera camera = eventCamera;
            if (camera == null)
                return false;
            Vector3 eventPosition = Display.RelativeMouseAt(eventData.position);
            if (eventPosition != Vector3.zero)
            {
                eventDisplayIndex = (int)eventPosition.z;
                if (eventDisplayIndex != camera.targetDisplay)
                    return false;
            }
            else
            {
                eventPosition = eventData.position;
            }
            if (!camera.pixelRect.Contains(eventPosition))
                return false;
            ray = camera.ScreenPointToRay(eventPosition);
            distanceToClipPlane = DistanceToClipPlane(camera, ray);
            return true;
        }

        // Casts the pointer's ray through the query the setting asks for (all hits, or into the
        // reused buffer of maxRayIntersections entries); the number of hits in the hits array, 0 when
        // there is no ray or the query is not there.
        protected int CastHits(PointerEventData eventData, RaycastAllCallback all, RaycastIntoBufferCallback intoBuffer, PhysicsHitReader reader,
                               out int displayIndex)
        {
            Ray ray = new Ray();
            float distance = 0;
            displayIndex = 0;
            if (!ComputeRayAndDistance(eventData, ref ray, ref displayIndex, ref distance))
                return 0;
            if (m_MaxRayIntersections == 0)
            {
                if (all == null)
                    return 0;
                m_Hits = all(ray, distance, finalEventMask);
                return m_Hits != null ? m_Hits.Length : 0;
            }
            if (intoBuffer == null)
                return 0;
            if (m_LastMaxRayIntersections != m_MaxRayIntersections || m_Hits == null)
            {
                m_Hits = reader.NewBuffer(m_MaxRayIntersections);
                m_LastMaxRayIntersections = m_MaxRayIntersections;
            }
            return intoBuffer(ray, m_Hits, distance, finalEventMask);
        }

        protected Array hits
        {
            get { return m_Hits; }
        }

        // Appends one hit of this raycaster at the list's next index.
        protected void Append(List<RaycastResult> resultAppendList, GameObject hitObject, float distance, Vector3 point, Vector3 normal,
                              PointerEventData eventData, int displayIndex, int sortingLayer, int sortingOrder)
        {
            resultAppendList.Add(new RaycastResult
            {
                gameObject = hitObject,
                module = this,
                distance = distance,
                worldPosition = point,
                worldNormal = normal,
                screenPosition = eventData.position,
                displayIndex = displayIndex,
                index = resultAppendList.Count,
                sortingLayer = sortingLayer,
                sortingOrder = sortingOrder
            });
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            PhysicsQueryCache queries = PhysicsQueryCache.Instance;
            PhysicsHitReader reader = queries.hits3D;
            int displayIndex;
            int hitCount = CastHits(eventData, queries.raycastAll3D, queries.raycastIntoBuffer3D, reader, out displayIndex);
            if (hitCount > 1)
                reader.SortByDistance(m_Hits, hitCount);
            for (int b = 0; b < hitCount; ++b)
            {
                Append(resultAppendList, reader.GameObjectAt(m_Hits, b), reader.DistanceAt(m_Hits, b), reader.PointAt(m_Hits, b),
                       reader.NormalAt(m_Hits, b), eventData, displayIndex, 0, 0);
            }
        }
    }
}
