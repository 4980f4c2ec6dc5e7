using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Input that the checks script frame by frame: the mouse, named axes and buttons, touches.
    public class ScriptedInput : BaseInput
    {
        public Vector2 mouse;
        public Vector2 scroll;
        public bool[] down = new bool[3];
        public bool[] up = new bool[3];
        public bool[] held = new bool[3];
        public bool hasMouse = true;
        public bool hasTouch = true;
        public readonly List<Touch> touches = new List<Touch>();
        public readonly Dictionary<string, float> axes = new Dictionary<string, float>();
        public readonly HashSet<string> buttonsDown = new HashSet<string>();

        public override bool mousePresent { get { return hasMouse; } }
        public override bool GetMouseButtonDown(int button) { return down[button]; }
        public override bool GetMouseButtonUp(int button) { return up[button]; }
        public override bool GetMouseButton(int button) { return held[button]; }
        public override Vector2 mousePosition { get { return mouse; } }
        public override Vector2 mouseScrollDelta { get { return scroll; } }
        public override bool touchSupported { get { return hasTouch; } }
        public override int touchCount { get { return touches.Count; } }
        public override Touch GetTouch(int index) { return touches[index]; }

        public override float GetAxisRaw(string axisName)
        {
            float value;
            return axes.TryGetValue(axisName, out value) ? value : 0f;
        }

        public override bool GetButtonDown(string buttonName) { return buttonsDown.Contains(buttonName); }

        public void Press(int button)
        {
            down[button] = held[button] = true;
        }

        public void Release(int button)
        {
            up[button] = true;
            held[button] = false;
        }

        // What lasts one frame only.
        public void EndFrame()
        {
            global::System.Array.Clear(down, 0, 3);
            global::System.Array.Clear(up, 0, 3);
            buttonsDown.Clear();
        }

        // The only touch.
        public void SetTouch(int finger, float x, float y, TouchPhase phase)
        {
            touches.Clear();
            AddTouch(finger, new Vector2(x, y), phase);
        }

        public void AddTouch(int finger, Vector2 position, TouchPhase phase)
        {
            touches.Add(MakeTouch(finger, position, phase));
        }

        // Keeps the touch's slot and finger; a touch moved this way is Moved.
        public void MoveTouch(int index, Vector2 position)
        {
            touches[index] = MakeTouch(touches[index].fingerId, position, TouchPhase.Moved);
        }

        static unsafe Touch MakeTouch(int finger, Vector2 position, TouchPhase phase)
        {
            // The record's layout is the platform's: finger id, then the position; the phase
            // follows the raw position, the delta, the time delta and the tap count.
            Touch touch = new Touch();
            byte* bytes = (byte*)&touch;
            *(int*)bytes = finger;
            *(Vector2*)(bytes + 4) = position;
            *(TouchPhase*)(bytes + 4 + 8 + 8 + 8 + 4 + 4) = phase;
            return touch;
        }

    }

    // Reports every target whose rectangle holds the pointer, front (first listed) first.
    public class RectRaycaster : BaseRaycaster
    {
        public readonly List<GameObject> targets = new List<GameObject>();
        public readonly List<Rect> rects = new List<Rect>();

        public override Camera eventCamera { get { return null; } }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            for (int i = 0; i < targets.Count; i++)
            {
                if (targets[i] == null || !rects[i].Contains(eventData.position))
                    continue;
                resultAppendList.Add(new RaycastResult {
                    gameObject = targets[i], module = this, depth = targets.Count - i, index = resultAppendList.Count, screenPosition = eventData.position
                });
            }
        }
    }

    public class InputEventSystem : EventSystem
    {
        public void Tick() { Update(); }
        public void Focus(bool focused) { OnApplicationFocus(focused); }
    }

    // Notes pointer events with the click count.
    public class TapTarget : MonoBehaviour, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler
    {
        public static readonly StringBuilder s_Log = new StringBuilder();

        public static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        protected void Note(string kind)
        {
            s_Log.Append(name).Append('.').Append(kind).Append(' ');
        }

        public void OnPointerEnter(PointerEventData eventData) { Note("enter"); }
        public void OnPointerExit(PointerEventData eventData) { Note("exit"); }
        public void OnPointerDown(PointerEventData eventData) { Note("down"); }
        public void OnPointerUp(PointerEventData eventData) { Note("up"); }
        public void OnPointerClick(PointerEventData eventData) { Note("click" + eventData.clickCount); }
    }

    public class DragTarget : TapTarget, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler, IDropHandler
    {
        public bool noThreshold;

        public void OnInitializePotentialDrag(PointerEventData eventData)
        {
            if (noThreshold)
                eventData.useDragThreshold = false;
        }

        public void OnBeginDrag(PointerEventData eventData) { Note("begin"); }
        public void OnDrag(PointerEventData eventData) { Note("drag"); }
        public void OnEndDrag(PointerEventData eventData) { Note("end"); }
        public void OnDrop(PointerEventData eventData) { Note("drop"); }
    }

    public class MoveTarget : MonoBehaviour, IMoveHandler, ISelectHandler
    {
        public readonly StringBuilder log = new StringBuilder();
        public void OnMove(AxisEventData eventData) { log.Append(eventData.moveDir).Append(' '); }
        public void OnSelect(BaseEventData eventData) { }
    }

    // Opens the module's records and notes each touch press step.
    public class ProbeStandaloneModule : StandaloneInputModule
    {
        public PointerEventData Last(int id) { return GetLastPointerEventData(id); }

        protected override void ProcessTouchPress(PointerEventData pointerEvent, bool pressed, bool released)
        {
            TapTarget.s_Log.Append("touch").Append(pressed ? " pressed" : "").Append(released ? " released" : "").Append(' ');
            base.ProcessTouchPress(pointerEvent, pressed, released);
        }
    }

    // Notes each state transition with whether it fades, and opens the protected helpers.
    public class ProbeSelectable : Selectable
    {
        public static readonly StringBuilder s_Log = new StringBuilder();

        public static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        protected override void TransitionToState(SelectableState state, bool instant)
        {
            s_Log.Append(name).Append('.').Append(state).Append(instant ? "!" : "~").Append(' ');
            base.TransitionToState(state, instant);
        }

        public SelectableState State { get { return CurrentState; } }
        public void GroupsChanged() { OnCanvasGroupChanged(); }
        public Selectable Find(Vector3 direction) { return FindSelectable(direction); }
    }

    public class ProbeButton : Button
    {
        protected override void TransitionToState(SelectableState state, bool instant)
        {
            ProbeSelectable.s_Log.Append(name).Append('.').Append(state).Append(instant ? "!" : "~").Append(' ');
            base.TransitionToState(state, instant);
        }
    }

    public static class UIInputChecks
    {
        // Advances the engine's frame clock by the given seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Advance(float seconds);

        static readonly List<GameObject> s_Made = new List<GameObject>();
        static InputEventSystem s_System;
        static ScriptedInput s_Input;
        static RectRaycaster s_Raycaster;

        static GameObject Make(string name, Transform parent = null)
        {
            GameObject go = new GameObject(name);
            if (parent != null)
                go.transform.SetParent(parent);
            s_Made.Add(go);
            return go;
        }

        public static void CleanUp()
        {
            for (int i = s_Made.Count - 1; i >= 0; i--)
                if (s_Made[i] != null)
                    Object.DestroyImmediate(s_Made[i]);
            s_Made.Clear();
            Cursor.lockState = CursorLockMode.None;
            TapTarget.Take();
            ProbeSelectable.Take();
        }

        // An event system with one module of type T that always wants activation, scripted input
        // and a rectangle raycaster; the first frame activates the module.
        static T System<T>() where T : PointerInputModule
        {
            GameObject go = Make("system");
            go.SetActive(false);
            s_System = go.AddComponent<InputEventSystem>();
            s_Input = go.AddComponent<ScriptedInput>();
            T module = go.AddComponent<T>();
            module.inputOverride = s_Input;
            s_Raycaster = Make("raycaster").AddComponent<RectRaycaster>();
            go.SetActive(true);
            EventSystem.current = s_System;
            return module;
        }

        static StandaloneInputModule Standalone()
        {
            ProbeStandaloneModule module = System<ProbeStandaloneModule>();
            module.forceModuleActive = true;
            Frame();
            return module;
        }

        static GameObject Target<T>(string name, float x, float y, float w, float h, Transform parent = null) where T : Component
        {
            GameObject go = Make(name, parent);
            go.AddComponent<T>();
            s_Raycaster.targets.Add(go);
            s_Raycaster.rects.Add(new Rect(x, y, w, h));
            return go;
        }

        static string Frame()
        {
            s_System.Tick();
            s_Input.EndFrame();
            return TapTarget.Take();
        }

        static string Mouse(float x, float y)
        {
            s_Input.mouse = new Vector2(x, y);
            return Frame();
        }

        static string Touch(int finger, float x, float y, TouchPhase phase)
        {
            s_Input.SetTouch(finger, x, y, phase);
            string events = Frame();
            if (phase == TouchPhase.Ended || phase == TouchPhase.Canceled)
                s_Input.touches.Clear();
            return events;
        }

        static string Click(float x, float y)
        {
            s_Input.mouse = new Vector2(x, y);
            s_Input.Press(0);
            string events = Frame();
            s_Input.Release(0);
            return events + " / " + Frame();
        }

        // Press at x 0 on a drag target, then move right: 9 pixels starts nothing, 10 begins the
        // drag; without the threshold the first moving frame begins it. A drag on a scroll view
        // over a pressed button takes the press away: the button gets its up and no click.
        public static string DragThreshold()
        {
            StringBuilder sb = new StringBuilder();
            Standalone();
            GameObject pad = Target<DragTarget>("pad", -50, -50, 100, 100);
            Mouse(0, 0);
            s_Input.Press(0);
            Frame();
            sb.Append(Mouse(9, 0)).Append('|').Append(Mouse(10, 0)).Append('|');
            s_Input.Release(0);
            sb.Append(Frame()).Append('|');
            pad.GetComponent<DragTarget>().noThreshold = true;
            s_Input.Press(0);
            Frame();
            sb.Append(Mouse(11, 0)).Append('|');
            s_Input.Release(0);
            Frame();
            CleanUp();

            Standalone();
            GameObject scroll = Target<DragTarget>("scroll", -100, -100, 200, 200);
            Target<TapTarget>("button", -20, -20, 40, 40, scroll.transform);
            s_Raycaster.targets.Reverse();
            s_Raycaster.rects.Reverse();
            Mouse(0, 0);
            s_Input.Press(0);
            sb.Append(Frame()).Append('|').Append(Mouse(15, 0)).Append('|');
            s_Input.Release(0);
            sb.Append(Frame());
            return sb.ToString();
        }

        // Mouse presses 0.25 s apart count on, 0.35 s apart restart; touch taps always count 1;
        // press on a and release over b clicks neither.
        public static string Clicks()
        {
            StringBuilder sb = new StringBuilder();
            Standalone();
            Target<TapTarget>("a", 0, 0, 10, 10);
            Target<TapTarget>("b", 20, 0, 10, 10);
            Mouse(5, 5);
            sb.Append(Click(5, 5)).Append('|');
            Advance(0.25f);
            sb.Append(Click(5, 5)).Append('|');
            Advance(0.5f);
            sb.Append(Click(5, 5)).Append('|');
            Advance(0.35f);
            sb.Append(Click(5, 5)).Append('|');
            s_Input.Press(0);
            Frame();
            s_Input.Release(0);
            sb.Append(Mouse(25, 5)).Append('|');
            Mouse(50, 50);
            sb.Append(Touch(1, 5, 5, TouchPhase.Began)).Append(" / ").Append(Touch(1, 5, 5, TouchPhase.Ended)).Append('|');
            sb.Append(Touch(1, 5, 5, TouchPhase.Began)).Append(" / ").Append(Touch(1, 5, 5, TouchPhase.Ended));
            return sb.ToString();
        }

        // A touch that begins and ends in one frame (first seen as Ended) and a touch cancelled in
        // its first frame; with a touch present the mouse is not read, so no mouse record exists.
        public static string OneFrameTouches()
        {
            StringBuilder sb = new StringBuilder();
            ProbeStandaloneModule module = (ProbeStandaloneModule)Standalone();
            Target<TapTarget>("a", 0, 0, 10, 10);
            s_Input.mouse = new Vector2(5, 5);
            s_Input.Press(0);
            sb.Append(Touch(3, 5, 5, TouchPhase.Ended)).Append(' ').Append(module.Last(PointerInputModule.kMouseLeftId) == null).Append('|');
            sb.Append(Touch(4, 5, 5, TouchPhase.Canceled));
            return sb.ToString();
        }

        // A locked cursor points at (-1, -1) without moving; while locked nothing is hovered.
        public static string LockedCursor()
        {
            ProbeStandaloneModule module = (ProbeStandaloneModule)Standalone();
            Target<TapTarget>("a", -5, -5, 10, 10);
            Mouse(30, 40);
            Cursor.lockState = CursorLockMode.Locked;
            string events = Mouse(60, 70);
            PointerEventData left = module.Last(PointerInputModule.kMouseLeftId);
            return events + "|" + left.position + " " + left.delta + " " + (left.pointerCurrentRaycast.gameObject != null ? left.pointerCurrentRaycast.gameObject.name : "none");
        }

        // Holding right: frames every 1/16 s; moves at 0, after more than 0.5 s, then every frame
        // more than 0.1 s after the previous one. Each entry is the frame's time in sixteenths.
        public static string MoveRepeat()
        {
            Standalone();
            MoveTarget target = Make("selected").AddComponent<MoveTarget>();
            s_System.SetSelectedGameObject(target.gameObject);
            s_Input.axes["Horizontal"] = 1f;
            StringBuilder sb = new StringBuilder();
            for (int frame = 0; frame <= 13; frame++)
            {
                target.log.Length = 0;
                Frame();
                if (target.log.Length > 0)
                    sb.Append(frame).Append(' ');
                Advance(0.0625f);
            }
            s_Input.axes["Horizontal"] = 0f;
            Frame();
            s_Input.axes["Horizontal"] = -1f;
            target.log.Length = 0;
            Advance(0.0625f);
            Frame();
            sb.Append(target.log.ToString().Trim());
            return sb.ToString().Trim();
        }

        // Without touch support a left click is a tap: press, up, click and the exit up the
        // hierarchy; moving with the button up enters nothing. Losing focus mid-drag sends only
        // the end of the drag.
        public static string FakeTouches()
        {
            StringBuilder sb = new StringBuilder();
#pragma warning disable 618
            TouchInputModule module = System<TouchInputModule>();
#pragma warning restore 618
            s_Input.hasTouch = false;
            module.forceModuleActive = true;
            Frame();
            Target<DragTarget>("a", 0, 0, 10, 10);
            sb.Append(Mouse(5, 5)).Append('|');
            sb.Append(Click(5, 5)).Append('|');
            s_Input.Press(0);
            Frame();
            s_Input.mouse = new Vector2(8, 5);
            Frame();
            s_Input.mouse = new Vector2(30, 5);
            Frame();
            s_System.Focus(false);
            sb.Append(Frame());
            s_System.Focus(true);
            return sb.ToString();
        }

        // Bytes allocated by 100 standalone-module frames of ten moving touches over 200 buttons,
        // after ten frames of warm-up.
        public static long ModuleFrameAllocation()
        {
            StandaloneInputModule module = System<StandaloneInputModule>();
            module.forceModuleActive = true;
            Frame();
            for (int i = 0; i < 200; i++)
                Target<Button>("b", i % 20 * 24, i / 20 * 24, 20, 20);
            for (int i = 0; i < 10; i++)
                s_Input.AddTouch(i, new Vector2(i * 48 + 5, 125), TouchPhase.Began);
            MovingTouchFrames(10);
            long before = global::System.GC.GetAllocatedBytesForCurrentThread();
            MovingTouchFrames(100);
            return global::System.GC.GetAllocatedBytesForCurrentThread() - before;
        }

        static void MovingTouchFrames(int frames)
        {
            for (int f = 0; f < frames; f++)
            {
                for (int i = 0; i < 10; i++)
                    s_Input.MoveTouch(i, new Vector2(i * 48 + 5 + (f & 1), 125));
                s_System.Tick();
            }
        }

        // Two click entries run in list order; a fresh trigger's list is empty, never null; an
        // empty trigger on a child stops a hierarchy dispatch there.
        public static string Trigger()
        {
            StringBuilder sb = new StringBuilder();
            GameObject parent = Make("parent");
            parent.AddComponent<TapTarget>();
            GameObject child = Make("child", parent.transform);
            EventTrigger trigger = child.AddComponent<EventTrigger>();
            sb.Append(trigger.triggers != null).Append(' ').Append(trigger.triggers.Count).Append(' ');
            sb.Append(new EventTrigger.Entry().eventID).Append('|');
            GameObject stopped = ExecuteEvents.ExecuteHierarchy(child, new PointerEventData(null), ExecuteEvents.pointerClickHandler);
            sb.Append(stopped.name).Append(' ').Append(TapTarget.Take()).Append('|');
            for (int i = 0; i < 2; i++)
            {
                EventTrigger.Entry entry = new EventTrigger.Entry();
                int n = i;
                entry.callback.AddListener(data => sb.Append("entry").Append(n).Append(' '));
                trigger.triggers.Add(entry);
            }
            EventTrigger.Entry down = new EventTrigger.Entry { eventID = EventTriggerType.PointerDown };
            down.callback.AddListener(data => sb.Append("down "));
            trigger.triggers.Add(down);
            ExecuteEvents.Execute(child, new PointerEventData(null), ExecuteEvents.pointerClickHandler);
            // A callback that empties the list ends the walk there without an error.
            trigger.triggers[0].callback.AddListener(data => {
                sb.Append("clear ");
                trigger.triggers.Clear();
            });
            sb.Append('|');
            trigger.OnPointerClick(new PointerEventData(null));
            sb.Append(trigger.triggers.Count);
            return sb.ToString().Trim();
        }
    }
}
