using System;
using System.Collections;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // A selectable that raises its click when tapped or clicked with the primary button, or
    // submitted from the keyboard.
    [AddComponentMenu("UI/Button")]
    public class Button : Selectable, IPointerClickHandler, ISubmitHandler
    {
        [Serializable]
        public class ButtonClickEvent : VuzadEvent
        {
        }

        [FormerlySerializedAs("onClick")]
        [SerializeField]
        ButtonClickEvent m_OnClick = new ButtonClickEvent();

        protected Button()
        {
        }

        public ButtonClickEvent onClick
        {
            get { return m_OnClick; }
            set { m_OnClick = value; }
        }

        void PerformClick()
        {
            if (!IsActive() || !IsInteractable())
                return;
            UISystemProfilerApi.AddMarker("Button.onClick", this);
            m_OnClick.Invoke();
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            PerformClick();
        }

        // The pressed look of a submit lasts about one fade and then falls back.
        public virtual void OnSubmit(BaseEventData eventData)
        {
            PerformClick();
            if (!IsActive() || !IsInteractable())
                return;
            TransitionToState(SelectableState.Pressed, false);
            StartCoroutine(OnFinishSubmit());
        }

        IEnumerator OnFinishSubmit()
        {
            float fadeTime = colors.fadeDuration;
            float elapsedTime = 0f;
            while (elapsedTime < fadeTime)
            {
                elapsedTime += Time.unscaledDeltaTime;
                yield return null;
            }
            TransitionToState(CurrentState, false);
        }
    }
}
