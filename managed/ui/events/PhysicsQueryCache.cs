using System;
using System.Reflection;

namespace VuzadEngine.UI
{
    // The physics queries the raycasters use, bound at run time so that the UI works in a build
    // without one or both physics modules. Hit records are the physics modules' own types, so they
    // travel here as arrays (or boxed single records) and are read through the hit readers.
    public delegate bool RaycastSingle3DCallback(Ray r, out object hit, float f, int layerMask);
    public delegate Array RaycastAllCallback(Ray r, float f, int layerMask);
    public delegate object RaycastSingle2DCallback(Vector2 origin, Vector2 direction, float distance, int layerMask);
    public delegate int RaycastIntoBufferCallback(Ray r, Array results, float f, int layerMask);

    // Reads the hit records of one physics kind: points and normals as 3D vectors ((x, y, 0) for
    // 2D hits), the hit collider's object, the distance.
    public abstract class PhysicsHitReader
    {
        public abstract Array NewBuffer(int size);
        public abstract GameObject GameObjectAt(Array hits, int index);
        public abstract Vector3 PointAt(Array hits, int index);
        public abstract Vector3 NormalAt(Array hits, int index);
        public abstract float DistanceAt(Array hits, int index);
        // Sorts the first count hits by distance, nearest first.
        public abstract void SortByDistance(Array hits, int count);

        // Whether every member the raycasters read was found.
        internal abstract bool complete { get; }
    }

    public class PhysicsQueryCache
    {
        const string k3DApi = "VuzadEngine.Physics, VuzadEngine.PhysicsModule";
        const string k2DApi = "VuzadEngine.Physics2D, VuzadEngine.Physics2DModule";
        const string k3DHit = "RaycastHit";
        const string k2DHit = "RaycastHit2D";

        static PhysicsQueryCache s_Instance;

        public readonly RaycastSingle3DCallback raycastSingle3D;
        public readonly RaycastAllCallback raycastAll3D;
        public readonly RaycastSingle2DCallback raycastSingle2D;
        public readonly RaycastAllCallback rayIntersectAll2D;
        public readonly RaycastIntoBufferCallback rayIntersectIntoBuffer2D;
        public readonly RaycastIntoBufferCallback raycastIntoBuffer3D;
        // Null where the kind's hit record was not found.
        public readonly PhysicsHitReader hits3D;
        public readonly PhysicsHitReader hits2D;

        public static PhysicsQueryCache Instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new PhysicsQueryCache(FindType(k3DApi), FindType(k2DApi));
                return s_Instance;
            }
        }

        // Binds the queries of the two physics APIs (either may be null), whose hit records are the
        // types of the expected names in the APIs' namespaces.
        internal PhysicsQueryCache(Type api3D, Type api2D)
        {
            Binder binder3D = MakeBinder(api3D, k3DHit, typeof(Reader3D<>));
            Binder binder2D = MakeBinder(api2D, k2DHit, typeof(Reader2D<>));
            if (binder3D != null)
            {
                hits3D = binder3D.reader;
                raycastSingle3D = binder3D.BindSingle3D(api3D);
            }
            if (binder2D != null)
            {
                hits2D = binder2D.reader;
                raycastSingle2D = binder2D.BindSingle2D(api2D);
            }
            if (binder3D != null)
                raycastAll3D = binder3D.BindAll(api3D, "RaycastAll");
            if (binder2D != null)
            {
                rayIntersectAll2D = binder2D.BindAll(api2D, "GetRayIntersectionAll");
                rayIntersectIntoBuffer2D = binder2D.BindIntoBuffer(api2D, "GetRayIntersectionArray");
            }
            if (binder3D != null)
                raycastIntoBuffer3D = binder3D.BindIntoBuffer(api3D, "RaycastNonAlloc");
        }

        // Lets the tests put a cache over their own query classes in place; returns the previous one.
        internal static PhysicsQueryCache Replace(PhysicsQueryCache cache)
        {
            PhysicsQueryCache previous = s_Instance;
            s_Instance = cache;
            return previous;
        }

        static Type FindType(string name)
        {
            try
            {
                return Type.GetType(name, false);
            }
            catch (Exception)
            {
                return null;
            }
        }

        // The binder of the API's hit record, or null when the record or a member the raycasters
        // read is missing.
        static Binder MakeBinder(Type api, string hitName, Type readerType)
        {
            if (api == null)
                return null;
            Type hit = api.Assembly.GetType(api.Namespace + "." + hitName, false);
            if (hit == null || !hit.IsValueType)
                return null;
            try
            {
                Binder binder = (Binder)Activator.CreateInstance(typeof(Binder<>).MakeGenericType(hit));
                binder.reader = (PhysicsHitReader)Activator.CreateInstance(readerType.MakeGenericType(hit));
                return binder.reader.complete ? binder : null;
            }
            catch (Exception)
            {
                return null;
            }
        }

        static MethodInfo Find(Type api, string name, params Type[] parameters)
        {
            return api.GetMethod(name, BindingFlags.Public | BindingFlags.Static, null, parameters, null);
        }

        // A delegate of the given type over the static method, or null when it does not bind.
        static T Bind<T>(MethodInfo method) where T : class
        {
            if (method == null)
                return null;
            return Delegate.CreateDelegate(typeof(T), method, false) as T;
        }

        delegate TResult HitGetter<THit, TResult>(ref THit hit);

        static HitGetter<THit, TResult> Getter<THit, TResult>(string property)
        {
            PropertyInfo info = typeof(THit).GetProperty(property, BindingFlags.Public | BindingFlags.Instance);
            MethodInfo getter = info != null ? info.GetGetMethod() : null;
            if (getter == null)
                return null;
            return Delegate.CreateDelegate(typeof(HitGetter<THit, TResult>), null, getter, false) as HitGetter<THit, TResult>;
        }

        // The queries and the reader of one kind of hit record.
        abstract class Binder
        {
            public PhysicsHitReader reader;

            public abstract RaycastSingle3DCallback BindSingle3D(Type api);
            public abstract RaycastSingle2DCallback BindSingle2D(Type api);
            public abstract RaycastAllCallback BindAll(Type api, string name);
            public abstract RaycastIntoBufferCallback BindIntoBuffer(Type api, string name);
        }

        delegate bool Single3D<THit>(Ray r, out THit hit, float f, int layerMask);
        delegate THit Single2D<THit>(Vector2 origin, Vector2 direction, float distance, int layerMask);
        delegate THit[] All<THit>(Ray r, float f, int layerMask);
        delegate int IntoBuffer<THit>(Ray r, THit[] results, float f, int layerMask);

        sealed class Binder<THit> : Binder where THit : struct
        {
            public override RaycastSingle3DCallback BindSingle3D(Type api)
            {
                MethodInfo method = Find(api, "Raycast", typeof(Ray), typeof(THit).MakeByRefType(), typeof(float), typeof(int));
                Single3D<THit> query = Bind<Single3D<THit>>(method);
                if (query == null)
                    return null;
                return (Ray r, out object hit, float f, int layerMask) =>
                {
                    THit typed;
                    bool found = query(r, out typed, f, layerMask);
                    hit = typed;
                    return found;
                };
            }

            public override RaycastSingle2DCallback BindSingle2D(Type api)
            {
                Single2D<THit> query = Bind<Single2D<THit>>(Find(api, "Raycast", typeof(Vector2), typeof(Vector2), typeof(float), typeof(int)));
                if (query == null)
                    return null;
                return (origin, direction, distance, layerMask) => query(origin, direction, distance, layerMask);
            }

            public override RaycastAllCallback BindAll(Type api, string name)
            {
                All<THit> query = Bind<All<THit>>(Find(api, name, typeof(Ray), typeof(float), typeof(int)));
                if (query == null)
                    return null;
                return (r, f, layerMask) => query(r, f, layerMask);
            }

            public override RaycastIntoBufferCallback BindIntoBuffer(Type api, string name)
            {
                IntoBuffer<THit> query = Bind<IntoBuffer<THit>>(Find(api, name, typeof(Ray), typeof(THit[]), typeof(float), typeof(int)));
                if (query == null)
                    return null;
                return (r, results, f, layerMask) => query(r, (THit[])results, f, layerMask);
            }
        }

        // Hit records with vector members of type TVector, turned into 3D vectors.
        abstract class Reader<THit, TVector> : PhysicsHitReader, System.Collections.Generic.IComparer<THit> where THit : struct
        {
            readonly HitGetter<THit, Component> m_Collider = Getter<THit, Component>("collider");
            readonly HitGetter<THit, TVector> m_Point = Getter<THit, TVector>("point");
            readonly HitGetter<THit, TVector> m_Normal = Getter<THit, TVector>("normal");
            readonly HitGetter<THit, float> m_Distance = Getter<THit, float>("distance");

            internal override bool complete
            {
                get { return m_Collider != null && m_Point != null && m_Normal != null && m_Distance != null; }
            }

            protected abstract Vector3 ToVector3(TVector v);

            public override Array NewBuffer(int size)
            {
                return new THit[size];
            }

            public override GameObject GameObjectAt(Array hits, int index)
            {
                Component collider = m_Collider(ref ((THit[])hits)[index]);
                return collider != null ? collider.gameObject : null;
            }

            public override Vector3 PointAt(Array hits, int index)
            {
                return ToVector3(m_Point(ref ((THit[])hits)[index]));
            }

            public override Vector3 NormalAt(Array hits, int index)
            {
                return ToVector3(m_Normal(ref ((THit[])hits)[index]));
            }

            public override float DistanceAt(Array hits, int index)
            {
                return m_Distance(ref ((THit[])hits)[index]);
            }

            public override void SortByDistance(Array hits, int count)
            {
                Array.Sort((THit[])hits, 0, count, this);
            }

            public int Compare(THit a, THit b)
            {
                return m_Distance(ref a).CompareTo(m_Distance(ref b));
            }
        }

        sealed class Reader3D<THit> : Reader<THit, Vector3> where THit : struct
        {
            protected override Vector3 ToVector3(Vector3 v)
            {
                return v;
            }
        }

        sealed class Reader2D<THit> : Reader<THit, Vector2> where THit : struct
        {
            protected override Vector3 ToVector3(Vector2 v)
            {
                return v;
            }
        }
    }
}
