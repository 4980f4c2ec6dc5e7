using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Whether a query reports trigger colliders: as the physics settings say, never or always.
    public enum QueryTriggerInteraction
    {
        UseGlobal = 0,
        Ignore = 1,
        Collide = 2
    }

    // The handle of one 3D physics world; queries in a world the handle does not name report
    // nothing.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct PhysicsScene : IEquatable<PhysicsScene>
    {
        int m_Handle;

        public override string ToString() { return VuzadString.Format("({0})", m_Handle); }
        public override int GetHashCode() { return m_Handle; }
        public override bool Equals(object other) { return other is PhysicsScene && Equals((PhysicsScene)other); }
        public bool Equals(PhysicsScene other) { return m_Handle == other.m_Handle; }
        public static bool operator ==(PhysicsScene lhs, PhysicsScene rhs) { return lhs.m_Handle == rhs.m_Handle; }
        public static bool operator !=(PhysicsScene lhs, PhysicsScene rhs) { return lhs.m_Handle != rhs.m_Handle; }

        // A cast along a direction too short to have one (length not above the smallest positive
        // float) asks nothing of the world.
        internal static bool Direction(Vector3 direction, out Vector3 unit)
        {
            float length = direction.magnitude;
            if (length > float.Epsilon)
            {
                unit = direction / length;
                return true;
            }
            unit = Vector3.zero;
            return false;
        }

        public bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf.Infinity, int layerMask = Physics.DefaultRaycastLayers,
                            QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction.UseGlobal)
        {
            Vector3 unit;
            if (!Direction(direction, out unit))
                return false;
            Ray ray = new Ray(origin, unit);
            return Internal_RaycastTest_Injected(ref this, ref ray, maxDistance, layerMask, queryTriggerInteraction);
        }

        public bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float maxDistance = Mathf.Infinity,
                            int layerMask = Physics.DefaultRaycastLayers,
                            QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction.UseGlobal)
        {
            hitInfo = new RaycastHit();
            Vector3 unit;
            if (!Direction(direction, out unit))
                return false;
            Ray ray = new Ray(origin, unit);
            return Internal_Raycast_Injected(ref this, ref ray, maxDistance, out hitInfo, layerMask, queryTriggerInteraction);
        }

        // The hits written into the array, at most its length. The direction is normalised as a
        // vector is, so a length up to 1e-5 is cast as the zero direction.
        public int Raycast(Vector3 origin, Vector3 direction, RaycastHit[] raycastHits, float maxDistance = Mathf.Infinity,
                           int layerMask = Physics.DefaultRaycastLayers,
                           QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction.UseGlobal)
        {
            if (!(direction.magnitude > float.Epsilon))
                return 0;
            Ray ray = new Ray(origin, direction.normalized);
            return Internal_RaycastNonAlloc_Injected(ref this, ref ray, raycastHits, maxDistance, layerMask, queryTriggerInteraction);
        }
    }

    // What a ray or sphere cast hit; collider 0 when nothing was hit.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal uint m_FaceID;
        internal float m_Distance;
        internal Vector2 m_UV;
        internal int m_Collider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }

        // The hit collider; null for a miss, a destroyed object or an object that is no collider.
        public Collider collider { get { return Object.FindObjectFromInstanceID(m_Collider) as Collider; } }
    }

    // Queries of the default 3D physics world, whose handle is asked for on every call.
    public partial class Physics
    {
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;

        public static PhysicsScene defaultPhysicsScene
        {
            get
            {
                PhysicsScene scene;
                get_defaultPhysicsScene_Injected(out scene);
                return scene;
            }
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return defaultPhysicsScene.Raycast(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask)
        {
            return Raycast(origin, direction, maxDistance, layerMask, QueryTriggerInteraction.UseGlobal);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance)
        {
            return Raycast(origin, direction, maxDistance, DefaultRaycastLayers);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction)
        {
            return Raycast(origin, direction, Mathf.Infinity);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float maxDistance, int layerMask,
                                   QueryTriggerInteraction queryTriggerInteraction)
        {
            return defaultPhysicsScene.Raycast(origin, direction, out hitInfo, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float maxDistance, int layerMask)
        {
            return Raycast(origin, direction, out hitInfo, maxDistance, layerMask, QueryTriggerInteraction.UseGlobal);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float maxDistance)
        {
            return Raycast(origin, direction, out hitInfo, maxDistance, DefaultRaycastLayers);
        }

        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo)
        {
            return Raycast(origin, direction, out hitInfo, Mathf.Infinity);
        }

        public static bool Raycast(Ray ray, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return Raycast(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static bool Raycast(Ray ray, float maxDistance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, maxDistance, layerMask);
        }

        public static bool Raycast(Ray ray, float maxDistance)
        {
            return Raycast(ray.origin, ray.direction, maxDistance);
        }

        public static bool Raycast(Ray ray)
        {
            return Raycast(ray.origin, ray.direction);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float maxDistance, int layerMask)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, maxDistance, layerMask);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float maxDistance)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo, maxDistance);
        }

        public static bool Raycast(Ray ray, out RaycastHit hitInfo)
        {
            return Raycast(ray.origin, ray.direction, out hitInfo);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                              QueryTriggerInteraction queryTriggerInteraction)
        {
            Vector3 unit;
            if (!PhysicsScene.Direction(direction, out unit))
                return new RaycastHit[0];
            PhysicsScene scene = defaultPhysicsScene;
            Ray ray = new Ray(origin, unit);
            return Internal_RaycastAll_Injected(ref scene, ref ray, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask)
        {
            return RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction.UseGlobal);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
        {
            return RaycastAll(origin, direction, maxDistance, DefaultRaycastLayers);
        }

        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction)
        {
            return RaycastAll(origin, direction, Mathf.Infinity);
        }

        public static RaycastHit[] RaycastAll(Ray ray, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static RaycastHit[] RaycastAll(Ray ray, float maxDistance, int layerMask)
        {
            return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
        }

        public static RaycastHit[] RaycastAll(Ray ray, float maxDistance)
        {
            return RaycastAll(ray.origin, ray.direction, maxDistance);
        }

        public static RaycastHit[] RaycastAll(Ray ray)
        {
            return RaycastAll(ray.origin, ray.direction);
        }

        public static int RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit[] results, float maxDistance, int layerMask,
                                          QueryTriggerInteraction queryTriggerInteraction)
        {
            return defaultPhysicsScene.Raycast(origin, direction, results, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static int RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit[] results, float maxDistance, int layerMask)
        {
            return RaycastNonAlloc(origin, direction, results, maxDistance, layerMask, QueryTriggerInteraction.UseGlobal);
        }

        public static int RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit[] results, float maxDistance)
        {
            return RaycastNonAlloc(origin, direction, results, maxDistance, DefaultRaycastLayers);
        }

        public static int RaycastNonAlloc(Vector3 origin, Vector3 direction, RaycastHit[] results)
        {
            return RaycastNonAlloc(origin, direction, results, Mathf.Infinity);
        }

        public static int RaycastNonAlloc(Ray ray, RaycastHit[] results, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static int RaycastNonAlloc(Ray ray, RaycastHit[] results, float maxDistance, int layerMask)
        {
            return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance, layerMask);
        }

        public static int RaycastNonAlloc(Ray ray, RaycastHit[] results, float maxDistance)
        {
            return RaycastNonAlloc(ray.origin, ray.direction, results, maxDistance);
        }

        public static int RaycastNonAlloc(Ray ray, RaycastHit[] results)
        {
            return RaycastNonAlloc(ray.origin, ray.direction, results);
        }

        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
        {
            Vector3 unit;
            if (!PhysicsScene.Direction(direction, out unit))
                return new RaycastHit[0];
            PhysicsScene scene = defaultPhysicsScene;
            return Query_SphereCastAll_Injected(ref scene, ref origin, radius, ref unit, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float maxDistance, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            return SphereCastAll(ray.origin, radius, ray.direction, maxDistance, layerMask, queryTriggerInteraction);
        }

        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float maxDistance)
        {
            return SphereCastAll(ray, radius, maxDistance, DefaultRaycastLayers, QueryTriggerInteraction.UseGlobal);
        }

        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction queryTriggerInteraction)
        {
            PhysicsScene scene = defaultPhysicsScene;
            return OverlapSphere_Internal_Injected(ref scene, ref position, radius, layerMask, queryTriggerInteraction);
        }

        // Every layer, where the ray casts skip the ignore-raycast layer.
        public static Collider[] OverlapSphere(Vector3 position, float radius)
        {
            return OverlapSphere(position, radius, AllLayers, QueryTriggerInteraction.UseGlobal);
        }
    }
}
