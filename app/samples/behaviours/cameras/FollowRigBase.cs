using VuzadEngine;

namespace VuzadSamples
{
    public enum FollowHook
    {
        Fixed = 0,
        Late = 1,
        Manual = 2,
    }

    // A behaviour that follows a target in the fixed update, the late update or when a script
    // steps it; it can find the player by tag, again whenever the target is gone or inactive.
    public abstract class FollowRigBase : MonoBehaviour
    {
        internal const string kPlayerTag = "Player";
        internal const float kDegrees = 57.29578f;

        public Transform target;
        public bool seekPlayer = true;
        public FollowHook followHook = FollowHook.Fixed;
        internal Rigidbody m_TargetBody;

        protected abstract void TrackTarget(float deltaTime);

        public virtual void AssignTarget(Transform newTarget)
        {
            target = newTarget;
        }

        protected virtual void Start()
        {
            if (seekPlayer)
                FindPlayer();
            if (target != null)
                m_TargetBody = target.GetComponent<Rigidbody>();
        }

        void FindPlayer()
        {
            GameObject player = GameObject.FindGameObjectWithTag(kPlayerTag);
            if (player != null)
                AssignTarget(player.transform);
        }

        // The rule the three hooks share: find the player when the target is gone, then follow
        // when this is the chosen hook.
        void Step(FollowHook hook)
        {
            if (seekPlayer && (target == null || !target.gameObject.activeSelf))
                FindPlayer();
            if (followHook == hook)
                TrackTarget(Time.deltaTime);
        }

        void FixedUpdate()
        {
            Step(FollowHook.Fixed);
        }

        void LateUpdate()
        {
            Step(FollowHook.Late);
        }

        public void StepManually()
        {
            Step(FollowHook.Manual);
        }
    }

    // A follower with a camera under a pivot, both as the scene assigned them.
    public abstract class PivotRigBase : FollowRigBase
    {
        public Transform rigCamera;
        public Transform pivot;

        protected virtual void Awake()
        {
        }
    }
}
