using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // One point where two colliders touch, as the receiver of a collision message sees it.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal int m_ThisColliderInstanceID;
        internal int m_OtherColliderInstanceID;
        internal float m_Separation;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public float separation { get { return m_Separation; } }
    }

    // What a collision message tells its receiver: the other party, the impulse and relative
    // velocity of the touch and its contact points. The engine fills the fields in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision
    {
        internal Vector3 m_Impulse;
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal int m_ContactCount;
        internal ContactPoint[] m_ReusedContacts;
        internal ContactPoint[] m_LegacyContacts;

        public Vector3 impulse { get { return m_Impulse; } }
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : (m_Collider != null ? m_Collider.gameObject : null); } }
        public int contactCount { get { return m_ContactCount; } }

        // The contact at index (0 to contactCount - 1).
        public ContactPoint GetContact(int index)
        {
            ContactPoint[] contacts = m_ReusedContacts ?? m_LegacyContacts;
            if (contacts == null || index < 0 || index >= m_ContactCount)
                throw new System.ArgumentOutOfRangeException("index");
            return contacts[index];
        }
    }

    // A box-shaped collider of a centre and a size in its game object's space.
    public partial class BoxCollider : Collider
    {
    }

    // A collider shaped by a mesh: its convex hull, or its triangles on static and kinematic bodies.
    public partial class MeshCollider : Collider
    {
    }
}
