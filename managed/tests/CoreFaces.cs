using System;
using System.Collections.Generic;
using System.Reflection;
using VuzadEngine;
using VuzadEngine.Assertions;

namespace ScriptingTests
{
    public interface IProbe
    {
    }

    // A script implementing the probe interface, for the interface-typed queries.
    public class ProbeScript : MonoBehaviour, IProbe
    {
    }

    // A script no test object carries, for the absent queries.
    public class AbsentScript : MonoBehaviour
    {
    }

    namespace Lookalikes
    {
        // Shares its name with an engine component: adding it makes the engine create its own
        // component, which is not one of these.
        public class RectTransform : Component
        {
        }
    }

    // Managed callers of engine-object equality and the typed component queries; each answers
    // text, or "<exception type>|<message>".
    public static class CoreFaces
    {
        static string Outcome(Func<object> call)
        {
            try
            {
                object result = call();
                return result == null ? "null" : result.ToString();
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }

        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // "<dead == null> <if (dead)> <dead.Equals(null)> <dead.Equals(dead)> <dead != other dead>
        //  <live == null> <if (live)> <live == same> <live == dead> <live.Equals(text)> <hash kept>"
        public static string Equality(VuzadEngine.Object dead, VuzadEngine.Object otherDead, VuzadEngine.Object live, VuzadEngine.Object sameLive)
        {
            bool deadTest = dead;
            bool liveTest = live;
            return Flag(dead == null) + Flag(null == dead) + " " + Flag(deadTest) + " " + Flag(dead.Equals(null)) + " " + Flag(dead.Equals(dead)) + " " +
                   Flag(dead != otherDead) + " " + Flag(live == null) + Flag(live != null) + " " + Flag(liveTest) + " " + Flag(live == sameLive) + " " +
                   Flag(live == dead) + " " + Flag(live.Equals("text")) + Flag(live.Equals(null)) + Flag(live.Equals(sameLive));
        }

        public static int HashOf(VuzadEngine.Object value) { return value.GetHashCode(); }

        // The engine-object assertion: passes for a dead object against null, raises for a live one.
        public static string AssertEqualToNull(VuzadEngine.Object value)
        {
            return Outcome(() =>
            {
                Assert.AreEqual(null, value, "note");
                return "passed";
            });
        }

        public static string FindFirst(Type type) { return Outcome(() => VuzadEngine.Object.FindObjectOfType(type)); }

        public static string InstantiateNull(string form)
        {
            return Outcome(() =>
            {
                switch (form)
                {
                    case "single": return VuzadEngine.Object.Instantiate(null);
                    case "placed": return VuzadEngine.Object.Instantiate(null, Vector3.zero, Quaternion.identity);
                    case "parented": return VuzadEngine.Object.Instantiate(null, null, false);
                }
                throw new ArgumentException(form);
            });
        }

        // Clones the source under the parent (world position kept).
        public static VuzadEngine.Object CloneUnder(VuzadEngine.Object source, VuzadEngine.Transform parent)
        {
            return VuzadEngine.Object.Instantiate(source, parent, true);
        }

        public static int VuzadExceptionResult() { return new VuzadException("x").HResult; }

        // The typed queries of a component on a game object carrying a probe script, and of that
        // game object, each as its answer's type name (or "null") or count.
        public static string Queries(Component component)
        {
            GameObject owner = component.gameObject;
            List<IProbe> probes = new List<IProbe>();
            component.GetComponents<IProbe>(probes);
            List<Component> all = new List<Component>();
            owner.GetComponents<Component>(all);
            ProbeScript[] typed = owner.GetComponents<ProbeScript>();
            AbsentScript[] none = component.GetComponentsInChildren<AbsentScript>();
            return Name(component.GetComponent<VuzadEngine.Transform>()) + " " + Name(component.GetComponent<AbsentScript>()) + " " +
                   Name(component.GetComponent<IProbe>()) + " " + Name(owner.GetComponent<IProbe>()) + " " + Name(owner.GetComponent<AbsentScript>()) + " / " +
                   probes.Count + " " + all.Count + " " + typed.GetType().Name + typed.Length + " " + none.GetType().Name + none.Length + " / " +
                   Name(component.GetComponentInChildren<IProbe>()) + " " + Name(owner.GetComponentInChildren<VuzadEngine.Transform>()) + " " +
                   Name(component.GetComponentInParent<ProbeScript>()) + " " + Flag(ReferenceEquals(owner.gameObject, owner));
        }

        static string Name(object value)
        {
            return value == null ? "null" : value.GetType().Name;
        }

        // Bytes allocated over 10^4 one-component queries (present, absent and interface), after
        // a warm-up round.
        public static long FastPathAllocation(Component component)
        {
            GameObject owner = component.gameObject;
            int found = 0;
            long before = 0;
            for (int round = 0; round < 2; ++round)
            {
                if (round == 1)
                    before = GC.GetAllocatedBytesForCurrentThread();
                for (int i = 0; i < 10000; ++i)
                {
                    found += component.GetComponent<VuzadEngine.Transform>() != null ? 1 : 0;
                    found += (object)component.GetComponent<AbsentScript>() != null ? 1 : 0;
                    found += component.GetComponent<IProbe>() != null ? 1 : 0;
                    found += (object)owner.GetComponent<IProbe>() != null ? 1 : 0;
                }
            }
            long allocated = GC.GetAllocatedBytesForCurrentThread() - before;
            // The counter must see an allocation for the zero to mean anything.
            long controlBefore = GC.GetAllocatedBytesForCurrentThread();
            Statics.Keep(new object[4]);
            if (GC.GetAllocatedBytesForCurrentThread() == controlBefore)
                return -2;
            return found == 60000 ? allocated : -1;
        }

        public static string AddLookalike(GameObject owner)
        {
            return Outcome(() => Name(owner.AddComponent<Lookalikes.RectTransform>()) + " " + Name(owner.GetComponent<VuzadEngine.RectTransform>()));
        }

        public static string AddProbe(GameObject owner) { return Outcome(() => Name(owner.AddComponent<ProbeScript>())); }

        // The object made with a null type array, found after the constructor raised; null when
        // it did not raise.
        public static GameObject CreateWithNullTypes(string name)
        {
            try
            {
                new GameObject(name, null);
            }
            catch (NullReferenceException)
            {
                return GameObject.Find(name);
            }
            return null;
        }

        // The behaviours of an object made with two script types, in the order they were added.
        public static string CreateWithTypes(string name)
        {
            GameObject made = new GameObject(name, typeof(ProbeScript), typeof(AbsentScript));
            string names = made.name;
            foreach (MonoBehaviour behaviour in made.GetComponents<MonoBehaviour>())
                names += " " + behaviour.GetType().Name;
            return names;
        }

        static string Text(Vector3 v)
        {
            return v.x + "," + v.y + "," + v.z;
        }

        // "<point without eye same as eye 2> / <ray ignores z> / <exact> <longer> <short> <null>"
        // through a camera while the render manager lists two.
        public static string CameraConversions(Camera camera)
        {
            Vector3 p = new Vector3(1.5f, -2.0f, 7.0f);
            Vector3 screen = camera.WorldToScreenPoint(p);
            Ray ray = camera.ScreenPointToRay(p);
            Ray flat = camera.ScreenPointToRay(new Vector3(p.x, p.y, -40.0f));
            return Flag(screen == camera.WorldToScreenPoint(p, Camera.MonoOrStereoscopicEye.Mono)) + " / " +
                   Flag(ray.origin == flat.origin && ray.direction == flat.direction) + " / " +
                   Outcome(() => Camera.GetAllCameras(new Camera[2])) + " " + Outcome(() => Camera.GetAllCameras(new Camera[3])) + " " +
                   Outcome(() => Camera.GetAllCameras(new Camera[1])) + " " + Outcome(() => Camera.GetAllCameras(null)).Split('|')[0];
        }

        // The world point of a screen point through the camera, each component in round-trip form.
        public static string ScreenToWorld(string x, string y, string z, Camera camera)
        {
            Vector3 p = camera.ScreenToWorldPoint(new Vector3(float.Parse(x), float.Parse(y), float.Parse(z)));
            return p.x.ToString("R") + " " + p.y.ToString("R") + " " + p.z.ToString("R");
        }

        // Raises the pre-cull event without and with a callback; answers the cameras it saw.
        public static string CameraEvents()
        {
            MethodInfo fire = typeof(Camera).GetMethod("FireOnPreCull", BindingFlags.NonPublic | BindingFlags.Static);
            Camera camera = new Camera();
            int seen = 0;
            Camera.CameraCallback saved = Camera.onPreCull;
            Camera.onPreCull = null;
            fire.Invoke(null, new object[] { camera });
            Camera.onPreCull = c => seen += ReferenceEquals(c, camera) ? 1 : 100;
            fire.Invoke(null, new object[] { camera });
            Camera.onPreCull = saved;
            return seen.ToString();
        }

        // A typed query on a null receiver, or one that goes through a missing game object.
        public static string NullReceiver(string query, Component component)
        {
            GameObject owner = null;
            return Outcome(() =>
            {
                switch (query)
                {
                    case "Component.GetComponent": return component.GetComponent<IProbe>();
                    case "GameObject.GetComponent": return owner.GetComponent<IProbe>();
                    case "GameObject.AddComponent": return owner.AddComponent<ProbeScript>();
                    case "Component.GetComponentsInChildren": return component.GetComponentsInChildren<IProbe>();
                    case "Component.GetComponentsInParent": component.GetComponentsInParent<IProbe>(true, new List<IProbe>()); return "none";
                    case "Component.GetComponents": return component.GetComponents<IProbe>();
                    case "Component.GetComponentInChildren": return component.GetComponentInChildren<IProbe>();
                }
                throw new ArgumentException(query);
            });
        }
    }
}
