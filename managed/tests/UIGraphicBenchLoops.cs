using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // Loops that the graphic benchmark times from native code: a frame in which 100 of 1,000 raw
    // images (drawing the shared white texture) were marked dirty, against filling the same quads
    // into a plain vertex array.
    public static class UIGraphicBenchLoops
    {
        const int kDirtyPerFrame = 100;

        static readonly List<RawImage> s_Images = new List<RawImage>();
        static UIVertex[] s_Plain;
        static int s_Next;

        // The first image's canvas renderer, for the caller to check what reached it.
        public static CanvasRenderer SetUp(int count)
        {
            GameObject root = new GameObject("Canvas", typeof(RectTransform));
            root.AddComponent<Canvas>();
            for (int i = 0; i < count; i++)
            {
                GameObject go = new GameObject("image", typeof(RectTransform));
                go.transform.SetParent(root.transform, false);
                ((RectTransform)go.transform).sizeDelta = new Vector2(10 + i % 7, 10);
                // The image brings its canvas renderer.
                s_Images.Add(go.AddComponent<RawImage>());
            }
            s_Plain = new UIVertex[kDirtyPerFrame * 4];
            Canvas.UpdateCanvasesNow();
            return s_Images[0].canvasRenderer;
        }

        public static int GraphicFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                for (int i = 0; i < kDirtyPerFrame; i++)
                {
                    s_Images[s_Next].MarkVerticesDirty();
                    s_Next = (s_Next + 1) % s_Images.Count;
                }
                Canvas.UpdateCanvasesNow();
            }
            return frames;
        }

        // The floor: the same four vertices per image written into a preallocated array.
        public static int PlainFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                for (int i = 0; i < kDirtyPerFrame; i++)
                {
                    RawImage image = s_Images[s_Next];
                    s_Next = (s_Next + 1) % s_Images.Count;
                    Rect r = image.rectTransform.rect;
                    Color32 c = image.color;
                    Fill(ref s_Plain[i * 4], new Vector3(r.xMin, r.yMin), c, new Vector2(0, 0));
                    Fill(ref s_Plain[i * 4 + 1], new Vector3(r.xMin, r.yMax), c, new Vector2(0, 1));
                    Fill(ref s_Plain[i * 4 + 2], new Vector3(r.xMax, r.yMax), c, new Vector2(1, 1));
                    Fill(ref s_Plain[i * 4 + 3], new Vector3(r.xMax, r.yMin), c, new Vector2(1, 0));
                }
            }
            return frames;
        }

        static void Fill(ref UIVertex v, Vector3 position, Color32 color, Vector2 uv)
        {
            v.position = position;
            v.color = color;
            v.uv0 = uv;
        }

        // Bytes the managed side allocates over 100 graphic frames after 100 frames of warm-up.
        public static long AllocatedAfterWarmUp()
        {
            GraphicFrames(100);
            long before = GC.GetAllocatedBytesForCurrentThread();
            GraphicFrames(100);
            return GC.GetAllocatedBytesForCurrentThread() - before;
        }
    }
}
