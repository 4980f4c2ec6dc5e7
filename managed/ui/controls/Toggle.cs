using System;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    public enum ToggleTransition
    {
        None = 0,
        Fade = 1,
    }

    // An on/off control: a left click or a submit flips it, its check graphic fades in or out and
    // its value-changed event carries the new state. In a group, switching one on switches the
    // others off.
    [AddComponentMenu("UI/Toggle")]
    public class Toggle : Selectable, IPointerClickHandler, ISubmitHandler, ICanvasRebuildTarget
    {
        const float kFadeDuration = 0.1f;

        [Serializable]
        public class ToggleEvent : VuzadEvent<bool>
        {
        }

        public ToggleTransition toggleTransition = ToggleTransition.Fade;
        public Graphic graphic;
        [SerializeField]
        ToggleGroup m_Group;
        public ToggleEvent onValueChanged = new ToggleEvent();
        [SerializeField]
        bool m_IsOn;

        protected Toggle()
        {
        }

        public ToggleGroup group
        {
            get { return m_Group; }
            set
            {
                SetToggleGroup(value, true);
                PlayEffect(true);
            }
        }

        public bool isOn
        {
            get { return m_IsOn; }
            set { Set(value, true); }
        }

        public void SetIsOnWithoutNotify(bool value)
        {
            Set(value, false);
        }

        public virtual void Rebuild(CanvasRebuildStage executing)
        {
        }

        public virtual void OnLayoutRebuildDone()
        {
        }

        public virtual void OnGraphicRebuildDone()
        {
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            SetToggleGroup(m_Group, false);
            PlayEffect(true);
        }

        protected override void OnDisable()
        {
            SetToggleGroup(null, false);
            base.OnDisable();
        }

        protected override void OnDestroy()
        {
            if (m_Group != null)
                m_Group.EnsureValidState();
            base.OnDestroy();
        }

        protected override void Start()
        {
            PlayEffect(true);
        }

        // An animation that wrote the check graphic's alpha decides the state: the toggle takes
        // the shown state and announces it.
        protected override void OnDidApplyAnimationProperties()
        {
            if (graphic != null)
            {
                bool visible = !Mathf.Approximately(graphic.canvasRenderer.GetColor().a, 0);
                if (m_IsOn != visible)
                {
                    m_IsOn = visible;
                    Set(!visible, true);
                }
            }
            base.OnDidApplyAnimationProperties();
        }

        // Leaves the old group whether or not the toggle is active; joins the new one only while
        // active, and a toggle that is on switches the new group's others off.
        void SetToggleGroup(ToggleGroup newGroup, bool setMemberValue)
        {
            if (m_Group != null)
                m_Group.UnregisterToggle(this);
            if (setMemberValue)
                m_Group = newGroup;
            if (newGroup != null && IsActive())
                newGroup.RegisterToggle(this);
            if (newGroup != null && isOn && IsActive())
                newGroup.NotifyToggleOn(this, true);
        }

        // The event is raised even when the group puts the state back on, so a click on the only
        // toggle on in a group that does not allow switching off still reports true.
        void Set(bool value, bool sendCallback)
        {
            if (m_IsOn == value)
                return;
            m_IsOn = value;
            if (m_Group != null && IsActive())
            {
                if (m_IsOn || (!m_Group.AnyTogglesOn() && !m_Group.allowSwitchOff))
                {
                    m_IsOn = true;
                    m_Group.NotifyToggleOn(this, sendCallback);
                }
            }
            PlayEffect(toggleTransition == ToggleTransition.None);
            if (sendCallback)
            {
                UISystemProfilerApi.AddMarker("Toggle.value", this);
                onValueChanged.Invoke(m_IsOn);
            }
        }

        void PlayEffect(bool instant)
        {
            if (graphic == null)
                return;
            graphic.FadeToAlpha(m_IsOn ? 1f : 0f, instant ? 0f : kFadeDuration, true);
        }

        void InternalToggle()
        {
            if (!IsActive() || !IsInteractable())
                return;
            isOn = !isOn;
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            InternalToggle();
        }

        public virtual void OnSubmit(BaseEventData eventData)
        {
            InternalToggle();
        }
    }
}
