using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // One point of a 2D collision, as oriented for the script that receives it: the collider it
    // collided with first, its own collider second (56 bytes, filled by the engine).
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint2D
    {
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Vector2 m_RelativeVelocity;
        internal float m_Separation;
        internal float m_NormalImpulse;
        internal float m_TangentImpulse;
        internal int m_Collider;
        internal int m_OtherCollider;
        internal int m_Rigidbody;
        internal int m_OtherRigidbody;
        internal int m_Enabled;

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
        public float separation { get { return m_Separation; } }
        public float normalImpulse { get { return m_NormalImpulse; } }
        public float tangentImpulse { get { return m_TangentImpulse; } }
        public Collider2D collider { get { return Object.FindObjectFromInstanceID(m_Collider) as Collider2D; } }
        public Collider2D otherCollider { get { return Object.FindObjectFromInstanceID(m_OtherCollider) as Collider2D; } }
        public Rigidbody2D rigidbody { get { return Object.FindObjectFromInstanceID(m_Rigidbody) as Rigidbody2D; } }
        public Rigidbody2D otherRigidbody { get { return Object.FindObjectFromInstanceID(m_OtherRigidbody) as Rigidbody2D; } }
        public bool enabled { get { return m_Enabled != 0; } }
    }

    // The parameter of the 2D collision messages. With reused callbacks the engine hands every
    // message the same object and a shared point array that may be longer than the point count;
    // otherwise each message gets its own object and an array of exactly its points.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision2D
    {
        internal int m_Collider;
        internal int m_OtherCollider;
        internal int m_Rigidbody;
        internal int m_OtherRigidbody;
        internal Vector2 m_RelativeVelocity;
        internal int m_Enabled;
        internal int m_ContactCount;
        internal ContactPoint2D[] m_ReusedContacts;
        internal ContactPoint2D[] m_LegacyContacts;

        public Collider2D collider { get { return Object.FindObjectFromInstanceID(m_Collider) as Collider2D; } }
        public Collider2D otherCollider { get { return Object.FindObjectFromInstanceID(m_OtherCollider) as Collider2D; } }
        public Rigidbody2D rigidbody { get { return Object.FindObjectFromInstanceID(m_Rigidbody) as Rigidbody2D; } }
        public Rigidbody2D otherRigidbody { get { return Object.FindObjectFromInstanceID(m_OtherRigidbody) as Rigidbody2D; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
        public bool enabled { get { return m_Enabled != 0; } }
        public int contactCount { get { return m_ContactCount; } }
    }

    // Which phases of the 2D step run as jobs and how many items each job takes; the layout is the
    // engine's (two flags, padding, fifteen integers: 64 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct PhysicsJobOptions2D
    {
        internal bool m_UseMultithreading;
        internal bool m_UseConsistencySorting;
        internal int m_InterpolationPosesPerJob;
        internal int m_NewContactsPerJob;
        internal int m_CollideContactsPerJob;
        internal int m_ClearFlagsPerJob;
        internal int m_ClearBodyForcesPerJob;
        internal int m_SyncDiscreteFixturesPerJob;
        internal int m_SyncContinuousFixturesPerJob;
        internal int m_FindNearestContactsPerJob;
        internal int m_UpdateTriggerContactsPerJob;
        internal int m_IslandSolverCostThreshold;
        internal int m_IslandSolverBodyCostScale;
        internal int m_IslandSolverContactCostScale;
        internal int m_IslandSolverJointCostScale;
        internal int m_IslandSolverBodiesPerJob;
        internal int m_IslandSolverContactsPerJob;

        public bool useMultithreading { get { return m_UseMultithreading; } set { m_UseMultithreading = value; } }
        public bool useConsistencySorting { get { return m_UseConsistencySorting; } set { m_UseConsistencySorting = value; } }
        public int interpolationPosesPerJob { get { return m_InterpolationPosesPerJob; } set { m_InterpolationPosesPerJob = value; } }
        public int newContactsPerJob { get { return m_NewContactsPerJob; } set { m_NewContactsPerJob = value; } }
        public int collideContactsPerJob { get { return m_CollideContactsPerJob; } set { m_CollideContactsPerJob = value; } }
        public int clearFlagsPerJob { get { return m_ClearFlagsPerJob; } set { m_ClearFlagsPerJob = value; } }
        public int clearBodyForcesPerJob { get { return m_ClearBodyForcesPerJob; } set { m_ClearBodyForcesPerJob = value; } }
        public int syncDiscreteFixturesPerJob { get { return m_SyncDiscreteFixturesPerJob; } set { m_SyncDiscreteFixturesPerJob = value; } }
        public int syncContinuousFixturesPerJob { get { return m_SyncContinuousFixturesPerJob; } set { m_SyncContinuousFixturesPerJob = value; } }
        public int findNearestContactsPerJob { get { return m_FindNearestContactsPerJob; } set { m_FindNearestContactsPerJob = value; } }
        public int updateTriggerContactsPerJob { get { return m_UpdateTriggerContactsPerJob; } set { m_UpdateTriggerContactsPerJob = value; } }
        public int islandSolverCostThreshold { get { return m_IslandSolverCostThreshold; } set { m_IslandSolverCostThreshold = value; } }
        public int islandSolverBodyCostScale { get { return m_IslandSolverBodyCostScale; } set { m_IslandSolverBodyCostScale = value; } }
        public int islandSolverContactCostScale { get { return m_IslandSolverContactCostScale; } set { m_IslandSolverContactCostScale = value; } }
        public int islandSolverJointCostScale { get { return m_IslandSolverJointCostScale; } set { m_IslandSolverJointCostScale = value; } }
        public int islandSolverBodiesPerJob { get { return m_IslandSolverBodiesPerJob; } set { m_IslandSolverBodiesPerJob = value; } }
        public int islandSolverContactsPerJob { get { return m_IslandSolverContactsPerJob; } set { m_IslandSolverContactsPerJob = value; } }
    }
}
