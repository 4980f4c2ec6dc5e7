using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Callers of the 2D physics faces over the engine's own 2D physics natives.
    public static class Physics2DBindingCallers
    {
        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        public static string Rotation(Rigidbody2D body)
        {
            return Text(body.rotation);
        }

        // A null result array throws before the cast; an empty one answers 0.
        public static string ArrayCasts()
        {
            string thrown = "none";
            try
            {
                Physics2D.defaultPhysicsScene.Raycast(Vector2.zero, Vector2.right, 10, new ContactFilter2D(), (RaycastHit2D[])null);
            }
            catch (ArgumentNullException e)
            {
                thrown = e.ParamName;
            }
            int empty = Physics2D.defaultPhysicsScene.Raycast(new Vector2(-5, 0), Vector2.right, 10, new ContactFilter2D(), new RaycastHit2D[0]);
            RaycastHit2D[] two = new RaycastHit2D[2];
            int hits = Physics2D.defaultPhysicsScene.Raycast(new Vector2(-5, 0), Vector2.right, 10, new ContactFilter2D(), two);
            return thrown + " " + empty + " " + hits + " " + Text(two[0].distance);
        }

        // No hit: an empty array, never null; a hit: its distance along the ray.
        public static string Intersections()
        {
            RaycastHit2D[] none = Physics2D.GetRayIntersectionAll(new Ray(new Vector3(50, 50, -10), Vector3.forward));
            RaycastHit2D[] one = Physics2D.GetRayIntersectionAll(new Ray(new Vector3(0, 0, -10), Vector3.forward));
            return (none == null ? "null" : none.Length.ToString()) + " " + one.Length + " " + Text(one[0].distance);
        }

        static string Outcome(Func<int> query)
        {
            try
            {
                return query().ToString(CultureInfo.InvariantCulture);
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
            }
        }

        // A ray's intersections and a cast into a list too short for its hits: their counts, or the
        // exceptions they raised.
        public static string ArraysOrFailures()
        {
            return Outcome(() => Physics2D.GetRayIntersectionAll(new Ray(new Vector3(0, 0, -10), Vector3.forward)).Length) + " " +
                   Outcome(() => Physics2D.defaultPhysicsScene.Raycast(new Vector2(-5, 0), Vector2.right, 10, new ContactFilter2D(), new List<RaycastHit2D>()));
        }

        // A cast whose filter's layer-mask flag holds the byte 135, as a damaged field can, over every
        // layer: the hits it keeps.
        public static unsafe string CastWithAFlagByte()
        {
            ContactFilter2D filter = new ContactFilter2D();
            byte* bytes = (byte*)&filter;
            bytes[1] = 135;
            *(int*)(bytes + 8) = -1;
            return Physics2D.defaultPhysicsScene.Raycast(new Vector2(-5, 0), Vector2.right, 10, filter, new RaycastHit2D[2]).ToString(CultureInfo.InvariantCulture);
        }

        // A list longer than the hits keeps its array; the elements past the count keep theirs.
        public static string ListCast()
        {
            List<RaycastHit2D> list = new List<RaycastHit2D>();
            for (int i = 0; i < 3; ++i)
                list.Add(new RaycastHit2D { m_Distance = 7 + i });
            FieldInfo items = typeof(List<RaycastHit2D>).GetField("_items", BindingFlags.NonPublic | BindingFlags.Instance);
            RaycastHit2D[] before = (RaycastHit2D[])items.GetValue(list);
            int hits = Physics2D.defaultPhysicsScene.Raycast(new Vector2(-5, 0), Vector2.right, 10, new ContactFilter2D(), list);
            RaycastHit2D[] after = (RaycastHit2D[])items.GetValue(list);
            return hits + " " + list.Count + " " + ReferenceEquals(before, after) + " " + Text(list[0].distance) + " " + Text(after[1].distance) + " " +
                   Text(after[2].distance);
        }
    }
}
