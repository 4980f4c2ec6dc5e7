using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // Loops that the event benchmark times from native code: the event system's raycast over the
    // graphics of one overlay canvas, or a plain scan of the same rectangles.
    public static class UIEventBenchLoops
    {
        const int kColumns = 25;
        const float kCell = 24;

        static EventSystem s_System;
        static PointerEventData s_Pointer;
        static readonly List<RaycastResult> s_Results = new List<RaycastResult>();
        static readonly List<int> s_Hits = new List<int>();
        static Rect[] s_Rects;

        // Graphics of 30 x 30 pixels on a grid of 24-pixel cells, so that neighbours overlap; the
        // pointer lies where four of them meet.
        public static void SetUp(int count)
        {
            Canvas canvas = UIEventRaycastChecks.OverlayCanvas("bench");
            s_Rects = new Rect[count];
            for (int i = 0; i < count; i++)
            {
                Vector2 position = new Vector2(i % kColumns * kCell, i / kColumns * kCell);
                UIEventRaycastChecks.Drawn("g", canvas.transform, position, new Vector2(30, 30));
                s_Rects[i] = new Rect(position, new Vector2(30, 30));
            }
            UIEventRaycastChecks.UpdateCanvasOrder(canvas);
            s_System = new GameObject("system").AddComponent<EventSystem>();
            s_Pointer = new PointerEventData(s_System) { position = new Vector2(5 * kCell + 3, 5 * kCell + 3) };
        }

        public static int RaycastFrames(int frames)
        {
            int hits = 0;
            for (int f = 0; f < frames; f++)
            {
                s_System.RaycastAll(s_Pointer, s_Results);
                hits += s_Results.Count;
            }
            return hits;
        }

        public static int RectScanFrames(int frames)
        {
            int hits = 0;
            for (int f = 0; f < frames; f++)
            {
                s_Hits.Clear();
                Vector2 point = s_Pointer.position;
                for (int i = 0; i < s_Rects.Length; i++)
                    if (s_Rects[i].Contains(point))
                        s_Hits.Add(i);
                hits += s_Hits.Count;
            }
            return hits;
        }
    }
}
