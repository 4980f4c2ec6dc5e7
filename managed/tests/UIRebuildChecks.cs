using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // A queued element that records its rebuilds and done-notifications in one shared log, and can
    // be told to throw, to re-register or to unregister itself while it rebuilds.
    public class RecordingElement : ICanvasRebuildTarget
    {
        public static readonly StringBuilder s_Log = new StringBuilder();
        public static bool s_Quiet;

        readonly string m_Name;
        readonly Transform m_Transform;
        public bool m_Destroyed;
        public bool m_Throws;
        public ICanvasRebuildTarget m_RegisterForGraphicWhileRebuilding;
        public ICanvasRebuildTarget m_RegisterForLayoutWhileRebuilding;
        public bool m_UnregisterWhileRebuilding;
        public string m_Answer = "";

        public RecordingElement(string name, Transform transform)
        {
            m_Name = name;
            m_Transform = transform;
        }

        public void Rebuild(CanvasRebuildStage stage)
        {
            if (!s_Quiet)
                s_Log.Append(m_Name).Append((int)stage).Append(' ');
            if (m_Throws)
                throw new InvalidOperationException(m_Name + " rebuild raised");
            if (m_RegisterForGraphicWhileRebuilding != null)
                m_Answer += CanvasUpdateRegistry.TryRegisterForGraphicRebuild(m_RegisterForGraphicWhileRebuilding) + ";";
            if (m_RegisterForLayoutWhileRebuilding != null)
                m_Answer += CanvasUpdateRegistry.TryRegisterForLayoutRebuild(m_RegisterForLayoutWhileRebuilding) + ";";
            if (m_UnregisterWhileRebuilding)
                CanvasUpdateRegistry.UnregisterFromRebuild(this);
        }

        public Transform transform
        {
            get { return m_Transform; }
        }

        public void OnLayoutRebuildDone()
        {
            if (!s_Quiet)
                s_Log.Append(m_Name).Append("L ");
        }

        public void OnGraphicRebuildDone()
        {
            if (!s_Quiet)
                s_Log.Append(m_Name).Append("G ");
        }

        public bool IsDestroyed()
        {
            return m_Destroyed;
        }

        public override string ToString()
        {
            return m_Name;
        }
    }

    // A queued script component, for an engine object destroyed while it waits.
    public class RebuildBehaviour : MonoBehaviour, ICanvasRebuildTarget
    {
        public void Rebuild(CanvasRebuildStage stage)
        {
            RecordingElement.s_Log.Append("B").Append((int)stage).Append(' ');
        }

        public void OnLayoutRebuildDone()
        {
            RecordingElement.s_Log.Append("BL ");
        }

        public void OnGraphicRebuildDone()
        {
            RecordingElement.s_Log.Append("BG ");
        }

        public bool IsDestroyed()
        {
            return this == null;
        }
    }

    public class RecordingClipper : IClippingProvider
    {
        public int m_Calls;

        public void ApplyClipping()
        {
            m_Calls++;
        }
    }

    // The canvas update registry and the clippers, driven frame by frame through the canvases'
    // will-render event. Each check answers the shared log of what ran.
    public static class UIRebuildChecks
    {
        static void Frame()
        {
            Canvas.UpdateCanvasesNow();
        }

        static string Take()
        {
            string text = RecordingElement.s_Log.ToString().TrimEnd();
            RecordingElement.s_Log.Length = 0;
            return text;
        }

        // parent <- child; the child and twice the parent are queued for layout, the child first.
        public static string DepthOrderAndDuplicates()
        {
            Take();
            GameObject parent = new GameObject("parent");
            GameObject child = new GameObject("child");
            child.transform.SetParent(parent.transform);
            RecordingElement p = new RecordingElement("p", parent.transform);
            RecordingElement c = new RecordingElement("c", child.transform);
            bool first = CanvasUpdateRegistry.TryRegisterForLayoutRebuild(c);
            bool again = CanvasUpdateRegistry.TryRegisterForLayoutRebuild(c);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(p);
            CanvasUpdateRegistry.RegisterForGraphicRebuild(c);
            CanvasUpdateRegistry.RegisterForGraphicRebuild(p);
            Frame();
            string answer = first + " " + again + "|" + Take();
            Frame();
            answer += "|" + Take();
            Object.DestroyImmediate(child);
            Object.DestroyImmediate(parent);
            return answer;
        }

        // Registration inside the passes: for graphics during the graphic pass is refused (and not
        // queued for the next frame); for layout during the layout pass runs later in the same stage
        // and in the later ones.
        public static string RegistrationDuringThePasses()
        {
            Take();
            RecordingElement late = new RecordingElement("late", null);
            RecordingElement g = new RecordingElement("g", null) { m_RegisterForGraphicWhileRebuilding = new RecordingElement("x", null) };
            RecordingElement l = new RecordingElement("l", null) { m_RegisterForLayoutWhileRebuilding = late };
            CanvasUpdateRegistry.RegisterForGraphicRebuild(g);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(l);
            Frame();
            string answer = g.m_Answer + " " + l.m_Answer + "|" + Take();
            Frame();
            return answer + "|" + Take();
        }

        // Unregistering from inside the layout pass is refused and the element stays queued;
        // between frames both done-notifications come and nothing is rebuilt.
        public static string Unregistering()
        {
            Take();
            RecordingElement u = new RecordingElement("u", null) { m_UnregisterWhileRebuilding = true };
            CanvasUpdateRegistry.RegisterForLayoutRebuild(u);
            Frame();
            string answer = Take();
            RecordingElement v = new RecordingElement("v", null);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(v);
            CanvasUpdateRegistry.RegisterForGraphicRebuild(v);
            CanvasUpdateRegistry.UnregisterFromRebuild(v);
            answer += "|" + Take();
            Frame();
            return answer + "|" + Take() + "|" + CanvasUpdateRegistry.IsLayoutPassRunning() + CanvasUpdateRegistry.IsGraphicPassRunning();
        }

        // A destroyed element (plain or engine object) is told done and dropped before any
        // rebuild; a throwing one is logged once per stage and the others still run.
        public static string DestroyedAndThrowing(RebuildBehaviour behaviour)
        {
            Take();
            GameObject top = new GameObject("top");
            GameObject below = new GameObject("below");
            below.transform.SetParent(top.transform);
            RecordingElement gone = new RecordingElement("gone", null) { m_Destroyed = true };
            RecordingElement thrower = new RecordingElement("t", top.transform) { m_Throws = true };
            RecordingElement fine = new RecordingElement("f", below.transform);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(gone);
            CanvasUpdateRegistry.RegisterForGraphicRebuild(gone);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(behaviour);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(thrower);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(fine);
            Object.DestroyImmediate(behaviour.gameObject);
            Frame();
            Object.DestroyImmediate(top);
            return Take();
        }

        // One provider registered twice runs once a frame; null is ignored; unregistered, it no
        // longer runs.
        public static string Clippers()
        {
            RecordingClipper clipper = new RecordingClipper();
            ClipperRegistry.Register(clipper);
            ClipperRegistry.Register(clipper);
            ClipperRegistry.Register(null);
            Frame();
            int once = clipper.m_Calls;
            ClipperRegistry.Unregister(clipper);
            Frame();
            return once + " " + clipper.m_Calls;
        }

        static string Clip(params Rect[] rects)
        {
            bool valid;
            Rect r = Clipping.FindCullAndClipWorldRect(new List<Rect>(rects), out valid);
            return valid + " " + r.x + "," + r.y + "," + r.width + "," + r.height;
        }

        // none | one | overlapping | apart | touching along an edge
        public static string ClipRects()
        {
            return Clip() + "|" + Clip(new Rect(1, 2, 3, 4)) + "|" + Clip(new Rect(0, 0, 10, 10), new Rect(5, -5, 10, 10)) + "|" +
                   Clip(new Rect(0, 0, 1, 1), new Rect(5, 5, 1, 1)) + "|" + Clip(new Rect(0, 0, 10, 10), new Rect(10, 0, 10, 10));
        }

        // Bytes allocated over 100 frames of 100 elements queued for layout and graphics each frame,
        // after a warm-up.
        public static long SteadyStateAllocation()
        {
            GameObject root = new GameObject("root");
            List<RecordingElement> elements = new List<RecordingElement>();
            for (int i = 0; i < 100; i++)
            {
                GameObject go = new GameObject("e");
                go.transform.SetParent(i % 2 == 0 ? root.transform : elements.Count > 0 ? elements[0].transform : root.transform);
                elements.Add(new RecordingElement("e", go.transform));
            }
            RecordingElement.s_Quiet = true;
            long allocated = 0;
            for (int pass = 0; pass < 2; pass++)
            {
                long before = GC.GetAllocatedBytesForCurrentThread();
                for (int frame = 0; frame < 100; frame++)
                {
                    for (int i = elements.Count - 1; i >= 0; i--)
                    {
                        CanvasUpdateRegistry.RegisterForLayoutRebuild(elements[i]);
                        CanvasUpdateRegistry.RegisterForGraphicRebuild(elements[i]);
                    }
                    Frame();
                }
                allocated = GC.GetAllocatedBytesForCurrentThread() - before;
            }
            RecordingElement.s_Quiet = false;
            Object.DestroyImmediate(root);
            return allocated;
        }
    }
}
