using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Makes the factory's objects the default way and records each name; puts the first object it
    // makes on one layer and every later one on another, and makes scroll rects that can be ticked.
    public class RecordingControlFactory : IControlObjectFactory
    {
        public readonly StringBuilder made = new StringBuilder();
        public int firstLayer;
        public int laterLayer;

        public GameObject CreateGameObject(string name, params Type[] components)
        {
            bool first = made.Length == 0;
            made.Append(name).Append(';');
            for (int i = 0; i < components.Length; i++)
                if (components[i] == typeof(ScrollRect))
                    components[i] = typeof(ProbeScrollRect);
            GameObject go = RuntimeControlObjectFactory.instance.CreateGameObject(name, components);
            go.layer = first ? firstLayer : laterLayer;
            return go;
        }
    }

    public static class UIDefaultControlsChecks
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();

        public static void CleanUp()
        {
            for (int i = s_Made.Count - 1; i >= 0; i--)
                if (s_Made[i] != null)
                    Object.DestroyImmediate(s_Made[i]);
            s_Made.Clear();
            DefaultControls.objectFactory = null;
            EventSystem.current = null;
        }

        static GameObject Keep(GameObject go)
        {
            s_Made.Add(go);
            return go;
        }

        delegate GameObject Creator(DefaultControlSprites sprites);

        static readonly KeyValuePair<string, Creator>[] s_Creators = {
            new KeyValuePair<string, Creator>("panel", DefaultControls.CreatePanel),
            new KeyValuePair<string, Creator>("button", DefaultControls.CreateButton),
            new KeyValuePair<string, Creator>("text", DefaultControls.CreateText),
            new KeyValuePair<string, Creator>("image", DefaultControls.CreateImage),
            new KeyValuePair<string, Creator>("rawimage", DefaultControls.CreateRawImage),
            new KeyValuePair<string, Creator>("slider", DefaultControls.CreateSlider),
            new KeyValuePair<string, Creator>("scrollbar", DefaultControls.CreateScrollbar),
            new KeyValuePair<string, Creator>("toggle", DefaultControls.CreateToggle),
            new KeyValuePair<string, Creator>("inputfield", DefaultControls.CreateInputField),
            new KeyValuePair<string, Creator>("dropdown", DefaultControls.CreateDropdown),
            new KeyValuePair<string, Creator>("scrollview", DefaultControls.CreateScrollView),
        };

        static GameObject Create(string control, DefaultControlSprites sprites)
        {
            foreach (KeyValuePair<string, Creator> creator in s_Creators)
                if (creator.Key == control)
                    return Keep(creator.Value(sprites));
            throw new ArgumentException(control);
        }

        static string F(float value)
        {
            return value.ToString("0.###", global::System.Globalization.CultureInfo.InvariantCulture);
        }

        static string V(Vector2 value)
        {
            return F(value.x) + "," + F(value.y);
        }

        static string Name(Object o)
        {
            return o == null ? "none" : o.name;
        }

        // The object's name, its components but the rect transform and canvas renderer, "off" when
        // inactive, then its children in braces.
        static void Describe(Transform t, StringBuilder sb)
        {
            sb.Append(t.name).Append('(');
            bool first = true;
            foreach (Component c in t.gameObject.GetComponents(typeof(Component)))
            {
                if (c is RectTransform || c is CanvasRenderer)
                    continue;
                sb.Append(first ? "" : ",").Append(c.GetType().Name);
                first = false;
            }
            sb.Append(')');
            if (!t.gameObject.activeSelf)
                sb.Append(" off");
            if (t.childCount == 0)
                return;
            sb.Append('{');
            for (int i = 0; i < t.childCount; i++)
            {
                if (i > 0)
                    sb.Append(' ');
                Describe(t.GetChild(i), sb);
            }
            sb.Append('}');
        }

        // The hierarchy of a control built with every sprite none, and the references its
        // components hold.
        public static string Hierarchy(string control)
        {
            GameObject root = Create(control, default(DefaultControlSprites));
            StringBuilder sb = new StringBuilder();
            Describe(root.transform, sb);
            sb.Append(" size ").Append(V(((RectTransform)root.transform).sizeDelta));
            return sb.ToString();
        }

        static readonly string[] s_Roles = { "standard", "background", "input", "knob", "check", "arrow", "mask" };

        // A control built with seven distinct sprites, one per role in the set's order: which image
        // got which role, and the image types.
        public static string Sprites(string control, Sprite standard, Sprite background, Sprite input, Sprite knob, Sprite check, Sprite arrow,
                                     Sprite mask)
        {
            Sprite[] given = { standard, background, input, knob, check, arrow, mask };
            DefaultControlSprites sprites = new DefaultControlSprites {
                standardSprite = standard, backgroundSprite = background, inputFieldSprite = input, knobSprite = knob,
                checkmarkSprite = check,   dropdownArrowSprite = arrow,   maskSprite = mask,
            };
            GameObject root = Create(control, sprites);
            StringBuilder sb = new StringBuilder();
            foreach (ImageGraphic image in root.GetComponentsInChildren<ImageGraphic>(true))
            {
                string role = "none";
                for (int i = 0; i < given.Length; i++)
                    if (ReferenceEquals(image.sprite, given[i]))
                        role = s_Roles[i];
                sb.Append(image.name).Append('=').Append(role).Append(':').Append(image.imageType).Append(' ');
            }
            return sb.ToString().TrimEnd();
        }

        // The control's root made on layer 5 and every other object on layer 3: the layers of all
        // objects afterwards, and the names the factory was asked for.
        public static string Layers(string control)
        {
            RecordingControlFactory factory = new RecordingControlFactory { firstLayer = 5, laterLayer = 3 };
            DefaultControls.objectFactory = factory;
            GameObject root = Create(control, default(DefaultControlSprites));
            StringBuilder sb = new StringBuilder();
            foreach (Transform t in root.GetComponentsInChildren<Transform>(true))
                sb.Append(t.gameObject.layer);
            return sb.Append(' ').Append(factory.made).ToString();
        }

        // The toggle and the dropdown's template item are on; the dropdown's template is inactive,
        // its caption and item label show the first of three options, and the dropdown, the toggles
        // and the scrollbars keep the default colour block.
        public static string States()
        {
            Toggle toggle = Create("toggle", default(DefaultControlSprites)).GetComponent<Toggle>();
            Dropdown dropdown = Create("dropdown", default(DefaultControlSprites)).GetComponent<Dropdown>();
            Toggle item = (Toggle)dropdown.template.GetComponentInChildren(typeof(Toggle), true);
            StringBuilder sb = new StringBuilder();
            sb.Append(toggle.isOn).Append(' ').Append(Name(toggle.graphic)).Append(' ').Append(Name(toggle.targetGraphic)).Append('|');
            sb.Append(item.isOn).Append(' ').Append(Name(item.graphic)).Append(' ').Append(Name(item.targetGraphic)).Append('|');
            sb.Append(dropdown.template.gameObject.activeSelf).Append(' ').Append(dropdown.captionText.text).Append(' ');
            sb.Append(dropdown.itemText.text).Append(' ').Append(dropdown.options.Count).Append(' ').Append(dropdown.value).Append('|');
            bool defaults = true;
            foreach (Selectable s in dropdown.GetComponentsInChildren<Selectable>(true))
                defaults &= s.colors == ColorBlock.defaultColorBlock;
            defaults &= toggle.colors == ColorBlock.defaultColorBlock;
            sb.Append(defaults);
            return sb.ToString();
        }

        static string Describe(Text text)
        {
            Color c = text.color;
            return "[" + text.text + "] " + text.fontStyle + " " + text.alignment + " " + text.supportRichText + " " + F(c.r * 255) +
                   "," + F(c.a);
        }

        // The texts of a button, a toggle, a text and an input field: text, style, alignment, rich
        // text, red in 0-255 and alpha; the input field's text and placeholder are its children.
        public static string Texts()
        {
            Text label = Create("button", default(DefaultControlSprites)).GetComponentInChildren<Text>();
            Text toggleLabel = Create("toggle", default(DefaultControlSprites)).GetComponentInChildren<Text>();
            InputField field = Create("inputfield", default(DefaultControlSprites)).GetComponent<InputField>();
            Text plain = Create("text", default(DefaultControlSprites)).GetComponent<Text>();
            return Describe(label) + "|" + Describe(toggleLabel) + "|" + Describe(plain) + "|" + Describe(field.textComponent) + "|" +
                   Describe((Text)field.placeholder) + " " + (field.textComponent.transform.parent == field.transform);
        }

        // The rects a control's objects were given: anchors, pivot, anchored position and size.
        public static string Rects(string control)
        {
            GameObject root = Create(control, default(DefaultControlSprites));
            StringBuilder sb = new StringBuilder();
            foreach (RectTransform r in root.GetComponentsInChildren<RectTransform>(true))
            {
                sb.Append(r.name).Append(' ').Append(V(r.anchorMin)).Append('-').Append(V(r.anchorMax));
                sb.Append(" p").Append(V(r.pivot)).Append(" @").Append(V(r.anchoredPosition)).Append(" s").Append(V(r.sizeDelta)).Append('|');
            }
            return sb.ToString().TrimEnd('|');
        }

        // A scroll view on a root canvas after one layout pass and a tick: its content is taller
        // than the view and as wide, so only the vertical bar shows.
        public static string ScrollViewBars()
        {
            DefaultControls.objectFactory = new RecordingControlFactory();
            Canvas canvas = UIGraphicChecks.RootCanvas();
            Keep(canvas.gameObject);
            GameObject view = DefaultControls.CreateScrollView(default(DefaultControlSprites));
            view.transform.SetParent(canvas.transform, false);
            ProbeScrollRect scroll = view.GetComponent<ProbeScrollRect>();
            Canvas.UpdateCanvasesNow();
            scroll.Tick();
            return scroll.horizontalScrollbar.gameObject.activeSelf + " " + scroll.verticalScrollbar.gameObject.activeSelf + " " +
                   F(scroll.viewport.rect.width) + "x" + F(scroll.viewport.rect.height);
        }

        // A dropdown made by the factory on a root canvas opens a list of its three options with
        // the first on.
        public static string OpenDropdown()
        {
            EventSystem system = Keep(new GameObject("system")).AddComponent<InputEventSystem>();
            EventSystem.current = system;
            Canvas canvas = UIGraphicChecks.RootCanvas();
            Keep(canvas.gameObject);
            Dropdown dropdown = DefaultControls.CreateDropdown(default(DefaultControlSprites)).GetComponent<Dropdown>();
            dropdown.transform.SetParent(canvas.transform, false);
            dropdown.ShowList();
            StringBuilder sb = new StringBuilder();
            foreach (Toggle t in dropdown.GetComponentsInChildren<Toggle>(false))
                sb.Append(t.name).Append(t.isOn ? "*" : "").Append(' ');
            return sb.ToString().TrimEnd();
        }
    }
}
