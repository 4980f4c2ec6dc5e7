using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // An input field whose window, raw positions, per-frame step, character rules and selection
    // quads the checks can reach.
    public class ProbeField : InputField
    {
        public int drawStart { get { return m_DrawStart; } }
        public int drawEnd { get { return m_DrawEnd; } }
        public string raw { get { return m_CaretIndex + " " + m_SelectIndex; } }
        public string ends { get { return selectionAnchorPosition + " " + selectionFocusPosition; } }

        public bool caretVisible { get { return m_CaretVisible; } }

        public void Tick() { LateUpdate(); }

        public char Check(string value, int pos, char ch) { return ValidateChar(value, pos, ch); }

        public int SelectionQuads()
        {
            using (VertexHelper helper = new VertexHelper())
            {
                BuildSelectionQuads(helper, Vector2.zero);
                return helper.vertexCount / 4;
            }
        }
    }

    // Input with a composition string the checks set.
    public class ComposingInput : BaseInput
    {
        public string composition = "";

        public override string compositionString { get { return composition; } }
        public override bool touchSupported { get { return false; } }
        public Vector2 cursor;
        public override Vector2 compositionCursorPos
        {
            get { return cursor; }
            set { cursor = value; }
        }
        public IMECompositionMode mode;
        public override IMECompositionMode imeCompositionMode
        {
            get { return mode; }
            set { mode = value; }
        }
    }

    public class FieldInputModule : BaseInputModule
    {
        public override void Process()
        {
        }
    }

    public static class UIInputFieldChecks
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();
        static readonly StringBuilder s_Log = new StringBuilder();
        static Canvas s_Canvas;
        static ComposingInput s_Input;
        static InputEventSystem s_System;

        // A key-down event of the GUI event queue.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueKey(int keyCode, char character, int modifiers);
        // Advances the clock by the seconds and runs one frame's time and coroutine steps.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Frame(float seconds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetPlatform(int platform);
        // The on-screen keyboard's text and status as the user leaves them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetKeyboard(string text, int status);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string KeyboardText();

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

        static string Shown(string value)
        {
            return value.Replace("\n", "\\n");
        }

        // A canvas, an event system whose module reads the composing input, and a field of the
        // size over a text of the font (one unit per generator pixel).
        static ProbeField Field(Font font, float width, float height, InputField.LineType lineType = InputField.LineType.SingleLine)
        {
            if (s_Canvas == null)
            {
                s_Canvas = UIGraphicChecks.RootCanvas();
                s_Made.Add(s_Canvas.gameObject);
                GameObject system = new GameObject("system");
                s_Made.Add(system);
                system.SetActive(false);
                s_System = system.AddComponent<InputEventSystem>();
                s_Input = system.AddComponent<ComposingInput>();
                system.AddComponent<FieldInputModule>().inputOverride = s_Input;
                system.SetActive(true);
                EventSystem.current = s_System;
                s_System.Tick();
            }
            s_Input.composition = "";
            GameObject go = UIGraphicChecks.Element("field", s_Canvas.transform, Vector2.zero, new Vector2(width, height));
            Text text = UIGraphicChecks.Drawn<Text>("text", go.transform, Vector2.zero, new Vector2(width, height));
            text.font = font;
            text.fontSize = font.fontSize;
            text.supportRichText = false;
            ProbeField field = go.AddComponent<ProbeField>();
            field.textComponent = text;
            field.lineType = lineType;
            field.onValueChanged.AddListener(value => s_Log.Append("v:").Append(Shown(value)).Append(' '));
            field.onEndEdit.AddListener(value => s_Log.Append("e:").Append(Shown(value)).Append(' '));
            return field;
        }

        static void Activate(ProbeField field)
        {
            field.ActivateEditing();
            field.Tick();
        }

        static void Keys(ProbeField field, params object[] keys)
        {
            for (int i = 0; i < keys.Length; i += 3)
                QueueKey((int)keys[i], (char)keys[i + 1], (int)keys[i + 2]);
            field.OnUpdateSelected(new BaseEventData(EventSystem.current));
        }

        static void Type(ProbeField field, string typed)
        {
            foreach (char c in typed)
                Keys(field, 0, c, 0);
        }

        static string Settings(InputField field)
        {
            return field.lineType + " " + field.inputType + " " + field.validation + " " + (int)field.keyboardType + " " + field.contentType;
        }

        // "<Pin>|<back to Standard>|<inputType, keyboardType, validation>|<lineType under Standard,
        // same value under Name, new value under Name>|<an equal value>|<events of a value, the
        // same again, a silent one>|<the silent label>"
        public static string ContentTypes(Font font)
        {
            ProbeField field = Field(font, 200, 20);
            field.lineType = InputField.LineType.MultiLineNewline;
            field.contentType = InputField.ContentType.Pin;
            string answer = Settings(field);
            field.contentType = InputField.ContentType.Standard;
            answer += "|" + Settings(field) + "|";
            field.inputType = InputField.InputType.AutoCorrect;
            answer += field.contentType;
            field.contentType = InputField.ContentType.Standard;
            field.keyboardType = TouchScreenKeyboardType.EmailAddress;
            answer += " " + field.contentType;
            field.contentType = InputField.ContentType.Standard;
            field.validation = InputField.CharacterValidation.Name;
            answer += " " + field.contentType + "|";
            field.contentType = InputField.ContentType.Standard;
            field.lineType = InputField.LineType.MultiLineSubmit;
            answer += field.contentType;
            field.contentType = InputField.ContentType.Name;
            field.lineType = InputField.LineType.SingleLine;
            answer += " " + field.contentType;
            field.lineType = InputField.LineType.MultiLineSubmit;
            answer += " " + field.contentType + "|";
            field.contentType = InputField.ContentType.Standard;
            field.inputType = InputField.InputType.Standard;
            answer += field.contentType + "|";
            field.text = "abc";
            field.text = "abc";
            field.SetTextSilently("abd");
            return answer + Take() + "|" + field.textComponent.text;
        }

        // "<limit 3, six letters>|<limit 3 under Integer>|<positions set while composing>
        // <after the composition>"
        public static string Values(Font font)
        {
            ProbeField field = Field(font, 200, 20);
            field.characterLimit = 3;
            field.text = "abcdef";
            string answer = field.text;
            field.SetTextSilently("");
            field.contentType = InputField.ContentType.IntegerNumber;
            field.text = "1a2b3c";
            answer += "|" + field.text + "|";
            field.characterLimit = 0;
            field.contentType = InputField.ContentType.Standard;
            field.text = "abcd";
            field.caretPosition = 1;
            s_Input.composition = "zz";
            field.caretPosition = 3;
            field.selectionAnchorPosition = 4;
            field.selectionFocusPosition = 0;
            answer += field.raw;
            s_Input.composition = "";
            field.caretPosition = 3;
            return answer + " " + field.raw;
        }

        // "<single line after Return> <multi-line submit after Return> <newline field's text and
        // focus>|<typed then Escape: events, canceled, focused>|<paste events>|<Backspace at 0 and
        // Delete at the end>|<lengths after typing two at 16381>|<Home with shift> <Home>"
        public static string KeyEditing(Font font)
        {
            string answer = "";
            foreach (InputField.LineType type in new[] { InputField.LineType.SingleLine, InputField.LineType.MultiLineSubmit })
            {
                ProbeField single = Field(font, 200, 60, type);
                single.text = "ab";
                Activate(single);
                Keys(single, 13, '\r', 0);
                answer += single.isFocused + " ";
            }
            ProbeField newline = Field(font, 200, 60, InputField.LineType.MultiLineNewline);
            newline.text = "ab";
            Activate(newline);
            Keys(newline, 279, (char)0, 0, 13, '\r', 0);
            answer += Shown(newline.text) + " " + newline.isFocused + "|";
            Take();

            ProbeField cancel = Field(font, 200, 20);
            cancel.text = "old";
            Activate(cancel);
            Take();
            Type(cancel, "x");
            Keys(cancel, 27, (char)0, 0);
            answer += Take() + " " + cancel.wasCanceled + " " + cancel.isFocused + "|";

            ProbeField paste = Field(font, 200, 20);
            Activate(paste);
            InputField.clipboard = "x1y";
            Keys(paste, 118, 'v', 2);
            answer += Take() + "|";

            ProbeField edges = Field(font, 200, 20);
            edges.text = "ab";
            Activate(edges);
            Take();
            Keys(edges, 278, (char)0, 0, 8, (char)8, 0, 279, (char)0, 0, 127, (char)127, 0);
            answer += "[" + Take() + "] " + edges.text + "|";

            ProbeField full = Field(font, 200, 20);
            full.text = new string('a', 16381);
            Activate(full);
            Keys(full, 279, (char)0, 0);
            Type(full, "b");
            int first = full.text.Length;
            Type(full, "c");
            answer += first + " " + full.text.Length + "|";
            Take();

            ProbeField home = Field(font, 200, 20);
            home.text = "abcd";
            Activate(home);
            Keys(home, 279, (char)0, 0, 276, (char)0, 0, 278, (char)0, 1);
            answer += home.ends;
            Keys(home, 278, (char)0, 0);
            return answer + " " + home.ends;
        }

        // One case of the character rules: a character typed at a position of a text with the
        // given selection ends, and the character the rule gives back (0: refused).
        class RuleCase
        {
            public readonly string name;
            public readonly InputField.CharacterValidation validation;
            public readonly string text;
            public readonly int position;
            public readonly char typed;
            public readonly int anchor;
            public readonly int focus;
            public readonly char expected;

            public RuleCase(string name, InputField.CharacterValidation validation, string text, int position, char typed, int anchor, int focus, char expected)
            {
                this.name = name;
                this.validation = validation;
                this.text = text;
                this.position = position;
                this.typed = typed;
                this.anchor = anchor;
                this.focus = focus;
                this.expected = expected;
            }
        }

        static string Rule(char answer)
        {
            return answer == 0 ? "refused" : answer.ToString();
        }

        // The character rules case by case: "" when every case gives its expected answer, else a
        // line naming each case that does not.
        public static string Validation(Font font)
        {
            const InputField.CharacterValidation integer = InputField.CharacterValidation.Integer;
            const InputField.CharacterValidation decimalNumber = InputField.CharacterValidation.Decimal;
            const InputField.CharacterValidation name = InputField.CharacterValidation.Name;
            const InputField.CharacterValidation email = InputField.CharacterValidation.EmailAddress;
            const InputField.CharacterValidation alphanumeric = InputField.CharacterValidation.Alphanumeric;
            ProbeField field = Field(font, 200, 20);
            var cases = new[] {
                new RuleCase("integer: a digit before a leading minus", integer, "-12", 0, '5', 0, 0, (char)0),
                new RuleCase("integer: a digit over a backwards selection of the minus", integer, "-12", 0, '5', 3, 0, '5'),
                new RuleCase("integer: a minus into an empty text", integer, "", 0, '-', 0, 0, '-'),
                new RuleCase("integer: a minus at the end", integer, "12", 2, '-', 2, 2, (char)0),
                new RuleCase("integer: a minus at the end of a selection from 0", integer, "12", 2, '-', 0, 2, '-'),
                new RuleCase("integer: a point", integer, "12", 2, '.', 2, 2, (char)0),
                new RuleCase("decimal: a second point", decimalNumber, "1.5", 3, '.', 3, 3, (char)0),
                new RuleCase("decimal: a comma after a point", decimalNumber, "1.5", 3, ',', 3, 3, (char)0),
                new RuleCase("decimal: a point after a comma", decimalNumber, "1,5", 3, '.', 3, 3, (char)0),
                new RuleCase("decimal: a second comma", decimalNumber, "1,5", 3, ',', 3, 3, (char)0),
                new RuleCase("decimal: the first point", decimalNumber, "15", 2, '.', 2, 2, '.'),
                new RuleCase("name: a lower-case letter at the start", name, "", 0, 'j', 0, 0, 'J'),
                new RuleCase("name: an upper-case letter after a letter", name, "Jo", 2, 'E', 2, 2, 'e'),
                new RuleCase("name: an upper-case letter after an apostrophe", name, "O'", 2, 'B', 2, 2, 'B'),
                new RuleCase("name: a lower-case letter after an apostrophe", name, "O'", 2, 'b', 2, 2, 'b'),
                new RuleCase("name: a lower-case letter after a space", name, "Jo ", 3, 'd', 3, 3, 'D'),
                new RuleCase("name: a leading space", name, "", 0, ' ', 0, 0, (char)0),
                new RuleCase("name: a second space", name, "Jo ", 3, ' ', 3, 3, (char)0),
                new RuleCase("name: a space after an apostrophe", name, "O'", 2, ' ', 2, 2, (char)0),
                new RuleCase("name: a second apostrophe", name, "O'Ne", 4, '\'', 4, 4, (char)0),
                new RuleCase("e-mail: a second at sign", email, "a@b", 3, '@', 3, 3, (char)0),
                new RuleCase("e-mail: a point after a point", email, "a.", 2, '.', 2, 2, (char)0),
                new RuleCase("e-mail: a point into an empty text", email, "", 0, '.', 0, 0, '.'),
                new RuleCase("e-mail: a point after a letter", email, "a", 1, '.', 1, 1, '.'),
                new RuleCase("e-mail: a special character", email, "ab", 2, '+', 2, 2, '+'),
                new RuleCase("alphanumeric: an accented letter", alphanumeric, "", 0, '\u00e9', 0, 0, (char)0),
                new RuleCase("alphanumeric: a space", alphanumeric, "", 0, ' ', 0, 0, (char)0),
                new RuleCase("alphanumeric: a capital", alphanumeric, "", 0, 'Z', 0, 0, 'Z'),
            };
            CheckRows rows = new CheckRows();
            foreach (RuleCase c in cases)
            {
                field.validation = InputField.CharacterValidation.None;
                field.SetTextSilently(c.text);
                field.selectionAnchorPosition = c.anchor;
                field.selectionFocusPosition = c.focus;
                field.validation = c.validation;
                rows.Expect(c.name, Rule(field.Check(c.text, c.position, c.typed)), Rule(c.expected));
            }
            field.validation = integer;
            field.enabled = false;
            rows.Expect("a disabled field: any character", Rule(field.Check("-1", 0, 'q')), "q");
            return rows.ToString();
        }

        // "<every typed key leaves the window's end at the caret> <window>|<after Home>|<after
        // End> <label>|<quads over three lines> <over one line>|<password label while composing>"
        public static string Display(Font font)
        {
            ProbeField narrow = Field(font, 50, 20);
            Activate(narrow);
            bool endsAtCaret = true;
            foreach (char c in "abcdefghij")
            {
                Type(narrow, c.ToString());
                endsAtCaret &= narrow.drawEnd == narrow.caretPosition;
            }
            string answer = endsAtCaret + " " + narrow.drawStart + " " + narrow.drawEnd + "|";
            Keys(narrow, 278, (char)0, 0);
            answer += narrow.drawStart + " " + narrow.drawEnd + " " + narrow.textComponent.text + "|";
            Keys(narrow, 279, (char)0, 0);
            answer += narrow.drawStart + " " + narrow.drawEnd + " " + narrow.textComponent.text + "|";

            ProbeField lines = Field(font, 200, 100, InputField.LineType.MultiLineNewline);
            lines.text = "ab\ncd\nef";
            Activate(lines);
            UIGraphicChecks.Frame();
            answer += lines.SelectionQuads();
            lines.selectionAnchorPosition = 3;
            lines.selectionFocusPosition = 5;
            answer += " " + lines.SelectionQuads() + "|";

            ProbeField password = Field(font, 200, 20);
            password.contentType = InputField.ContentType.Password;
            password.text = "abc";
            s_Input.composition = "xy";
            password.ForceLabelRefresh();
            answer += password.textComponent.text;
            s_Input.composition = "";
            return answer;
        }

        static PointerEventData Press(ProbeField field, Vector2 local)
        {
            Vector3 world = field.textComponent.rectTransform.TransformPoint(new Vector3(local.x, local.y, 0));
            PointerEventData data = new PointerEventData(EventSystem.current);
            data.button = PointerEventData.InputButton.Left;
            data.position = new Vector2(world.x, world.y);
            data.pointerPressRaycast = new RaycastResult { screenPosition = data.position };
            return data;
        }

        // "<first press on an idle field moves nothing> <left half> <right half> <right of the
        // line>|<above the first line> <below the last>"
        public static string Presses(Font font)
        {
            ProbeField field = Field(font, 300, 20);
            field.text = "abcdefgh";
            field.caretPosition = 5;
            field.OnPointerDown(Press(field, new Vector2(17, 10)));
            string answer = field.raw;
            field.Tick();
            UIGraphicChecks.Frame();
            field.OnPointerDown(Press(field, new Vector2(13, 10)));
            answer += " " + field.caretPosition;
            field.OnPointerDown(Press(field, new Vector2(17, 10)));
            answer += " " + field.caretPosition;
            field.OnPointerDown(Press(field, new Vector2(250, 10)));
            answer += " " + field.caretPosition + "|";

            ProbeField lines = Field(font, 200, 100, InputField.LineType.MultiLineNewline);
            lines.text = "ab\ncd";
            Activate(lines);
            UIGraphicChecks.Frame();
            lines.caretPosition = 4;
            lines.OnPointerDown(Press(lines, new Vector2(15, 150)));
            answer += lines.caretPosition;
            lines.OnPointerDown(Press(lines, new Vector2(15, -50)));
            return answer + " " + lines.caretPosition;
        }

        // The focus after the drag's first event, then after each frame of the given seconds, then
        // after the drag ended.
        static string AutoScroll(ProbeField field, Vector2 outside, float frameSeconds, int frames)
        {
            Activate(field);
            Keys(field, 278, (char)0, 0);
            UIGraphicChecks.Frame();
            PointerEventData drag = Press(field, new Vector2(5, 5));
            Vector3 world = field.textComponent.rectTransform.TransformPoint(new Vector3(outside.x, outside.y, 0));
            drag.position = new Vector2(world.x, world.y);
            field.OnBeginDrag(drag);
            field.OnDrag(drag);
            string answer = field.selectionFocusPosition.ToString();
            for (int i = 0; i < frames; i++)
            {
                Frame(frameSeconds);
                answer += " " + field.selectionFocusPosition;
            }
            field.OnEndDrag(drag);
            Frame(frameSeconds);
            Frame(frameSeconds);
            Frame(frameSeconds);
            return answer + " ended " + field.selectionFocusPosition + " " + field.selectionAnchorPosition;
        }

        // "<single line, right of the rect, frames of 0.03 s>|<multi-line, below, frames of 0.06 s>"
        public static string DragScrolls(Font font)
        {
            ProbeField single = Field(font, 50, 20);
            single.text = "abcdefghijklmnop";
            string answer = AutoScroll(single, new Vector2(80, 10), 0.03f, 6) + "|";
            ProbeField lines = Field(font, 200, 30, InputField.LineType.MultiLineNewline);
            lines.text = "a\nb\nc\nd\ne\nf\ng\nh";
            return answer + AutoScroll(lines, new Vector2(10, -40), 0.06f, 6);
        }

        // "<caret shown per frame of 0.3 s at rate 0.85>|<at rate 0>|<caret objects: desktop,
        // touch platform without and with hideMobileInput>"
        public static string Caret(Font font)
        {
            ProbeField blinking = Field(font, 200, 20);
            blinking.text = "ab";
            Activate(blinking);
            string answer = "";
            for (int i = 0; i < 6; i++)
            {
                Frame(0.3f);
                answer += blinking.caretVisible ? "1" : "0";
            }
            blinking.caretBlinkRate = 0;
            answer += "|";
            for (int i = 0; i < 4; i++)
            {
                Frame(0.3f);
                answer += blinking.caretVisible ? "1" : "0";
            }
            answer += "|";
            int[] platforms = { 13, 8, 8 };
            bool[] hideMobileInput = { false, false, true };
            for (int i = 0; i < platforms.Length; i++)
            {
                ProbeField field = Field(font, 200, 20);
                field.hideMobileInput = hideMobileInput[i];
                SetPlatform(platforms[i]);
                Activate(field);
                UIGraphicChecks.Frame();
                answer += field.transform.Find("field Input Caret") != null ? "1" : "0";
                field.DeactivateEditing();
            }
            SetPlatform(13);
            return answer;
        }

        static ProbeField KeyboardField(Font font, InputField.ContentType content, InputField.LineType line, string value)
        {
            ProbeField field = Field(font, 200, 60);
            field.contentType = content;
            field.lineType = line;
            field.text = value;
            SetPlatform(8);
            Activate(field);
            Take();
            return field;
        }

        // "<Integer: text and keyboard>|<limit 4>|<trailing line feed: events, focused, text>|
        // <cancel: events, canceled>|<carriage return>"
        public static string Keyboard(Font font)
        {
            ProbeField digits = KeyboardField(font, InputField.ContentType.IntegerNumber, InputField.LineType.SingleLine, "");
            SetKeyboard("1a2b3", 0);
            digits.Tick();
            string answer = digits.text + " " + KeyboardText() + "|";

            ProbeField limited = KeyboardField(font, InputField.ContentType.Standard, InputField.LineType.SingleLine, "");
            limited.characterLimit = 4;
            SetKeyboard("abcdef", 0);
            limited.Tick();
            answer += limited.text + " " + KeyboardText() + "|";

            ProbeField submit = KeyboardField(font, InputField.ContentType.Standard, InputField.LineType.MultiLineSubmit, "");
            SetKeyboard("ab\n", 0);
            submit.Tick();
            answer += Take() + " " + submit.isFocused + " " + submit.text + "|";

            ProbeField cancel = KeyboardField(font, InputField.ContentType.Standard, InputField.LineType.SingleLine, "old");
            SetKeyboard("new", 0);
            cancel.Tick();
            SetKeyboard("new", 2);
            cancel.Tick();
            answer += Take() + " " + cancel.wasCanceled + " " + cancel.isFocused + "|";

            ProbeField carriage = KeyboardField(font, InputField.ContentType.Standard, InputField.LineType.MultiLineNewline, "");
            SetKeyboard("a\rb", 0);
            carriage.Tick();
            answer += Shown(carriage.text);
            SetPlatform(13);
            return answer;
        }
    }
}
