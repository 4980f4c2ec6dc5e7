using System;
using System.Collections.Generic;
using VuzadEngine.Events;
using VuzadEngine.Serialization;

namespace VuzadEngine.EventSystems
{
    // Connects any event kind to callbacks set up in the scene. It handles every kind, so even
    // without entries it is where a hierarchy dispatch stops.
    [AddComponentMenu("Event/Event Trigger")]
    public class EventTrigger : MonoBehaviour, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler,
                                IPointerClickHandler, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler,
                                IDropHandler, IScrollHandler, IUpdateSelectedHandler, ISelectHandler, IDeselectHandler, IMoveHandler,
                                ISubmitHandler, ICancelHandler
    {
        [Serializable]
        public class TriggerEvent : VuzadEvent<BaseEventData>
        {
        }

        [Serializable]
        public class Entry
        {
            public EventTriggerType eventID = EventTriggerType.PointerClick;
            public TriggerEvent callback = new TriggerEvent();
        }

        [FormerlySerializedAs("delegates")]
        [SerializeField]
        List<Entry> m_Delegates;

        protected EventTrigger()
        {
        }

        [Obsolete("Please use triggers instead (VuzadUpgradable) -> triggers")]
        public List<Entry> delegates
        {
            get { return triggers; }
            set { triggers = value; }
        }

        public List<Entry> triggers
        {
            get
            {
                if (m_Delegates == null)
                    m_Delegates = new List<Entry>();
                return m_Delegates;
            }
            set { m_Delegates = value; }
        }

        // The bound is read once, so entries removed by a callback end the walk early at worst.
        void Execute(EventTriggerType id, BaseEventData eventData)
        {
            List<Entry> entries = triggers;
            int count = entries.Count;
            for (int i = 0; i < count && i < entries.Count; ++i)
            {
                Entry ent = entries[i];
                if (ent.eventID == id && ent.callback != null)
                    ent.callback.Invoke(eventData);
            }
        }

        public virtual void OnPointerEnter(PointerEventData eventData) { Execute(EventTriggerType.PointerEnter, eventData); }
        public virtual void OnPointerExit(PointerEventData eventData) { Execute(EventTriggerType.PointerExit, eventData); }
        public virtual void OnDrag(PointerEventData eventData) { Execute(EventTriggerType.Drag, eventData); }
        public virtual void OnDrop(PointerEventData eventData) { Execute(EventTriggerType.Drop, eventData); }
        public virtual void OnPointerDown(PointerEventData eventData) { Execute(EventTriggerType.PointerDown, eventData); }
        public virtual void OnPointerUp(PointerEventData eventData) { Execute(EventTriggerType.PointerUp, eventData); }
        public virtual void OnPointerClick(PointerEventData eventData) { Execute(EventTriggerType.PointerClick, eventData); }
        public virtual void OnSelect(BaseEventData eventData) { Execute(EventTriggerType.Select, eventData); }
        public virtual void OnDeselect(BaseEventData eventData) { Execute(EventTriggerType.Deselect, eventData); }
        public virtual void OnScroll(PointerEventData eventData) { Execute(EventTriggerType.Scroll, eventData); }
        public virtual void OnMove(AxisEventData eventData) { Execute(EventTriggerType.Move, eventData); }
        public virtual void OnUpdateSelected(BaseEventData eventData) { Execute(EventTriggerType.UpdateSelected, eventData); }
        public virtual void OnInitializePotentialDrag(PointerEventData eventData) { Execute(EventTriggerType.InitializePotentialDrag, eventData); }
        public virtual void OnBeginDrag(PointerEventData eventData) { Execute(EventTriggerType.BeginDrag, eventData); }
        public virtual void OnEndDrag(PointerEventData eventData) { Execute(EventTriggerType.EndDrag, eventData); }
        public virtual void OnSubmit(BaseEventData eventData) { Execute(EventTriggerType.Submit, eventData); }
        public virtual void OnCancel(BaseEventData eventData) { Execute(EventTriggerType.Cancel, eventData); }
    }

    // Stored by number in scenes.
    public enum EventTriggerType
    {
        PointerEnter = 0,
        PointerExit = 1,
        PointerDown = 2,
        PointerUp = 3,
        PointerClick = 4,
        Drag = 5,
        Drop = 6,
        Scroll = 7,
        UpdateSelected = 8,
        Select = 9,
        Deselect = 10,
        Move = 11,
        InitializePotentialDrag = 12,
        BeginDrag = 13,
        EndDrag = 14,
        Submit = 15,
        Cancel = 16
    }
}
