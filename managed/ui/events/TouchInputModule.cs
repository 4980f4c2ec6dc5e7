using System;
using System.Text;
using VuzadEngine.Serialization;

namespace VuzadEngine.EventSystems
{
    // The older touch-only module, kept for scenes that still hold it: touches as in the standalone
    // module, without navigation, scrolling or the right and middle buttons. Without touch support
    // the left mouse button stands in for one finger.
    [Obsolete("TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.")]
    [AddComponentMenu("Event/Touch Input Module")]
    public class TouchInputModule : PointerInputModule
    {
        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;

        [SerializeField]
        [FormerlySerializedAs("m_AllowActivationOnStandalone")]
        bool m_ForceModuleActive;

        protected TouchInputModule()
        {
        }

        [Obsolete("allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (VuzadUpgradable) -> forceModuleActive")]
        public bool allowActivationOnStandalone
        {
            get { return m_ForceModuleActive; }
            set { m_ForceModuleActive = value; }
        }

        public bool forceModuleActive
        {
            get { return m_ForceModuleActive; }
            set { m_ForceModuleActive = value; }
        }

        // Losing focus ends a drag with only its end-drag, on any platform.
        public override void UpdateModule()
        {
            if (!eventSystem.isFocused)
            {
                if (m_InputPointerEvent != null && m_InputPointerEvent.pointerDrag != null && m_InputPointerEvent.dragging)
                    ExecuteEvents.Execute(m_InputPointerEvent.pointerDrag, m_InputPointerEvent, ExecuteEvents.endDragHandler);
                m_InputPointerEvent = null;
            }
            m_LastMousePosition = m_MousePosition;
            m_MousePosition = input.mousePosition;
        }

        public override bool IsModuleSupported()
        {
            return forceModuleActive || input.touchSupported;
        }

        public override bool ShouldActivateModule()
        {
            if (!base.ShouldActivateModule())
                return false;
            if (m_ForceModuleActive)
                return true;
            if (UseFakeInput())
                return input.GetMouseButtonDown(0) || (m_MousePosition - m_LastMousePosition).sqrMagnitude > 0.0f;
            return input.touchCount > 0;
        }

        public bool UseFakeInput()
        {
            return !input.touchSupported;
        }

        public override void Process()
        {
            if (UseFakeInput())
                FakeTouches();
            else
                ProcessTouchEvents();
        }

        // Hovering and dragging happen only while the button is held.
        protected void FakeTouches()
        {
            MouseState pointerData = GetMousePointerEventData(0);
            MouseButtonEventData leftPressData = pointerData.GetButtonState(PointerEventData.InputButton.Left).eventData;
            if (leftPressData.PressedThisFrame())
                leftPressData.buttonData.delta = Vector2.zero;
            ProcessTouchPress(leftPressData.buttonData, leftPressData.PressedThisFrame(), leftPressData.ReleasedThisFrame());
            if (input.GetMouseButton(0))
            {
                ProcessMove(leftPressData.buttonData);
                ProcessDrag(leftPressData.buttonData);
            }
        }

        protected void ProcessTouchEvents()
        {
            ProcessTouches();
        }

        public override void DeactivateModule()
        {
            base.DeactivateModule();
            ClearSelection();
        }

        public override string ToString()
        {
            StringBuilder sb = new StringBuilder();
            sb.AppendLine(UseFakeInput() ? "Input: Faked" : "Input: Touch");
            if (UseFakeInput())
            {
                PointerEventData pointerData = GetLastPointerEventData(kMouseLeftId);
                if (pointerData != null)
                    sb.AppendLine(pointerData.ToString());
            }
            else
            {
                foreach (var pointerEventData in m_PointerData)
                    sb.AppendLine(pointerEventData.ToString());
            }
            return sb.ToString();
        }
    }
}
