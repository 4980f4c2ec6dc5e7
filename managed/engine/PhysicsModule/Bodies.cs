namespace VuzadEngine
{
    // A body the 3D physics world moves; its state lives in the engine.
    public partial class Rigidbody : Component
    {
        public Vector3 velocity
        {
            get
            {
                Vector3 value;
                get_velocity_Injected(out value);
                return value;
            }
        }

        public Vector3 position
        {
            get
            {
                Vector3 value;
                get_position_Injected(out value);
                return value;
            }
        }

        public Quaternion rotation
        {
            get
            {
                Quaternion value;
                get_rotation_Injected(out value);
                return value;
            }
            set { set_rotation_Injected(ref value); }
        }

        public void MovePosition(Vector3 position)
        {
            MovePosition_Injected(ref position);
        }

        public void MoveRotation(Quaternion rot)
        {
            MoveRotation_Injected(ref rot);
        }
    }

    // The shape of a body in the 3D physics world.
    public partial class Collider : Component
    {
    }
}
