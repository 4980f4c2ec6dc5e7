using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine
{
    // The kinds of queued user-interface events.
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
        ContextClick = 16,
        MouseEnterWindow = 20,
        MouseLeaveWindow = 21,
    }

    // The modifier keys held when an event happened.
    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    }

    // A record of one user-interface event (key, pointer, command, layout, repaint) over a native
    // event record; the GUI pass makes one master event current and copies each event into it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        internal IntPtr m_Ptr;

        static Event s_Current;
        static Event s_MasterEvent;

        public Event() : this(0)
        {
        }

        public Event(int displayIndex)
        {
            m_Ptr = Internal_Create(displayIndex);
        }

        ~Event()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Internal_Destroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
        }

        public static Event current
        {
            get { return s_Current; }
        }

        public Vector2 mousePosition
        {
            get
            {
                Vector2 position;
                get_mousePosition_Injected(out position);
                return position;
            }
        }

        public bool shift { get { return (modifiers & EventModifiers.Shift) != 0; } }
        public bool control { get { return (modifiers & EventModifiers.Control) != 0; } }
        public bool alt { get { return (modifiers & EventModifiers.Alt) != 0; } }
        public bool command { get { return (modifiers & EventModifiers.Command) != 0; } }

        public bool isKey
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t < EventType.KeyDown || t == EventType.ContextClick || t == EventType.MouseEnterWindow || t == EventType.MouseLeaveWindow;
            }
        }

        // The GUI pass's start: the master event of the display becomes current and the native
        // state of the display reads it.
        static void Internal_MakeMasterEventCurrent(int displayIndex)
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event(displayIndex);
            s_MasterEvent.displayIndex = displayIndex;
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        // Marks the event used; Repaint and Layout events are not meant to be used and say so.
        public void Use()
        {
            EventType t = type;
            if (t == EventType.Repaint || t == EventType.Layout)
                Debug.LogWarning(VuzadString.Format("Event.Use() should not be called for events of type {0}", t));
            Internal_Use();
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)keyCode;
            if (isMouse)
                hash = mousePosition.GetHashCode();
            return hash * 37 | (int)modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || (modifiers & ~EventModifiers.CapsLock) != (other.modifiers & ~EventModifiers.CapsLock))
                return false;
            if (isKey)
                return keyCode == other.keyCode;
            if (isMouse)
                return mousePosition == other.mousePosition;
            return false;
        }

        public override string ToString()
        {
            EventType t = type;
            if (isKey)
            {
                if (character == '\0')
                    return VuzadString.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", t, modifiers, keyCode);
                return "Event:" + t + "   Character:" + (int)character + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
            }
            if (isMouse)
                return VuzadString.Format("Event: {0}   Position: {1} Modifiers: {2}", t, mousePosition, modifiers);
            if (t == EventType.ValidateCommand || t == EventType.ExecuteCommand)
                return VuzadString.Format("Event: {0}  \"{1}\"", t, commandName);
            return t.ToString();
        }
    }
}
