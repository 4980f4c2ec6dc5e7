using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

// Stand-ins of the two physics modules' query classes: fixed hits, in the order the checks set.
namespace ScriptingTests.Physics3DStandIn
{
    public struct RaycastHit
    {
        public Component m_Collider;
        public Vector3 m_Point;
        public float m_Distance;

        public Component collider { get { return m_Collider; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return Vector3.back; } }
        public float distance { get { return m_Distance; } }
    }

    public static class Physics
    {
        public static RaycastHit[] s_Hits = new RaycastHit[0];
        public static int s_Calls;

        public static bool Raycast(Ray ray, out RaycastHit hit, float maxDistance, int layerMask)
        {
            s_Calls++;
            hit = s_Hits.Length > 0 ? s_Hits[0] : new RaycastHit();
            return s_Hits.Length > 0;
        }

        public static RaycastHit[] RaycastAll(Ray ray, float maxDistance, int layerMask)
        {
            s_Calls++;
            return (RaycastHit[])s_Hits.Clone();
        }

        public static int RaycastNonAlloc(Ray ray, RaycastHit[] results, float maxDistance, int layerMask)
        {
            s_Calls++;
            int count = System.Math.Min(results.Length, s_Hits.Length);
            System.Array.Copy(s_Hits, results, count);
            return count;
        }
    }
}

namespace ScriptingTests.Physics2DStandIn
{
    public struct RaycastHit2D
    {
        public Component m_Collider;
        public Vector2 m_Point;
        public float m_Distance;

        public Component collider { get { return m_Collider; } }
        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return Vector2.up; } }
        public float distance { get { return m_Distance; } }
    }

    public static class Physics2D
    {
        public static RaycastHit2D[] s_Hits = new RaycastHit2D[0];

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask)
        {
            return s_Hits.Length > 0 ? s_Hits[0] : new RaycastHit2D();
        }

        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance, int layerMask)
        {
            return (RaycastHit2D[])s_Hits.Clone();
        }

        public static int GetRayIntersectionArray(Ray ray, RaycastHit2D[] results, float distance, int layerMask)
        {
            int count = System.Math.Min(results.Length, s_Hits.Length);
            System.Array.Copy(s_Hits, results, count);
            return count;
        }
    }
}

namespace ScriptingTests
{
    using Hit3D = Physics3DStandIn.RaycastHit;
    using Hit2D = Physics2DStandIn.RaycastHit2D;

    // A graphic that draws nothing; raycasts see its rectangle.
    public class RaycastGraphic : Graphic
    {
    }

    public static class UIEventRaycastChecks
    {
        // Orders the canvas's renderers as its frame would, which gives the graphics their depths.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateCanvasOrder(Canvas canvas);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetRenderMode(Canvas canvas, RenderMode mode, Camera camera);

        static readonly List<RaycastResult> s_Results = new List<RaycastResult>();
        static GameObject s_Root;

        static string Slots(PhysicsQueryCache cache)
        {
            object[] slots = { cache.raycastSingle3D, cache.raycastAll3D, cache.raycastSingle2D, cache.rayIntersectAll2D,
                               cache.rayIntersectIntoBuffer2D, cache.raycastIntoBuffer3D, cache.hits3D, cache.hits2D };
            StringBuilder sb = new StringBuilder();
            foreach (object slot in slots)
                sb.Append(slot != null ? '1' : '0');
            return sb.ToString();
        }

        // "<the build's slots, one instance>|<3D stand-in only>|<both>|<single queries answered>"
        public static string QueryCache()
        {
            PhysicsQueryCache both = new PhysicsQueryCache(typeof(Physics3DStandIn.Physics), typeof(Physics2DStandIn.Physics2D));
            Physics3DStandIn.Physics.s_Hits = new[] { new Hit3D { m_Distance = 4 } };
            Physics2DStandIn.Physics2D.s_Hits = new[] { new Hit2D { m_Distance = 6 } };
            object hit;
            bool found = both.raycastSingle3D(new Ray(), out hit, 10, -1);
            string answer = Slots(PhysicsQueryCache.Instance) + " " + ReferenceEquals(PhysicsQueryCache.Instance, PhysicsQueryCache.Instance) + "|" +
                            Slots(new PhysicsQueryCache(typeof(Physics3DStandIn.Physics), null)) + "|" + Slots(both) + "|" + found + " " +
                            ((Hit3D)hit).distance + " " + ((Hit2D)both.raycastSingle2D(Vector2.zero, Vector2.up, 1, -1)).distance;
            Physics3DStandIn.Physics.s_Hits = new Hit3D[0];
            Physics2DStandIn.Physics2D.s_Hits = new Hit2D[0];
            return answer;
        }

        public static void UseStandIns(bool use)
        {
            PhysicsQueryCache.Replace(use ? new PhysicsQueryCache(typeof(Physics3DStandIn.Physics), typeof(Physics2DStandIn.Physics2D)) : null);
        }

        static string Results()
        {
            StringBuilder sb = new StringBuilder();
            for (int i = 0; i < s_Results.Count; i++)
            {
                RaycastResult r = s_Results[i];
                sb.Append(r.gameObject != null ? r.gameObject.name : "null").Append(':').Append(r.index).Append(':').Append(r.distance);
                if (i + 1 < s_Results.Count)
                    sb.Append(' ');
            }
            return sb.ToString();
        }

        // The 3D raycaster on the camera's object over colliders at distances 3, 1 and 2: all hits
        // sorted, at most two with a two-entry buffer (indices after one earlier result); then the
        // 2D raycaster, whose distances are measured from the camera.
        public static string PhysicsRaycasts(Camera camera)
        {
            Component[] colliders = new Component[3];
            for (int i = 0; i < 3; i++)
                colliders[i] = new GameObject("c" + i).transform;
            Physics3DStandIn.Physics.s_Hits = new[] { new Hit3D { m_Collider = colliders[0], m_Distance = 3 },
                                                      new Hit3D { m_Collider = colliders[1], m_Distance = 1 },
                                                      new Hit3D { m_Collider = colliders[2], m_Distance = 2 } };
            PhysicsRaycaster raycaster = camera.gameObject.AddComponent<PhysicsRaycaster>();
            PointerEventData data = new PointerEventData(null) { position = new Vector2(10, 10) };
            s_Results.Clear();
            raycaster.Raycast(data, s_Results);
            string answer = Results() + " " + raycaster.depth + " " + raycaster.finalEventMask + "|";
            raycaster.maxRayIntersections = 2;
            s_Results.Clear();
            s_Results.Add(new RaycastResult());
            raycaster.Raycast(data, s_Results);
            s_Results.RemoveAt(0);
            answer += Results() + "|";
            Object.DestroyImmediate(raycaster);
            Physics2DRaycaster raycaster2D = camera.gameObject.AddComponent<Physics2DRaycaster>();
            camera.transform.position = new Vector3(0, 0, -10);
            Physics2DStandIn.Physics2D.s_Hits = new[] { new Hit2D { m_Collider = colliders[2], m_Point = new Vector2(3, 4) } };
            s_Results.Clear();
            raycaster2D.Raycast(data, s_Results);
            answer += Results() + " " + s_Results[0].worldPosition + " " + s_Results[0].worldNormal;
            Object.DestroyImmediate(raycaster2D);
            foreach (Component c in colliders)
                Object.DestroyImmediate(c.gameObject);
            Physics3DStandIn.Physics.s_Hits = new Hit3D[0];
            Physics2DStandIn.Physics2D.s_Hits = new Hit2D[0];
            return answer;
        }

        // Without physics queries, or without any camera, the physics raycasters report nothing.
        public static string PhysicsWithoutQueries(GameObject holder)
        {
            // A build without the physics modules.
            PhysicsQueryCache built = PhysicsQueryCache.Replace(new PhysicsQueryCache(null, null));
            PhysicsRaycaster raycaster = holder.AddComponent<PhysicsRaycaster>();
            Physics2DRaycaster raycaster2D = holder.AddComponent<Physics2DRaycaster>();
            PointerEventData data = new PointerEventData(null) { position = new Vector2(10, 10) };
            s_Results.Clear();
            raycaster.Raycast(data, s_Results);
            raycaster2D.Raycast(data, s_Results);
            string answer = s_Results.Count + " " + (raycaster.eventCamera != null) + " " + raycaster.depth + " " + raycaster.finalEventMask;
            Object.DestroyImmediate(raycaster2D);
            Object.DestroyImmediate(raycaster);
            PhysicsQueryCache.Replace(built);
            return answer;
        }

        internal static RaycastGraphic Drawn(string name, Transform parent, Vector2 position, Vector2 size)
        {
            return UIGraphicChecks.Drawn<RaycastGraphic>(name, parent, position, size);
        }

        // An overlay canvas with its raycaster, destroyed by the clean-up.
        public static Canvas OverlayCanvas(string name)
        {
            // Centred on the origin, so that its children's positions are screen positions.
            GameObject root = UIEventChecks.Keep(UIGraphicChecks.Element(name, null, Vector2.zero, new Vector2(1000, 1000)));
            ((RectTransform)root.transform).pivot = new Vector2(0.5f, 0.5f);
            Canvas canvas = root.AddComponent<Canvas>();
            SetRenderMode(canvas, RenderMode.ScreenSpaceOverlay, null);
            root.AddComponent<GraphicRaycaster>();
            return canvas;
        }

        static string Raycast(GraphicRaycaster raycaster, Vector2 position)
        {
            s_Results.Clear();
            raycaster.Raycast(new PointerEventData(null) { position = position }, s_Results);
            return Results();
        }

        // Graphics at (10, 10) on an overlay canvas: "<depth order>|<reversed shown>|<blocking set>|
        // <outside>|<two canvases through the event system>"
        public static string GraphicHits()
        {
            Canvas canvas = OverlayCanvas("overlay");
            GraphicRaycaster raycaster = canvas.GetComponent<GraphicRaycaster>();
            Drawn("low", canvas.transform, Vector2.zero, new Vector2(100, 100));
            Drawn("high", canvas.transform, Vector2.zero, new Vector2(50, 50));
            Drawn("off", canvas.transform, Vector2.zero, new Vector2(100, 100)).raycastTarget = false;
            // Turned about its left edge, it still covers the point.
            RaycastGraphic reversed = Drawn("reversed", canvas.transform, new Vector2(100, 0), new Vector2(100, 100));
            reversed.transform.localRotation = Quaternion.Euler(0, 180, 0);
            Drawn("elsewhere", canvas.transform, new Vector2(200, 200), new Vector2(10, 10));
            UpdateCanvasOrder(canvas);
            // Not yet ordered into the canvas: depth -1.
            Drawn("late", canvas.transform, Vector2.zero, new Vector2(100, 100));
            Vector2 point = new Vector2(10, 10);
            string answer = Raycast(raycaster, point) + "|";
            raycaster.ignoreReversedGraphics = false;
            answer += Raycast(raycaster, point) + "|";
            raycaster.ignoreReversedGraphics = true;
            Physics3DStandIn.Physics.s_Hits = new[] { new Hit3D { m_Distance = 0 } };
            Physics3DStandIn.Physics.s_Calls = 0;
            raycaster.blockingObjects = GraphicRaycaster.BlockingObjects.AllColliders;
            answer += Raycast(raycaster, point) + " " + Physics3DStandIn.Physics.s_Calls + "|";
            Physics3DStandIn.Physics.s_Hits = new Hit3D[0];
            answer += "'" + Raycast(raycaster, new Vector2(-10, 10)) + "'|";

            Canvas second = OverlayCanvas("second");
            Drawn("front", second.transform, Vector2.zero, new Vector2(100, 100));
            second.sortingOrder = 1;
            UpdateCanvasOrder(second);
            s_Root = new GameObject("system");
            EventSystem system = s_Root.AddComponent<EventSystem>();
            system.RaycastAll(new PointerEventData(system) { position = point }, s_Results);
            answer += Results();
            Object.DestroyImmediate(second.gameObject);
            Object.DestroyImmediate(s_Root);
            return answer;
        }

        // With the 3D and 2D stand-ins' hits at those distances (none for a negative one).
        static string Blocked(GraphicRaycaster raycaster, Vector2 point, float distance3D, float distance2D)
        {
            Physics3DStandIn.Physics.s_Hits = new[] { new Hit3D { m_Distance = distance3D } };
            Physics2DStandIn.Physics2D.s_Hits = distance2D < 0 ? new Hit2D[0] : new[] { new Hit2D { m_Distance = distance2D } };
            string answer = "'" + Raycast(raycaster, point) + "'";
            Physics3DStandIn.Physics.s_Hits = new Hit3D[0];
            Physics2DStandIn.Physics2D.s_Hits = new Hit2D[0];
            return answer;
        }

        // A camera canvas 10 in front of the camera, one graphic over the screen's centre and one
        // turned away: "<camera, hits, hit point>|<3D nearer>|<3D farther>|<2D nearer after a
        // farther 3D>|<2D farther after a nearer 3D>|<turned away allowed>"
        public static string CameraHits(Camera camera)
        {
            Canvas canvas = OverlayCanvas("camera canvas");
            SetRenderMode(canvas, RenderMode.ScreenSpaceCamera, camera);
            canvas.transform.position = new Vector3(0, 0, 10);
            Drawn("front", canvas.transform, new Vector2(-5, -5), new Vector2(10, 10));
            Drawn("away", canvas.transform, new Vector2(5, -5), new Vector2(10, 10)).transform.localRotation = Quaternion.Euler(0, 180, 0);
            UpdateCanvasOrder(canvas);
            GraphicRaycaster raycaster = canvas.GetComponent<GraphicRaycaster>();
            Vector2 centre = new Vector2(320, 240);
            string answer = (raycaster.eventCamera == camera) + " " + canvas.renderMode + " " + Raycast(raycaster, centre);
            answer += " " + s_Results[0].worldPosition;
            raycaster.blockingObjects = GraphicRaycaster.BlockingObjects.Colliders3D;
            answer += "|" + Blocked(raycaster, centre, 5, -1) + "|" + Blocked(raycaster, centre, 20, -1);
            raycaster.blockingObjects = GraphicRaycaster.BlockingObjects.AllColliders;
            answer += "|" + Blocked(raycaster, centre, 20, 5) + "|" + Blocked(raycaster, centre, 5, 20);
            raycaster.blockingObjects = GraphicRaycaster.BlockingObjects.None;
            raycaster.ignoreReversedGraphics = false;
            return answer + "|" + Raycast(raycaster, centre);
        }

        // The overlay canvas's hits for an event at (10, 10), which the display answer may tag
        // with another display.
        public static string DisplayHits(Canvas canvas)
        {
            return Raycast(canvas.GetComponent<GraphicRaycaster>(), new Vector2(10, 10));
        }

        public static Canvas DisplayCanvas()
        {
            Canvas canvas = OverlayCanvas("display");
            Drawn("shown", canvas.transform, Vector2.zero, new Vector2(100, 100));
            UpdateCanvasOrder(canvas);
            return canvas;
        }
    }
}
