using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The kinds of on-screen keyboard a text field can ask for.
    public enum TouchScreenKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7,
        Social = 9,
        Search = 10,
    }

    // A run of length elements from start.
    public struct RangeInt
    {
        public int start;
        public int length;

        public RangeInt(int start, int length)
        {
            this.start = start;
            this.length = length;
        }
    }

    // What the engine stores when a keyboard is opened: six 32-bit values, booleans as 0 or 1.
    [StructLayout(LayoutKind.Sequential)]
    internal struct TouchScreenKeyboard_InternalConstructorHelperArguments
    {
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
        public int characterLimit;
    }

    // A text field's use of the one system keyboard: the record of the parameters it was opened
    // with. Text, status, activity and selection belong to the system keyboard, whichever record
    // asks.
    [StructLayout(LayoutKind.Sequential)]
    public partial class TouchScreenKeyboard
    {
        internal IntPtr m_Ptr;
        // Nothing sets these: the selection is neither read nor set through a keyboard's record.
#pragma warning disable 0649
        bool m_CanGetSelection;
        bool m_CanSetSelection;
#pragma warning restore 0649

        public enum Status
        {
            Visible = 0,
            Done = 1,
            Canceled = 2,
            LostFocus = 3,
        }

        public TouchScreenKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                   string textPlaceholder, int characterLimit)
        {
            TouchScreenKeyboard_InternalConstructorHelperArguments arguments = new TouchScreenKeyboard_InternalConstructorHelperArguments();
            arguments.keyboardType = (uint)keyboardType;
            arguments.autocorrection = autocorrection ? 1u : 0u;
            arguments.multiline = multiline ? 1u : 0u;
            arguments.secure = secure ? 1u : 0u;
            arguments.alert = alert ? 1u : 0u;
            arguments.characterLimit = characterLimit;
            m_Ptr = TouchScreenKeyboard_InternalConstructorHelper(ref arguments, text, textPlaceholder);
        }

        // A new keyboard opened with these parameters.
        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                               bool alert, string textPlaceholder, int characterLimit)
        {
            return new TouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
        }

        // The platforms whose players have an on-screen keyboard.
        public static bool isSupported
        {
            get
            {
                switch ((int)Application.platform)
                {
                    case 8:
                    case 11:
                    case 18:
                    case 19:
                    case 20:
                    case 25:
                    case 31:
                    case 32: return true;
                    default: return false;
                }
            }
        }

        public static bool allowsInPlaceEditing
        {
            get { return false; }
        }

        public bool canGetSelection
        {
            get { return m_CanGetSelection; }
        }

        public bool canSetSelection
        {
            get { return m_CanSetSelection; }
        }

        // The keyboard's selection; a new one must lie inside the text (the sum taken without
        // overflow), checked before it is set.
        public RangeInt selection
        {
            get
            {
                RangeInt range;
                GetSelection(out range.start, out range.length);
                return range;
            }
            set
            {
                if (value.start < 0 || value.length < 0 || (long)value.start + value.length > text.Length)
                    throw new ArgumentOutOfRangeException("selection", "Selection is out of range.");
                SetSelection(value.start, value.length);
            }
        }

        ~TouchScreenKeyboard()
        {
            Destroy();
        }

        void Destroy()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Internal_Destroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
            GC.SuppressFinalize(this);
        }
    }
}
