using System.Collections.Generic;
using VuzadEngine.UI;

namespace VuzadEngine.EventSystems
{
    // Casts the pointer's ray from the camera of its object into the 2D colliders of the event
    // layers, in the order the query answers; a hit object's renderer gives its sorting values.
    [AddComponentMenu("Event/Physics 2D Raycaster")]
    [RequireComponent(typeof(Camera))]
    public class Physics2DRaycaster : PhysicsRaycaster
    {
        protected Physics2DRaycaster()
        {
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            PhysicsQueryCache queries = PhysicsQueryCache.Instance;
            PhysicsHitReader reader = queries.hits2D;
            int displayIndex;
            int hitCount = CastHits(eventData, queries.rayIntersectAll2D, queries.rayIntersectIntoBuffer2D, reader, out displayIndex);
            if (hitCount <= 0)
                return;
            Vector3 cameraPosition = eventCamera.transform.position;
            for (int b = 0; b < hitCount; ++b)
            {
                GameObject hitObject = reader.GameObjectAt(hits, b);
                Vector3 point = reader.PointAt(hits, b);
                Renderer renderer = hitObject != null ? hitObject.GetComponent<Renderer>() : null;
                Append(resultAppendList, hitObject, Vector3.Distance(cameraPosition, point), point, reader.NormalAt(hits, b), eventData, displayIndex,
                       renderer != null ? renderer.sortingLayerID : 0, renderer != null ? renderer.sortingOrder : 0);
            }
        }
    }
}
