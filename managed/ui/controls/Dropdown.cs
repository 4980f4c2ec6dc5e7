using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // A control showing the caption of its current option; a tap or submit opens a list of every
    // option, built from the template on each open, on its own sorted canvas over a blocker that
    // closes it when tapped elsewhere.
    [AddComponentMenu("UI/Dropdown")]
    public class Dropdown : Selectable, IPointerClickHandler, ISubmitHandler, ICancelHandler
    {
        const int kListSortingOrder = 30000;
        const string kValueMarker = "Dropdown.value";
        const string kNoTemplateMessage =
            "The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle component serving as the item.";
        const string kNoItemMessage = "The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.";
        const string kItemParentMessage = "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
        const string kItemTextMessage = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.";
        const string kItemImageMessage = "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.";

        [SerializeField]
        RectTransform m_Template;
        [SerializeField]
        Text m_CaptionText;
        [SerializeField]
        ImageGraphic m_CaptionImage;
        [SerializeField]
        Text m_ItemText;
        [SerializeField]
        ImageGraphic m_ItemImage;
        [SerializeField]
        int m_Value;
        [SerializeField]
        DropdownOptionList m_Options = new DropdownOptionList();
        [SerializeField]
        DropdownValueChangedEvent m_OnValueChanged = new DropdownValueChangedEvent();
        [SerializeField]
        float m_AlphaFadeSpeed = 0.15f;

        GameObject m_Dropdown;
        GameObject m_Blocker;
        List<DropdownListItem> m_Items = new List<DropdownListItem>();
        TweenRunner<FloatTween> m_AlphaTweenRunner;
        bool validTemplate = false;

        static readonly DropdownOption s_NoOptionData = new DropdownOption();

        protected Dropdown()
        {
        }

        public RectTransform template
        {
            get { return m_Template; }
            set
            {
                m_Template = value;
                RefreshCaption();
            }
        }

        public Text captionText
        {
            get { return m_CaptionText; }
            set
            {
                m_CaptionText = value;
                RefreshCaption();
            }
        }

        public ImageGraphic captionImage
        {
            get { return m_CaptionImage; }
            set
            {
                m_CaptionImage = value;
                RefreshCaption();
            }
        }

        public Text itemText
        {
            get { return m_ItemText; }
            set
            {
                m_ItemText = value;
                RefreshCaption();
            }
        }

        public ImageGraphic itemImage
        {
            get { return m_ItemImage; }
            set
            {
                m_ItemImage = value;
                RefreshCaption();
            }
        }

        public List<DropdownOption> options
        {
            get { return m_Options.options; }
            set
            {
                m_Options.options = value;
                RefreshCaption();
            }
        }

        public DropdownValueChangedEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        public float alphaFadeSpeed
        {
            get { return m_AlphaFadeSpeed; }
            set { m_AlphaFadeSpeed = value; }
        }

        public int value
        {
            get { return m_Value; }
            set { Set(value); }
        }

        public void SetValueWithoutNotify(int input)
        {
            Set(input, false);
        }

        // Nothing for the current value or without options; otherwise clamped to the options.
        void Set(int value, bool sendCallback = true)
        {
            if (value == m_Value || options.Count == 0)
                return;
            m_Value = Mathf.Clamp(value, 0, options.Count - 1);
            RefreshCaption();
            if (sendCallback)
            {
                UISystemProfilerApi.AddMarker(kValueMarker, this);
                m_OnValueChanged.Invoke(m_Value);
            }
        }

        protected override void Awake()
        {
            base.Awake();
            m_AlphaTweenRunner = new TweenRunner<FloatTween>();
            m_AlphaTweenRunner.Init(this);
            if (m_CaptionImage)
                m_CaptionImage.enabled = (m_CaptionImage.sprite != null);
            if (m_Template)
                m_Template.gameObject.SetActive(false);
        }

        protected override void Start()
        {
            base.Start();
            RefreshCaption();
        }

        protected override void OnDisable()
        {
            ImmediateDestroyListObject();
            if (m_Blocker != null)
                DestroyBlocker(m_Blocker);
            m_Blocker = null;
            base.OnDisable();
        }

        // Shows the current option, or the empty option when there are none.
        public void RefreshCaption()
        {
            DropdownOption data = s_NoOptionData;
            if (options.Count > 0)
                data = options[Mathf.Clamp(m_Value, 0, options.Count - 1)];
            if (m_CaptionText)
                m_CaptionText.text = data.text != null ? data.text : "";
            if (m_CaptionImage)
            {
                m_CaptionImage.sprite = data.image;
                m_CaptionImage.enabled = (m_CaptionImage.sprite != null);
            }
        }

        public void AddOptions(List<DropdownOption> options)
        {
            this.options.AddRange(options);
            RefreshCaption();
        }

        public void AddOptions(List<string> options)
        {
            for (int i = 0; i < options.Count; i++)
                this.options.Add(new DropdownOption(options[i]));
            RefreshCaption();
        }

        public void AddOptions(List<Sprite> options)
        {
            for (int i = 0; i < options.Count; i++)
                this.options.Add(new DropdownOption(options[i]));
            RefreshCaption();
        }

        public void ClearOptions()
        {
            options.Clear();
            m_Value = 0;
            RefreshCaption();
        }

        // The existing component of the type on the object, else a new one.
        public static T GetOrAddComponent<T>(GameObject go) where T : Component
        {
            T comp = go.GetComponent<T>();
            if (!comp)
                comp = go.AddComponent<T>();
            return comp;
        }

        // The first canvas above the transform, the transform itself left out.
        static Canvas FindParentCanvas(Transform child)
        {
            Transform parentTransform = child.parent;
            while (parentTransform != null)
            {
                Canvas parentCanvas = parentTransform.GetComponent<Canvas>();
                if (parentCanvas != null)
                    return parentCanvas;
                parentTransform = parentTransform.parent;
            }
            return null;
        }

        // The list and the blocker take the raycasters of the canvas above the template, or a
        // graphic raycaster when there is none.
        void AddRaycasters(GameObject target)
        {
            Canvas parentCanvas = FindParentCanvas(m_Template);
            if (parentCanvas == null)
            {
                GetOrAddComponent<GraphicRaycaster>(target);
                return;
            }
            Component[] components = parentCanvas.GetComponents<BaseRaycaster>();
            for (int i = 0; i < components.Length; i++)
            {
                Type raycasterType = components[i].GetType();
                if (target.GetComponent(raycasterType) == null)
                    target.AddComponent(raycasterType);
            }
        }

        // Checks the template once and prepares it: an item behaviour on its toggle, a canvas
        // sorted above everything, raycasters and a canvas group for the fade.
        void SetupTemplate()
        {
            validTemplate = false;
            if (!m_Template)
            {
                Debug.LogError(kNoTemplateMessage, this);
                return;
            }
            GameObject templateGo = m_Template.gameObject;
            templateGo.SetActive(true);
            Toggle itemToggle = m_Template.GetComponentInChildren<Toggle>();
            validTemplate = true;
            if (!itemToggle || itemToggle.transform == template)
            {
                validTemplate = false;
                Debug.LogError(kNoItemMessage, template);
            }
            else if (!(itemToggle.transform.parent is RectTransform))
            {
                validTemplate = false;
                Debug.LogError(kItemParentMessage, template);
            }
            else if (itemText != null && !itemText.transform.IsChildOf(itemToggle.transform))
            {
                validTemplate = false;
                Debug.LogError(kItemTextMessage, template);
            }
            else if (itemImage != null && !itemImage.transform.IsChildOf(itemToggle.transform))
            {
                validTemplate = false;
                Debug.LogError(kItemImageMessage, template);
            }
            if (!validTemplate)
            {
                templateGo.SetActive(false);
                return;
            }
            DropdownListItem item = itemToggle.gameObject.AddComponent<DropdownListItem>();
            item.text = m_ItemText;
            item.image = m_ItemImage;
            item.toggle = itemToggle;
            item.rectTransform = (RectTransform)itemToggle.transform;
            Canvas popupCanvas = GetOrAddComponent<Canvas>(templateGo);
            popupCanvas.overrideSorting = true;
            popupCanvas.sortingOrder = kListSortingOrder;
            AddRaycasters(templateGo);
            GetOrAddComponent<CanvasGroup>(templateGo);
            templateGo.SetActive(false);
            validTemplate = true;
        }

        public virtual void OnPointerClick(PointerEventData eventData)
        {
            ShowList();
        }

        public virtual void OnSubmit(BaseEventData eventData)
        {
            ShowList();
        }

        public virtual void OnCancel(BaseEventData eventData)
        {
            HideList();
        }

        // Does nothing while a list is open or still fading out.
        public void ShowList()
        {
            if (!IsActive() || !IsInteractable() || m_Dropdown != null)
                return;
            List<Canvas> list = ListPool<Canvas>.Get();
            gameObject.GetComponentsInParent(false, list);
            if (list.Count == 0)
            {
                ListPool<Canvas>.Release(list);
                return;
            }
            Canvas rootCanvas = list[list.Count - 1];
            for (int i = 0; i < list.Count; i++)
            {
                if (list[i].isRootCanvas)
                {
                    rootCanvas = list[i];
                    break;
                }
            }
            ListPool<Canvas>.Release(list);
            if (!validTemplate)
            {
                SetupTemplate();
                if (!validTemplate)
                    return;
            }

            m_Template.gameObject.SetActive(true);
            m_Template.GetComponent<Canvas>().sortingLayerID = rootCanvas.sortingLayerID;
            m_Dropdown = CreateListObject(m_Template.gameObject);
            m_Dropdown.name = "Dropdown List";
            m_Dropdown.SetActive(true);
            RectTransform dropdownRectTransform = m_Dropdown.transform as RectTransform;
            dropdownRectTransform.SetParent(m_Template.transform.parent, false);

            DropdownListItem itemTemplate = m_Dropdown.GetComponentInChildren<DropdownListItem>();
            RectTransform contentRectTransform = itemTemplate.rectTransform.parent as RectTransform;
            itemTemplate.rectTransform.gameObject.SetActive(true);

            Rect dropdownContentRect = contentRectTransform.rect;
            Rect itemTemplateRect = itemTemplate.rectTransform.rect;
            Vector2 itemPosition = itemTemplate.rectTransform.localPosition;
            Vector2 offsetMin = itemTemplateRect.min - dropdownContentRect.min + itemPosition;
            Vector2 offsetMax = itemTemplateRect.max - dropdownContentRect.max + itemPosition;
            Vector2 itemSize = itemTemplateRect.size;

            m_Items.Clear();
            Toggle prev = null;
            for (int i = 0; i < options.Count; ++i)
            {
                DropdownListItem item = AddItem(options[i], itemTemplate, m_Items);
                if (item == null)
                    continue;
                Toggle itemToggle = item.toggle;
                itemToggle.isOn = value == i;
                itemToggle.onValueChanged.AddListener(x => OnSelectItem(itemToggle));
                if (itemToggle.isOn)
                    itemToggle.Select();
                if (prev != null)
                {
                    Navigation prevNav = prev.navigation;
                    Navigation toggleNav = itemToggle.navigation;
                    prevNav.mode = NavigationMode.Explicit;
                    toggleNav.mode = NavigationMode.Explicit;
                    prevNav.selectOnDown = itemToggle;
                    prevNav.selectOnRight = itemToggle;
                    toggleNav.selectOnLeft = prev;
                    toggleNav.selectOnUp = prev;
                    prev.navigation = prevNav;
                    itemToggle.navigation = toggleNav;
                }
                prev = itemToggle;
            }

            // The content holds the items exactly; the list is never taller than its content.
            Vector2 sizeDelta = contentRectTransform.sizeDelta;
            sizeDelta.y = itemSize.y * m_Items.Count + offsetMin.y - offsetMax.y;
            contentRectTransform.sizeDelta = sizeDelta;
            float extraSpace = dropdownRectTransform.rect.height - contentRectTransform.rect.height;
            if (extraSpace > 0)
                dropdownRectTransform.sizeDelta = new Vector2(dropdownRectTransform.sizeDelta.x, dropdownRectTransform.sizeDelta.y - extraSpace);

            FlipWhenOutside(dropdownRectTransform, rootCanvas.transform as RectTransform);

            for (int i = 0; i < m_Items.Count; i++)
            {
                RectTransform itemRect = m_Items[i].rectTransform;
                itemRect.anchorMin = new Vector2(itemRect.anchorMin.x, 0);
                itemRect.anchorMax = new Vector2(itemRect.anchorMax.x, 0);
                itemRect.anchoredPosition =
                    new Vector2(itemRect.anchoredPosition.x, offsetMin.y + itemSize.y * (m_Items.Count - 1 - i) + itemSize.y * itemRect.pivot.y);
                itemRect.sizeDelta = new Vector2(itemRect.sizeDelta.x, itemSize.y);
            }

            AlphaFadeList(m_AlphaFadeSpeed, 0f, 1f);
            m_Template.gameObject.SetActive(false);
            itemTemplate.gameObject.SetActive(false);
            m_Blocker = CreateBlocker(rootCanvas);
        }

        // A list reaching past the root canvas on an axis is mirrored on that axis (below the
        // drop-down becomes above it); the corners are read once, before any mirroring.
        static void FlipWhenOutside(RectTransform listRect, RectTransform rootCanvasRect)
        {
            Vector3[] corners = new Vector3[4];
            listRect.GetWorldCorners(corners);
            Rect rootRect = rootCanvasRect.rect;
            for (int axis = 0; axis < 2; axis++)
            {
                bool outside = false;
                for (int i = 0; i < 4; i++)
                {
                    Vector3 corner = rootCanvasRect.InverseTransformPoint(corners[i]);
                    if ((corner[axis] < rootRect.min[axis] && !Mathf.Approximately(corner[axis], rootRect.min[axis])) ||
                        (corner[axis] > rootRect.max[axis] && !Mathf.Approximately(corner[axis], rootRect.max[axis])))
                    {
                        outside = true;
                        break;
                    }
                }
                if (outside)
                    RectTransformUtility.MirrorLayoutOnAxis(listRect, axis, false, false);
            }
        }

        // A transparent full-canvas button just below the list: a tap anywhere else closes it.
        protected virtual GameObject CreateBlocker(Canvas rootCanvas)
        {
            GameObject blocker = new GameObject("Blocker", typeof(RectTransform));
            RectTransform blockerRect = (RectTransform)blocker.transform;
            blockerRect.SetParent(rootCanvas.transform, false);
            blockerRect.anchorMin = Vector2.zero;
            blockerRect.anchorMax = Vector2.one;
            blockerRect.sizeDelta = Vector2.zero;
            Canvas blockerCanvas = blocker.AddComponent<Canvas>();
            blockerCanvas.overrideSorting = true;
            Canvas dropdownCanvas = m_Dropdown.GetComponent<Canvas>();
            blockerCanvas.sortingLayerID = dropdownCanvas.sortingLayerID;
            blockerCanvas.sortingOrder = dropdownCanvas.sortingOrder - 1;
            AddRaycasters(blocker);
            ImageGraphic blockerImage = blocker.AddComponent<ImageGraphic>();
            blockerImage.color = Color.clear;
            Button blockerButton = blocker.AddComponent<Button>();
            blockerButton.onClick.AddListener(HideList);
            return blocker;
        }

        protected virtual void DestroyBlocker(GameObject blocker)
        {
            Destroy(blocker);
        }

        protected virtual GameObject CreateListObject(GameObject template)
        {
            return (GameObject)Instantiate(template);
        }

        protected virtual void DestroyListObject(GameObject dropdownList)
        {
            Destroy(dropdownList);
        }

        protected virtual DropdownListItem CreateItemObject(DropdownListItem itemTemplate)
        {
            return (DropdownListItem)Instantiate(itemTemplate);
        }

        // Items go with the list object.
        protected virtual void DestroyItemObject(DropdownListItem item)
        {
        }

        DropdownListItem AddItem(DropdownOption data, DropdownListItem itemTemplate, List<DropdownListItem> items)
        {
            DropdownListItem item = CreateItemObject(itemTemplate);
            item.rectTransform.SetParent(itemTemplate.rectTransform.parent, false);
            item.gameObject.SetActive(true);
            item.gameObject.name = "Item " + items.Count + (data.text != null ? ": " + data.text : "");
            if (item.toggle != null)
                item.toggle.isOn = false;
            if (item.text)
                item.text.text = data.text;
            if (item.image)
            {
                item.image.sprite = data.image;
                item.image.enabled = (item.image.sprite != null);
            }
            items.Add(item);
            return item;
        }

        void AlphaFadeList(float duration, float alpha)
        {
            CanvasGroup group = m_Dropdown.GetComponent<CanvasGroup>();
            AlphaFadeList(duration, group.alpha, alpha);
        }

        void AlphaFadeList(float duration, float start, float end)
        {
            if (end.Equals(start))
                return;
            FloatTween tween = new FloatTween { duration = duration, startValue = start, targetValue = end };
            tween.AddOnChangedCallback(SetAlpha);
            tween.ignoreTimeScale = true;
            m_AlphaTweenRunner.StartTween(tween);
        }

        void SetAlpha(float alpha)
        {
            if (!m_Dropdown)
                return;
            CanvasGroup group = m_Dropdown.GetComponent<CanvasGroup>();
            group.alpha = alpha;
        }

        // Fades the list out and destroys it after the fade in real time; the blocker goes at
        // once and the drop-down takes the selection back.
        public void HideList()
        {
            if (m_Dropdown != null)
            {
                AlphaFadeList(m_AlphaFadeSpeed, 0f);
                // A value-changed listener may have disabled the drop-down.
                if (IsActive())
                    StartCoroutine(DelayedDestroyListObject(m_AlphaFadeSpeed));
            }
            if (m_Blocker != null)
                DestroyBlocker(m_Blocker);
            m_Blocker = null;
            Select();
        }

        IEnumerator DelayedDestroyListObject(float delay)
        {
            yield return new WaitForSecondsRealtime(delay);
            ImmediateDestroyListObject();
        }

        void ImmediateDestroyListObject()
        {
            for (int i = 0; i < m_Items.Count; i++)
            {
                if (m_Items[i] != null)
                    DestroyItemObject(m_Items[i]);
            }
            m_Items.Clear();
            if (m_Dropdown != null)
                DestroyListObject(m_Dropdown);
            m_Dropdown = null;
        }

        // The content's first child is the inactive item template, so an item's option index is
        // its sibling index less one.
        void OnSelectItem(Toggle toggle)
        {
            if (!toggle.isOn)
                toggle.isOn = true;
            int selectedIndex = -1;
            Transform tr = toggle.transform;
            Transform parent = tr.parent;
            for (int i = 0; i < parent.childCount; i++)
            {
                if (parent.GetChild(i) == tr)
                {
                    selectedIndex = i - 1;
                    break;
                }
            }
            if (selectedIndex < 0)
                return;
            value = selectedIndex;
            HideList();
        }
    }
}
