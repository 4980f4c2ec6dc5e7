using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Editing from key events while the field is the selected object: inserting, deleting, the
    // clipboard, and caret and selection moves by character, word, line and text end.
    public partial class InputField
    {
        // Word boundaries for the word moves.
        static readonly char[] kSeparators = { ' ', '.', ',', '\t', '\r', '\n' };
        // The command name of the select-all command event.
        const string kSelectAllCommand = "SelectAll";
        // Typing stops once the text is longer than this.
        const int kMaximumTypedLength = 16381;

        public virtual void OnUpdateSelected(BaseEventData eventData)
        {
            if (!isFocused)
                return;
            bool consumed = false;
            while (Event.PopEvent(m_ProcessingEvent))
            {
                if (m_ProcessingEvent.rawType == EventType.KeyDown)
                {
                    consumed = true;
                    if (HandleKey(m_ProcessingEvent) == EditResult.Finish)
                    {
                        DeactivateEditing();
                        break;
                    }
                }
                EventType type = m_ProcessingEvent.type;
                if ((type == EventType.ValidateCommand || type == EventType.ExecuteCommand) && m_ProcessingEvent.commandName == kSelectAllCommand)
                {
                    SelectAll();
                    consumed = true;
                }
            }
            if (consumed)
                RefreshLabel();
            eventData.Use();
        }

        public void ProcessEvent(Event e)
        {
            HandleKey(e);
        }

        protected EditResult HandleKey(Event evt)
        {
            EventModifiers currentModifiers = evt.modifiers;
            // The action modifier is command on macOS (family 1), control elsewhere.
            bool isMac = (int)SystemInfo.operatingSystemFamily == 1;
            bool action = isMac ? (currentModifiers & EventModifiers.Command) != 0 : (currentModifiers & EventModifiers.Control) != 0;
            bool shift = (currentModifiers & EventModifiers.Shift) != 0;
            bool alt = (currentModifiers & EventModifiers.Alt) != 0;
            bool actionOnly = action && !alt && !shift;
            switch ((int)evt.keyCode)
            {
                case 8:
                    DeleteBackward();
                    return EditResult.Continue;
                case 127:
                    DeleteForward();
                    return EditResult.Continue;
                case 278:
                    MoveTextStart(shift);
                    return EditResult.Continue;
                case 279:
                    MoveTextEnd(shift);
                    return EditResult.Continue;
                case 97:
                    if (actionOnly)
                    {
                        SelectAll();
                        return EditResult.Continue;
                    }
                    break;
                case 99:
                    if (actionOnly)
                    {
                        clipboard = inputType != InputType.Password ? SelectedText() : "";
                        return EditResult.Continue;
                    }
                    break;
                case 118:
                    if (actionOnly)
                    {
                        AppendText(clipboard);
                        RefreshLabel();
                        return EditResult.Continue;
                    }
                    break;
                case 120:
                    if (actionOnly)
                    {
                        clipboard = inputType != InputType.Password ? SelectedText() : "";
                        DeleteSelection();
                        PushTextToKeyboard();
                        NotifyValueChanged();
                        RefreshLabel();
                        return EditResult.Continue;
                    }
                    break;
                case 276:
                    MoveLeft(shift, action);
                    return EditResult.Continue;
                case 275:
                    MoveRight(shift, action);
                    return EditResult.Continue;
                case 273:
                    MoveUp(shift, true);
                    return EditResult.Continue;
                case 274:
                    MoveDown(shift, true);
                    return EditResult.Continue;
                case 13:
                case 271:
                    if (lineType != LineType.MultiLineNewline)
                        return EditResult.Finish;
                    break;
                case 27:
                    m_WasCanceled = true;
                    return EditResult.Finish;
            }
            char c = evt.character;
            if (multiLine)
            {
                if (c == '\r' || c == (char)3)
                    c = '\n';
            }
            else
            {
                if (c == '\t' || c == '\n' || c == '\r')
                    return EditResult.Continue;
                if (c == (char)3)
                    c = '\n';
            }
            if (IsDisplayableChar(c))
                AppendChar(c);
            if (c == 0 && compositionString.Length > 0)
                RefreshLabel();
            return EditResult.Continue;
        }

        protected bool IsDisplayableChar(char c)
        {
            if (c == (char)127)
                return false;
            if (c == '\t' || c == '\n')
                return true;
            return m_TextComponent.font.HasCharacter(c);
        }

        protected virtual void AppendChar(char input)
        {
            if (char.IsSurrogate(input) || readOnly || text.Length > kMaximumTypedLength || !EditsInPlace())
                return;
            if (hasValidator)
            {
                int position = System.Math.Min(focusPosition, anchorPosition);
                input = Validate(text, position, input);
            }
            if (input == 0)
                return;
            InsertChar(input);
        }

        protected virtual void AppendText(string input)
        {
            if (readOnly || !EditsInPlace())
                return;
            for (int i = 0; i < input.Length; ++i)
            {
                char c = input[i];
                if (c >= ' ' || c == '\t' || c == '\r' || c == '\n')
                    AppendChar(c);
            }
        }

        void InsertChar(char c)
        {
            if (readOnly)
                return;
            DeleteSelection();
            if (characterLimit > 0 && text.Length >= characterLimit)
                return;
            m_Text = text.Insert(m_CaretIndex, c.ToString());
            int next = anchorPosition + 1;
            anchorPosition = next;
            focusPosition = next;
            PushTextToKeyboard();
            NotifyValueChanged();
        }

        void DeleteSelection()
        {
            if (readOnly || !hasTextSelection)
                return;
            int anchor = anchorPosition;
            int focus = focusPosition;
            if (anchor < focus)
            {
                m_Text = text.Substring(0, anchor) + text.Substring(focus, text.Length - focus);
                focusPosition = anchor;
            }
            else
            {
                m_Text = text.Substring(0, focus) + text.Substring(anchor, text.Length - anchor);
                anchorPosition = focus;
            }
        }

        void DeleteBackward()
        {
            if (readOnly)
                return;
            if (hasTextSelection)
            {
                DeleteSelection();
            }
            else
            {
                int anchor = anchorPosition;
                if (anchor <= 0)
                    return;
                m_Text = text.Remove(anchor - 1, 1);
                anchorPosition = anchor - 1;
                focusPosition = anchor - 1;
            }
            PushTextToKeyboard();
            NotifyAndRefresh();
        }

        void DeleteForward()
        {
            if (readOnly)
                return;
            if (hasTextSelection)
            {
                DeleteSelection();
            }
            else
            {
                int anchor = anchorPosition;
                if (anchor >= text.Length)
                    return;
                m_Text = text.Remove(anchor, 1);
            }
            PushTextToKeyboard();
            NotifyAndRefresh();
        }

        void NotifyAndRefresh()
        {
            NotifyValueChanged();
            RefreshLabel();
        }

        protected string SelectedText()
        {
            if (!hasTextSelection)
                return "";
            int anchor = anchorPosition;
            int focus = focusPosition;
            int start = System.Math.Min(anchor, focus);
            return text.Substring(start, System.Math.Abs(focus - anchor));
        }

        // --- Moves -------------------------------------------------------------------------------

        void SetBoth(int position)
        {
            anchorPosition = position;
            focusPosition = position;
        }

        protected void SelectAll()
        {
            anchorPosition = text.Length;
            focusPosition = 0;
        }

        public void MoveTextStart(bool shift)
        {
            if (shift)
            {
                focusPosition = 0;
            }
            else
            {
                anchorPosition = 0;
                focusPosition = anchorPosition;
            }
            RefreshLabel();
        }

        public void MoveTextEnd(bool shift)
        {
            int length = text.Length;
            if (shift)
            {
                focusPosition = length;
            }
            else
            {
                anchorPosition = length;
                focusPosition = anchorPosition;
            }
            RefreshLabel();
        }

        void MoveLeft(bool shift, bool word)
        {
            if (hasTextSelection && !shift)
            {
                SetBoth(System.Math.Min(anchorPosition, focusPosition));
                return;
            }
            int target = word ? PreviousWordStart() : focusPosition - 1;
            if (shift)
                focusPosition = target;
            else
                SetBoth(target);
        }

        void MoveRight(bool shift, bool word)
        {
            if (hasTextSelection && !shift)
            {
                SetBoth(System.Math.Max(anchorPosition, focusPosition));
                return;
            }
            int target = word ? NextWordStart() : focusPosition + 1;
            if (shift)
                focusPosition = target;
            else
                SetBoth(target);
        }

        void MoveUp(bool shift)
        {
            MoveUp(shift, true);
        }

        void MoveUp(bool shift, bool goToFirstChar)
        {
            if (hasTextSelection && !shift)
                SetBoth(System.Math.Min(anchorPosition, focusPosition));
            int target = multiLine ? PositionOneLineUp(focusPosition, goToFirstChar) : 0;
            if (shift)
                focusPosition = target;
            else
                SetBoth(target);
        }

        void MoveDown(bool shift)
        {
            MoveDown(shift, true);
        }

        void MoveDown(bool shift, bool goToLastChar)
        {
            if (hasTextSelection && !shift)
                SetBoth(System.Math.Max(anchorPosition, focusPosition));
            int target = multiLine ? PositionOneLineDown(focusPosition, goToLastChar) : text.Length;
            if (shift)
                focusPosition = target;
            else
                SetBoth(target);
        }

        int NextWordStart()
        {
            int from = focusPosition + 1;
            if (from >= text.Length)
                return text.Length;
            int separator = text.IndexOfAny(kSeparators, from);
            return separator == -1 ? text.Length : separator + 1;
        }

        int PreviousWordStart()
        {
            int from = focusPosition - 2;
            if (from < 0)
                return 0;
            int separator = text.LastIndexOfAny(kSeparators, from);
            return separator == -1 ? 0 : separator + 1;
        }

        static int LineOfCharacter(int index, TextGenerator generator)
        {
            int lineCount = generator.lineCount;
            for (int i = 0; i < lineCount - 1; ++i)
                if (generator.lines[i + 1].startCharIdx > index)
                    return i;
            return lineCount - 1;
        }

        int PositionOneLineUp(int position, bool goToFirstChar)
        {
            TextGenerator generator = inputTextGenerator;
            if (position >= generator.characterCount)
                return 0;
            float x = generator.characters[position].cursorPos.x;
            int line = LineOfCharacter(position, generator);
            if (line <= 0)
                return goToFirstChar ? 0 : position;
            int end = generator.lines[line].startCharIdx - 1;
            for (int i = generator.lines[line - 1].startCharIdx; i < end; ++i)
                if (generator.characters[i].cursorPos.x >= x)
                    return i;
            return end;
        }

        int PositionOneLineDown(int position, bool goToLastChar)
        {
            TextGenerator generator = inputTextGenerator;
            if (position >= generator.characterCountVisible)
                return text.Length;
            float x = generator.characters[position].cursorPos.x;
            int line = LineOfCharacter(position, generator);
            if (line + 1 >= generator.lineCount)
                return goToLastChar ? text.Length : position;
            int end = LineEnd(generator, line + 1);
            for (int i = generator.lines[line + 1].startCharIdx; i < end; ++i)
                if (generator.characters[i].cursorPos.x >= x)
                    return i;
            return end;
        }
    }
}
