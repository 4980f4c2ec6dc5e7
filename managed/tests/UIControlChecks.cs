using System.Runtime.CompilerServices;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    public static class UIControlChecks
    {
        // Writes a canvas group's interactable and ignore-parents switches, which scripts cannot set.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetGroup(CanvasGroup group, int interactable, int ignoreParentGroups);

        static SpriteState s_Held;

        static GameObject Make(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            go.transform.position = position;
            return go;
        }

        static EventSystem System()
        {
            EventSystem system = Make("system", Vector3.zero).AddComponent<InputEventSystem>();
            EventSystem.current = system;
            return system;
        }

        static ProbeSelectable Probe(string name, float x, float y)
        {
            return Make(name, new Vector3(x, y, 0)).AddComponent<ProbeSelectable>();
        }

        static PointerEventData Pointer(PointerEventData.InputButton button)
        {
            return new PointerEventData(EventSystem.current) { button = button };
        }

        static string Name(Object o)
        {
            return o == null ? "none" : o.name;
        }

        // Colour blocks 0.000001 apart are equal, any fade difference is not; a sprite state
        // holding a sprite that is then destroyed equals one with none.
        public static string Transitions(Sprite sprite)
        {
            ColorBlock a = ColorBlock.defaultColorBlock;
            ColorBlock b = a;
            Color c = b.normalColor;
            c.g -= 0.000001f;
            b.normalColor = c;
            ColorBlock d = a;
            d.fadeDuration += 0.0001f;
            s_Held = new SpriteState { highlightedSprite = sprite };
            return (a == b) + " " + (a == d) + " " + s_Held.Equals(new SpriteState()) + " " + a.disabledColor + " " + new AnimationTriggers().selectedTrigger;
        }

        public static string HeldSpriteIsNone()
        {
            return s_Held.Equals(new SpriteState()).ToString();
        }

        // Right and middle presses change nothing; a left press selects and shows Pressed, the
        // release Selected; turning interactable off while selected clears the selection and fades
        // to Disabled.
        public static string Presses()
        {
            EventSystem system = System();
            ProbeSelectable s = Probe("s", 0, 0);
            StringBuilder sb = new StringBuilder(ProbeSelectable.Take()).Append('|');
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Right));
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Middle));
            sb.Append(ProbeSelectable.Take()).Append(s.State).Append(' ').Append(Name(system.currentSelectedGameObject)).Append('|');
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Left));
            sb.Append(ProbeSelectable.Take()).Append(' ').Append(s.State).Append(' ').Append(Name(system.currentSelectedGameObject)).Append('|');
            s.OnPointerUp(Pointer(PointerEventData.InputButton.Left));
            sb.Append(ProbeSelectable.Take()).Append(' ').Append(s.State).Append('|');
            s.interactable = false;
            sb.Append(ProbeSelectable.Take()).Append(' ').Append(s.State).Append(' ').Append(Name(system.currentSelectedGameObject));
            Object.DestroyImmediate(s.gameObject);
            Object.DestroyImmediate(system.gameObject);
            return sb.ToString();
        }

        // A parent group with interaction off disables; a group on the control that ignores its
        // parents ends the walk there.
        public static string Groups()
        {
            GameObject parent = Make("parent", Vector3.zero);
            CanvasGroup parentGroup = parent.AddComponent<CanvasGroup>();
            ProbeSelectable s = Probe("s", 0, 0);
            s.transform.SetParent(parent.transform);
            ProbeSelectable.Take();
            SetGroup(parentGroup, 0, 0);
            s.GroupsChanged();
            StringBuilder sb = new StringBuilder(ProbeSelectable.Take()).Append(' ').Append(s.IsInteractable()).Append('|');
            CanvasGroup own = s.gameObject.AddComponent<CanvasGroup>();
            SetGroup(own, 1, 1);
            s.GroupsChanged();
            sb.Append(ProbeSelectable.Take()).Append(' ').Append(s.IsInteractable());
            Object.DestroyImmediate(parent);
            return sb.ToString();
        }

        // To the right of the origin: only candidates ahead count (dot 0 and behind never), the
        // nearer aligned one wins, equal scores go to the earlier registry entry, a candidate with
        // navigation None is skipped, and Explicit without a neighbour gives none.
        public static string Navigation()
        {
            ProbeSelectable me = Probe("me", 0, 0);
            ProbeSelectable ahead = Probe("ahead", 10, 0);
            ProbeSelectable far = Probe("far", 30, 0);
            ProbeSelectable side = Probe("side", 0, 10);
            ProbeSelectable behind = Probe("behind", -10, 0);
            StringBuilder sb = new StringBuilder(Name(me.FindSelectableRight())).Append(' ');
            Object.DestroyImmediate(ahead.gameObject);
            Object.DestroyImmediate(far.gameObject);
            sb.Append(Name(me.FindSelectableRight())).Append(' ').Append(Name(me.FindSelectableUp())).Append(' ');
            ProbeSelectable first = Probe("first", 10, 5);
            ProbeSelectable second = Probe("second", 10, -5);
            sb.Append(Name(me.FindSelectableRight())).Append(' ');
            first.navigation = new Navigation { mode = NavigationMode.None };
            sb.Append(Name(me.FindSelectableRight())).Append(' ');
            me.navigation = new Navigation { mode = NavigationMode.Explicit };
            sb.Append(Name(me.FindSelectableRight())).Append(' ');
            me.navigation = new Navigation { mode = NavigationMode.Vertical };
            sb.Append(Name(me.FindSelectableRight()));
            foreach (ProbeSelectable s in new[] { me, side, behind, first, second })
                Object.DestroyImmediate(s.gameObject);
            ProbeSelectable.Take();
            return sb.ToString();
        }

        // Only the left button clicks, and only while interactable; a submit whose listener turns
        // the button off clicks once and shows no pressed state; with fade 0 the submit's pressed
        // look falls back within the submit.
        public static string Buttons()
        {
            EventSystem system = System();
            ProbeButton button = Make("b", Vector3.zero).AddComponent<ProbeButton>();
            int clicks = 0;
            bool turnOff = false;
            button.onClick.AddListener(() => {
                clicks++;
                if (turnOff)
                    button.interactable = false;
            });
            StringBuilder sb = new StringBuilder();
            button.OnPointerClick(Pointer(PointerEventData.InputButton.Right));
            button.OnPointerClick(Pointer(PointerEventData.InputButton.Middle));
            sb.Append(clicks).Append(' ');
            button.OnPointerClick(Pointer(PointerEventData.InputButton.Left));
            sb.Append(clicks).Append(' ');
            ColorBlock colors = button.colors;
            colors.fadeDuration = 0f;
            button.colors = colors;
            ProbeSelectable.Take();
            button.OnSubmit(new BaseEventData(system));
            sb.Append(clicks).Append(' ').Append(ProbeSelectable.Take()).Append('|');
            turnOff = true;
            button.OnSubmit(new BaseEventData(system));
            sb.Append(clicks).Append(' ').Append(ProbeSelectable.Take()).Append('|');
            button.OnPointerClick(Pointer(PointerEventData.InputButton.Left));
            button.OnSubmit(new BaseEventData(system));
            sb.Append(clicks);
            Object.DestroyImmediate(button.gameObject);
            Object.DestroyImmediate(system.gameObject);
            return sb.ToString();
        }
    }
}
