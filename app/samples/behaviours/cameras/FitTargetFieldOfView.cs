using VuzadEngine;

namespace VuzadSamples
{
    // Eases the child camera's field of view to fit the target's largest bound extent, scaled
    // by fovScale, at its distance.
    public class FitTargetFieldOfView : FollowRigBase
    {
        public float fovEaseTime = 1.0f;
        public float fovScale = 2.0f;
        internal float m_TargetExtent;
        internal float m_FovRate;
        internal Camera m_FovCamera;

        protected override void Start()
        {
            base.Start();
            m_TargetExtent = LargestBoundsExtent(target);
            m_FovCamera = GetComponentInChildren<Camera>();
        }

        // The largest extent of the world bounds around every renderer of the object and its
        // children, leaving out particle and trail renderers (their bounds follow emitted points,
        // not the object); 0 with no renderer.
        public static float LargestBoundsExtent(Transform obj)
        {
            Bounds bounds = new Bounds();
            bool first = true;
            foreach (Renderer renderer in obj.GetComponentsInChildren<Renderer>())
            {
                string kind = renderer.GetType().Name;
                if (kind == "ParticleSystemRenderer" || kind == "TrailRenderer")
                    continue;
                if (first)
                    bounds = renderer.bounds;
                else
                    bounds.Encapsulate(renderer.bounds);
                first = false;
            }
            Vector3 extents = bounds.extents;
            return Mathf.Max(extents.x, extents.y, extents.z);
        }

        // The field of view that fits an extent at a distance, scaled.
        internal static float RequiredFieldOfView(float extent, float distance, float scale)
        {
            return Mathf.Atan2(extent, distance) * kDegrees * scale;
        }

        protected override void TrackTarget(float deltaTime)
        {
            float distance = (target.position - transform.position).magnitude;
            float required = RequiredFieldOfView(m_TargetExtent, distance, fovScale);
            m_FovCamera.fieldOfView = Mathf.SmoothDamp(m_FovCamera.fieldOfView, required, ref m_FovRate, fovEaseTime);
        }

        public override void AssignTarget(Transform newTarget)
        {
            target = newTarget;
            m_TargetExtent = LargestBoundsExtent(newTarget);
        }
    }
}
