using System;
using System.Collections.Generic;
using VuzadEngine;

namespace VuzadSamples
{
    // Orders ray hits by distance, nearest first.
    public class RayHitDistanceComparer : IComparer<RaycastHit>
    {
        public int Compare(RaycastHit x, RaycastHit y)
        {
            return x.distance.CompareTo(y.distance);
        }
    }

    // The physics queries the guard makes and the test of what stands in its way, answered by
    // the scene's physics; checks put recorded answers in their place.
    internal class GuardQueries
    {
        internal virtual Collider[] OverlapSphere(Vector3 position, float radius)
        {
            return Physics.OverlapSphere(position, radius);
        }

        internal virtual RaycastHit[] RaycastAll(Ray ray, float distance, int layers)
        {
            return Physics.RaycastAll(ray, distance, layers);
        }

        internal virtual RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layers)
        {
            return Physics.SphereCastAll(ray, radius, distance, layers, QueryTriggerInteraction.UseGlobal);
        }

        // Neither a trigger nor part of a body carrying the ignored tag.
        internal virtual bool Blocks(Collider collider, string ignoredTag)
        {
            return !collider.isTrigger && !(collider.attachedRigidbody != null && collider.attachedRigidbody.CompareTag(ignoredTag));
        }
    }

    // Pulls the child camera in front of whatever lies between its pivot and its rest distance,
    // quickly in and slowly back out, never closer than minDistance.
    public class WallClipGuard : MonoBehaviour
    {
        public float pullInTime = 0.05f;
        public float pushOutTime = 0.4f;
        public float probeRadius = 0.1f;
        public float minDistance = 0.5f;
        public string ignoredTag = FollowRigBase.kPlayerTag;
        internal Transform m_GuardCamera;
        internal Transform m_GuardPivot;
        internal float m_RestDistance;
        internal float m_DistanceRate;
        internal float m_CurrentDistance;
        internal Ray m_GuardRay;
        internal RaycastHit[] m_Hits;
        internal RayHitDistanceComparer m_HitComparer;
        bool m_IsPulledIn;
        internal GuardQueries m_Queries = new GuardQueries();

        public bool isPulledIn { get { return m_IsPulledIn; } }

        void Start()
        {
            m_GuardCamera = GetComponentInChildren<Camera>().transform;
            m_GuardPivot = m_GuardCamera.parent;
            m_RestDistance = m_CurrentDistance = m_GuardCamera.localPosition.magnitude;
            m_HitComparer = new RayHitDistanceComparer();
        }

        void LateUpdate()
        {
            float targetDistance = m_RestDistance;
            m_GuardRay.origin = m_GuardPivot.position + m_GuardPivot.forward * probeRadius;
            m_GuardRay.direction = -m_GuardPivot.forward;
            bool blocked = false;
            foreach (Collider collider in m_Queries.OverlapSphere(m_GuardRay.origin, probeRadius))
                blocked |= m_Queries.Blocks(collider, ignoredTag);
            if (blocked)
            {
                m_GuardRay.origin += m_GuardPivot.forward * probeRadius;
                m_Hits = m_Queries.RaycastAll(m_GuardRay, m_RestDistance - probeRadius, Physics.DefaultRaycastLayers);
            }
            else
            {
                m_Hits = m_Queries.SphereCastAll(m_GuardRay, probeRadius, m_RestDistance + probeRadius, Physics.DefaultRaycastLayers);
            }
            Array.Sort(m_Hits, m_HitComparer);
            float nearest = float.PositiveInfinity;
            bool hitSomething = false;
            foreach (RaycastHit hit in m_Hits)
            {
                if (hit.distance < nearest && m_Queries.Blocks(hit.collider, ignoredTag))
                {
                    nearest = hit.distance;
                    targetDistance = -m_GuardPivot.InverseTransformPoint(hit.point).z;
                    hitSomething = true;
                }
            }
            if (hitSomething)
                Debug.DrawRay(m_GuardRay.origin, -m_GuardPivot.forward * (targetDistance + probeRadius), Color.red);
            m_IsPulledIn = hitSomething;
            m_CurrentDistance = Mathf.SmoothDamp(m_CurrentDistance, targetDistance, ref m_DistanceRate,
                                                 m_CurrentDistance > targetDistance ? pullInTime : pushOutTime);
            m_CurrentDistance = Mathf.Clamp(m_CurrentDistance, minDistance, m_RestDistance);
            m_GuardCamera.localPosition = new Vector3(0.0f, 0.0f, -m_CurrentDistance);
        }
    }
}
