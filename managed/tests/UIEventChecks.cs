using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Notes every event kind it receives as "<object>.<kind>".
    public class AllKindsHandler : MonoBehaviour, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler,
                                   IPointerClickHandler, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler,
                                   IDropHandler, IScrollHandler, IUpdateSelectedHandler, ISelectHandler, IDeselectHandler, IMoveHandler,
                                   ISubmitHandler, ICancelHandler
    {
        public static readonly StringBuilder s_Log = new StringBuilder();
        public static bool s_Quiet;

        public static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        void Note(string kind)
        {
            if (!s_Quiet)
                s_Log.Append(name).Append('.').Append(kind).Append(' ');
        }

        public void OnPointerEnter(PointerEventData eventData) { Note("enter"); }
        public void OnPointerExit(PointerEventData eventData) { Note("exit"); }
        public void OnPointerDown(PointerEventData eventData) { Note("down"); }
        public void OnPointerUp(PointerEventData eventData) { Note("up"); }
        public void OnPointerClick(PointerEventData eventData) { Note("click"); }
        public void OnInitializePotentialDrag(PointerEventData eventData) { Note("potential"); }
        public void OnBeginDrag(PointerEventData eventData) { Note("begin"); }
        public void OnDrag(PointerEventData eventData) { Note("drag"); }
        public void OnEndDrag(PointerEventData eventData) { Note("end"); }
        public void OnDrop(PointerEventData eventData) { Note("drop"); }
        public void OnScroll(PointerEventData eventData) { Note("scroll"); }
        public void OnUpdateSelected(BaseEventData eventData) { Note("updateSelected"); }
        public void OnSelect(BaseEventData eventData) { Note("select"); }
        public void OnDeselect(BaseEventData eventData) { Note("deselect"); }
        public void OnMove(AxisEventData eventData) { Note("move"); }
        public void OnSubmit(BaseEventData eventData) { Note("submit"); }
        public void OnCancel(BaseEventData eventData) { Note("cancel"); }
    }

    // A handler that is a plain component, not a behaviour: nothing can disable it.
    public class HandlerMeshFilter : MeshFilter, IPointerClickHandler
    {
        public void OnPointerClick(PointerEventData eventData)
        {
            AllKindsHandler.s_Log.Append("filter.click ");
        }
    }

    public class ThrowingClickHandler : MonoBehaviour, IPointerClickHandler
    {
        public void OnPointerClick(PointerEventData eventData)
        {
            throw new InvalidOperationException("click handler raised");
        }
    }

    // Selects another object from its select handler: the inner request must be refused.
    public class ReselectingHandler : MonoBehaviour, ISelectHandler
    {
        public GameObject other;

        public void OnSelect(BaseEventData eventData)
        {
            EventSystem.current.SetSelectedGameObject(other);
        }
    }

    // An event system whose frame the checks run.
    public class TickedEventSystem : EventSystem
    {
        public void Tick()
        {
            Update();
        }
    }

    // A module that notes its calls, with settable answers; it opens the base's statics.
    public class TestInputModule : BaseInputModule
    {
        public static readonly StringBuilder s_Log = new StringBuilder();
        public bool supported = true;
        public bool activate = true;

        public static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        void Note(string call)
        {
            s_Log.Append(name).Append('.').Append(call).Append(' ');
        }

        public override void Process() { Note("process"); }
        public override void UpdateModule() { Note("update"); }
        public override void ActivateModule() { Note("activate"); }
        public override void DeactivateModule() { Note("deactivate"); }
        public override bool IsModuleSupported() { return supported; }
        public override bool ShouldActivateModule() { return activate && base.ShouldActivateModule(); }

        public static MoveDirection Direction(float x, float y) { return DetermineMoveDirection(x, y); }
        public static GameObject CommonRoot(GameObject a, GameObject b) { return FindCommonRoot(a, b); }
        public static RaycastResult FirstRaycast(List<RaycastResult> results) { return FindFirstRaycast(results); }
        public void Hover(PointerEventData data, GameObject target) { HandlePointerExitAndEnter(data, target); }
        public AxisEventData Axis(float x, float y) { return GetAxisEventData(x, y, 0.6f); }
    }

    // An input class of the project's own.
    public class DerivedInput : BaseInput
    {
    }

    // A raycaster that reports fixed results through a settable camera.
    public class FixedRaycaster : BaseRaycaster
    {
        public Camera camera;
        public readonly List<RaycastResult> results = new List<RaycastResult>();

        public override Camera eventCamera
        {
            get { return camera; }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            for (int i = 0; i < results.Count; i++)
            {
                RaycastResult r = results[i];
                r.module = this;
                r.index = resultAppendList.Count;
                resultAppendList.Add(r);
            }
        }

        public void Add(string name, int sortingOrder, int depth, float distance)
        {
            // The name travels as the screen position's x.
            results.Add(new RaycastResult { gameObject = gameObject, sortingOrder = sortingOrder, depth = depth, distance = distance,
                                            screenPosition = new Vector2(name[0], 0) });
        }
    }

    public static class UIEventChecks
    {
        static readonly List<Object> s_Made = new List<Object>();

        static GameObject Made(string name)
        {
            return Keep(new GameObject(name));
        }

        // Destroyed by the next clean-up.
        public static GameObject Keep(GameObject go)
        {
            s_Made.Add(go);
            return go;
        }

        static T With<T>(string name) where T : Component
        {
            return Made(name).AddComponent<T>();
        }

        // Destroys what the checks made.
        public static void CleanUp()
        {
            for (int i = s_Made.Count - 1; i >= 0; i--)
                if (s_Made[i] != null)
                    Object.DestroyImmediate(s_Made[i]);
            s_Made.Clear();
            AllKindsHandler.Take();
            TestInputModule.Take();
        }

        static string Name(GameObject go)
        {
            return go == null ? "null" : go.name;
        }

        // "<defaults>|<press changes>|<moving>|<clear>|<valid, destroyed raycaster>"
        public static string EventData()
        {
            PointerEventData p = new PointerEventData(null);
            string answer = p.pointerId + " " + p.useDragThreshold + " " + p.button + " " +
                            (p.hovered != null ? p.hovered.Count.ToString() : "null") + " " + p.eligibleForClick + " " + p.IsPointerMoving() + " " +
                            new AxisEventData(null).moveDir;
            GameObject a = Made("a");
            GameObject b = Made("b");
            p.pointerPress = a;
            p.pointerPress = a;
            answer += "|" + Name(p.pointerPress) + " " + Name(p.lastPress);
            p.pointerPress = b;
            answer += " " + Name(p.lastPress);
            p.pointerPress = null;
            answer += " " + Name(p.pointerPress) + " " + Name(p.lastPress);
            p.delta = new Vector2(0, 1e-20f);
            answer += "|" + p.IsPointerMoving() + " " + p.IsScrolling();
            RaycastResult r = new RaycastResult { displayIndex = 2, depth = 4 };
            answer += "|" + r.worldNormal;
            r.Clear();
            answer += " " + r.worldNormal + " " + r.displayIndex + " " + r.depth;
            FixedRaycaster raycaster = With<FixedRaycaster>("raycaster");
            r.gameObject = a;
            r.module = raycaster;
            answer += "|" + r.isValid + " " + (r.ToString().Length > 0);
            Object.DestroyImmediate(raycaster);
            answer += " " + r.isValid + " '" + r + "' " + (p.enterEventCamera == null);
            p.Use();
            answer += "|" + p.used;
            p.Reset();
            return answer + " " + p.used;
        }

        // Every kind's function reaches its own operation, in dispatch-table order.
        public static string AllKinds()
        {
            GameObject go = Made("h");
            go.AddComponent<AllKindsHandler>();
            PointerEventData pointer = new PointerEventData(null);
            AxisEventData axis = new AxisEventData(null);
            BaseEventData data = new BaseEventData(null);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerEnterHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerExitHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerDownHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerUpHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerClickHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.initializePotentialDrag);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.beginDragHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.dragHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.endDragHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.dropHandler);
            ExecuteEvents.Execute(go, pointer, ExecuteEvents.scrollHandler);
            ExecuteEvents.Execute(go, data, ExecuteEvents.updateSelectedHandler);
            ExecuteEvents.Execute(go, data, ExecuteEvents.selectHandler);
            ExecuteEvents.Execute(go, data, ExecuteEvents.deselectHandler);
            ExecuteEvents.Execute(go, axis, ExecuteEvents.moveHandler);
            ExecuteEvents.Execute(go, data, ExecuteEvents.submitHandler);
            ExecuteEvents.Execute(go, data, ExecuteEvents.cancelHandler);
            return AllKindsHandler.Take();
        }

        // "<null, inactive>|<throwing first, disabled third>|<wrong data: answer, calls>|<hierarchy>"
        public static string Dispatch()
        {
            PointerEventData pointer = new PointerEventData(null);
            GameObject inactive = Made("inactive");
            inactive.AddComponent<AllKindsHandler>();
            inactive.SetActive(false);
            string answer = ExecuteEvents.Execute(null, pointer, ExecuteEvents.pointerClickHandler) + " " +
                            ExecuteEvents.Execute(inactive, pointer, ExecuteEvents.pointerClickHandler) + " " + AllKindsHandler.Take();
            GameObject target = Made("t");
            target.AddComponent<ThrowingClickHandler>();
            target.AddComponent<AllKindsHandler>();
            target.AddComponent<AllKindsHandler>().enabled = false;
            answer += "|" + ExecuteEvents.Execute(target, pointer, ExecuteEvents.pointerClickHandler) + " " + AllKindsHandler.Take();
            GameObject two = Made("two");
            two.AddComponent<AllKindsHandler>();
            two.AddComponent<AllKindsHandler>();
            answer += "|" + ExecuteEvents.Execute(two, new BaseEventData(null), ExecuteEvents.dragHandler) + " '" + AllKindsHandler.Take() + "' " +
                      ExecuteEvents.Execute(two, new AxisEventData(null), ExecuteEvents.moveHandler) + " " + AllKindsHandler.Take();
            GameObject child = Made("child");
            child.transform.SetParent(two.transform);
            GameObject grandchild = Made("grandchild");
            grandchild.transform.SetParent(child.transform);
            answer += "|" + Name(ExecuteEvents.ExecuteHierarchy(grandchild, pointer, ExecuteEvents.dropHandler)) + " " + AllKindsHandler.Take();
            answer += " " + Name(ExecuteEvents.GetEventHandler<IDropHandler>(grandchild));
            answer += " " + Name(ExecuteEvents.GetEventHandler<IDropHandler>(two));
            answer += " " + Name(ExecuteEvents.GetEventHandler<IDropHandler>(null)) + " " + ExecuteEvents.CanHandleEvent<IDropHandler>(child);
            return answer;
        }

        // A plain handler component beside a disabled behaviour handler, on an active object.
        public static string PlainComponent(GameObject go)
        {
            go.AddComponent<AllKindsHandler>().enabled = false;
            return ExecuteEvents.Execute(go, new PointerEventData(null), ExecuteEvents.pointerClickHandler) + " " + AllKindsHandler.Take();
        }

        // Bytes allocated by 10,000 click dispatches to two handlers after warm-up.
        public static int DispatchAllocation()
        {
            GameObject go = Made("quiet");
            go.AddComponent<AllKindsHandler>();
            go.AddComponent<AllKindsHandler>();
            go.transform.SetParent(Made("parent").transform);
            PointerEventData pointer = new PointerEventData(null);
            AllKindsHandler.s_Quiet = true;
            try
            {
                for (int i = 0; i < 10; i++)
                {
                    ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerClickHandler);
                    ExecuteEvents.ExecuteHierarchy(go, pointer, ExecuteEvents.scrollHandler);
                }
                long before = GC.GetAllocatedBytesForCurrentThread();
                for (int i = 0; i < 10000; i++)
                {
                    ExecuteEvents.Execute(go, pointer, ExecuteEvents.pointerClickHandler);
                    ExecuteEvents.ExecuteHierarchy(go, pointer, ExecuteEvents.scrollHandler);
                }
                return (int)Math.Min(GC.GetAllocatedBytesForCurrentThread() - before, int.MaxValue);
            }
            finally
            {
                AllKindsHandler.s_Quiet = false;
            }
        }

        static TestInputModule Module(TickedEventSystem system, string name)
        {
            GameObject holder = system.gameObject;
            TestInputModule module = holder.AddComponent<TestInputModule>();
            module.name = name;
            return module;
        }

        static TickedEventSystem System(string name)
        {
            return With<TickedEventSystem>(name);
        }

        // "<current>|<frames of a and b>|<after b made current>|<unsupported>"
        public static string Systems()
        {
            TickedEventSystem a = System("a");
            Module(a, "a");
            TickedEventSystem b = System("b");
            Module(b, "b");
            string answer = Name(EventSystem.current.gameObject) + "|";
            for (int frame = 0; frame < 2; frame++)
            {
                a.Tick();
                b.Tick();
                answer += TestInputModule.Take() + ";";
            }
            EventSystem.current = b;
            a.Tick();
            b.Tick();
            answer += "|" + TestInputModule.Take() + " " + (a.currentInputModule != null) + " " + (b.currentInputModule != null);
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            TestInputModule.Take();
            TickedEventSystem c = System("c");
            TestInputModule unsupported = Module(c, "c");
            unsupported.supported = false;
            c.Tick();
            c.Tick();
            answer += "|" + TestInputModule.Take() + " " + (c.currentInputModule == null) + " " + c.IsPointerOverGameObject();
            // A module that no longer asks to activate hands over to the next one only when it does.
            unsupported.supported = true;
            unsupported.activate = false;
            c.Tick();
            c.Tick();
            return answer + "|" + TestInputModule.Take();
        }

        // "<select>|<again>|<null>|<re-entrant>"
        public static string Selection()
        {
            TickedEventSystem system = System("system");
            GameObject x = Made("x");
            x.AddComponent<AllKindsHandler>();
            GameObject y = Made("y");
            y.AddComponent<AllKindsHandler>();
            system.SetSelectedGameObject(x);
            string answer = AllKindsHandler.Take() + "|";
            system.SetSelectedGameObject(x);
            answer += AllKindsHandler.Take() + "|";
            system.SetSelectedGameObject(null);
            answer += AllKindsHandler.Take() + " " + Name(system.currentSelectedGameObject) + "|";
            GameObject z = Made("z");
            z.AddComponent<ReselectingHandler>().other = y;
            new BaseEventData(system).selectedObject = z;
            return answer + AllKindsHandler.Take() + " " + Name(system.currentSelectedGameObject) + " " + system.alreadySelecting;
        }

        static string Order(List<RaycastResult> results)
        {
            StringBuilder sb = new StringBuilder();
            for (int i = 0; i < results.Count; i++)
                sb.Append((char)results[i].screenPosition.x).Append(results[i].index).Append(' ');
            return sb.ToString().TrimEnd();
        }

        static string RaycastAllOrder()
        {
            TickedEventSystem system = System("hits");
            List<RaycastResult> results = new List<RaycastResult>();
            system.RaycastAll(new PointerEventData(system), results);
            return Order(results);
        }

        // "<cameras of depth 0 and 1>|<two roots>|<one root>"; each result shows its name and index.
        public static string HitOrder(Camera depth0, Camera depth1)
        {
            FixedRaycaster low = With<FixedRaycaster>("low");
            low.camera = depth0;
            low.Add("a", 100, 9, 0);
            low.Add("b", 50, 9, 0);
            FixedRaycaster high = With<FixedRaycaster>("high");
            high.camera = depth1;
            high.Add("c", 0, 0, 5);
            high.Add("d", 1, 0, 9);
            string answer = RaycastAllOrder();
            Object.DestroyImmediate(low.gameObject);
            Object.DestroyImmediate(high.gameObject);

            FixedRaycaster first = With<FixedRaycaster>("first");
            first.Add("e", 0, 1, 2);
            first.Add("f", 0, 1, 1);
            FixedRaycaster second = With<FixedRaycaster>("second");
            second.Add("g", 0, 9, 1);
            second.Add("h", 0, 7, 3);
            answer += "|" + RaycastAllOrder();
            second.transform.SetParent(first.transform);
            answer += "|" + RaycastAllOrder() + " " + Name(second.rootRaycaster.gameObject);
            // A disabled raycaster leaves the list; enabling twice stands once.
            second.enabled = false;
            answer += "|" + RaycastAllOrder();
            second.enabled = true;
            RaycasterManager.AddRaycaster(second);
            return answer + "|" + RaycastAllOrder();
        }
    }
}
