using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The handle of one 2D physics world; handle 0 is the default world.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct PhysicsScene2D : IEquatable<PhysicsScene2D>
    {
        int m_Handle;

        internal PhysicsScene2D(int handle)
        {
            m_Handle = handle;
        }

        public override string ToString() { return VuzadString.Format("({0})", m_Handle); }
        public override int GetHashCode() { return m_Handle; }
        public override bool Equals(object other) { return other is PhysicsScene2D && Equals((PhysicsScene2D)other); }
        public bool Equals(PhysicsScene2D other) { return m_Handle == other.m_Handle; }
        public static bool operator ==(PhysicsScene2D lhs, PhysicsScene2D rhs) { return lhs.m_Handle == rhs.m_Handle; }
        public static bool operator !=(PhysicsScene2D lhs, PhysicsScene2D rhs) { return lhs.m_Handle != rhs.m_Handle; }

        public RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask = Physics2D.DefaultRaycastLayers)
        {
            ContactFilter2D filter = ContactFilter2D.CreateLayerDepthFilter(layerMask, Mathf.NegativeInfinity, Mathf.Infinity);
            return Raycast(origin, direction, distance, filter);
        }

        public RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter)
        {
            RaycastHit2D hit;
            Raycast_Internal_Injected(ref this, ref origin, ref direction, distance, ref contactFilter, out hit);
            return hit;
        }

        public int Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, RaycastHit2D[] results)
        {
            return RaycastArray_Internal_Injected(ref this, ref origin, ref direction, distance, ref contactFilter, results);
        }

        public int Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, List<RaycastHit2D> results)
        {
            return RaycastList_Internal_Injected(ref this, ref origin, ref direction, distance, ref contactFilter, results);
        }

        public int GetRayIntersection(Ray ray, float distance, RaycastHit2D[] results, int layerMask = Physics2D.DefaultRaycastLayers)
        {
            Vector3 origin = ray.origin;
            Vector3 direction = ray.direction;
            return GetRayIntersectionArray_Internal_Injected(ref this, ref origin, ref direction, distance, layerMask, results);
        }
    }

    // Which colliders a 2D query reports: by trigger, layer, depth and normal angle (degrees). The
    // flags are single bytes, as the engine reads them (28 bytes in all).
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactFilter2D
    {
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseTriggers;
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseLayerMask;
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseDepth;
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseOutsideDepth;
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseNormalAngle;
        [MarshalAs(UnmanagedType.U1)] internal bool m_UseOutsideNormalAngle;
        internal LayerMask m_LayerMask;
        internal float m_MinDepth;
        internal float m_MaxDepth;
        internal float m_MinNormalAngle;
        internal float m_MaxNormalAngle;

        public bool useTriggers { get { return m_UseTriggers; } set { m_UseTriggers = value; } }
        public bool useLayerMask { get { return m_UseLayerMask; } set { m_UseLayerMask = value; } }
        public bool useDepth { get { return m_UseDepth; } set { m_UseDepth = value; } }
        public LayerMask layerMask { get { return m_LayerMask; } set { m_LayerMask = value; } }
        public float minDepth { get { return m_MinDepth; } set { m_MinDepth = value; } }
        public float maxDepth { get { return m_MaxDepth; } set { m_MaxDepth = value; } }
        public float minNormalAngle { get { return m_MinNormalAngle; } set { m_MinNormalAngle = value; } }
        public float maxNormalAngle { get { return m_MaxNormalAngle; } set { m_MaxNormalAngle = value; } }

        // Just below 360 as a 32-bit float.
        public const float NormalAngleUpperLimit = 359.9999f;

        internal static ContactFilter2D CreateLayerDepthFilter(int layerMask, float minDepth, float maxDepth)
        {
            ContactFilter2D filter = new ContactFilter2D();
            filter.m_UseTriggers = Physics2D.queriesHitTriggers;
            filter.m_LayerMask = layerMask;
            filter.m_UseLayerMask = true;
            filter.m_UseDepth = true;
            filter.m_MinDepth = minDepth;
            filter.m_MaxDepth = maxDepth;
            filter.CheckConsistency();
            return filter;
        }

        public void SetLayerMask(LayerMask layerMask)
        {
            m_LayerMask = layerMask;
            m_UseLayerMask = true;
        }

        public void SetDepth(float minDepth, float maxDepth)
        {
            m_MinDepth = minDepth;
            m_MaxDepth = maxDepth;
            m_UseDepth = true;
            CheckConsistency();
        }

        // Infinite or NaN depths become the finite extremes and a backwards range is swapped;
        // angles are clamped to 0 .. 359.9999 (NaN gives the full range) and swapped likewise.
        public void CheckConsistency()
        {
            m_MinDepth = float.IsInfinity(m_MinDepth) || float.IsNaN(m_MinDepth) ? float.MinValue : m_MinDepth;
            m_MaxDepth = float.IsInfinity(m_MaxDepth) || float.IsNaN(m_MaxDepth) ? float.MaxValue : m_MaxDepth;
            if (m_MaxDepth < m_MinDepth)
            {
                float depth = m_MinDepth;
                m_MinDepth = m_MaxDepth;
                m_MaxDepth = depth;
            }
            m_MinNormalAngle = float.IsNaN(m_MinNormalAngle) ? 0.0f : Mathf.Clamp(m_MinNormalAngle, 0.0f, NormalAngleUpperLimit);
            m_MaxNormalAngle = float.IsNaN(m_MaxNormalAngle) ? NormalAngleUpperLimit : Mathf.Clamp(m_MaxNormalAngle, 0.0f, NormalAngleUpperLimit);
            if (m_MaxNormalAngle < m_MinNormalAngle)
            {
                float angle = m_MinNormalAngle;
                m_MinNormalAngle = m_MaxNormalAngle;
                m_MaxNormalAngle = angle;
            }
        }
    }

    // What a 2D ray cast hit; collider 0 when nothing was hit.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit2D
    {
        internal Vector2 m_Centroid;
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal float m_Distance;
        internal float m_Fraction;
        internal int m_Collider;

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }

        // The hit collider; null for a miss, a destroyed object or an object that is no 2D collider.
        public Collider2D collider { get { return Object.FindObjectFromInstanceID(m_Collider) as Collider2D; } }
    }

    // Queries of the default 2D physics world.
    public partial class Physics2D
    {
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;

        public static PhysicsScene2D defaultPhysicsScene { get { return new PhysicsScene2D(0); } }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction)
        {
            return defaultPhysicsScene.Raycast(origin, direction, Mathf.Infinity, DefaultRaycastLayers);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance)
        {
            return defaultPhysicsScene.Raycast(origin, direction, distance, DefaultRaycastLayers);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask)
        {
            return Raycast(origin, direction, distance, layerMask, Mathf.NegativeInfinity, Mathf.Infinity);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth)
        {
            return Raycast(origin, direction, distance, layerMask, minDepth, Mathf.Infinity);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        {
            ContactFilter2D filter = ContactFilter2D.CreateLayerDepthFilter(layerMask, minDepth, maxDepth);
            return defaultPhysicsScene.Raycast(origin, direction, distance, filter);
        }

        public static int Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, RaycastHit2D[] results)
        {
            return Raycast(origin, direction, contactFilter, results, Mathf.Infinity);
        }

        public static int Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, RaycastHit2D[] results, float distance)
        {
            return defaultPhysicsScene.Raycast(origin, direction, distance, contactFilter, results);
        }

        public static int Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, List<RaycastHit2D> results, float distance)
        {
            return defaultPhysicsScene.Raycast(origin, direction, distance, contactFilter, results);
        }

        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray)
        {
            return GetRayIntersectionAll(ray, Mathf.Infinity, DefaultRaycastLayers);
        }

        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance)
        {
            return GetRayIntersectionAll(ray, distance, DefaultRaycastLayers);
        }

        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance, int layerMask)
        {
            return GetRayIntersectionAll_Internal(defaultPhysicsScene, ray.origin, ray.direction, distance, layerMask);
        }

        static RaycastHit2D[] GetRayIntersectionAll_Internal(PhysicsScene2D physicsScene, Vector3 origin, Vector3 direction, float distance, int layerMask)
        {
            return GetRayIntersectionAll_Internal_Injected(ref physicsScene, ref origin, ref direction, distance, layerMask);
        }

        public static int GetRayIntersectionArray(Ray ray, RaycastHit2D[] results)
        {
            return GetRayIntersectionArray(ray, results, Mathf.Infinity, DefaultRaycastLayers);
        }

        public static int GetRayIntersectionArray(Ray ray, RaycastHit2D[] results, float distance)
        {
            return GetRayIntersectionArray(ray, results, distance, DefaultRaycastLayers);
        }

        public static int GetRayIntersectionArray(Ray ray, RaycastHit2D[] results, float distance, int layerMask)
        {
            return defaultPhysicsScene.GetRayIntersection(ray, distance, results, layerMask);
        }
    }

    // A body the 2D physics world moves; its state lives in the engine.
    public partial class Rigidbody2D : Component
    {
        public Vector2 position
        {
            get
            {
                Vector2 value;
                get_position_Injected(out value);
                return value;
            }
            set { set_position_Injected(ref value); }
        }

        public void MovePosition(Vector2 position)
        {
            MovePosition_Injected(ref position);
        }

        public void MoveRotation(float angle)
        {
            MoveRotation_Angle(angle);
        }
    }

    // The shape of a body in the 2D physics world.
    public partial class Collider2D : Behaviour
    {
    }
}
