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
