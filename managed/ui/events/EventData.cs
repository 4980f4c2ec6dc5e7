using System;
using System.Collections.Generic;
using System.Text;

namespace VuzadEngine.EventSystems
{
    // The base of every record handed to event handlers: a used flag that handlers may set.
    public abstract class AbstractEventData
    {
        protected bool m_Used;

        public virtual void Reset()
        {
            m_Used = false;
        }

        public virtual void Use()
        {
            m_Used = true;
        }

        public virtual bool used
        {
            get { return m_Used; }
        }
    }

    // Event data that knows the event system it belongs to; writing the selected object changes
    // that system's selection with this record as the select and deselect data.
    public class BaseEventData : AbstractEventData
    {
        readonly EventSystem m_EventSystem;

        public BaseEventData(EventSystem eventSystem)
        {
            m_EventSystem = eventSystem;
        }

        public BaseInputModule currentInputModule
        {
            get { return m_EventSystem.currentInputModule; }
        }

        public GameObject selectedObject
        {
            get { return m_EventSystem.currentSelectedGameObject; }
            set { m_EventSystem.SetSelectedGameObject(value, this); }
        }
    }

    public enum MoveDirection
    {
        Left = 0,
        Up = 1,
        Right = 2,
        Down = 3,
        None = 4
    }

    // One navigation move.
    public class AxisEventData : BaseEventData
    {
        public Vector2 moveVector { get; set; }
        public MoveDirection moveDir { get; set; }

        public AxisEventData(EventSystem eventSystem) : base(eventSystem)
        {
            moveVector = Vector2.zero;
            moveDir = MoveDirection.None;
        }
    }

    // The state of one pointer (a touch or a mouse button) from its press to its release.
    public class PointerEventData : BaseEventData
    {
        public enum InputButton
        {
            Left = 0,
            Right = 1,
            Middle = 2
        }

        // What a mouse button did in one frame.
        public enum FramePressState
        {
            Pressed = 0,
            Released = 1,
            PressedAndReleased = 2,
            NotChanged = 3
        }

        GameObject m_PointerPress;

        public GameObject pointerEnter { get; set; }
        public GameObject lastPress { get; private set; }
        public GameObject rawPointerPress { get; set; }
        public GameObject pointerDrag { get; set; }
        public RaycastResult pointerCurrentRaycast { get; set; }
        public RaycastResult pointerPressRaycast { get; set; }
        public List<GameObject> hovered = new List<GameObject>();
        public bool eligibleForClick { get; set; }
        public int pointerId { get; set; }
        public Vector2 position { get; set; }
        public Vector2 delta { get; set; }
        public Vector2 pressPosition { get; set; }
        [Obsolete("Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition")]
        public Vector3 worldPosition { get; set; }
        [Obsolete("Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal")]
        public Vector3 worldNormal { get; set; }
        public float clickTime { get; set; }
        public int clickCount { get; set; }
        public Vector2 scrollDelta { get; set; }
        public bool useDragThreshold { get; set; }
        public bool dragging { get; set; }
        public InputButton button { get; set; }

        public PointerEventData(EventSystem eventSystem) : base(eventSystem)
        {
            eligibleForClick = false;
            pointerId = -1;
            position = Vector2.zero;
            delta = Vector2.zero;
            pressPosition = Vector2.zero;
            clickTime = 0.0f;
            useDragThreshold = true;
            dragging = false;
            button = InputButton.Left;
        }

        // A change keeps the previous press target in lastPress, which click counting compares
        // against; a destroyed target counts as none.
        public GameObject pointerPress
        {
            get { return m_PointerPress; }
            set
            {
                if (m_PointerPress == value)
                    return;
                lastPress = m_PointerPress;
                m_PointerPress = value;
            }
        }

        public bool IsPointerMoving()
        {
            return delta.sqrMagnitude > 0.0f;
        }

        public bool IsScrolling()
        {
            return scrollDelta.sqrMagnitude > 0.0f;
        }

        public Camera enterEventCamera
        {
            get { return EventCameraOf(pointerCurrentRaycast.module); }
        }

        public Camera pressEventCamera
        {
            get { return EventCameraOf(pointerPressRaycast.module); }
        }

        static Camera EventCameraOf(BaseRaycaster module)
        {
            return module == null ? null : module.eventCamera;
        }

        public override string ToString()
        {
            StringBuilder sb = new StringBuilder();
            sb.AppendLine("position: " + position);
            sb.AppendLine("delta: " + delta);
            sb.AppendLine("eligible for click: " + eligibleForClick);
            sb.AppendLine("entered: " + pointerEnter);
            sb.AppendLine("pressed: " + pointerPress);
            sb.AppendLine("last pressed: " + lastPress);
            sb.AppendLine("dragged: " + pointerDrag);
            sb.AppendLine("drag threshold: " + useDragThreshold);
            sb.AppendLine("current raycast:");
            sb.AppendLine(pointerCurrentRaycast.ToString());
            sb.AppendLine("press raycast:");
            sb.AppendLine(pointerPressRaycast.ToString());
            return sb.ToString();
        }
    }
}
