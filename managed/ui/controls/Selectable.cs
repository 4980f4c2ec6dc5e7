using System;
using System.Collections.Generic;
using VuzadEngine.EventSystems;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    public enum SelectableState
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4,
    }

    public enum SelectableTransition
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    }

    // The base of every interactive control: whether it can be used, its state (normal,
    // highlighted, pressed, selected, disabled) shown through a colour tint, a sprite swap or an
    // animation trigger, the registry of enabled controls and navigation between them.
    [AddComponentMenu("UI/Selectable")]
    public class Selectable : UIBehaviour, IMoveHandler, IPointerDownHandler, IPointerUpHandler, IPointerEnterHandler, IPointerExitHandler,
                              ISelectHandler, IDeselectHandler
    {
        protected static Selectable[] s_Selectables = new Selectable[10];
        protected static int s_SelectableCount = 0;
        static bool s_RegistryDirty = false;

        [FormerlySerializedAs("navigation")]
        [SerializeField]
        Navigation m_Navigation = Navigation.Default;
        [FormerlySerializedAs("transition")]
        [SerializeField]
        SelectableTransition m_Transition = SelectableTransition.ColorTint;
        [FormerlySerializedAs("colors")]
        [SerializeField]
        ColorBlock m_Colors = ColorBlock.defaultColorBlock;
        [FormerlySerializedAs("spriteState")]
        [SerializeField]
        SpriteState m_SpriteState;
        [FormerlySerializedAs("animationTriggers")]
        [SerializeField]
        AnimationTriggers m_AnimationTriggers = new AnimationTriggers();
        // Can the Selectable be interacted with?
        [SerializeField]
        bool m_Interactable = true;
        [FormerlySerializedAs("highlightGraphic")]
        [FormerlySerializedAs("m_HighlightGraphic")]
        [SerializeField]
        Graphic m_TargetGraphic;

        bool m_GroupsAllowInteraction = true;
        bool m_PendingRemoval = false;
        readonly List<CanvasGroup> m_CanvasGroupCache = new List<CanvasGroup>();

        protected Selectable()
        {
        }

        public static Selectable[] allSelectablesArray
        {
            get
            {
                PurgeSelectables();
                Selectable[] temp = new Selectable[s_SelectableCount];
                Array.Copy(s_Selectables, temp, s_SelectableCount);
                return temp;
            }
        }

        // As stored: it may still count controls disabled since the last purge.
        public static int selectableCount
        {
            get { return s_SelectableCount; }
        }

        [Obsolete("Replaced with allSelectablesArray to have better performance when disabling a element", false)]
        public static List<Selectable> allSelectablesList
        {
            get { return new List<Selectable>(allSelectablesArray); }
        }

        public static int CopyAllSelectables(Selectable[] selectables)
        {
            PurgeSelectables();
            int copyCount = selectables.Length < s_SelectableCount ? selectables.Length : s_SelectableCount;
            Array.Copy(s_Selectables, selectables, copyCount);
            return copyCount;
        }

        public Navigation navigation
        {
            get { return m_Navigation; }
            set { SetAndRefresh(PropertyChange.SetValue(ref m_Navigation, value)); }
        }

        public SelectableTransition transition
        {
            get { return m_Transition; }
            set { SetAndRefresh(PropertyChange.SetValue(ref m_Transition, value)); }
        }

        public ColorBlock colors
        {
            get { return m_Colors; }
            set { SetAndRefresh(PropertyChange.SetValue(ref m_Colors, value)); }
        }

        public SpriteState spriteState
        {
            get { return m_SpriteState; }
            set { SetAndRefresh(PropertyChange.SetValue(ref m_SpriteState, value)); }
        }

        public AnimationTriggers animationTriggers
        {
            get { return m_AnimationTriggers; }
            set { SetAndRefresh(PropertyChange.SetReference(ref m_AnimationTriggers, value)); }
        }

        public Graphic targetGraphic
        {
            get { return m_TargetGraphic; }
            set { SetAndRefresh(PropertyChange.SetReference(ref m_TargetGraphic, value)); }
        }

        // Turning it off while selected also clears the selection.
        public bool interactable
        {
            get { return m_Interactable; }
            set
            {
                if (!PropertyChange.SetValue(ref m_Interactable, value))
                    return;
                if (!m_Interactable && EventSystem.current != null && EventSystem.current.currentSelectedGameObject == gameObject)
                    EventSystem.current.SetSelectedGameObject(null);
                OnPropertyChanged();
            }
        }

        protected bool isPointerInside { get; set; }
        protected bool isPointerDown { get; set; }
        protected bool hasSelection { get; set; }

        // Stores without a state refresh.
        public ImageGraphic targetImage
        {
            get { return m_TargetGraphic as ImageGraphic; }
            set { m_TargetGraphic = value; }
        }

        public Animator animator
        {
            get { return GetComponent<Animator>(); }
        }

        protected override void Awake()
        {
            if (m_TargetGraphic == null)
                m_TargetGraphic = GetComponent<Graphic>();
        }

        // Walks up the canvas groups until one says to ignore its parents; any group with
        // interaction off on the way disables the control.
        protected override void OnCanvasGroupChanged()
        {
            bool groupAllowInteraction = true;
            Transform t = transform;
            while (t != null)
            {
                t.GetComponents(m_CanvasGroupCache);
                bool shouldBreak = false;
                for (int i = 0; i < m_CanvasGroupCache.Count; i++)
                {
                    if (!m_CanvasGroupCache[i].interactable)
                    {
                        groupAllowInteraction = false;
                        shouldBreak = true;
                    }
                    if (m_CanvasGroupCache[i].ignoreParentGroups)
                        shouldBreak = true;
                }
                if (shouldBreak)
                    break;
                t = t.parent;
            }
            if (groupAllowInteraction != m_GroupsAllowInteraction)
            {
                m_GroupsAllowInteraction = groupAllowInteraction;
                OnPropertyChanged();
            }
        }

        public virtual bool IsInteractable()
        {
            return m_GroupsAllowInteraction && m_Interactable;
        }

        protected override void OnDidApplyAnimationProperties()
        {
            OnPropertyChanged();
        }

        // A control disabled and enabled again before a purge is purged out by its own enable and
        // appended once, so it is never listed twice.
        protected override void OnEnable()
        {
            base.OnEnable();
            PurgeSelectables();
            m_PendingRemoval = false;
            if (s_SelectableCount == s_Selectables.Length)
            {
                Selectable[] temp = new Selectable[s_Selectables.Length * 2];
                Array.Copy(s_Selectables, temp, s_Selectables.Length);
                s_Selectables = temp;
            }
            s_Selectables[s_SelectableCount++] = this;
            isPointerDown = false;
            TransitionToState(CurrentState, true);
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            OnCanvasGroupChanged();
        }

        void SetAndRefresh(bool changed)
        {
            if (changed)
                OnPropertyChanged();
        }

        protected void OnPropertyChanged()
        {
            TransitionToState(CurrentState, false);
        }

        protected override void OnDisable()
        {
            m_PendingRemoval = true;
            s_RegistryDirty = true;
            ClearStateInstantly();
            base.OnDisable();
        }

        // Drops destroyed entries and those disabled since; the order is not kept.
        static void PurgeSelectables()
        {
            if (!s_RegistryDirty)
                return;
            for (int i = s_SelectableCount - 1; i >= 0; --i)
            {
                Selectable entry = s_Selectables[i];
                if (entry == null || entry.m_PendingRemoval)
                {
                    s_SelectableCount--;
                    s_Selectables[i] = s_Selectables[s_SelectableCount];
                }
            }
            s_RegistryDirty = false;
        }

        protected SelectableState CurrentState
        {
            get
            {
                if (!IsInteractable())
                    return SelectableState.Disabled;
                if (isPointerDown)
                    return SelectableState.Pressed;
                if (hasSelection)
                    return SelectableState.Selected;
                if (isPointerInside)
                    return SelectableState.Highlighted;
                return SelectableState.Normal;
            }
        }

        protected virtual void ClearStateInstantly()
        {
            string triggerName = m_AnimationTriggers.normalTrigger;
            isPointerInside = false;
            isPointerDown = false;
            hasSelection = false;
            switch (m_Transition)
            {
                case SelectableTransition.ColorTint:
                    TintTo(Color.white, true);
                    break;
                case SelectableTransition.SpriteSwap:
                    SwapSprite(null);
                    break;
                case SelectableTransition.Animation:
                    FireTrigger(triggerName);
                    break;
            }
        }

        protected virtual void TransitionToState(SelectableState state, bool instant)
        {
            if (!gameObject.activeInHierarchy)
                return;
            Color tintColor;
            Sprite transitionSprite;
            string triggerName;
            switch (state)
            {
                case SelectableState.Normal:
                    tintColor = m_Colors.normalColor;
                    transitionSprite = null;
                    triggerName = m_AnimationTriggers.normalTrigger;
                    break;
                case SelectableState.Highlighted:
                    tintColor = m_Colors.highlightedColor;
                    transitionSprite = m_SpriteState.highlightedSprite;
                    triggerName = m_AnimationTriggers.highlightedTrigger;
                    break;
                case SelectableState.Pressed:
                    tintColor = m_Colors.pressedColor;
                    transitionSprite = m_SpriteState.pressedSprite;
                    triggerName = m_AnimationTriggers.pressedTrigger;
                    break;
                case SelectableState.Selected:
                    tintColor = m_Colors.selectedColor;
                    transitionSprite = m_SpriteState.selectedSprite;
                    triggerName = m_AnimationTriggers.selectedTrigger;
                    break;
                case SelectableState.Disabled:
                    tintColor = m_Colors.disabledColor;
                    transitionSprite = m_SpriteState.disabledSprite;
                    triggerName = m_AnimationTriggers.disabledTrigger;
                    break;
                default:
                    tintColor = Color.black;
                    transitionSprite = null;
                    triggerName = string.Empty;
                    break;
            }
            switch (m_Transition)
            {
                case SelectableTransition.ColorTint:
                    TintTo(tintColor * m_Colors.colorMultiplier, instant);
                    break;
                case SelectableTransition.SpriteSwap:
                    SwapSprite(transitionSprite);
                    break;
                case SelectableTransition.Animation:
                    FireTrigger(triggerName);
                    break;
            }
        }

        // The best control ahead in a world direction: close and well aligned, score cos / distance.
        // Equal scores keep the earlier registry entry; nothing ahead gives none.
        protected Selectable FindSelectable(Vector3 dir)
        {
            dir = dir.normalized;
            Vector3 localDir = Quaternion.Inverse(transform.rotation) * dir;
            Vector3 pos = transform.TransformPoint(PointOnRectEdge(transform as RectTransform, localDir));
            float maxScore = Mathf.NegativeInfinity;
            Selectable bestPick = null;
            PurgeSelectables();
            for (int i = 0; i < s_SelectableCount; ++i)
            {
                Selectable sel = s_Selectables[i];
                if (sel == this)
                    continue;
                if (!sel.IsInteractable() || sel.navigation.mode == NavigationMode.None)
                    continue;
                RectTransform selRect = sel.transform as RectTransform;
                Vector3 selCenter = selRect != null ? (Vector3)selRect.rect.center : Vector3.zero;
                Vector3 myVector = sel.transform.TransformPoint(selCenter) - pos;
                float dot = Vector3.Dot(dir, myVector);
                if (dot <= 0)
                    continue;
                float score = dot / myVector.sqrMagnitude;
                if (score > maxScore)
                {
                    maxScore = score;
                    bestPick = sel;
                }
            }
            return bestPick;
        }

        static Vector3 PointOnRectEdge(RectTransform rect, Vector2 dir)
        {
            if (rect == null)
                return Vector3.zero;
            if (dir != Vector2.zero)
                dir /= Mathf.Max(Mathf.Abs(dir.x), Mathf.Abs(dir.y));
            dir = rect.rect.center + Vector2.Scale(rect.rect.size, dir * 0.5f);
            return dir;
        }

        protected void NavigateTo(AxisEventData eventData, Selectable sel)
        {
            if (sel != null && sel.IsActive())
                eventData.selectedObject = sel.gameObject;
        }

        public virtual Selectable FindSelectableLeft()
        {
            return FindInDirection(m_Navigation.selectOnLeft, NavigationMode.Horizontal, Vector3.left);
        }

        public virtual Selectable FindSelectableRight()
        {
            return FindInDirection(m_Navigation.selectOnRight, NavigationMode.Horizontal, Vector3.right);
        }

        public virtual Selectable FindSelectableUp()
        {
            return FindInDirection(m_Navigation.selectOnUp, NavigationMode.Vertical, Vector3.up);
        }

        public virtual Selectable FindSelectableDown()
        {
            return FindInDirection(m_Navigation.selectOnDown, NavigationMode.Vertical, Vector3.down);
        }

        // Explicit answers its neighbour, even none; otherwise a search when the mode has the bit.
        Selectable FindInDirection(Selectable explicitNeighbour, NavigationMode bit, Vector3 localDirection)
        {
            if (m_Navigation.mode == NavigationMode.Explicit)
                return explicitNeighbour;
            if ((m_Navigation.mode & bit) != 0)
                return FindSelectable(transform.rotation * localDirection);
            return null;
        }

        public virtual void OnMove(AxisEventData eventData)
        {
            switch (eventData.moveDir)
            {
                case MoveDirection.Right:
                    NavigateTo(eventData, FindSelectableRight());
                    break;
                case MoveDirection.Up:
                    NavigateTo(eventData, FindSelectableUp());
                    break;
                case MoveDirection.Left:
                    NavigateTo(eventData, FindSelectableLeft());
                    break;
                case MoveDirection.Down:
                    NavigateTo(eventData, FindSelectableDown());
                    break;
            }
        }

        void TintTo(Color targetColor, bool instant)
        {
            if (m_TargetGraphic == null)
                return;
            m_TargetGraphic.FadeToColor(targetColor, instant ? 0f : m_Colors.fadeDuration, true, true);
        }

        void SwapSprite(Sprite newSprite)
        {
            if (targetImage == null)
                return;
            targetImage.overrideSprite = newSprite;
        }

        void FireTrigger(string triggername)
        {
            if (transition != SelectableTransition.Animation || animator == null || !animator.isActiveAndEnabled || !animator.hasBoundPlayables ||
                string.IsNullOrEmpty(triggername))
                return;
            animator.ResetTrigger(m_AnimationTriggers.normalTrigger);
            animator.ResetTrigger(m_AnimationTriggers.highlightedTrigger);
            animator.ResetTrigger(m_AnimationTriggers.pressedTrigger);
            animator.ResetTrigger(m_AnimationTriggers.selectedTrigger);
            animator.ResetTrigger(m_AnimationTriggers.disabledTrigger);
            animator.SetTrigger(triggername);
        }

        protected bool IsHighlighted()
        {
            if (!IsActive() || !IsInteractable())
                return false;
            return isPointerInside && !isPointerDown && !hasSelection;
        }

        protected bool IsPressed()
        {
            if (!IsActive() || !IsInteractable())
                return false;
            return isPointerDown;
        }

        // A disabled control keeps its disabled look while its flags change underneath.
        protected void RefreshState()
        {
            if (!IsActive() || !IsInteractable())
                return;
            TransitionToState(CurrentState, false);
        }

        // Only the left button presses; a control with navigation None is pressed without taking
        // the selection.
        public virtual void OnPointerDown(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            if (IsInteractable() && navigation.mode != NavigationMode.None && EventSystem.current != null)
                EventSystem.current.SetSelectedGameObject(gameObject, eventData);
            isPointerDown = true;
            RefreshState();
        }

        public virtual void OnPointerUp(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            isPointerDown = false;
            RefreshState();
        }

        public virtual void OnPointerEnter(PointerEventData eventData)
        {
            isPointerInside = true;
            RefreshState();
        }

        public virtual void OnPointerExit(PointerEventData eventData)
        {
            isPointerInside = false;
            RefreshState();
        }

        public virtual void OnSelect(BaseEventData eventData)
        {
            hasSelection = true;
            RefreshState();
        }

        public virtual void OnDeselect(BaseEventData eventData)
        {
            hasSelection = false;
            RefreshState();
        }

        public virtual void Select()
        {
            if (EventSystem.current == null || EventSystem.current.alreadySelecting)
                return;
            EventSystem.current.SetSelectedGameObject(gameObject);
        }
    }
}
