namespace VuzadEngine.UI
{
    // The per-frame step: pending activations on every platform, and where the on-screen keyboard
    // owns the text, its text copied back through the validation and the limit, and caret and
    // selection kept in step with it.
    public partial class InputField
    {
        const int kKeyboardVisible = 0;
        const int kKeyboardCanceled = 2;

        // True when the field edits from key events; false when the on-screen keyboard owns the text.
        protected bool EditsInPlace()
        {
            return !TouchScreenKeyboard.isSupported || m_KeyboardAllowsInPlaceEditing;
        }

        protected virtual void LateUpdate()
        {
            if (m_ActivateNextUpdate)
            {
                m_ActivateNextUpdate = false;
                if (!isFocused)
                {
                    ActivateEditingNow();
                    return;
                }
            }
            AlignCaretRect();
            if (!isFocused || EditsInPlace())
                return;
            if (m_TouchKeyboard == null || (int)m_TouchKeyboard.status != kKeyboardVisible)
            {
                if (m_TouchKeyboard != null)
                {
                    if (!m_ReadOnly)
                        text = m_TouchKeyboard.text;
                    if ((int)m_TouchKeyboard.status == kKeyboardCanceled)
                        m_WasCanceled = true;
                }
                OnDeselect(null);
                return;
            }
            string keyboardText = m_TouchKeyboard.text;
            if (m_Text != keyboardText)
            {
                if (m_ReadOnly)
                {
                    m_TouchKeyboard.text = m_Text;
                }
                else
                {
                    m_Text = "";
                    for (int i = 0; i < keyboardText.Length; ++i)
                    {
                        char c = keyboardText[i];
                        if (c == '\r' || c == (char)3)
                            c = '\n';
                        if (hasValidator)
                            c = Validate(m_Text, m_Text.Length, c);
                        if (lineType == LineType.MultiLineSubmit && c == '\n')
                        {
                            m_TouchKeyboard.text = m_Text;
                            OnDeselect(null);
                            return;
                        }
                        if (c != 0)
                            m_Text += c;
                    }
                    if (characterLimit > 0 && m_Text.Length > characterLimit)
                        m_Text = m_Text.Substring(0, characterLimit);
                    if (m_TouchKeyboard.canGetSelection)
                    {
                        PullSelectionFromKeyboard();
                    }
                    else
                    {
                        anchorPosition = m_Text.Length;
                        focusPosition = m_Text.Length;
                    }
                    if (m_Text != keyboardText)
                        m_TouchKeyboard.text = m_Text;
                    NotifyAndRefresh();
                }
            }
            else if (m_HideMobileInput && m_TouchKeyboard.canSetSelection)
            {
                // A backward selection goes to the keyboard as the same range from its start.
                int anchor = anchorPosition;
                int focus = focusPosition;
                m_TouchKeyboard.selection = new RangeInt(System.Math.Min(anchor, focus), System.Math.Abs(focus - anchor));
            }
            else if (m_TouchKeyboard.canGetSelection && !m_HideMobileInput)
            {
                PullSelectionFromKeyboard();
            }
            if ((int)m_TouchKeyboard.status != kKeyboardVisible)
            {
                if ((int)m_TouchKeyboard.status == kKeyboardCanceled)
                    m_WasCanceled = true;
                OnDeselect(null);
            }
        }

        void PushTextToKeyboard()
        {
            if (m_TouchKeyboard != null && EditsInPlace())
                m_TouchKeyboard.text = m_Text;
        }

        void PullSelectionFromKeyboard()
        {
            RangeInt selection = m_TouchKeyboard.selection;
            bool changed = false;
            if (anchorPosition != selection.start)
            {
                anchorPosition = selection.start;
                changed = true;
            }
            int end = selection.start + selection.length;
            if (focusPosition != end)
            {
                focusPosition = end;
                changed = true;
            }
            if (changed)
            {
                m_BlinkStartTime = Time.unscaledTime;
                RefreshLabel();
            }
        }
    }
}
