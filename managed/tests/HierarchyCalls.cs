using System;
using System.Collections.Generic;
using VuzadEngine;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Managed callers of the transform, game-object and object call tests: each answers a text of
    // what it got or "<exception type>|<message>".
    public static class HierarchyCalls
    {
        static string Describe(Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }

        static string Text(Vector3 v)
        {
            return v.x + "," + v.y + "," + v.z;
        }

        static string Name(Object o)
        {
            return ReferenceEquals(o, null) ? "null" : o.name;
        }

        public static string IsChildOf(Transform t, Transform parent)
        {
            try { return t.IsChildOf(parent).ToString(); }
            catch (Exception e) { return Describe(e); }
        }

        public static string GetChild(Transform t, int index)
        {
            try { return Name(t.GetChild(index)); }
            catch (Exception e) { return Describe(e); }
        }

        // The children's names in order after moving t to the index.
        public static string MoveToSibling(Transform t, int index)
        {
            t.SetSiblingIndex(index);
            string names = "";
            foreach (Transform child in t.parent)
                names += child.name + ";";
            return names + t.GetSiblingIndex();
        }

        public static string Find(Transform t, string path)
        {
            try { return Name(t.Find(path)); }
            catch (Exception e) { return Describe(e); }
        }

        // Position and local position after setting the world position under a moved parent.
        public static string MoveAndRead(Transform t, Vector3 parentPosition, Vector3 position)
        {
            t.parent.position = parentPosition;
            t.position = position;
            return Text(t.position) + "|" + Text(t.localPosition) + "|" + Text(t.TransformPoint(new Vector3(1.0f, 0.0f, 0.0f)))
                + "|" + Text(t.InverseTransformPoint(position)) + "|" + Text(t.localToWorldMatrix.MultiplyPoint3x4(new Vector3(0.0f, 0.0f, 0.0f)));
        }

        // The rotation after looking at the target (w, x, y, z rounded to 3 places).
        public static string LookAt(Transform t, Vector3 target)
        {
            t.LookAt(target, new Vector3(0.0f, 1.0f, 0.0f));
            Quaternion q = t.rotation;
            Vector3 forward = t.TransformDirection(new Vector3(0.0f, 0.0f, 1.0f));
            return Math.Round(q.w, 3) + "," + Math.Round(q.x, 3) + "," + Math.Round(q.y, 3) + "," + Math.Round(q.z, 3) + "|"
                + Math.Round(forward.x, 3) + "," + Math.Round(forward.y, 3) + "," + Math.Round(forward.z, 3);
        }

        // Reparents keeping the world or the local pose; the parent's name, the result and the
        // local position's x after the change.
        public static string Reparent(Transform t, Transform parent, bool worldPositionStays)
        {
            bool done = t.SetParent(parent, worldPositionStays);
            return Name(t.parent) + "|" + done + "|" + t.localPosition.x;
        }

        public static string CompareTag(GameObject g, string tag)
        {
            try { return g.CompareTag(tag).ToString(); }
            catch (Exception e) { return Describe(e); }
        }

        public static string FindWithTag(string tag)
        {
            try { return Name(GameObject.FindGameObjectWithTag(tag)); }
            catch (Exception e) { return Describe(e); }
        }

        public static string FindGameObject(string name)
        {
            return Name(GameObject.Find(name));
        }

        // The layer after trying to set it.
        public static int SetLayer(GameObject g, int layer)
        {
            g.layer = layer;
            return g.layer;
        }

        public static string Print(Object o)
        {
            return o.ToString();
        }

        public static int InstanceIDOffset()
        {
            return (int)typeof(Object).GetMethod("GetOffsetOfInstanceIDInCPlusPlusObject",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static).Invoke(null, null);
        }

        public static int InstanceID(Object o)
        {
            return o.GetInstanceID();
        }

        // Creates a game object by constructor; its name, its transform's game-object name and
        // whether the transform is the same object on every call.
        public static string Create(string name)
        {
            GameObject g = name == null ? new GameObject() : new GameObject(name);
            return g.name + "|" + ReferenceEquals(g.transform, g.transform) + "|" + g.activeSelf + "|" + g.activeInHierarchy + "|" + g.GetInstanceID();
        }

        // The native hide flags after setting them from managed code.
        public static void Hide(Object o, int flags)
        {
            o.hideFlags = (HideFlags)flags;
        }

        // The component queries of a game object with one child: "<GetComponent>|<in children>|
        // <in parent>|<all on it>|<all in children>|<absent type>".
        public static string Queries(GameObject g, GameObject child)
        {
            return ReferenceEquals(g.GetComponent(typeof(Transform)), g.transform) + "|"
                + Name(g.GetComponentInChildren(typeof(Transform), true)) + "|"
                + Name(child.GetComponentInParent(typeof(Transform))) + "|"
                + g.GetComponents(typeof(Transform)).Length + "|"
                + g.GetComponentsInChildren(typeof(Transform), true).Length + "|"
                + Name(g.GetComponent(typeof(MonoBehaviour)));
        }

        // Clones of the original: alone, under the parent, and at a position.
        public static string Clones(GameObject original, Transform parent)
        {
            GameObject alone = (GameObject)Object.Instantiate(original);
            GameObject under = (GameObject)Object.Instantiate(original, parent, false);
            GameObject placed = (GameObject)Object.Instantiate(original, new Vector3(5.0f, 0.0f, 0.0f), new Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
            string text = alone.name + "|" + Name(under.transform.parent) + "|" + Text(placed.transform.position) + "|" + ReferenceEquals(alone.transform.parent, null);
            return text;
        }

        public static string ReadText(TextAsset asset)
        {
            return asset.text;
        }

        public static string IsDone(AsyncOperation operation)
        {
            try { return operation.isDone.ToString(); }
            catch (Exception e) { return Describe(e); }
        }

        public static string IsDoneOfUnbound()
        {
            return IsDone(new AsyncOperation());
        }

        // activeSelf and activeInHierarchy of both after setting the first one's flag.
        public static string Activate(GameObject g, GameObject child, bool value)
        {
            g.SetActive(value);
            return g.activeSelf + "," + g.activeInHierarchy + "|" + child.activeSelf + "," + child.activeInHierarchy;
        }

        public static string KeepAcrossLoads(Object o)
        {
            try
            {
                Object.DontDestroyOnLoad(o);
                return "none";
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string Rename(Object o, string name)
        {
            o.name = name;
            return o.name;
        }
    }

    // Every instance call of the transform and game-object faces, and the object calls that take
    // the object to act on, by a name; run on a destroyed object each must raise.
    public static class DestroyedHierarchyCalls
    {
        static readonly Dictionary<string, Action<Object, Transform>> s_Calls = new Dictionary<string, Action<Object, Transform>>
        {
            {"Transform.position", (o, live) => { Vector3 v = ((Transform)o).position; }},
            {"Transform.position=", (o, live) => ((Transform)o).position = new Vector3(1.0f, 2.0f, 3.0f)},
            {"Transform.localPosition", (o, live) => { Vector3 v = ((Transform)o).localPosition; }},
            {"Transform.localPosition=", (o, live) => ((Transform)o).localPosition = new Vector3(1.0f, 2.0f, 3.0f)},
            {"Transform.rotation", (o, live) => { Quaternion q = ((Transform)o).rotation; }},
            {"Transform.rotation=", (o, live) => ((Transform)o).rotation = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f)},
            {"Transform.localRotation", (o, live) => { Quaternion q = ((Transform)o).localRotation; }},
            {"Transform.localRotation=", (o, live) => ((Transform)o).localRotation = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f)},
            {"Transform.localScale", (o, live) => { Vector3 v = ((Transform)o).localScale; }},
            {"Transform.localScale=", (o, live) => ((Transform)o).localScale = new Vector3(1.0f, 2.0f, 3.0f)},
            {"Transform.worldToLocalMatrix", (o, live) => { Matrix4x4 m = ((Transform)o).worldToLocalMatrix; }},
            {"Transform.localToWorldMatrix", (o, live) => { Matrix4x4 m = ((Transform)o).localToWorldMatrix; }},
            {"Transform.parent", (o, live) => { Transform p = ((Transform)o).parent; }},
            {"Transform.SetParent", (o, live) => ((Transform)o).SetParent(live, false)},
            {"Transform.LookAt", (o, live) => ((Transform)o).LookAt(new Vector3(1.0f, 0.0f, 0.0f), new Vector3(0.0f, 1.0f, 0.0f))},
            {"Transform.TransformDirection", (o, live) => ((Transform)o).TransformDirection(new Vector3(1.0f, 0.0f, 0.0f))},
            {"Transform.TransformPoint", (o, live) => ((Transform)o).TransformPoint(new Vector3(1.0f, 0.0f, 0.0f))},
            {"Transform.InverseTransformPoint", (o, live) => ((Transform)o).InverseTransformPoint(new Vector3(1.0f, 0.0f, 0.0f))},
            {"Transform.childCount", (o, live) => { int c = ((Transform)o).childCount; }},
            {"Transform.SetAsFirstSibling", (o, live) => ((Transform)o).SetAsFirstSibling()},
            {"Transform.SetSiblingIndex", (o, live) => ((Transform)o).SetSiblingIndex(0)},
            {"Transform.GetSiblingIndex", (o, live) => ((Transform)o).GetSiblingIndex()},
            {"Transform.Find", (o, live) => ((Transform)o).Find("")},
            {"Transform.IsChildOf", (o, live) => ((Transform)o).IsChildOf(live)},
            {"Transform.GetChild", (o, live) => ((Transform)o).GetChild(0)},
            {"GameObject.GetComponent", (o, live) => ((GameObject)o).GetComponent(typeof(Transform))},
            {"GameObject.GetComponentInChildren", (o, live) => ((GameObject)o).GetComponentInChildren(typeof(Transform), true)},
            {"GameObject.GetComponentInParent", (o, live) => ((GameObject)o).GetComponentInParent(typeof(Transform))},
            {"GameObject.GetComponents", (o, live) => ((GameObject)o).GetComponents(typeof(Transform))},
            {"GameObject.AddComponent", (o, live) => ((GameObject)o).AddComponent(typeof(Transform))},
            {"GameObject.transform", (o, live) => { Transform t = ((GameObject)o).transform; }},
            {"GameObject.layer", (o, live) => { int l = ((GameObject)o).layer; }},
            {"GameObject.layer=", (o, live) => ((GameObject)o).layer = 3},
            {"GameObject.SetActive", (o, live) => ((GameObject)o).SetActive(false)},
            {"GameObject.activeSelf", (o, live) => { bool a = ((GameObject)o).activeSelf; }},
            {"GameObject.activeInHierarchy", (o, live) => { bool a = ((GameObject)o).activeInHierarchy; }},
            {"GameObject.CompareTag", (o, live) => ((GameObject)o).CompareTag("Player")},
            {"Object.name", (o, live) => { string n = o.name; }},
            {"TextAsset.text", (o, live) => { string t = ((TextAsset)o).text; }},
            {"Object.hideFlags=", (o, live) => o.hideFlags = HideFlags.DontUnloadWithScene},
            {"Object.DontDestroyOnLoad", (o, live) => Object.DontDestroyOnLoad(o)},
            {"Object.name=", (o, live) => o.name = "renamed"},
            {"Object.Instantiate", (o, live) => Object.Instantiate(o)},
            {"Object.InstantiateWithParent", (o, live) => Object.Instantiate(o, live, false)},
            {"Object.InstantiateAt", (o, live) => Object.Instantiate(o, new Vector3(1.0f, 0.0f, 0.0f), new Quaternion(0.0f, 0.0f, 0.0f, 1.0f))},
        };

        // "none" when the call raised nothing, else "<exception type>|<message>"; live is a
        // transform the call may be asked to change.
        public static string Run(string call, Object target, Transform live)
        {
            try
            {
                s_Calls[call](target, live);
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }
    }
}
