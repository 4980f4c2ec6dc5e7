using System.Collections.Generic;
using System.Text;

namespace VuzadEngine.EventSystems
{
    // An input module that tracks pointers: one record per touch finger id and three for the mouse
    // buttons, refreshed with this frame's raycast, and the hover and drag steps every pointer runs.
    public abstract class PointerInputModule : BaseInputModule
    {
        public const int kMouseLeftId = -1;
        public const int kMouseRightId = -2;
        public const int kMouseMiddleId = -3;

        protected Dictionary<int, PointerEventData> m_PointerData = new Dictionary<int, PointerEventData>();
        readonly MouseState m_MouseState = new MouseState();
        // The record of the last press or release handled.
        protected PointerEventData m_InputPointerEvent;

        // True when the record was created now; an existing record answers false.
        protected bool GetPointerData(int id, out PointerEventData data, bool create)
        {
            if (m_PointerData.TryGetValue(id, out data))
                return false;
            if (!create)
            {
                data = null;
                return false;
            }
            data = new PointerEventData(eventSystem) { pointerId = id };
            m_PointerData.Add(id, data);
            return true;
        }

        protected void RemovePointerData(PointerEventData data)
        {
            m_PointerData.Remove(data.pointerId);
        }

        // A touch seen for the first time counts as pressed, in whatever phase.
        protected PointerEventData GetTouchPointerEventData(Touch input, out bool pressed, out bool released)
        {
            PointerEventData pointerData;
            bool created = GetPointerData(input.fingerId, out pointerData, true);
            pointerData.Reset();
            pressed = created || input.phase == TouchPhase.Began;
            released = input.phase == TouchPhase.Canceled || input.phase == TouchPhase.Ended;
            if (created)
                pointerData.position = input.position;
            pointerData.delta = pressed ? Vector2.zero : input.position - pointerData.position;
            pointerData.position = input.position;
            pointerData.button = PointerEventData.InputButton.Left;
            if (input.phase == TouchPhase.Canceled)
                pointerData.pointerCurrentRaycast = new RaycastResult();
            else
                RaycastInto(pointerData);
            return pointerData;
        }

        void RaycastInto(PointerEventData pointerData)
        {
            eventSystem.RaycastAll(pointerData, m_RaycastResultCache);
            pointerData.pointerCurrentRaycast = FindFirstRaycast(m_RaycastResultCache);
            m_RaycastResultCache.Clear();
        }

        protected void CopyFromTo(PointerEventData from, PointerEventData to)
        {
            to.position = from.position;
            to.delta = from.delta;
            to.scrollDelta = from.scrollDelta;
            to.pointerCurrentRaycast = from.pointerCurrentRaycast;
            to.pointerEnter = from.pointerEnter;
        }

        protected PointerEventData.FramePressState StateForMouseButton(int buttonId)
        {
            bool pressed = input.GetMouseButtonDown(buttonId);
            bool released = input.GetMouseButtonUp(buttonId);
            if (pressed && released)
                return PointerEventData.FramePressState.PressedAndReleased;
            if (pressed)
                return PointerEventData.FramePressState.Pressed;
            if (released)
                return PointerEventData.FramePressState.Released;
            return PointerEventData.FramePressState.NotChanged;
        }

        protected virtual MouseState GetMousePointerEventData()
        {
            return GetMousePointerEventData(0);
        }

        // The right and middle records copy the left one and are not reset, so their used flags
        // carry over between frames.
        protected virtual MouseState GetMousePointerEventData(int id)
        {
            PointerEventData leftData;
            bool created = GetPointerData(kMouseLeftId, out leftData, true);
            leftData.Reset();
            if (created)
                leftData.position = input.mousePosition;
            Vector2 pos = input.mousePosition;
            if (Cursor.lockState == CursorLockMode.Locked)
            {
                // A locked cursor points nowhere, so nothing under it reacts.
                leftData.position = new Vector2(-1.0f, -1.0f);
                leftData.delta = Vector2.zero;
            }
            else
            {
                leftData.delta = pos - leftData.position;
                leftData.position = pos;
            }
            leftData.scrollDelta = input.mouseScrollDelta;
            leftData.button = PointerEventData.InputButton.Left;
            RaycastInto(leftData);

            PointerEventData rightData;
            GetPointerData(kMouseRightId, out rightData, true);
            CopyFromTo(leftData, rightData);
            rightData.button = PointerEventData.InputButton.Right;
            PointerEventData middleData;
            GetPointerData(kMouseMiddleId, out middleData, true);
            CopyFromTo(leftData, middleData);
            middleData.button = PointerEventData.InputButton.Middle;

            m_MouseState.SetButtonState(PointerEventData.InputButton.Left, StateForMouseButton(0), leftData);
            m_MouseState.SetButtonState(PointerEventData.InputButton.Right, StateForMouseButton(1), rightData);
            m_MouseState.SetButtonState(PointerEventData.InputButton.Middle, StateForMouseButton(2), middleData);
            return m_MouseState;
        }

        protected PointerEventData GetLastPointerEventData(int id)
        {
            PointerEventData data;
            GetPointerData(id, out data, false);
            return data;
        }

        static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
        {
            if (!useDragThreshold)
                return true;
            return (pressPos - currentPos).sqrMagnitude >= threshold * threshold;
        }

        protected virtual void ProcessMove(PointerEventData pointerEvent)
        {
            GameObject target = Cursor.lockState == CursorLockMode.Locked ? null : pointerEvent.pointerCurrentRaycast.gameObject;
            HandlePointerExitAndEnter(pointerEvent, target);
        }

        // Drag events go out only in frames in which the pointer moved. A drag that starts on
        // another object than the press cancels the press, so no click follows.
        protected virtual void ProcessDrag(PointerEventData pointerEvent)
        {
            if (!pointerEvent.IsPointerMoving() || Cursor.lockState == CursorLockMode.Locked || pointerEvent.pointerDrag == null)
                return;
            if (!pointerEvent.dragging &&
                ShouldStartDrag(pointerEvent.pressPosition, pointerEvent.position, eventSystem.pixelDragThreshold, pointerEvent.useDragThreshold))
            {
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.beginDragHandler);
                pointerEvent.dragging = true;
            }
            if (!pointerEvent.dragging)
                return;
            if (pointerEvent.pointerPress != pointerEvent.pointerDrag)
            {
                ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerUpHandler);
                pointerEvent.eligibleForClick = false;
                pointerEvent.pointerPress = null;
                pointerEvent.rawPointerPress = null;
            }
            ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.dragHandler);
        }

        // The press steps shared by the mouse and touches. A double press within 0.3 s on the same
        // press target counts on; any slower press, or one on another target, restarts at 1.
        protected void PressPointer(PointerEventData pointerEvent, bool isTouch)
        {
            GameObject currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;
            pointerEvent.eligibleForClick = true;
            pointerEvent.delta = Vector2.zero;
            pointerEvent.dragging = false;
            pointerEvent.useDragThreshold = true;
            pointerEvent.pressPosition = pointerEvent.position;
            pointerEvent.pointerPressRaycast = pointerEvent.pointerCurrentRaycast;
            DeselectIfSelectionChanged(currentOverGo, pointerEvent);
            if (isTouch && pointerEvent.pointerEnter != currentOverGo)
            {
                HandlePointerExitAndEnter(pointerEvent, currentOverGo);
                pointerEvent.pointerEnter = currentOverGo;
            }
            GameObject newPressed = ExecuteEvents.ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents.pointerDownHandler);
            if (newPressed == null)
                newPressed = ExecuteEvents.GetEventHandler<IPointerClickHandler>(currentOverGo);
            float time = Time.unscaledTime;
            if (newPressed == pointerEvent.lastPress)
                pointerEvent.clickCount = time - pointerEvent.clickTime < 0.3f ? pointerEvent.clickCount + 1 : 1;
            else
                pointerEvent.clickCount = 1;
            pointerEvent.pointerPress = newPressed;
            pointerEvent.rawPointerPress = currentOverGo;
            pointerEvent.clickTime = time;
            pointerEvent.pointerDrag = ExecuteEvents.GetEventHandler<IDragHandler>(currentOverGo);
            if (pointerEvent.pointerDrag != null)
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.initializePotentialDrag);
        }

        // The release steps over the object now under the pointer. The mouse re-runs the hover
        // update so that objects which ignored it while held get their enter; a lifted finger
        // leaves, so a touch sends its exit up the hierarchy instead.
        protected void ReleasePointer(PointerEventData pointerEvent, GameObject currentOverGo, bool isTouch)
        {
            ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerUpHandler);
            GameObject pointerUpHandler = ExecuteEvents.GetEventHandler<IPointerClickHandler>(currentOverGo);
            if (pointerEvent.pointerPress == pointerUpHandler && pointerEvent.eligibleForClick)
                ExecuteEvents.Execute(pointerEvent.pointerPress, pointerEvent, ExecuteEvents.pointerClickHandler);
            else if (pointerEvent.pointerDrag != null && pointerEvent.dragging)
                ExecuteEvents.ExecuteHierarchy(currentOverGo, pointerEvent, ExecuteEvents.dropHandler);
            pointerEvent.eligibleForClick = false;
            pointerEvent.pointerPress = null;
            pointerEvent.rawPointerPress = null;
            if (pointerEvent.pointerDrag != null && pointerEvent.dragging)
                ExecuteEvents.Execute(pointerEvent.pointerDrag, pointerEvent, ExecuteEvents.endDragHandler);
            pointerEvent.dragging = false;
            pointerEvent.pointerDrag = null;
            if (isTouch)
            {
                ExecuteEvents.ExecuteHierarchy(pointerEvent.pointerEnter, pointerEvent, ExecuteEvents.pointerExitHandler);
                pointerEvent.pointerEnter = null;
            }
            else if (currentOverGo != pointerEvent.pointerEnter)
            {
                HandlePointerExitAndEnter(pointerEvent, null);
                HandlePointerExitAndEnter(pointerEvent, currentOverGo);
            }
        }

        // Indirect touches are skipped; a touch record lives from its first frame to its release.
        // Answers whether any touch is present.
        protected bool ProcessTouches()
        {
            for (int i = 0; i < input.touchCount; ++i)
            {
                Touch touch = input.GetTouch(i);
                if (touch.type == TouchType.Indirect)
                    continue;
                bool released;
                bool pressed;
                PointerEventData pointer = GetTouchPointerEventData(touch, out pressed, out released);
                ProcessTouchPress(pointer, pressed, released);
                if (!released)
                {
                    ProcessMove(pointer);
                    ProcessDrag(pointer);
                }
                else
                    RemovePointerData(pointer);
            }
            return input.touchCount > 0;
        }

        // A touch pressed and released in one frame gets press, up, click and exit in that frame.
        protected virtual void ProcessTouchPress(PointerEventData pointerEvent, bool pressed, bool released)
        {
            GameObject currentOverGo = pointerEvent.pointerCurrentRaycast.gameObject;
            if (pressed)
            {
                PressPointer(pointerEvent, true);
                m_InputPointerEvent = pointerEvent;
            }
            if (released)
            {
                ReleasePointer(pointerEvent, currentOverGo, true);
                m_InputPointerEvent = pointerEvent;
            }
        }

        public override bool IsPointerOverGameObject(int pointerId)
        {
            PointerEventData lastPointer = GetLastPointerEventData(pointerId);
            return lastPointer != null && lastPointer.pointerEnter != null;
        }

        // Every pointer ends: hovered objects get their exits, the records go and nothing stays
        // selected.
        protected void ClearSelection()
        {
            BaseEventData baseEventData = GetBaseEventData();
            foreach (PointerEventData pointer in m_PointerData.Values)
                HandlePointerExitAndEnter(pointer, null);
            m_PointerData.Clear();
            eventSystem.SetSelectedGameObject(null, baseEventData);
        }

        // Pressing on empty space or on something that cannot be selected clears the selection;
        // pressing on (a child of) the selected object keeps it.
        protected void DeselectIfSelectionChanged(GameObject currentOverGo, BaseEventData pointerEvent)
        {
            GameObject selectHandlerGO = ExecuteEvents.GetEventHandler<ISelectHandler>(currentOverGo);
            if (selectHandlerGO != eventSystem.currentSelectedGameObject)
                eventSystem.SetSelectedGameObject(null, pointerEvent);
        }

        public override string ToString()
        {
            StringBuilder sb = new StringBuilder();
            sb.AppendLine("Pointer input module of type: " + GetType());
            foreach (KeyValuePair<int, PointerEventData> pointer in m_PointerData)
            {
                if (pointer.Value == null)
                    continue;
                sb.AppendLine("Pointer: " + pointer.Key);
                sb.AppendLine(pointer.Value.ToString());
            }
            return sb.ToString();
        }

        protected class ButtonState
        {
            PointerEventData.InputButton m_Button = PointerEventData.InputButton.Left;
            MouseButtonEventData m_EventData;

            public MouseButtonEventData eventData
            {
                get { return m_EventData; }
                set { m_EventData = value; }
            }

            public PointerEventData.InputButton button
            {
                get { return m_Button; }
                set { m_Button = value; }
            }
        }

        protected class MouseState
        {
            readonly List<ButtonState> m_TrackedButtons = new List<ButtonState>();

            public bool AnyPressesThisFrame()
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                    if (m_TrackedButtons[i].eventData.PressedThisFrame())
                        return true;
                return false;
            }

            public bool AnyReleasesThisFrame()
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                    if (m_TrackedButtons[i].eventData.ReleasedThisFrame())
                        return true;
                return false;
            }

            public ButtonState GetButtonState(PointerEventData.InputButton button)
            {
                for (int i = 0; i < m_TrackedButtons.Count; i++)
                    if (m_TrackedButtons[i].button == button)
                        return m_TrackedButtons[i];
                ButtonState tracked = new ButtonState { button = button, eventData = new MouseButtonEventData() };
                m_TrackedButtons.Add(tracked);
                return tracked;
            }

            public void SetButtonState(PointerEventData.InputButton button, PointerEventData.FramePressState stateForMouseButton, PointerEventData data)
            {
                ButtonState toModify = GetButtonState(button);
                toModify.eventData.buttonState = stateForMouseButton;
                toModify.eventData.buttonData = data;
            }
        }

        public class MouseButtonEventData
        {
            public PointerEventData.FramePressState buttonState;
            public PointerEventData buttonData;

            public bool PressedThisFrame()
            {
                return buttonState == PointerEventData.FramePressState.Pressed || buttonState == PointerEventData.FramePressState.PressedAndReleased;
            }

            public bool ReleasedThisFrame()
            {
                return buttonState == PointerEventData.FramePressState.Released || buttonState == PointerEventData.FramePressState.PressedAndReleased;
            }
        }
    }
}
