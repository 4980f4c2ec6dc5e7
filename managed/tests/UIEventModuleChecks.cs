using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    public static class UIEventModuleChecks
    {
        static TestInputModule NewModule(string name)
        {
            GameObject go = new GameObject(name);
            go.AddComponent<EventSystem>();
            return go.AddComponent<TestInputModule>();
        }

        // One move and the direction it gives with the default dead zone.
        class MoveCase
        {
            public readonly string name;
            public readonly float x;
            public readonly float y;
            public readonly MoveDirection expected;

            public MoveCase(string name, float x, float y, MoveDirection expected)
            {
                this.name = name;
                this.x = x;
                this.y = y;
                this.expected = expected;
            }
        }

        // The directions of a table of moves with the default dead zone, then the module's axis
        // record, which is the same record every time: "" when each case holds, else a line
        // naming each case that does not.
        public static string Moves()
        {
            var cases = new[] {
                new MoveCase("a diagonal up and right: a tie goes to the vertical", 0.5f, 0.5f, MoveDirection.Up),
                new MoveCase("a diagonal within the dead zone", 0.4f, 0.4f, MoveDirection.None),
                new MoveCase("mostly left", -1f, 0.2f, MoveDirection.Left),
                new MoveCase("straight down", 0f, -1f, MoveDirection.Down),
                new MoveCase("straight right", 0.7f, 0f, MoveDirection.Right),
                new MoveCase("a diagonal down and right", 0.5f, -0.5f, MoveDirection.Down),
                new MoveCase("a diagonal up and left", -0.5f, 0.5f, MoveDirection.Up),
            };
            CheckRows rows = new CheckRows();
            foreach (MoveCase c in cases)
                rows.Expect(c.name, TestInputModule.Direction(c.x, c.y).ToString(), c.expected.ToString());
            TestInputModule module = NewModule("module");
            AxisEventData first = module.Axis(1, 0);
            first.Use();
            AxisEventData second = module.Axis(0, 0.3f);
            rows.Expect("the axis record: the same, unused again, its direction none",
                        ReferenceEquals(first, second) + " " + second.used + " " + second.moveDir, "True False None");
            Object.DestroyImmediate(module.gameObject);
            return rows.ToString();
        }

        static GameObject Hovered(string name, Transform parent)
        {
            GameObject go = new GameObject(name);
            go.AddComponent<AllKindsHandler>();
            if (parent != null)
                go.transform.SetParent(parent);
            return go;
        }

        static string Hovers(PointerEventData data)
        {
            StringBuilder sb = new StringBuilder(AllKindsHandler.Take()).Append(" [");
            for (int i = 0; i < data.hovered.Count; i++)
                sb.Append(data.hovered[i].name).Append(i + 1 < data.hovered.Count ? " " : "");
            return sb.Append(']').ToString();
        }

        // Enter and exit of one pointer over panel <- child, child2 and a separate object; each
        // step shows the events and the hovered list.
        public static string Hover()
        {
            TestInputModule module = NewModule("module");
            GameObject panel = Hovered("panel", null);
            GameObject child = Hovered("child", panel.transform);
            GameObject child2 = Hovered("child2", panel.transform);
            GameObject other = Hovered("other", null);
            PointerEventData data = new PointerEventData(null);
            StringBuilder sb = new StringBuilder();
            module.Hover(data, child);
            sb.Append(Hovers(data)).Append('|');
            module.Hover(data, panel);
            sb.Append(Hovers(data)).Append('|');
            module.Hover(data, child);
            sb.Append(Hovers(data)).Append('|');
            module.Hover(data, child2);
            sb.Append(Hovers(data)).Append('|');
            module.Hover(data, child2);
            sb.Append(Hovers(data)).Append('|');
            module.Hover(data, null);
            sb.Append(Hovers(data)).Append(' ').Append(data.pointerEnter == null).Append('|');
            module.Hover(data, child);
            AllKindsHandler.Take();
            Object.DestroyImmediate(child);
            module.Hover(data, other);
            sb.Append(Hovers(data)).Append('|');
            sb.Append(TestInputModule.CommonRoot(child2, panel).name).Append(' ').Append(TestInputModule.CommonRoot(child2, other) == null);
            foreach (GameObject go in new[] { panel, other, module.gameObject })
                Object.DestroyImmediate(go);
            return sb.ToString();
        }

        // "<first raycast of a list starting with an empty result>"
        public static string FirstRaycast()
        {
            GameObject go = new GameObject("first");
            List<RaycastResult> results = new List<RaycastResult> { new RaycastResult { index = 1 },
                                                                    new RaycastResult { gameObject = go, index = 2 } };
            string answer = TestInputModule.FirstRaycast(results).index + " " + TestInputModule.FirstRaycast(new List<RaycastResult>()).isValid;
            Object.DestroyImmediate(go);
            return answer;
        }

        // "<default with a derived input present>|<the override>|<after clearing it>"
        public static string Inputs()
        {
            TestInputModule module = NewModule("module");
            DerivedInput derived = module.gameObject.AddComponent<DerivedInput>();
            module.inputOverride = derived;
            string answer = (module.input == derived) + " " + module.GetComponents<BaseInput>().Length;
            module.inputOverride = null;
            BaseInput chosen = module.input;
            answer += "|" + chosen.GetType().Name + " " + module.GetComponents<BaseInput>().Length + " " + (module.input == chosen);
            Object.DestroyImmediate(module.gameObject);
            return answer;
        }

        // The mouse position as the base input reads it on the main display.
        public static string MousePosition()
        {
            Vector3 p = DisplayPointer.MousePositionOnMainDisplay();
            return p.x + "," + p.y;
        }

        // Whether a drag at (30, 40), pressed on the given display, applies, and where.
        public static string DragOnPressDisplay(int pressDisplay)
        {
            PointerEventData data = new PointerEventData(null);
            data.position = new Vector2(30, 40);
            data.pointerPressRaycast = new RaycastResult { displayIndex = pressDisplay };
            Vector2 position;
            bool applies = DisplayPointer.DragPositionOnPressDisplay(data, out position);
            return applies + " " + position.x + "," + position.y;
        }

        // While playing the destroy waits, but the object leaves its parent at once.
        public static string SafeDestroy()
        {
            GameObject parent = new GameObject("parent");
            GameObject child = new GameObject("child");
            child.transform.SetParent(parent.transform);
            UIDestroy.SafeDestroy(null);
            UIDestroy.SafeDestroy(child);
            string answer = (child == null) + " " + parent.transform.childCount;
            UIDestroy.SafeDestroyImmediate(null);
            Object.DestroyImmediate(child);
            Object.DestroyImmediate(parent);
            return answer;
        }
    }
}
