using System;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;

namespace ScriptingTests
{
    // Counts the rect-transform change messages its game object receives.
    public class DimensionCounter : MonoBehaviour
    {
        public static int s_Count;

        void OnRectTransformDimensionsChange()
        {
            ++s_Count;
        }
    }

    // Destroys its own game object while a clone of it awakes, once armed.
    public class SelfDestroyingClone : MonoBehaviour
    {
        public static bool s_Armed;

        void Awake()
        {
            if (s_Armed)
                DestroyImmediate(gameObject);
        }
    }

    // Managed callers of the transform and rect-transform operations computed in managed code;
    // each answers text.
    public static class TransformComposites
    {
        static string F(float value)
        {
            return Math.Round(value, 3).ToString(CultureInfo.InvariantCulture);
        }

        static string Text(Vector3 v)
        {
            return F(v.x) + "," + F(v.y) + "," + F(v.z);
        }

        static string Text(Vector2 v)
        {
            return F(v.x) + "," + F(v.y);
        }

        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        static bool Near(Quaternion a, Quaternion b)
        {
            return Math.Abs(a.x - b.x) < 1e-5f && Math.Abs(a.y - b.y) < 1e-5f && Math.Abs(a.z - b.z) < 1e-5f && Math.Abs(a.w - b.w) < 1e-5f;
        }

        // "<default = self> <self = local product> <world = q R> <space 5 = world>".
        public static string RotateForms(Transform t)
        {
            Quaternion start = Quaternion.Euler(10, 20, 30);
            Vector3 eulers = new Vector3(15, -40, 5);
            Quaternion q = Quaternion.Euler(eulers);
            t.rotation = start;
            t.Rotate(eulers);
            Quaternion byDefault = t.rotation;
            t.rotation = start;
            t.Rotate(eulers, Space.Self);
            Quaternion self = t.rotation;
            t.rotation = start;
            t.Rotate(eulers, Space.World);
            Quaternion world = t.rotation;
            t.rotation = start;
            t.Rotate(eulers, (Space)5);
            Quaternion other = t.rotation;
            return Flag(byDefault.Equals(self)) + " " + Flag(Near(self, start * q)) + " " + Flag(Near(world, q * start)) + " " + Flag(other.Equals(world));
        }

        // The Euler readings of a turn of -90 degrees about the up axis, world and local, and the
        // up and forward directions it gives.
        public static string EulerReadings(Transform t)
        {
            t.rotation = Quaternion.AngleAxis(-90.0f, Vector3.up);
            string world = Text(t.eulerAngles);
            t.localEulerAngles = new Vector3(0, 0, 90);
            string local = Text(t.localEulerAngles);
            string up = Text(t.up);
            t.eulerAngles = new Vector3(0, 90, 0);
            return world + " / " + local + " " + up + " / " + Text(t.forward);
        }

        // The rotation after looking at a destroyed target, at null and at a live one.
        public static string LookAtTargets(Transform t, Transform dead, Transform live)
        {
            t.position = Vector3.zero;
            t.rotation = Quaternion.Euler(0, 30, 0);
            Quaternion before = t.rotation;
            t.LookAt(dead);
            string atDead = Flag(t.rotation.Equals(before));
            t.LookAt(dead, Vector3.right);
            atDead += Flag(t.rotation.Equals(before));
            t.LookAt((Transform)null);
            string atNull = Flag(t.rotation.Equals(before));
            live.position = new Vector3(5, 0, 0);
            t.LookAt(live);
            return atDead + " " + atNull + " " + Text(t.forward);
        }

        // Translations of a transform turned 90 degrees about up and scaled by 2: self space along
        // its own axes by the same length, world space by exactly the vector, and a space value
        // other than 0 and 1 as self.
        public static string Translations(Transform t)
        {
            t.position = Vector3.zero;
            t.rotation = Quaternion.AngleAxis(90.0f, Vector3.up);
            t.localScale = new Vector3(2, 2, 2);
            t.Translate(new Vector3(0, 0, 1));
            string byDefault = Text(t.position);
            t.position = Vector3.zero;
            t.Translate(new Vector3(0, 0, 1), Space.Self);
            string self = Text(t.position);
            t.position = new Vector3(1, 1, 1);
            t.Translate(new Vector3(0.25f, 0.5f, 0.75f), Space.World);
            string world = Text(t.position);
            t.position = Vector3.zero;
            t.Translate(new Vector3(0, 0, 1), (Space)7);
            return byDefault + " " + self + " " + world + " " + Text(t.position);
        }

        // Assigns the parent through the property; "<parent kept> <world position>".
        public static string AssignParent(Transform t, Transform parent)
        {
            t.parent = parent;
            return Flag(t.parent == parent) + " " + Text(t.position);
        }

        // Child names met by the enumerator; the first child met is reparented to away.
        public static string Enumerate(Transform t, Transform away)
        {
            List<string> names = new List<string>();
            foreach (Transform child in t)
            {
                if (names.Count == 0 && away != null)
                    child.SetParent(away, true);
                names.Add(child.name);
            }
            return names.Count == 0 ? "none" : string.Join(" ", names.ToArray());
        }

        // A rect of (-50, -25, 100, 50): its local corners in an array of five (the fifth keeps
        // its marker), a short array left as it was, and the world corners once moved.
        public static string Corners(RectTransform rect)
        {
            rect.pivot = new Vector2(0.5f, 0.5f);
            rect.sizeDelta = new Vector2(100, 50);
            Vector3 marker = new Vector3(7, 7, 7);
            Vector3[] five = { marker, marker, marker, marker, marker };
            rect.GetLocalCorners(five);
            Vector3[] three = { marker, marker, marker };
            rect.GetLocalCorners(three);
            rect.GetWorldCorners(three);
            rect.GetLocalCorners(null);
            string shortKept = Flag(three[0].Equals(marker) && three[1].Equals(marker) && three[2].Equals(marker));
            rect.localPosition = new Vector3(10, 0, 5);
            Vector3[] world = new Vector3[4];
            rect.GetWorldCorners(world);
            return Text(five[0]) + " " + Text(five[1]) + " " + Text(five[2]) + " " + Text(five[3]) + " " + Flag(five[4].Equals(marker)) + " / " +
                   shortKept + " / " + Text(world[0]) + " " + Text(world[2]);
        }

        // The offsets: the current lower-left offset changes nothing; moving it by (-10, 0) grows
        // the size by 10 and moves the pivot by -5; the upper-right offset keeps the lower-left one.
        public static string Offsets(RectTransform rect)
        {
            rect.pivot = new Vector2(0.5f, 0.5f);
            rect.sizeDelta = new Vector2(100, 50);
            rect.anchoredPosition = new Vector2(20, 10);
            Vector2 lowerLeft = rect.anchoredPosition - Vector2.Scale(rect.sizeDelta, rect.pivot);
            rect.offsetMin = lowerLeft;
            string same = Text(rect.sizeDelta) + " " + Text(rect.anchoredPosition);
            rect.offsetMin = lowerLeft + new Vector2(-10, 0);
            string moved = Text(rect.sizeDelta) + " " + Text(rect.anchoredPosition);
            rect.offsetMax = new Vector2(100, 40);
            Vector2 keptLowerLeft = rect.anchoredPosition - Vector2.Scale(rect.sizeDelta, rect.pivot);
            return same + " / " + moved + " / " + Text(rect.sizeDelta) + " " + Text(keptLowerLeft);
        }

        // The 3D anchored position keeps the local depth.
        public static string AnchoredPosition3D(RectTransform rect)
        {
            rect.anchoredPosition3D = new Vector3(3, 4, 5);
            return Text(rect.anchoredPosition3D) + " " + Text(rect.anchoredPosition) + " " + F(rect.localPosition.z);
        }

        // Sizes set along each axis, then an axis that does not exist.
        public static string SizeWithCurrentAnchors(RectTransform rect)
        {
            rect.SetSizeWithCurrentAnchors(0, 30);
            rect.SetSizeWithCurrentAnchors(1, 70);
            string sizes = Text(rect.sizeDelta);
            try
            {
                rect.SetSizeWithCurrentAnchors(2, 1);
                return sizes + " no exception";
            }
            catch (IndexOutOfRangeException)
            {
                return sizes + " IndexOutOfRangeException";
            }
        }

        public static int DimensionChanges()
        {
            return DimensionCounter.s_Count;
        }

        public static void SetAnchorMinX(RectTransform rect, float x)
        {
            rect.anchorMin = new Vector2(x, rect.anchorMin.y);
        }

        public static void ArmSelfDestroyingClone(bool armed)
        {
            SelfDestroyingClone.s_Armed = armed;
        }

        // Each form of Instantiate of a source whose clone destroys itself while it awakes.
        public static string InstantiateSelfDestroying(GameObject source)
        {
            string answers = "";
            SelfDestroyingClone.s_Armed = true;
            try
            {
                for (int form = 0; form < 4; ++form)
                {
                    try
                    {
                        switch (form)
                        {
                            case 0: VuzadEngine.Object.Instantiate(source); break;
                            case 1: VuzadEngine.Object.Instantiate(source, Vector3.one, Quaternion.identity); break;
                            case 2: VuzadEngine.Object.Instantiate(source, source.transform, true); break;
                            default: VuzadEngine.Object.Instantiate<GameObject>(source); break;
                        }
                        answers += "cloned ";
                    }
                    catch (VuzadException exception)
                    {
                        answers += "VuzadException|" + exception.Message + " ";
                    }
                }
            }
            finally
            {
                SelfDestroyingClone.s_Armed = false;
            }
            return answers.TrimEnd();
        }

        // A scriptable object instantiated at a position, as the untyped and the typed form.
        public static string InstantiateScriptableAtPosition()
        {
            LifeAsset asset = ScriptableObject.CreateInstance<LifeAsset>();
            string answers = "";
            try
            {
                try
                {
                    VuzadEngine.Object.Instantiate((VuzadEngine.Object)asset, Vector3.zero, Quaternion.identity);
                }
                catch (ArgumentException exception)
                {
                    answers += exception.GetType().Name + " ";
                }
                try
                {
                    VuzadEngine.Object.Instantiate(asset, Vector3.zero, Quaternion.identity);
                }
                catch (ArgumentException exception)
                {
                    answers += exception.GetType().Name;
                }
            }
            finally
            {
                VuzadEngine.Object.DestroyImmediate(asset);
            }
            return answers;
        }
    }
}
