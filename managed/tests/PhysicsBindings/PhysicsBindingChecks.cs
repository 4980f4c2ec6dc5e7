using System;
using System.Globalization;
using System.Text;
using VuzadEngine;

namespace ScriptingTests
{
    // Script callers of the 3D physics calls over engine bodies and colliders; each answers a text
    // of what it read, or the exception a call raised as "Type|message".
    public static class PhysicsBindingChecks
    {
        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Text(Vector3 v)
        {
            return Text(v.x) + "," + Text(v.y) + "," + Text(v.z);
        }

        static string Text(Quaternion q)
        {
            return Text(q.x) + "," + Text(q.y) + "," + Text(q.z) + "," + Text(q.w);
        }

        static string Raised(Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }

        // velocity | position | rotation
        public static string Read(Rigidbody body)
        {
            return Text(body.velocity) + "|" + Text(body.position) + "|" + Text(body.rotation);
        }

        public static string Turn(Rigidbody body, float x, float y, float z, float w)
        {
            body.rotation = new Quaternion(x, y, z, w);
            return "";
        }

        public static string Move(Rigidbody body)
        {
            body.MovePosition(new Vector3(1, 2, 3));
            body.MoveRotation(new Quaternion(0, 0, 0.70710678f, 0.70710678f));
            return "";
        }

        public static string Attached(Collider collider)
        {
            Rigidbody body = collider.attachedRigidbody;
            return (body == null ? "null" : body.name) + " " + collider.isTrigger;
        }

        // Every body and collider call on a destroyed object.
        public static string Destroyed(Rigidbody body, Collider collider)
        {
            StringBuilder text = new StringBuilder();
            Action[] calls = {
                () => { Vector3 v = body.velocity; }, () => { Vector3 v = body.position; }, () => { Quaternion q = body.rotation; },
                () => { body.rotation = Quaternion.identity; }, () => body.MovePosition(Vector3.one), () => body.MoveRotation(Quaternion.identity),
                () => { Rigidbody r = collider.attachedRigidbody; }, () => { bool t = collider.isTrigger; },
            };
            foreach (Action call in calls)
            {
                try
                {
                    call();
                    text.Append("none;");
                }
                catch (Exception e)
                {
                    text.Append(Raised(e)).Append(";");
                }
            }
            return text.ToString();
        }

        public static string DefaultScene()
        {
            return Physics.defaultPhysicsScene.ToString();
        }

        // count: distances and faces | the closest hit's fields and collider
        public static string Queries()
        {
            RaycastHit[] all = Physics.RaycastAll(new Vector3(0, 0, -5), Vector3.forward, 10);
            StringBuilder text = new StringBuilder();
            text.Append(all.Length).Append(":");
            foreach (RaycastHit hit in all)
                text.Append(Text(hit.distance)).Append("/").Append(hit.m_FaceID).Append(";");
            RaycastHit closest;
            bool found = Physics.Raycast(new Vector3(0, 0, -5), Vector3.forward, out closest, 10);
            text.Append("|").Append(found).Append(" ").Append(Text(closest.point)).Append(" ").Append(Text(closest.normal)).Append(" ");
            text.Append(Text(closest.distance)).Append(" ").Append(closest.collider == null ? "null" : closest.collider.name);
            return text.ToString();
        }

        // Over the scene's own queries, a ray along +z from (0, 0, -5): the closest hit's fields and
        // collider | whether anything is hit ahead, behind | all hits | hits into an array of 4 |
        // the colliders of a sphere about the origin.
        public static string SceneQueries()
        {
            Vector3 origin = new Vector3(0, 0, -5);
            RaycastHit closest;
            bool found = Physics.Raycast(origin, Vector3.forward, out closest, 10);
            StringBuilder text = new StringBuilder();
            text.Append(found).Append(" ").Append(Text(closest.point)).Append(" ").Append(Text(closest.normal)).Append(" ");
            text.Append(Text(closest.distance)).Append(" ").Append(closest.collider == null ? "null" : closest.collider.name);
            text.Append("|").Append(Physics.Raycast(origin, Vector3.forward, 10)).Append(" ").Append(Physics.Raycast(origin, Vector3.back, 10));
            text.Append("|").Append(Physics.RaycastAll(origin, Vector3.forward, 10).Length);
            RaycastHit[] into = new RaycastHit[4];
            int count = Physics.defaultPhysicsScene.Raycast(origin, Vector3.forward, into, 10);
            text.Append("|").Append(count).Append(" ").Append(into[0].collider == null ? "null" : into[0].collider.name);
            text.Append("|");
            foreach (Collider collider in Physics.OverlapSphere(Vector3.zero, 1))
                text.Append(collider.name).Append(";");
            return text.ToString();
        }

        // The lengths of the arrays of a cast and an overlap that find nothing (never null).
        public static string Empty()
        {
            RaycastHit[] hits = Physics.RaycastAll(Vector3.zero, Vector3.up, 1);
            Collider[] overlaps = Physics.OverlapSphere(Vector3.zero, 1);
            return (hits == null ? "null" : hits.Length.ToString()) + " " + (overlaps == null ? "null" : overlaps.Length.ToString());
        }

        // The length of a ray's hit array and of an overlap's collider array, or the exception each raised.
        public static string EmptyOrFailed()
        {
            return Outcome(() => Physics.RaycastAll(Vector3.zero, Vector3.up, 1)) + " " + Outcome(() => Physics.OverlapSphere(Vector3.zero, 1));
        }

        static string Outcome(Func<Array> query)
        {
            try
            {
                return query().Length.ToString(CultureInfo.InvariantCulture);
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
            }
        }

        public static string Overlaps()
        {
            Collider[] found = Physics.OverlapSphere(Vector3.zero, 1);
            StringBuilder text = new StringBuilder();
            foreach (Collider collider in found)
                text.Append(collider.name).Append(";");
            return text.ToString();
        }

        public static string SweepRefused()
        {
            try
            {
                Physics.SphereCastAll(new Ray(Vector3.zero, Vector3.up), 0.5f, 1);
                return "none";
            }
            catch (Exception e)
            {
                return Raised(e);
            }
        }
    }
}
