using System;
using System.Collections.Generic;
using VuzadEngine;

namespace VuzadSamples
{
    // A named axis written by on-screen controls: the value is stored as given, with no smoothing.
    public class NamedAxis
    {
        public readonly string name;
        float m_Value;

        public NamedAxis(string name)
        {
            this.name = name;
        }

        public float Value { get { return m_Value; } }
        public float RawValue { get { return m_Value; } }

        public void SetValue(float value)
        {
            m_Value = value;
        }

        public void Unregister()
        {
            VirtualInputLayer.UnregisterAxis(name);
        }
    }

    // A named button; it went down (or up) in the frame after the one its press (release) was
    // recorded in.
    public class NamedButton
    {
        public readonly string name;
        internal int m_PressedFrame = -5;
        internal int m_ReleasedFrame = -5;
        bool m_Held;

        public NamedButton(string name)
        {
            this.name = name;
        }

        public void MarkPressed()
        {
            if (m_Held)
                return;
            m_Held = true;
            m_PressedFrame = Time.frameCount;
        }

        public void MarkReleased()
        {
            m_Held = false;
            m_ReleasedFrame = Time.frameCount;
        }

        public bool IsHeld { get { return m_Held; } }
        public bool WentDown { get { return Time.frameCount == m_PressedFrame + 1; } }
        public bool WentUp { get { return Time.frameCount == m_ReleasedFrame + 1; } }

        public void Unregister()
        {
            VirtualInputLayer.UnregisterButton(name);
        }
    }

    public enum InputBackendKind
    {
        UseDevice = 0,
        UseTouch = 1,
    }

    // Where named axes and buttons are answered from: the tables of its own, or the engine's input.
    public abstract class InputBackend
    {
        const string kAxisTaken = "An axis is already registered under the name '";
        const string kButtonTaken = "A button is already registered under the name '";
        const string kKeptFirst = "'; the first one is kept.";

        internal Vector3 m_VirtualMousePosition;
        internal readonly Dictionary<string, NamedAxis> m_Axes = new Dictionary<string, NamedAxis>();
        internal readonly Dictionary<string, NamedButton> m_Buttons = new Dictionary<string, NamedButton>();

        public abstract float ReadAxis(string name, bool raw);
        public abstract bool ReadButton(string name);
        public abstract bool ReadButtonDown(string name);
        public abstract bool ReadButtonUp(string name);
        public abstract void PressButton(string name);
        public abstract void ReleaseButton(string name);
        public abstract void SetAxisToPositive(string name);
        public abstract void SetAxisToNegative(string name);
        public abstract void SetAxisToZero(string name);
        public abstract void SetAxisValue(string name, float value);
        public abstract Vector3 MousePosition();

        public bool AxisExists(string name)
        {
            return m_Axes.ContainsKey(name);
        }

        public bool ButtonExists(string name)
        {
            return m_Buttons.ContainsKey(name);
        }

        public void RegisterAxis(NamedAxis axis)
        {
            if (m_Axes.ContainsKey(axis.name))
                Debug.LogError(kAxisTaken + axis.name + kKeptFirst);
            else
                m_Axes.Add(axis.name, axis);
        }

        public void RegisterButton(NamedButton button)
        {
            if (m_Buttons.ContainsKey(button.name))
                Debug.LogError(kButtonTaken + button.name + kKeptFirst);
            else
                m_Buttons.Add(button.name, button);
        }

        public void UnregisterAxis(string name)
        {
            m_Axes.Remove(name);
        }

        public void UnregisterButton(string name)
        {
            m_Buttons.Remove(name);
        }

        public NamedAxis AxisReference(string name)
        {
            NamedAxis axis;
            return m_Axes.TryGetValue(name, out axis) ? axis : null;
        }

        public void SetVirtualMouseX(float x)
        {
            m_VirtualMousePosition = new Vector3(x, m_VirtualMousePosition.y, m_VirtualMousePosition.z);
        }

        public void SetVirtualMouseY(float y)
        {
            m_VirtualMousePosition = new Vector3(m_VirtualMousePosition.x, y, m_VirtualMousePosition.z);
        }

        public void SetVirtualMouseZ(float z)
        {
            m_VirtualMousePosition = new Vector3(m_VirtualMousePosition.x, m_VirtualMousePosition.y, z);
        }
    }

    // The tables are the source of truth; a name read or written before it is registered is
    // registered then, through the layer, so it lands in the active back end.
    public class TouchBackend : InputBackend
    {
        NamedAxis Axis(string name)
        {
            if (!AxisExists(name))
                VirtualInputLayer.RegisterAxis(new NamedAxis(name));
            return m_Axes[name];
        }

        NamedButton Button(string name)
        {
            if (!ButtonExists(name))
                VirtualInputLayer.RegisterButton(new NamedButton(name));
            return m_Buttons[name];
        }

        public override float ReadAxis(string name, bool raw) { return Axis(name).Value; }
        public override bool ReadButton(string name) { return Button(name).IsHeld; }
        public override bool ReadButtonDown(string name) { return Button(name).WentDown; }
        public override bool ReadButtonUp(string name) { return Button(name).WentUp; }
        public override void PressButton(string name) { Button(name).MarkPressed(); }
        public override void ReleaseButton(string name) { Button(name).MarkReleased(); }
        public override void SetAxisToPositive(string name) { Axis(name).SetValue(1.0f); }
        public override void SetAxisToNegative(string name) { Axis(name).SetValue(-1.0f); }
        public override void SetAxisToZero(string name) { Axis(name).SetValue(0.0f); }
        public override void SetAxisValue(string name, float value) { Axis(name).SetValue(value); }
        public override Vector3 MousePosition() { return m_VirtualMousePosition; }
    }

    // Reads go to the engine's input manager; nothing can be written.
    public class DeviceBackend : InputBackend
    {
        const string kCannotWrite = "Axes and buttons cannot be written while the device input is in use.";

        public override float ReadAxis(string name, bool raw) { return raw ? Input.GetAxisRaw(name) : Input.GetAxis(name); }
        public override bool ReadButton(string name) { return Input.GetButton(name); }
        public override bool ReadButtonDown(string name) { return Input.GetButtonDown(name); }
        public override bool ReadButtonUp(string name) { return Input.GetButtonUp(name); }
        public override void PressButton(string name) { throw new Exception(kCannotWrite); }
        public override void ReleaseButton(string name) { throw new Exception(kCannotWrite); }
        public override void SetAxisToPositive(string name) { throw new Exception(kCannotWrite); }
        public override void SetAxisToNegative(string name) { throw new Exception(kCannotWrite); }
        public override void SetAxisToZero(string name) { throw new Exception(kCannotWrite); }
        public override void SetAxisValue(string name, float value) { throw new Exception(kCannotWrite); }
        public override Vector3 MousePosition() { return Input.mousePosition; }
    }

    // One place to read named axes and buttons; every operation goes to the active back end.
    public static class VirtualInputLayer
    {
        // The axis names the controls and the look camera use unless told otherwise.
        public const string kHorizontal = "Horizontal";
        public const string kVertical = "Vertical";
        public const string kLookHorizontal = "Mouse X";
        public const string kLookVertical = "Mouse Y";

        static InputBackend s_ActiveBackend;
        static readonly TouchBackend s_TouchBackend;
        static readonly DeviceBackend s_DeviceBackend;

        static VirtualInputLayer()
        {
            s_TouchBackend = new TouchBackend();
            s_DeviceBackend = new DeviceBackend();
            s_ActiveBackend = s_TouchBackend;
        }

        internal static InputBackend ActiveBackend { get { return s_ActiveBackend; } }

        public static void SwitchBackend(InputBackendKind kind)
        {
            if (kind == InputBackendKind.UseTouch)
                s_ActiveBackend = s_TouchBackend;
            else if (kind == InputBackendKind.UseDevice)
                s_ActiveBackend = s_DeviceBackend;
        }

        public static bool AxisExists(string name) { return s_ActiveBackend.AxisExists(name); }
        public static bool ButtonExists(string name) { return s_ActiveBackend.ButtonExists(name); }
        public static void RegisterAxis(NamedAxis axis) { s_ActiveBackend.RegisterAxis(axis); }
        public static void RegisterButton(NamedButton button) { s_ActiveBackend.RegisterButton(button); }

        public static void UnregisterAxis(string name)
        {
            if (name == null)
                throw new ArgumentNullException("name", "An axis to unregister needs a name.");
            s_ActiveBackend.UnregisterAxis(name);
        }

        public static void UnregisterButton(string name) { s_ActiveBackend.UnregisterButton(name); }
        public static NamedAxis AxisReference(string name) { return s_ActiveBackend.AxisReference(name); }
        public static float ReadAxis(string name) { return s_ActiveBackend.ReadAxis(name, false); }
        public static float ReadAxisRaw(string name) { return s_ActiveBackend.ReadAxis(name, true); }
        public static bool ReadButton(string name) { return s_ActiveBackend.ReadButton(name); }
        public static bool ReadButtonDown(string name) { return s_ActiveBackend.ReadButtonDown(name); }
        public static bool ReadButtonUp(string name) { return s_ActiveBackend.ReadButtonUp(name); }
        public static void PressButton(string name) { s_ActiveBackend.PressButton(name); }
        public static void ReleaseButton(string name) { s_ActiveBackend.ReleaseButton(name); }
        public static void SetAxisToPositive(string name) { s_ActiveBackend.SetAxisToPositive(name); }
        public static void SetAxisToNegative(string name) { s_ActiveBackend.SetAxisToNegative(name); }
        public static void SetAxisToZero(string name) { s_ActiveBackend.SetAxisToZero(name); }
        public static void SetAxisValue(string name, float value) { s_ActiveBackend.SetAxisValue(name, value); }
        public static Vector3 MousePosition() { return s_ActiveBackend.MousePosition(); }
        public static void SetVirtualMouseX(float x) { s_ActiveBackend.SetVirtualMouseX(x); }
        public static void SetVirtualMouseY(float y) { s_ActiveBackend.SetVirtualMouseY(y); }
        public static void SetVirtualMouseZ(float z) { s_ActiveBackend.SetVirtualMouseZ(z); }
    }
}
