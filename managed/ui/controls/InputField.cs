using System;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // The control that edits one string, shown through a text component it drives, with an
    // optional placeholder while the string is empty. Without an on-screen keyboard it edits from
    // key events; with one, the keyboard owns the text and each late update copies it back.
    [AddComponentMenu("UI/Input Field")]
    public partial class InputField : Selectable, IUpdateSelectedHandler, IBeginDragHandler, IDragHandler, IEndDragHandler, IPointerClickHandler,
                                      ISubmitHandler, ICanvasRebuildTarget, ILayoutSizeProvider
    {
        public enum ContentType
        {
            Standard = 0,
            Autocorrected = 1,
            IntegerNumber = 2,
            DecimalNumber = 3,
            Alphanumeric = 4,
            Name = 5,
            EmailAddress = 6,
            Password = 7,
            Pin = 8,
            Custom = 9,
        }

        public enum InputType
        {
            Standard = 0,
            AutoCorrect = 1,
            Password = 2,
        }

        public enum CharacterValidation
        {
            None = 0,
            Integer = 1,
            Decimal = 2,
            Alphanumeric = 3,
            Name = 4,
            EmailAddress = 5,
        }

        public enum LineType
        {
            SingleLine = 0,
            MultiLineSubmit = 1,
            MultiLineNewline = 2,
        }

        protected enum EditResult
        {
            Continue = 0,
            Finish = 1,
        }

        [Serializable]
        public class EndEditEvent : VuzadEvent<string>
        {
            public EndEditEvent()
            {
            }
        }

        [Serializable]
        public class ValueChangedEvent : VuzadEvent<string>
        {
            public ValueChangedEvent()
            {
            }
        }

        public delegate char ValidateInputHandler(string text, int charIndex, char addedChar);

        // Removed from every assigned value, and for single-line fields the line breaks too.
        const string kRemovedFromValue = "\0";
        const string kRemovedFromSingleLine1 = "\n";
        const string kRemovedFromSingleLine2 = "\r";
        const string kValueChangedMarker = "InputField.value";
        const string kEndEditMarker = "InputField.onEndEdit";

        [FormerlySerializedAs("text")]
        [SerializeField]
        protected Text m_TextComponent;
        [SerializeField]
        protected Graphic m_Placeholder;
        [SerializeField]
        ContentType m_ContentType = ContentType.Standard;
        [FormerlySerializedAs("inputType")]
        [SerializeField]
        InputType m_InputType = InputType.Standard;
        [FormerlySerializedAs("asteriskChar")]
        [SerializeField]
        char m_AsteriskChar = '*';
        [FormerlySerializedAs("keyboardType")]
        [SerializeField]
        TouchScreenKeyboardType m_KeyboardType = TouchScreenKeyboardType.Default;
        [SerializeField]
        LineType m_LineType = LineType.SingleLine;
        [FormerlySerializedAs("hideMobileInput")]
        [SerializeField]
        bool m_HideMobileInput = false;
        [FormerlySerializedAs("validation")]
        [SerializeField]
        CharacterValidation m_Validation = CharacterValidation.None;
        [FormerlySerializedAs("characterLimit")]
        [SerializeField]
        int m_CharacterLimit = 0;
        [FormerlySerializedAs("onSubmit")]
        [FormerlySerializedAs("m_OnSubmit")]
        [FormerlySerializedAs("m_EndEdit")]
        [SerializeField]
        EndEditEvent m_OnEndEdit = new EndEditEvent();
        [FormerlySerializedAs("onValueChange")]
        [FormerlySerializedAs("m_OnValueChange")]
        [SerializeField]
        ValueChangedEvent m_OnValueChanged = new ValueChangedEvent();
        [FormerlySerializedAs("onValidateInput")]
        [SerializeField]
        ValidateInputHandler m_OnValidateInput;
        [SerializeField]
        Color m_CaretColor = new Color(50f / 255f, 50f / 255f, 50f / 255f, 1f);
        [SerializeField]
        bool m_CustomCaretColor = false;
        [FormerlySerializedAs("selectionColor")]
        [SerializeField]
        Color m_SelectionColor = new Color(168f / 255f, 206f / 255f, 1f, 192f / 255f);
        [FormerlySerializedAs("mValue")]
        [SerializeField]
        protected string m_Text = string.Empty;
        [SerializeField]
        float m_CaretBlinkRate = 0.85f;
        [SerializeField]
        int m_CaretWidth = 1;
        [SerializeField]
        bool m_ReadOnly = false;

        protected TouchScreenKeyboard m_TouchKeyboard;
        protected int m_CaretIndex = 0;
        protected int m_SelectIndex = 0;
        RectTransform m_CaretRect;
        protected UIVertex[] m_CaretVertices;
        TextGenerator m_InputTextGenerator;
        CanvasRenderer m_CaretRenderer;
        bool m_PreventFontCallback = false;
        [NonSerialized]
        protected Mesh m_Mesh;
        bool m_AllowInput = false;
        bool m_ActivateNextUpdate = false;
        bool m_UpdatingDrag = false;
        bool m_DragOutOfBounds = false;
        protected bool m_CaretVisible;
        Coroutine m_BlinkCoroutine = null;
        float m_BlinkStartTime = 0f;
        protected int m_DrawStart = 0;
        protected int m_DrawEnd = 0;
        Coroutine m_DragCoroutine = null;
        string m_TextBeforeEdit = "";
        bool m_WasCanceled = false;
        bool m_HasDoneFocusTransition = false;
        WaitForSecondsRealtime m_DragWait;
        bool m_KeyboardAllowsInPlaceEditing = false;
        readonly Event m_ProcessingEvent = new Event();

        protected InputField()
        {
            ApplyWrapMode();
        }

        // --- Positions ---------------------------------------------------------------------------

        // The composition's length shifts both ends of the selection.
        protected int anchorPosition
        {
            get { return m_CaretIndex + compositionString.Length; }
            set
            {
                m_CaretIndex = value;
                ClampIndex(ref m_CaretIndex);
            }
        }

        protected int focusPosition
        {
            get { return m_SelectIndex + compositionString.Length; }
            set
            {
                m_SelectIndex = value;
                ClampIndex(ref m_SelectIndex);
            }
        }

        bool hasTextSelection
        {
            get { return anchorPosition != focusPosition; }
        }

        protected void ClampIndex(ref int pos)
        {
            if (pos < 0)
                pos = 0;
            else if (pos > text.Length)
                pos = text.Length;
        }

        public int caretPosition
        {
            get { return m_SelectIndex + compositionString.Length; }
            set
            {
                selectionAnchorPosition = value;
                selectionFocusPosition = value;
            }
        }

        public int selectionAnchorPosition
        {
            get { return m_CaretIndex + compositionString.Length; }
            set
            {
                if (compositionString.Length != 0)
                    return;
                m_CaretIndex = value;
                ClampIndex(ref m_CaretIndex);
            }
        }

        public int selectionFocusPosition
        {
            get { return m_SelectIndex + compositionString.Length; }
            set
            {
                if (compositionString.Length != 0)
                    return;
                m_SelectIndex = value;
                ClampIndex(ref m_SelectIndex);
            }
        }

        // --- Settings ----------------------------------------------------------------------------

        static bool SetColor(ref Color currentValue, Color newValue)
        {
            if (currentValue.r == newValue.r && currentValue.g == newValue.g && currentValue.b == newValue.b && currentValue.a == newValue.a)
                return false;
            currentValue = newValue;
            return true;
        }

        public string text
        {
            get { return m_Text; }
            set { SetText(value, true); }
        }

        public void SetTextSilently(string input)
        {
            SetText(input, false);
        }

        public Text textComponent
        {
            get { return m_TextComponent; }
            set
            {
                if (m_TextComponent == value)
                    return;
                if (m_TextComponent != null)
                    RemoveTextListeners(m_TextComponent);
                m_TextComponent = value;
                ApplyWrapMode();
                if (m_TextComponent != null)
                    AddTextListeners(m_TextComponent);
            }
        }

        public Graphic placeholder
        {
            get { return m_Placeholder; }
            set { PropertyChange.SetReference(ref m_Placeholder, value); }
        }

        public ContentType contentType
        {
            get { return m_ContentType; }
            set
            {
                if (PropertyChange.SetValue(ref m_ContentType, value))
                    ApplyContentType();
            }
        }

        public LineType lineType
        {
            get { return m_LineType; }
            set
            {
                if (PropertyChange.SetValue(ref m_LineType, value))
                {
                    SwitchToCustomUnless(ContentType.Standard, ContentType.Autocorrected);
                    ApplyWrapMode();
                }
            }
        }

        public InputType inputType
        {
            get { return m_InputType; }
            set
            {
                if (PropertyChange.SetValue(ref m_InputType, value))
                    SwitchToCustom();
            }
        }

        public TouchScreenKeyboardType keyboardType
        {
            get { return m_KeyboardType; }
            set
            {
                if (PropertyChange.SetValue(ref m_KeyboardType, value))
                    SwitchToCustom();
            }
        }

        public CharacterValidation validation
        {
            get { return m_Validation; }
            set
            {
                if (PropertyChange.SetValue(ref m_Validation, value))
                    SwitchToCustom();
            }
        }

        public int characterLimit
        {
            get { return m_CharacterLimit; }
            set
            {
                if (PropertyChange.SetValue(ref m_CharacterLimit, Math.Max(0, value)))
                {
                    RefreshLabel();
                    if (m_TouchKeyboard != null)
                        m_TouchKeyboard.characterLimit = value;
                }
            }
        }

        public char asteriskChar
        {
            get { return m_AsteriskChar; }
            set
            {
                if (PropertyChange.SetValue(ref m_AsteriskChar, value))
                    RefreshLabel();
            }
        }

        public bool shouldHideMobileInput
        {
            get
            {
                switch ((int)Application.platform)
                {
                    case 8:
                    case 11:
                    case 31: return m_HideMobileInput;
                    default: return true;
                }
            }
        }

        public bool hideMobileInput
        {
            get { return m_HideMobileInput; }
            set { PropertyChange.SetValue(ref m_HideMobileInput, value); }
        }

        public bool activatesOnSelect
        {
            get { return (int)Application.platform != 31; }
        }

        public bool readOnly
        {
            get { return m_ReadOnly; }
            set { m_ReadOnly = value; }
        }

        public float caretBlinkRate
        {
            get { return m_CaretBlinkRate; }
            set
            {
                if (PropertyChange.SetValue(ref m_CaretBlinkRate, value) && m_AllowInput)
                    EnsureBlinking();
            }
        }

        public int caretWidth
        {
            get { return m_CaretWidth; }
            set
            {
                if (PropertyChange.SetValue(ref m_CaretWidth, value))
                    MarkCaretDirty();
            }
        }

        public Color caretColor
        {
            get { return customCaretColor ? m_CaretColor : textComponent.color; }
            set
            {
                if (SetColor(ref m_CaretColor, value))
                    MarkCaretDirty();
            }
        }

        public bool customCaretColor
        {
            get { return m_CustomCaretColor; }
            set
            {
                if (m_CustomCaretColor != value)
                {
                    m_CustomCaretColor = value;
                    MarkCaretDirty();
                }
            }
        }

        public Color selectionColor
        {
            get { return m_SelectionColor; }
            set
            {
                if (SetColor(ref m_SelectionColor, value))
                    MarkCaretDirty();
            }
        }

        public EndEditEvent onEndEdit
        {
            get { return m_OnEndEdit; }
            set { PropertyChange.SetReference(ref m_OnEndEdit, value); }
        }

        [Obsolete("onValueChange has been renamed to onValueChanged")]
        public ValueChangedEvent onValueChange
        {
            get { return onValueChanged; }
            set { onValueChanged = value; }
        }

        public ValueChangedEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { PropertyChange.SetReference(ref m_OnValueChanged, value); }
        }

        public ValidateInputHandler onValidateInput
        {
            get { return m_OnValidateInput; }
            set { PropertyChange.SetReference(ref m_OnValidateInput, value); }
        }

        public bool isFocused
        {
            get { return m_AllowInput; }
        }

        public bool multiLine
        {
            get { return m_LineType == LineType.MultiLineNewline || m_LineType == LineType.MultiLineSubmit; }
        }

        public bool wasCanceled
        {
            get { return m_WasCanceled; }
        }

        public TouchScreenKeyboard touchKeyboard
        {
            get { return m_TouchKeyboard; }
        }

        protected BaseInput inputSource
        {
            get
            {
                EventSystem system = EventSystem.current;
                if (system != null && system.currentInputModule != null)
                    return system.currentInputModule.input;
                return null;
            }
        }

        string compositionString
        {
            get
            {
                BaseInput input = inputSource;
                return input != null ? input.compositionString : Input.compositionString;
            }
        }

        public static string clipboard
        {
            get { return GUIUtility.systemCopyBuffer; }
            set { GUIUtility.systemCopyBuffer = value; }
        }

        // --- Content types -----------------------------------------------------------------------

        void ApplyContentType()
        {
            switch (m_ContentType)
            {
                case ContentType.Standard:
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.Default;
                    m_Validation = CharacterValidation.None;
                    break;
                case ContentType.Autocorrected:
                    m_InputType = InputType.AutoCorrect;
                    m_KeyboardType = TouchScreenKeyboardType.Default;
                    m_Validation = CharacterValidation.None;
                    break;
                case ContentType.IntegerNumber:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.NumberPad;
                    m_Validation = CharacterValidation.Integer;
                    break;
                case ContentType.DecimalNumber:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.NumbersAndPunctuation;
                    m_Validation = CharacterValidation.Decimal;
                    break;
                case ContentType.Alphanumeric:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.ASCIICapable;
                    m_Validation = CharacterValidation.Alphanumeric;
                    break;
                case ContentType.Name:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.NamePhonePad;
                    m_Validation = CharacterValidation.Name;
                    break;
                case ContentType.EmailAddress:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Standard;
                    m_KeyboardType = TouchScreenKeyboardType.EmailAddress;
                    m_Validation = CharacterValidation.EmailAddress;
                    break;
                case ContentType.Password:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Password;
                    m_KeyboardType = TouchScreenKeyboardType.Default;
                    m_Validation = CharacterValidation.None;
                    break;
                case ContentType.Pin:
                    m_LineType = LineType.SingleLine;
                    m_InputType = InputType.Password;
                    m_KeyboardType = TouchScreenKeyboardType.NumberPad;
                    m_Validation = CharacterValidation.Integer;
                    break;
            }
            ApplyWrapMode();
        }

        void ApplyWrapMode()
        {
            if (m_TextComponent != null)
                m_TextComponent.horizontalOverflow = multiLine ? HorizontalWrapMode.Wrap : HorizontalWrapMode.Overflow;
        }

        void SwitchToCustom()
        {
            if (contentType != ContentType.Custom)
                contentType = ContentType.Custom;
        }

        void SwitchToCustomUnless(params ContentType[] allowed)
        {
            if (contentType == ContentType.Custom)
                return;
            for (int i = 0; i < allowed.Length; i++)
                if (contentType == allowed[i])
                    return;
            SwitchToCustom();
        }

        // --- The value ---------------------------------------------------------------------------

        bool hasValidator
        {
            get { return onValidateInput != null || validation != CharacterValidation.None; }
        }

        char Validate(string current, int pos, char ch)
        {
            return onValidateInput != null ? onValidateInput(current, pos, ch) : ValidateChar(current, pos, ch);
        }

        void SetText(string value, bool sendCallback)
        {
            if (string.Equals(m_Text, value, StringComparison.Ordinal))
                return;
            if (value == null)
                value = "";
            value = value.Replace(kRemovedFromValue, string.Empty);
            if (m_LineType == LineType.SingleLine)
                value = value.Replace(kRemovedFromSingleLine1, string.Empty).Replace(kRemovedFromSingleLine2, string.Empty);
            if (hasValidator)
            {
                m_Text = "";
                m_CaretIndex = m_SelectIndex = value.Length;
                int count = characterLimit > 0 ? Math.Min(characterLimit, value.Length) : value.Length;
                for (int i = 0; i < count; ++i)
                {
                    char c = Validate(m_Text, m_Text.Length, value[i]);
                    if (c != 0)
                        m_Text += c;
                }
            }
            else
            {
                m_Text = characterLimit > 0 && value.Length > characterLimit ? value.Substring(0, characterLimit) : value;
            }
            if (m_TouchKeyboard != null)
                m_TouchKeyboard.text = m_Text;
            if (m_CaretIndex > m_Text.Length)
                m_CaretIndex = m_SelectIndex = m_Text.Length;
            else if (m_SelectIndex > m_Text.Length)
                m_SelectIndex = m_Text.Length;
            if (sendCallback)
                NotifyValueChanged();
            RefreshLabel();
        }

        protected void NotifyValueChanged()
        {
            UISystemProfilerApi.AddMarker(kValueChangedMarker, this);
            if (onValueChanged != null)
                onValueChanged.Invoke(text);
        }

        protected void NotifyEndEdit()
        {
            UISystemProfilerApi.AddMarker(kEndEditMarker, this);
            if (onEndEdit != null)
                onEndEdit.Invoke(m_Text);
        }

        // --- Life cycle --------------------------------------------------------------------------

        protected override void OnEnable()
        {
            base.OnEnable();
            if (m_Text == null)
                m_Text = string.Empty;
            m_DrawStart = 0;
            m_DrawEnd = m_Text.Length;
            if (m_CaretRenderer != null)
                ApplyCaretMaterial();
            if (m_TextComponent != null)
            {
                AddTextListeners(m_TextComponent);
                RefreshLabel();
            }
        }

        protected override void OnDisable()
        {
            m_BlinkCoroutine = null;
            DeactivateEditing();
            if (m_TextComponent != null)
                RemoveTextListeners(m_TextComponent);
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (m_CaretRenderer != null)
                m_CaretRenderer.Clear();
            if (m_Mesh != null)
                Object.DestroyImmediate(m_Mesh);
            m_Mesh = null;
            base.OnDisable();
        }

        void AddTextListeners(Text component)
        {
            component.AddVerticesDirtyListener(MarkCaretDirty);
            component.AddVerticesDirtyListener(RefreshLabel);
            component.AddMaterialDirtyListener(ApplyCaretMaterial);
        }

        void RemoveTextListeners(Text component)
        {
            component.RemoveVerticesDirtyListener(MarkCaretDirty);
            component.RemoveVerticesDirtyListener(RefreshLabel);
            component.RemoveMaterialDirtyListener(ApplyCaretMaterial);
        }

        // --- Editing on and off ------------------------------------------------------------------

        // Starts editing at the next late update.
        public void ActivateEditing()
        {
            if (m_TextComponent == null || m_TextComponent.font == null || !IsActive() || !IsInteractable())
                return;
            if (isFocused && m_TouchKeyboard != null && !m_TouchKeyboard.active)
            {
                m_TouchKeyboard.active = true;
                m_TouchKeyboard.text = m_Text;
            }
            m_ActivateNextUpdate = true;
        }

        void ActivateEditingNow()
        {
            if (EventSystem.current == null)
                return;
            if (EventSystem.current.currentSelectedGameObject != gameObject)
                EventSystem.current.SetSelectedGameObject(gameObject);
            if (TouchScreenKeyboard.isSupported)
            {
                BaseInput input = inputSource;
                if (input != null && input.touchSupported)
                    TouchScreenKeyboard.hideInput = shouldHideMobileInput;
                m_TouchKeyboard = TouchScreenKeyboard.Open(m_Text, keyboardType, inputType == InputType.AutoCorrect, multiLine, inputType == InputType.Password, false,
                                                      "", characterLimit);
                m_KeyboardAllowsInPlaceEditing = TouchScreenKeyboard.allowsInPlaceEditing;
                MoveTextEnd(false);
            }
            else
            {
                BaseInput input = inputSource;
                if (input != null)
                    input.imeCompositionMode = IMECompositionMode.On;
                OnFocus();
            }
            m_AllowInput = true;
            m_TextBeforeEdit = text;
            m_WasCanceled = false;
            ShowCaretNow();
            RefreshLabel();
        }

        protected void OnFocus()
        {
            SelectAll();
        }

        public void DeactivateEditing()
        {
            if (!m_AllowInput)
                return;
            m_HasDoneFocusTransition = false;
            m_AllowInput = false;
            if (m_Placeholder != null)
                m_Placeholder.enabled = string.IsNullOrEmpty(m_Text);
            if (m_TextComponent != null && IsInteractable())
            {
                if (m_WasCanceled)
                    text = m_TextBeforeEdit;
                NotifyEndEdit();
                if (m_TouchKeyboard != null)
                {
                    m_TouchKeyboard.active = false;
                    m_TouchKeyboard = null;
                }
                m_CaretIndex = m_SelectIndex = 0;
                BaseInput input = inputSource;
                if (input != null)
                    input.imeCompositionMode = IMECompositionMode.Auto;
            }
            MarkCaretDirty();
        }

        protected override void TransitionToState(SelectableState state, bool instant)
        {
            if (m_HasDoneFocusTransition)
                state = SelectableState.Selected;
            else if (state == SelectableState.Pressed)
                m_HasDoneFocusTransition = true;
            base.TransitionToState(state, instant);
        }

        public override void OnSelect(BaseEventData eventData)
        {
            base.OnSelect(eventData);
            if (activatesOnSelect)
                ActivateEditing();
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            ActivateEditing();
        }

        public override void OnDeselect(BaseEventData eventData)
        {
            DeactivateEditing();
            base.OnDeselect(eventData);
        }

        public virtual void OnSubmit(BaseEventData eventData)
        {
            if (!IsActive() || !IsInteractable())
                return;
            if (!isFocused)
                m_ActivateNextUpdate = true;
        }

        // --- Rebuild and layout ------------------------------------------------------------------

        public virtual void Rebuild(CanvasRebuildStage stage)
        {
            if (stage == CanvasRebuildStage.LatePreRender)
                RebuildCaretMesh();
        }

        public virtual void OnLayoutRebuildDone()
        {
        }

        public virtual void OnGraphicRebuildDone()
        {
        }

        private void MarkCaretDirty()
        {
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
        }

        public virtual void ComputeHorizontalSizes()
        {
        }

        public virtual void ComputeVerticalSizes()
        {
        }

        public virtual float minWidth
        {
            get { return 0; }
        }

        public virtual float flexibleWidth
        {
            get { return -1; }
        }

        public virtual float minHeight
        {
            get { return 0; }
        }

        public virtual float flexibleHeight
        {
            get { return -1; }
        }

        public virtual int layoutPriority
        {
            get { return 1; }
        }
    }
}
