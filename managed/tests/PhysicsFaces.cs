using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // Callers of the 3D and 2D physics faces over natives the test registers under the calls'
    // names: the natives record what reaches them and answer fixed hits.
    public static class PhysicsFaces
    {
        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Distances(RaycastHit[] hits, int count)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < count; ++i)
                text.Append(i == 0 ? "" : ",").Append(Text(hits[i].distance));
            return text.ToString();
        }

        // Nothing is asked of the world: tests false, arrays empty, counts 0, the hit cleared.
        public static string ZeroDirection()
        {
            Vector3 origin = new Vector3(1, 2, 3);
            RaycastHit hit;
            bool closest = Physics.Raycast(origin, Vector3.zero, out hit, 10);
            return Physics.Raycast(origin, Vector3.zero) + " " + closest + " " + hit.distance + " " + Physics.Raycast(new Ray(origin, Vector3.zero)) + " " +
                   Physics.RaycastAll(origin, Vector3.zero).Length + " " + Physics.RaycastAll(new Ray(origin, Vector3.zero), 5).Length + " " +
                   Physics.RaycastNonAlloc(origin, Vector3.zero, new RaycastHit[4]) + " " +
                   Physics.SphereCastAll(origin, 1, Vector3.zero, 5, -1, QueryTriggerInteraction.Collide).Length + " " +
                   Physics.defaultPhysicsScene.Raycast(origin, new Vector3(float.NaN, 0, 0));
        }

        // A direction of length 1e-6: the test is cast along its unit direction, the array form
        // along the zero vector its normalisation gives.
        public static string TinyDirection()
        {
            Vector3 tiny = new Vector3(0, 1e-6f, 0);
            return Physics.Raycast(Vector3.zero, tiny, 3) + " " + Physics.RaycastNonAlloc(Vector3.zero, tiny, new RaycastHit[1], 3);
        }

        // The defaults the overloads fill in: +infinity, layer mask -5 and the global trigger
        // option for casts; every layer for the sphere overlap.
        public static string Defaults()
        {
            Vector3 down = new Vector3(0, -2, 0);
            Physics.Raycast(Vector3.zero, down);
            RaycastHit hit;
            Physics.Raycast(new Ray(Vector3.zero, down), out hit, 8, 1);
            Physics.RaycastAll(new Ray(Vector3.zero, down));
            Physics.SphereCastAll(new Ray(Vector3.zero, down), 0.5f, 4);
            Physics.OverlapSphere(Vector3.one, 2);
            Physics.OverlapSphere(Vector3.one, 2, 8, QueryTriggerInteraction.Ignore);
            return "";
        }

        // The native hits as they come, at most the array's length written.
        public static string NativeOrder()
        {
            RaycastHit[] two = new RaycastHit[2];
            RaycastHit[] five = new RaycastHit[5];
            five[4].m_Distance = 42;
            int written = Physics.RaycastNonAlloc(new Ray(Vector3.zero, Vector3.forward), five);
            return Distances(Physics.RaycastAll(Vector3.zero, Vector3.forward), 3) + "|" + Physics.RaycastNonAlloc(Vector3.zero, Vector3.forward, two) +
                   " " + Distances(two, 2) + "|" + written + " " + Distances(five, 5);
        }

        // The collider of the closest hit, whose record names the instance ID the test set.
        public static string ClosestCollider()
        {
            RaycastHit hit;
            bool found = Physics.Raycast(Vector3.zero, Vector3.right, out hit);
            return found + " " + Text(hit.distance) + " " + (hit.collider == null ? "null" : hit.collider.name);
        }

        // The UI's query cache finds the modules: its 3D and 2D queries are the modules' faces.
        public static string UICache()
        {
            VuzadEngine.UI.PhysicsQueryCache cache = VuzadEngine.UI.PhysicsQueryCache.Instance;
            System.Array hits = cache.raycastAll3D(new Ray(Vector3.zero, Vector3.forward), 10, 1);
            System.Array hits2D = cache.hits2D.NewBuffer(6);
            int written = cache.rayIntersectIntoBuffer2D(new Ray(Vector3.zero, Vector3.forward), hits2D, 4, 2);
            return hits.Length + " " + cache.hits3D.DistanceAt(hits, 0) + " " + (cache.hits3D.GameObjectAt(hits, 0) == null) + " " + written;
        }

        // The bodies' values cross by reference both ways.
        public static string Bodies()
        {
            Rigidbody body = new Rigidbody();
            string read = body.velocity + " " + body.position + " " + body.rotation.w;
            body.rotation = new Quaternion(0, 0, 1, 0);
            body.MovePosition(new Vector3(4, 5, 6));
            body.MoveRotation(new Quaternion(1, 0, 0, 0));
            Rigidbody2D body2D = new Rigidbody2D();
            read += " " + body2D.position + " " + body2D.rotation;
            body2D.position = new Vector2(7, 8);
            body2D.MovePosition(new Vector2(9, 10));
            body2D.MoveRotation(30);
            return read;
        }

        public static string Scenes()
        {
            PhysicsScene scene = Physics.defaultPhysicsScene;
            return scene + " " + scene.Equals((object)Physics.defaultPhysicsScene) + " " + scene.Equals((object)7) + " " +
                   Physics2D.defaultPhysicsScene + " " + Physics2D.defaultPhysicsScene.Equals((object)new PhysicsScene2D());
        }

        static float Parse(string text)
        {
            return float.Parse(text, CultureInfo.InvariantCulture);
        }

        // A filter's depths and normal angles after the consistency check.
        public static string Filter(string minDepth, string maxDepth, string minAngle, string maxAngle)
        {
            ContactFilter2D filter = new ContactFilter2D();
            filter.minNormalAngle = Parse(minAngle);
            filter.maxNormalAngle = Parse(maxAngle);
            filter.SetDepth(Parse(minDepth), Parse(maxDepth));
            return Text(filter.minDepth) + " " + Text(filter.maxDepth) + " " + Text(filter.minNormalAngle) + " " + Text(filter.maxNormalAngle) + " " +
                   filter.useDepth;
        }

        // The 2D ray casts: the layer/depth filter of the mask overloads, a miss, the array and
        // list forms.
        public static string Casts2D()
        {
            RaycastHit2D miss = Physics2D.Raycast(Vector2.zero, new Vector2(0, 3));
            Physics2D.Raycast(Vector2.zero, Vector2.up, 5, 16, 2);
            RaycastHit2D[] three = new RaycastHit2D[3];
            int written = Physics2D.Raycast(Vector2.zero, Vector2.up, new ContactFilter2D(), three);
            List<RaycastHit2D> list = new List<RaycastHit2D> { new RaycastHit2D() };
            int listed = Physics2D.Raycast(Vector2.zero, Vector2.up, new ContactFilter2D(), list, 9);
            return (miss.collider == null) + " " + miss.distance + "|" + written + "|" + listed + " " + list.Count + " " + Text(list[list.Count - 1].distance);
        }

        public static string Intersections2D()
        {
            Ray ray = new Ray(new Vector3(0, 0, -10), new Vector3(0, 0, 2));
            return Physics2D.GetRayIntersectionAll(ray).Length + " " + Physics2D.GetRayIntersectionAll(ray, 3, 1).Length + " " +
                   Physics2D.GetRayIntersectionArray(ray, new RaycastHit2D[2]) + " " + Physics2D.GetRayIntersectionArray(ray, new RaycastHit2D[8], 6);
        }

        // What the 2D list cast's native asks of a list: its contents replaced by count hits at
        // distances 1..count.
        public static void FillHits(List<RaycastHit2D> results, int count)
        {
            results.Clear();
            for (int i = 0; i < count; ++i)
                results.Add(new RaycastHit2D { m_Distance = i + 1 });
        }

        public static string CheckCollider2D()
        {
            RaycastHit2D hit = Physics2D.Raycast(Vector2.zero, Vector2.right, 1, -1);
            return hit.collider == null ? "null" : hit.collider.name;
        }
    }
}
