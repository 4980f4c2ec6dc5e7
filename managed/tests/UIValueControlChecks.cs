using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Toggles, groups, sliders, scrollbars and drop-downs with their lists, driven by calls the
    // checks make themselves; the frames of fades and held presses are advanced between calls.
    public class ProbeToggleGroup : ToggleGroup
    {
        public string Members()
        {
            StringBuilder sb = new StringBuilder();
            foreach (Toggle t in m_Toggles)
                sb.Append(t.name);
            return sb.Length == 0 ? "-" : sb.ToString();
        }
    }

    public static class UIValueControlChecks
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();
        static readonly StringBuilder s_Log = new StringBuilder();
        static EventSystem s_System;
        static Canvas s_Canvas;
        static Toggle s_Instant;
        static Toggle s_Fading;
        static Scrollbar s_Scrollbar;
        static PointerEventData s_Press;
        static Dropdown s_Dropdown;

        public static void CleanUp()
        {
            for (int i = s_Made.Count - 1; i >= 0; i--)
                if (s_Made[i] != null)
                    Object.DestroyImmediate(s_Made[i]);
            s_Made.Clear();
            s_Log.Length = 0;
            EventSystem.current = null;
        }

        static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        static string F(float value)
        {
            return value.ToString("0.###");
        }

        static string V(Vector2 value)
        {
            return F(value.x) + "," + F(value.y);
        }

        static string Name(Object o)
        {
            return o == null ? "none" : o.name;
        }

        // A rect at a world position with its lower-left corner as pivot; under a parent the
        // position is from the parent's centre.
        static GameObject Element(string name, Transform parent, Vector2 position, Vector2 size)
        {
            GameObject go = UIGraphicChecks.Element(name, parent, position, size);
            if (parent == null)
                s_Made.Add(go);
            return go;
        }

        // A rect filling its parent.
        static RectTransform Fill(string name, Transform parent)
        {
            RectTransform rect = (RectTransform)Element(name, parent, Vector2.zero, Vector2.zero).transform;
            rect.anchorMin = Vector2.zero;
            rect.anchorMax = Vector2.one;
            rect.pivot = new Vector2(0.5f, 0.5f);
            rect.anchoredPosition = Vector2.zero;
            rect.sizeDelta = Vector2.zero;
            return rect;
        }

        static void System()
        {
            GameObject go = Element("system", null, Vector2.zero, Vector2.zero);
            s_System = go.AddComponent<InputEventSystem>();
            EventSystem.current = s_System;
        }

        static PointerEventData Pointer(PointerEventData.InputButton button, Vector2 position)
        {
            PointerEventData data = new PointerEventData(s_System) { button = button, position = position, pressPosition = position };
            data.pointerPressRaycast = new RaycastResult { screenPosition = position };
            return data;
        }

        static Toggle MakeToggle(string name, Transform parent, ToggleGroup group, bool on)
        {
            GameObject go = Element(name, parent, Vector2.zero, new Vector2(20, 20));
            Toggle toggle = go.AddComponent<Toggle>();
            toggle.isOn = on;
            toggle.group = group;
            toggle.onValueChanged.AddListener(x => s_Log.Append(name).Append('=').Append(x).Append(' '));
            return toggle;
        }

        // "<defaults>|<after a right click>|<after a left click>"
        public static string ToggleDefaults()
        {
            System();
            Toggle toggle = MakeToggle("t", null, null, false);
            StringBuilder sb = new StringBuilder();
            sb.Append(toggle.isOn).Append(' ').Append(toggle.toggleTransition).Append(' ').Append(Name(toggle.graphic)).Append(' ').Append(Name(toggle.group));
            toggle.OnPointerClick(Pointer(PointerEventData.InputButton.Right, Vector2.zero));
            sb.Append('|').Append(toggle.isOn).Append(' ').Append(Take());
            toggle.OnPointerClick(Pointer(PointerEventData.InputButton.Left, Vector2.zero));
            sb.Append('|').Append(toggle.isOn).Append(' ').Append(Take());
            return sb.ToString();
        }

        // Two toggles on a canvas, off, with check graphics: one with transition None, one with
        // Fade. Their start hides the checks at once.
        public static void MakeFadingToggles()
        {
            System();
            s_Canvas = UIGraphicChecks.RootCanvas();
            s_Made.Add(s_Canvas.gameObject);
            s_Instant = MakeToggle("instant", s_Canvas.transform, null, false);
            s_Instant.toggleTransition = ToggleTransition.None;
            s_Fading = MakeToggle("fading", s_Canvas.transform, null, false);
            foreach (Toggle toggle in new[] { s_Instant, s_Fading })
                toggle.graphic = UIGraphicChecks.Drawn<TestGraphic>("check", toggle.transform, Vector2.zero, new Vector2(10, 10));
        }

        // Clicks both toggles on; answers both checks' alphas before and after.
        public static string ClickFadingToggles()
        {
            string before = ToggleAlphas();
            foreach (Toggle toggle in new[] { s_Instant, s_Fading })
                toggle.OnPointerClick(Pointer(PointerEventData.InputButton.Left, Vector2.zero));
            Take();
            return before + "|" + ToggleAlphas();
        }

        public static string ToggleAlphas()
        {
            return F(s_Instant.graphic.canvasRenderer.GetColor().a) + " " + F(s_Fading.graphic.canvasRenderer.GetColor().a);
        }

        // Three toggles in a group that does not allow switching off, the second on.
        static Toggle[] Group(out ProbeToggleGroup group)
        {
            group = Element("group", null, Vector2.zero, Vector2.zero).AddComponent<ProbeToggleGroup>();
            Toggle[] toggles = new Toggle[3];
            for (int i = 0; i < 3; i++)
                toggles[i] = MakeToggle("t" + i, group.transform, group, i == 1);
            Take();
            return toggles;
        }

        static string States(Toggle[] toggles)
        {
            StringBuilder sb = new StringBuilder();
            foreach (Toggle t in toggles)
                sb.Append(t.isOn ? '1' : '0');
            return sb.ToString();
        }

        // Clicks on the second (on) and on the third; SetIsOnWithoutNotify on the first;
        // SetAllTogglesOff; a toggle of another group notified; a toggle moved between groups.
        public static string Groups()
        {
            System();
            ProbeToggleGroup group;
            Toggle[] t = Group(out group);
            PointerEventData left = Pointer(PointerEventData.InputButton.Left, Vector2.zero);
            StringBuilder sb = new StringBuilder();
            t[1].OnPointerClick(left);
            sb.Append(States(t)).Append(' ').Append(Take()).Append('|');
            t[2].OnPointerClick(left);
            sb.Append(States(t)).Append(' ').Append(Take()).Append('|');
            t[0].SetIsOnWithoutNotify(true);
            sb.Append(States(t)).Append(' ').Append(Take()).Append('|');
            group.SetAllTogglesOff();
            sb.Append(States(t)).Append(' ').Append(group.allowSwitchOff).Append(' ').Append(Take()).Append('|');

            ProbeToggleGroup other = Element("other", null, Vector2.zero, Vector2.zero).AddComponent<ProbeToggleGroup>();
            Toggle stranger = MakeToggle("s", other.transform, other, false);
            try
            {
                group.NotifyToggleOn(stranger);
                sb.Append("no error");
            }
            catch (ArgumentException)
            {
                sb.Append("ArgumentException");
            }
            sb.Append('|');

            t[2].group = other;
            sb.Append(group.Members()).Append(' ').Append(other.Members()).Append(' ');
            t[2].isOn = true;
            t[1].isOn = true;
            sb.Append(States(t)).Append(' ').Append(Take()).Append('|');

            // A toggle that is on, enabled in a group where another is on, switches that one off.
            t[1].gameObject.SetActive(false);
            t[0].isOn = true;
            Take();
            t[1].gameObject.SetActive(true);
            sb.Append(States(t)).Append(' ').Append(Take());
            return sb.ToString();
        }

        // A slider with a fill and a handle, each in its own container filling the slider.
        static Slider MakeSlider(Vector2 position, Vector2 size, out RectTransform fill, out RectTransform handle)
        {
            GameObject go = Element("slider", null, position, size);
            RectTransform fillArea = Fill("fill area", go.transform);
            fill = Fill("fill", fillArea);
            RectTransform slideArea = Fill("handle slide area", go.transform);
            handle = Fill("handle", slideArea);
            handle.sizeDelta = new Vector2(20, 0);
            Slider slider = go.AddComponent<Slider>();
            slider.fillRect = fill;
            slider.handleRect = handle;
            slider.onValueChanged.AddListener(x => s_Log.Append(F(x)).Append(' '));
            return slider;
        }

        static string Anchors(RectTransform rect)
        {
            return V(rect.anchorMin) + "-" + V(rect.anchorMax);
        }

        // Defaults; whole numbers; maxValue below the value; equal bounds; RightToLeft; a Filled
        // fill image.
        public static string Sliders()
        {
            RectTransform fill, handle;
            Slider s = MakeSlider(Vector2.zero, new Vector2(200, 20), out fill, out handle);
            StringBuilder sb = new StringBuilder();
            sb.Append(F(s.minValue)).Append(' ').Append(F(s.maxValue)).Append(' ').Append(F(s.value)).Append(' ').Append(s.direction).Append(' ').Append(F(s.stepSize)).Append('|');

            s.maxValue = 10;
            s.wholeNumbers = true;
            s.value = 2.5f;
            sb.Append(F(s.value)).Append(' ');
            s.value = 3.5f;
            sb.Append(F(s.value)).Append(' ').Append(F(s.stepSize)).Append(' ').Append(Take()).Append('|');

            s.wholeNumbers = false;
            s.value = 8;
            Take();
            s.maxValue = 5;
            sb.Append(F(s.value)).Append(' ').Append(Take()).Append('|');

            s.minValue = 5;
            sb.Append(F(s.normalizedValue)).Append(' ').Append(Anchors(fill)).Append('|');

            s.minValue = 0;
            s.maxValue = 1;
            s.direction = SliderDirection.RightToLeft;
            s.value = 0.25f;
            sb.Append(Anchors(fill)).Append(' ').Append(Anchors(handle)).Append('|');

            fill.gameObject.AddComponent<CanvasRenderer>();
            ImageGraphic image = fill.gameObject.AddComponent<ImageGraphic>();
            image.imageType = ImageGraphic.ImageType.Filled;
            s.fillRect = null;
            s.fillRect = fill;
            s.direction = SliderDirection.LeftToRight;
            s.value = 0.4f;
            sb.Append(F(image.fillAmount)).Append(' ').Append(Anchors(fill));
            Take();
            return sb.ToString();
        }

        // A 200-wide slider at (100, 100) at 0.5, its handle 20 wide about x 200: a press inside
        // the handle keeps the value, a press on the track at x 250 takes it to 0.75, a right press
        // does nothing.
        public static string SliderPresses()
        {
            System();
            RectTransform fill, handle;
            Slider s = MakeSlider(new Vector2(100, 100), new Vector2(200, 20), out fill, out handle);
            s.value = 0.5f;
            Take();
            StringBuilder sb = new StringBuilder();
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Left, new Vector2(205, 110)));
            sb.Append(F(s.value)).Append(' ').Append(Take()).Append('|');
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Right, new Vector2(250, 110)));
            s.OnDrag(Pointer(PointerEventData.InputButton.Right, new Vector2(250, 110)));
            sb.Append(F(s.value)).Append(' ').Append(Take()).Append('|');
            s.OnPointerDown(Pointer(PointerEventData.InputButton.Left, new Vector2(250, 110)));
            sb.Append(F(s.value)).Append(' ').Append(Take());
            return sb.ToString();
        }

        // A 5-step scrollbar's reads of raw values; size 2; the same value again.
        public static string ScrollbarSteps()
        {
            GameObject go = Element("scrollbar", null, Vector2.zero, new Vector2(200, 20));
            RectTransform handle = Fill("handle", Fill("sliding area", go.transform));
            Scrollbar bar = go.AddComponent<Scrollbar>();
            bar.handleRect = handle;
            bar.numberOfSteps = 5;
            bar.onValueChanged.AddListener(x => s_Log.Append(F(x)).Append(' '));
            StringBuilder sb = new StringBuilder();
            foreach (float raw in new[] { 0.3f, 0.375f, 0.625f })
            {
                bar.SetValueWithoutNotify(raw);
                sb.Append(F(bar.value)).Append(' ');
            }
            bar.size = 2;
            sb.Append(F(bar.size)).Append('|');
            bar.numberOfSteps = 0;
            bar.size = 0.2f;
            bar.value = 0.5f;
            Vector2 shown = handle.anchorMin;
            sb.Append(Take()).Append(' ');
            handle.anchorMin = Vector2.zero;
            bar.value = 0.5f;
            sb.Append('[').Append(Take()).Append("] ").Append(V(handle.anchorMin)).Append(' ').Append(V(shown));
            return sb.ToString();
        }

        // A 200-wide left-to-right scrollbar at (100, 100), value 0, size 0.2 (handle over x 100
        // to 140), pressed and held on the track at x 250. Answers the value after the press.
        public static string HoldScrollbarTrack()
        {
            System();
            GameObject go = Element("scrollbar", null, new Vector2(100, 100), new Vector2(200, 20));
            RectTransform handle = Fill("handle", Fill("sliding area", go.transform));
            s_Scrollbar = go.AddComponent<Scrollbar>();
            s_Scrollbar.handleRect = handle;
            s_Scrollbar.onValueChanged.AddListener(x => s_Log.Append(F(x)).Append(' '));
            s_Press = Pointer(PointerEventData.InputButton.Left, new Vector2(250, 110));
            s_Scrollbar.OnPointerDown(s_Press);
            return ScrollbarValue();
        }

        public static string ScrollbarValue()
        {
            return F(s_Scrollbar.value);
        }

        // Releases the held press; answers the events raised while it was held.
        public static string ReleaseScrollbar()
        {
            s_Scrollbar.OnPointerUp(s_Press);
            return Take();
        }

        static Text Label(string name, Transform parent)
        {
            GameObject go = Fill(name, parent).gameObject;
            go.AddComponent<CanvasRenderer>();
            return go.AddComponent<Text>();
        }

        static Dropdown MakeDropdown(Transform parent, Vector2 position)
        {
            GameObject go = Element("dropdown", parent, position, new Vector2(160, 30));
            Text caption = Label("label", go.transform);
            Dropdown dropdown = go.AddComponent<Dropdown>();
            dropdown.captionText = caption;
            dropdown.onValueChanged.AddListener(x => s_Log.Append("value ").Append(x).Append(' '));
            return dropdown;
        }

        static List<string> Texts(params string[] texts)
        {
            return new List<string>(texts);
        }

        // 7 with three options; the same value; without notification; ClearOptions; an option
        // without text.
        public static string Dropdowns()
        {
            Dropdown d = MakeDropdown(null, Vector2.zero);
            d.AddOptions(Texts("a", "b", "c"));
            StringBuilder sb = new StringBuilder(d.captionText.text).Append(' ');
            d.value = 7;
            sb.Append(d.value).Append(' ').Append(Take()).Append(' ').Append(d.captionText.text).Append('|');
            d.value = 2;
            sb.Append('[').Append(Take()).Append("]|");
            d.SetValueWithoutNotify(1);
            sb.Append(d.value).Append(' ').Append(d.captionText.text).Append(" [").Append(Take()).Append("]|");
            d.ClearOptions();
            sb.Append(d.value).Append(" [").Append(d.captionText.text).Append("] [").Append(Take()).Append("]|");
            d.AddOptions(new List<DropdownOption> { new DropdownOption() });
            sb.Append('[').Append(d.captionText.text).Append(']');
            return sb.ToString();
        }

        // The template of a list: a 150-high rect hanging below the drop-down, holding a viewport,
        // a content and one 20-high toggle item with a text. With itemOnTemplate the toggle sits
        // on the template itself; with textOutside the item text lies beside the item.
        static void Template(Dropdown d, bool itemOnTemplate, bool textOutside)
        {
            RectTransform template = (RectTransform)Element("template", d.transform, Vector2.zero, Vector2.zero).transform;
            template.anchorMin = Vector2.zero;
            template.anchorMax = new Vector2(1, 0);
            template.pivot = new Vector2(0.5f, 1);
            template.anchoredPosition = new Vector2(0, 2);
            template.sizeDelta = new Vector2(0, 150);
            RectTransform viewport = Fill("viewport", template);
            viewport.pivot = new Vector2(0, 1);
            RectTransform content = Fill("content", viewport);
            content.anchorMin = new Vector2(0, 1);
            content.pivot = new Vector2(0.5f, 1);
            content.sizeDelta = new Vector2(0, 28);
            RectTransform item = Fill("item", content);
            item.anchorMin = new Vector2(0, 0.5f);
            item.anchorMax = new Vector2(1, 0.5f);
            item.sizeDelta = new Vector2(0, 20);
            (itemOnTemplate ? template : item).gameObject.AddComponent<Toggle>();
            Text text = Label("item label", textOutside ? content : item);
            d.template = template;
            d.itemText = text;
        }

        static Canvas ListCanvas()
        {
            return s_Dropdown.transform.Find("Dropdown List").GetComponent<Canvas>();
        }

        static int Lists()
        {
            int count = 0;
            foreach (Transform child in s_Dropdown.transform)
                if (child.name == "Dropdown List")
                    count++;
            return count;
        }

        static GameObject Blocker()
        {
            Transform blocker = s_Canvas.transform.Find("Blocker");
            return blocker == null ? null : blocker.gameObject;
        }

        // A drop-down with three options on a root canvas, value 0, opened twice. Answers the
        // number of lists, the sorting of the list and the blocker against the root's layer, the
        // item names and which item is on, and the list's alpha.
        public static string OpenList(string bottomGapText)
        {
            float bottomGap = float.Parse(bottomGapText, global::System.Globalization.CultureInfo.InvariantCulture);
            System();
            s_Canvas = UIGraphicChecks.RootCanvas();
            s_Made.Add(s_Canvas.gameObject);
            Rect root = ((RectTransform)s_Canvas.transform).rect;
            // The drop-down's centre-relative position puts its lower edge bottomGap above the
            // root's bottom edge.
            s_Dropdown = MakeDropdown(s_Canvas.transform, new Vector2(-80, root.yMin + bottomGap));
            Template(s_Dropdown, false, false);
            s_Dropdown.AddOptions(Texts("a", "b", "c"));
            s_Dropdown.options.Add(new DropdownOption());
            s_Dropdown.ShowList();
            s_Dropdown.ShowList();
            Canvas list = ListCanvas();
            Canvas blocker = Blocker().GetComponent<Canvas>();
            StringBuilder sb = new StringBuilder().Append(Lists()).Append(' ');
            sb.Append(list.overrideSorting).Append(' ').Append(list.sortingOrder).Append(' ');
            sb.Append(blocker.overrideSorting).Append(' ').Append(blocker.sortingOrder).Append('|');
            foreach (Toggle item in list.GetComponentsInChildren<Toggle>())
                sb.Append(item.name).Append(item.isOn ? "* " : " ");
            sb.Append('|').Append(F(list.GetComponent<CanvasGroup>().alpha)).Append(' ').Append(Take());
            return sb.ToString();
        }

        // Where the open list lies against the drop-down, "below" or "above", and its height.
        public static string ListSide()
        {
            Vector3[] list = new Vector3[4];
            Vector3[] dropdown = new Vector3[4];
            ((RectTransform)ListCanvas().transform).GetWorldCorners(list);
            ((RectTransform)s_Dropdown.transform).GetWorldCorners(dropdown);
            float listCentre = (list[0].y + list[1].y) * 0.5f;
            float dropdownCentre = (dropdown[0].y + dropdown[1].y) * 0.5f;
            return (listCentre < dropdownCentre ? "below " : "above ") + F(list[1].y - list[0].y);
        }

        // A left click on the blocker.
        public static string TapBlocker()
        {
            GameObject blocker = Blocker();
            ExecuteEvents.Execute(blocker, Pointer(PointerEventData.InputButton.Left, Vector2.zero), ExecuteEvents.pointerClickHandler);
            return s_Dropdown.value + " [" + Take() + "]";
        }

        // A left click on the option's item.
        public static string Choose(string option)
        {
            Toggle item = ListCanvas().GetComponentsInChildren<Toggle>()[int.Parse(option)];
            item.OnPointerClick(Pointer(PointerEventData.InputButton.Left, Vector2.zero));
            return s_Dropdown.value + " " + Name(s_System.currentSelectedGameObject) + " [" + Take() + "]";
        }

        // The number of lists, the first one's alpha and whether the blocker is there.
        public static string ListState()
        {
            if (Lists() == 0)
                return "0" + (Blocker() != null ? " blocker" : "");
            return Lists() + " " + F(ListCanvas().GetComponent<CanvasGroup>().alpha) + (Blocker() != null ? " blocker" : "");
        }

        // Opens the list again; answers the number of lists then.
        public static string Reopen()
        {
            s_Dropdown.ShowList();
            return Lists().ToString();
        }

        // Opens a drop-down whose template is broken in the given way ("item on template" or
        // "text outside"); answers whether a list opened, whether the template is active and the
        // template's instance id.
        public static string OpenBroken(string fault)
        {
            bool itemOnTemplate = fault == "item on template";
            bool textOutside = fault == "text outside";
            Canvas canvas = UIGraphicChecks.RootCanvas();
            s_Made.Add(canvas.gameObject);
            Dropdown d = MakeDropdown(canvas.transform, Vector2.zero);
            Template(d, itemOnTemplate, textOutside);
            d.AddOptions(Texts("a", "b"));
            d.ShowList();
            return (d.transform.Find("Dropdown List") == null ? "none" : "opened") + " " + d.template.gameObject.activeSelf + " " + d.template.GetInstanceID();
        }

        // The existing component of the type, else a new one.
        public static string GetOrAdd()
        {
            GameObject go = Element("host", null, Vector2.zero, Vector2.zero);
            CanvasGroup first = Dropdown.GetOrAddComponent<CanvasGroup>(go);
            CanvasGroup second = Dropdown.GetOrAddComponent<CanvasGroup>(go);
            return (first != null) + " " + (first == second) + " " + go.GetComponents<CanvasGroup>().Length;
        }
    }
}
