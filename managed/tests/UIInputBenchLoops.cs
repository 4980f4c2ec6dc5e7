using System;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // Loops that the input benchmark times from native code: whole standalone-module frames of ten
    // touches over buttons on one overlay canvas, or the ten raycasts of such a frame alone.
    public static class UIInputBenchLoops
    {
        const int kColumns = 20;
        const float kCell = 24;
        const int kTouches = 10;

        static InputEventSystem s_System;
        static ScriptedInput s_Input;
        static PointerEventData s_Pointer;
        static readonly List<RaycastResult> s_Results = new List<RaycastResult>();
        static int s_Frame;

        // Buttons of 20 x 20 pixels with a drawn graphic each; the touches rest on ten of them and
        // move by one pixel every frame, so every frame hovers and raycasts without new presses.
        public static void SetUp(int count)
        {
            Canvas canvas = UIEventRaycastChecks.OverlayCanvas("bench");
            for (int i = 0; i < count; i++)
            {
                Vector2 position = new Vector2(i % kColumns * kCell, i / kColumns * kCell);
                UIEventRaycastChecks.Drawn("b", canvas.transform, position, new Vector2(20, 20)).gameObject.AddComponent<Button>();
            }
            UIEventRaycastChecks.UpdateCanvasOrder(canvas);
            GameObject go = new GameObject("system");
            go.SetActive(false);
            s_System = go.AddComponent<InputEventSystem>();
            s_Input = go.AddComponent<ScriptedInput>();
            StandaloneInputModule module = go.AddComponent<StandaloneInputModule>();
            module.inputOverride = s_Input;
            module.forceModuleActive = true;
            go.SetActive(true);
            EventSystem.current = s_System;
            s_Pointer = new PointerEventData(s_System);
            for (int i = 0; i < kTouches; i++)
                s_Input.AddTouch(i, TouchAt(i, 0), TouchPhase.Began);
            for (int f = 0; f < 10; f++)
                ModuleFrames(1);
        }

        static Vector2 TouchAt(int touch, int frame)
        {
            return new Vector2(touch * 2 * kCell + 5 + (frame & 1), 5 * kCell + 5);
        }

        public static int ModuleFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                ++s_Frame;
                for (int i = 0; i < kTouches; i++)
                    s_Input.MoveTouch(i, TouchAt(i, s_Frame));
                s_System.Tick();
            }
            return s_Frame;
        }

        public static int RaycastFrames(int frames)
        {
            int hits = 0;
            for (int f = 0; f < frames; f++)
            {
                ++s_Frame;
                for (int i = 0; i < kTouches; i++)
                {
                    s_Pointer.position = TouchAt(i, s_Frame);
                    s_System.RaycastAll(s_Pointer, s_Results);
                    hits += s_Results.Count;
                    s_Results.Clear();
                }
            }
            return hits;
        }

        // Bytes the managed heap grew by over a thousand module frames after the warm-up.
        public static long ModuleFrameBytes()
        {
            ModuleFrames(10);
            long before = GC.GetAllocatedBytesForCurrentThread();
            ModuleFrames(1000);
            return GC.GetAllocatedBytesForCurrentThread() - before;
        }
    }
}
