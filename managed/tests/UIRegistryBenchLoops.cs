using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // Loops that the registry benchmark times from native code: one frame of every element queued
    // for layout and graphics, through the registry or through plain lists.
    public static class UIRegistryBenchLoops
    {
        static readonly List<RecordingElement> s_Elements = new List<RecordingElement>();
        static readonly List<ICanvasRebuildTarget> s_Layout = new List<ICanvasRebuildTarget>();
        static readonly List<ICanvasRebuildTarget> s_Graphic = new List<ICanvasRebuildTarget>();
        static readonly System.Comparison<ICanvasRebuildTarget> s_ByDepth = ByDepth;

        // Elements on game objects at depths 0, 1 and 2, deepest queued first.
        public static void SetUp(int count)
        {
            RecordingElement.s_Quiet = true;
            GameObject top = new GameObject("top");
            GameObject middle = new GameObject("middle");
            middle.transform.SetParent(top.transform);
            Transform[] parents = { null, top.transform, middle.transform };
            for (int i = 0; i < count; i++)
            {
                GameObject go = new GameObject("element");
                Transform parent = parents[2 - i % 3];
                if (parent != null)
                    go.transform.SetParent(parent);
                s_Elements.Add(new RecordingElement("element", go.transform));
            }
        }

        public static int RegistryFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                for (int i = 0; i < s_Elements.Count; i++)
                {
                    CanvasUpdateRegistry.RegisterForLayoutRebuild(s_Elements[i]);
                    CanvasUpdateRegistry.RegisterForGraphicRebuild(s_Elements[i]);
                }
                Canvas.UpdateCanvasesNow();
            }
            return frames;
        }

        // The peer appends without any duplicate test: the floor of queueing and walking.
        public static int PlainListFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                for (int i = 0; i < s_Elements.Count; i++)
                {
                    s_Layout.Add(s_Elements[i]);
                    s_Graphic.Add(s_Elements[i]);
                }
                s_Layout.Sort(s_ByDepth);
                Walk(s_Layout, CanvasRebuildStage.PreLayout, CanvasRebuildStage.PostLayout);
                for (int i = 0; i < s_Layout.Count; i++)
                    s_Layout[i].OnLayoutRebuildDone();
                s_Layout.Clear();
                Walk(s_Graphic, CanvasRebuildStage.PreRender, CanvasRebuildStage.LatePreRender);
                for (int i = 0; i < s_Graphic.Count; i++)
                    s_Graphic[i].OnGraphicRebuildDone();
                s_Graphic.Clear();
            }
            return frames;
        }

        static void Walk(List<ICanvasRebuildTarget> queue, CanvasRebuildStage first, CanvasRebuildStage last)
        {
            for (int stage = (int)first; stage <= (int)last; stage++)
                for (int i = 0; i < queue.Count; i++)
                    queue[i].Rebuild((CanvasRebuildStage)stage);
        }

        static int Depth(Transform t)
        {
            int depth = 0;
            for (Transform p = t != null ? t.parent : null; p != null; p = p.parent)
                depth++;
            return depth;
        }

        static int ByDepth(ICanvasRebuildTarget x, ICanvasRebuildTarget y)
        {
            return Depth(x.transform) - Depth(y.transform);
        }
    }
}
