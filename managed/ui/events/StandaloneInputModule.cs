using System;
using VuzadEngine.Serialization;

namespace VuzadEngine.EventSystems
{
    // The input module of the app's event systems: touches (or the mouse without touches) become
    // pointer events, the axes move the selection with a repeat delay and rate, and the submit and
    // cancel buttons reach the selected object.
    [AddComponentMenu("Event/Standalone Input Module")]
    public class StandaloneInputModule : PointerInputModule
    {
        float m_PrevActionTime;
        Vector2 m_LastMoveVector;
        int m_ConsecutiveMoveCount = 0;
        Vector2 m_LastMousePosition;
        Vector2 m_MousePosition;
        GameObject m_CurrentFocusedGameObject;

        [SerializeField]
        string m_HorizontalAxis = "Horizontal";
        [SerializeField]
        string m_VerticalAxis = "Vertical";
        [SerializeField]
        string m_SubmitButton = "Submit";
        [SerializeField]
        string m_CancelButton = "Cancel";
        [SerializeField]
        float m_InputActionsPerSecond = 10;
        [SerializeField]
        float m_RepeatDelay = 0.5f;
        [SerializeField]
        [FormerlySerializedAs("m_AllowActivationOnMobileDevice")]
        bool m_ForceModuleActive;

        protected StandaloneInputModule()
        {
        }

        [Obsolete("Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.", false)]
        public enum InputMode
        {
            Mouse,
            Buttons
        }

        [Obsolete("Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.", false)]
        public InputMode inputMode
        {
            get { return InputMode.Mouse; }
        }

        [Obsolete("allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (VuzadUpgradable) -> forceModuleActive")]
        public bool allowActivationOnMobileDevice
        {
            get { return m_ForceModuleActive; }
            set { m_ForceModuleActive = value; }
        }

        public bool forceModuleActive
        {
            get { return m_ForceModuleActive; }
            set { m_ForceModuleActive = value; }
        }

        public float inputActionsPerSecond
        {
            get { return m_InputActionsPerSecond; }
            set { m_InputActionsPerSecond = value; }
        }

        public float repeatDelay
        {
            get { return m_RepeatDelay; }
            set { m_RepeatDelay = value; }
        }

        public string horizontalAxis
        {
            get { return m_HorizontalAxis; }
            set { m_HorizontalAxis = value; }
        }

        public string verticalAxis
        {
            get { return m_VerticalAxis; }
            set { m_VerticalAxis = value; }
        }

        public string submitButton
        {
            get { return m_SubmitButton; }
            set { m_SubmitButton = value; }
        }

        public string cancelButton
        {
            get { return m_CancelButton; }
            set { m_CancelButton = value; }
        }

        // Focus matters only on desktop systems (the macOS, Windows and Linux families 1 to 3).
        bool ShouldIgnoreEventsOnNoFocus()
        {
            int family = (int)SystemInfo.operatingSystemFamily;
            return family >= 1 && family <= 3;
        }

        bool IgnoresInputNow()
        {
            return !eventSystem.isFocused && ShouldIgnoreEventsOnNoFocus();
        }

        public override void UpdateModule()
        {
            if (IgnoresInputNow())
            {
                // Losing focus ends a drag through a normal release over the object under it.
                if (m_InputPointerEvent != null && m_InputPointerEvent.pointerDrag != null && m_InputPointerEvent.dragging)
                    ReleaseMouse(m_InputPointerEvent, m_InputPointerEvent.pointerCurrentRaycast.gameObject);
                m_InputPointerEvent = null;
                return;
            }
            m_LastMousePosition = m_MousePosition;
            m_MousePosition = input.mousePosition;
        }

        void ReleaseMouse(PointerEventData pointerEvent, GameObject currentOverGo)
        {
            ReleasePointer(pointerEvent, currentOverGo, false);
            m_InputPointerEvent = pointerEvent;
        }

        public override bool IsModuleSupported()
        {
            return m_ForceModuleActive || input.mousePresent || input.touchSupported;
        }

        public override bool ShouldActivateModule()
        {
            if (!base.ShouldActivateModule())
                return false;
            bool shouldActivate = m_ForceModuleActive;
            shouldActivate |= input.GetButtonDown(m_SubmitButton);
            shouldActivate |= input.GetButtonDown(m_CancelButton);
            shouldActivate |= !Mathf.Approximately(input.GetAxisRaw(m_HorizontalAxis), 0.0f);
            shouldActivate |= !Mathf.Approximately(input.GetAxisRaw(m_VerticalAxis), 0.0f);
            shouldActivate |= (m_MousePosition - m_LastMousePosition).sqrMagnitude > 0.0f;
            shouldActivate |= input.GetMouseButtonDown(0);
            shouldActivate |= input.touchCount > 0;
            return shouldActivate;
        }

        // The current or else the first selected object gets a select when the module activates.
        public override void ActivateModule()
        {
            if (IgnoresInputNow())
                return;
            base.ActivateModule();
            m_MousePosition = input.mousePosition;
            m_LastMousePosition = input.mousePosition;
            GameObject toSelect = eventSystem.currentSelectedGameObject;
            if (toSelect == null)
                toSelect = eventSystem.firstSelectedGameObject;
            eventSystem.SetSelectedGameObject(toSelect, GetBaseEventData());
        }

        public override void DeactivateModule()
        {
            base.DeactivateModule();
            ClearSelection();
        }

        // Touch takes precedence over the mouse, and both run before navigation so that a press
        // can change the selection before submit is read.
        public override void Process()
        {
            if (IgnoresInputNow())
                return;
            bool usedEvent = SendUpdateEventToSelectedObject();
            if (!ProcessTouches() && input.mousePresent)
                ProcessMouseEvent();
            if (eventSystem.sendNavigationEvents)
            {
                if (!usedEvent)
                    usedEvent |= SendMoveEventToSelectedObject();
                if (!usedEvent)
                    SendSubmitEventToSelectedObject();
            }
        }

        protected bool SendSubmitEventToSelectedObject()
        {
            if (eventSystem.currentSelectedGameObject == null)
                return false;
            BaseEventData data = GetBaseEventData();
            if (input.GetButtonDown(m_SubmitButton))
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.submitHandler);
            if (input.GetButtonDown(m_CancelButton))
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.cancelHandler);
            return data.used;
        }

        // A fresh key press moves a full step even while its axis is still ramping.
        Vector2 GetRawMoveVector()
        {
            Vector2 move = Vector2.zero;
            move.x = input.GetAxisRaw(m_HorizontalAxis);
            move.y = input.GetAxisRaw(m_VerticalAxis);
            if (input.GetButtonDown(m_HorizontalAxis))
            {
                if (move.x < 0)
                    move.x = -1f;
                if (move.x > 0)
                    move.x = 1f;
            }
            if (input.GetButtonDown(m_VerticalAxis))
            {
                if (move.y < 0)
                    move.y = -1f;
                if (move.y > 0)
                    move.y = 1f;
            }
            return move;
        }

        // A held direction moves at once, again after the repeat delay and then at the repeat
        // rate; the comparisons are strict. A new direction waits only the rate.
        protected bool SendMoveEventToSelectedObject()
        {
            float time = Time.unscaledTime;
            Vector2 movement = GetRawMoveVector();
            if (Mathf.Approximately(movement.x, 0f) && Mathf.Approximately(movement.y, 0f))
            {
                m_ConsecutiveMoveCount = 0;
                return false;
            }
            bool similarDir = Vector2.Dot(movement, m_LastMoveVector) > 0;
            if (similarDir && m_ConsecutiveMoveCount == 1)
            {
                if (time <= m_PrevActionTime + m_RepeatDelay)
                    return false;
            }
            else if (time <= m_PrevActionTime + 1f / m_InputActionsPerSecond)
                return false;
            AxisEventData axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
            if (axisEventData.moveDir != MoveDirection.None)
            {
                ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, axisEventData, ExecuteEvents.moveHandler);
                if (!similarDir)
                    m_ConsecutiveMoveCount = 0;
                m_ConsecutiveMoveCount++;
                m_PrevActionTime = time;
                m_LastMoveVector = movement;
            }
            else
                m_ConsecutiveMoveCount = 0;
            return axisEventData.used;
        }

        protected void ProcessMouseEvent()
        {
            ProcessMouseEvent(0);
        }

        [Obsolete("This method is no longer checked, overriding it with return true does nothing!")]
        protected virtual bool ForceAutoSelect()
        {
            return false;
        }

        // Only the left button updates hovering; the wheel scrolls the nearest scroll handler.
        protected void ProcessMouseEvent(int id)
        {
            MouseState mouseData = GetMousePointerEventData(id);
            MouseButtonEventData leftButtonData = mouseData.GetButtonState(PointerEventData.InputButton.Left).eventData;
            m_CurrentFocusedGameObject = leftButtonData.buttonData.pointerCurrentRaycast.gameObject;
            ProcessMousePress(leftButtonData);
            ProcessMove(leftButtonData.buttonData);
            ProcessDrag(leftButtonData.buttonData);
            MouseButtonEventData rightButtonData = mouseData.GetButtonState(PointerEventData.InputButton.Right).eventData;
            ProcessMousePress(rightButtonData);
            ProcessDrag(rightButtonData.buttonData);
            MouseButtonEventData middleButtonData = mouseData.GetButtonState(PointerEventData.InputButton.Middle).eventData;
            ProcessMousePress(middleButtonData);
            ProcessDrag(middleButtonData.buttonData);
            if (!Mathf.Approximately(leftButtonData.buttonData.scrollDelta.sqrMagnitude, 0.0f))
            {
                GameObject scrollHandler = ExecuteEvents.GetEventHandler<IScrollHandler>(leftButtonData.buttonData.pointerCurrentRaycast.gameObject);
                ExecuteEvents.ExecuteHierarchy(scrollHandler, leftButtonData.buttonData, ExecuteEvents.scrollHandler);
            }
        }

        protected bool SendUpdateEventToSelectedObject()
        {
            if (eventSystem.currentSelectedGameObject == null)
                return false;
            BaseEventData data = GetBaseEventData();
            ExecuteEvents.Execute(eventSystem.currentSelectedGameObject, data, ExecuteEvents.updateSelectedHandler);
            return data.used;
        }

        // A press and a release in one frame run both, press first.
        protected void ProcessMousePress(MouseButtonEventData data)
        {
            PointerEventData pointerEvent = data.buttonData;
            GameObject currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;
            if (data.PressedThisFrame())
            {
                PressPointer(pointerEvent, false);
                m_InputPointerEvent = pointerEvent;
            }
            if (data.ReleasedThisFrame())
                ReleaseMouse(pointerEvent, currentOverGo);
        }

        protected GameObject GetCurrentFocusedGameObject()
        {
            return m_CurrentFocusedGameObject;
        }
    }
}
