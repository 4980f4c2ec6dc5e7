namespace VuzadEngine
{
    // What "OnControllerColliderHit" tells a character controller's scripts about one hit of its
    // move: the collider hit, where and with which normal, and the move's direction and length.
    // The engine fills the fields in this order.
    public class ControllerColliderHit
    {
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;

        public Collider collider { get { return m_Collider; } }
        public GameObject gameObject { get { return m_Collider != null ? m_Collider.gameObject : null; } }
        public Transform transform { get { return m_Collider != null ? m_Collider.transform : null; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
    }
}
