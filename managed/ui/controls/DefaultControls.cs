using System;

namespace VuzadEngine.UI
{
    // Makes the game objects the default controls are built of; a host may make them its own way.
    public interface IControlObjectFactory
    {
        GameObject CreateGameObject(string name, params Type[] components);
    }

    // A new game object of that name with the components added in order.
    public class RuntimeControlObjectFactory : IControlObjectFactory
    {
        public static readonly RuntimeControlObjectFactory instance = new RuntimeControlObjectFactory();

        public GameObject CreateGameObject(string name, params Type[] components)
        {
            return new GameObject(name, components);
        }
    }

    // The sprites the default controls draw with; any of them may be none.
    public struct DefaultControlSprites
    {
        public Sprite standardSprite;
        public Sprite backgroundSprite;
        public Sprite inputFieldSprite;
        public Sprite knobSprite;
        public Sprite checkmarkSprite;
        public Sprite dropdownArrowSprite;
        public Sprite maskSprite;
    }

    // Builds ready-to-use hierarchies for the standard controls, each returned as its unparented
    // root. Every object carries a rect transform; the selectables keep the default colour block.
    public static class DefaultControls
    {
        static IControlObjectFactory s_Factory = RuntimeControlObjectFactory.instance;

        const float kWidth = 160f;
        const float kThickHeight = 30f;
        const float kThinHeight = 20f;
        static readonly Vector2 s_ThickElementSize = new Vector2(kWidth, kThickHeight);
        static readonly Vector2 s_ThinElementSize = new Vector2(kWidth, kThinHeight);
        static readonly Vector2 s_ImageElementSize = new Vector2(100f, 100f);
        static readonly Color s_DefaultSelectableColor = new Color(1f, 1f, 1f, 1f);
        static readonly Color s_PanelColor = new Color(1f, 1f, 1f, 0.392f);
        static readonly Color s_TextColor = new Color(50f / 255f, 50f / 255f, 50f / 255f, 1f);

        const string kPanelName = "Panel";
        const string kButtonName = "Button";
        const string kTextName = "Text";
        const string kImageName = "Image";
        const string kRawImageName = "RawImage";
        const string kSliderName = "Slider";
        const string kBackgroundName = "Background";
        const string kFillAreaName = "Fill Area";
        const string kFillName = "Fill";
        const string kHandleSlideAreaName = "Handle Slide Area";
        const string kHandleName = "Handle";
        const string kScrollbarName = "Scrollbar";
        const string kSlidingAreaName = "Sliding Area";
        const string kToggleName = "Toggle";
        const string kCheckmarkName = "Checkmark";
        const string kLabelName = "Label";
        const string kInputFieldName = "InputField";
        const string kPlaceholderName = "Placeholder";
        const string kDropdownName = "Dropdown";
        const string kArrowName = "Arrow";
        const string kTemplateName = "Template";
        const string kViewportName = "Viewport";
        const string kContentName = "Content";
        const string kItemName = "Item";
        const string kItemBackgroundName = "Item Background";
        const string kItemCheckmarkName = "Item Checkmark";
        const string kItemLabelName = "Item Label";
        const string kScrollViewName = "Scroll View";
        const string kHorizontalScrollbarName = "Scrollbar Horizontal";
        const string kVerticalScrollbarName = "Scrollbar Vertical";

        const string kDefaultText = "New text";
        const string kPlaceholderText = "Type here...";
        static readonly string[] s_DefaultOptions = { "First option", "Second option", "Third option" };

        public static IControlObjectFactory objectFactory
        {
            get { return s_Factory; }
            internal set { s_Factory = value ?? RuntimeControlObjectFactory.instance; }
        }

        static GameObject CreateObject(string name, Type[] components)
        {
            Type[] all = new Type[components.Length + 1];
            all[0] = typeof(RectTransform);
            Array.Copy(components, 0, all, 1, components.Length);
            return s_Factory.CreateGameObject(name, all);
        }

        static GameObject CreateRoot(string name, Vector2 size, params Type[] components)
        {
            GameObject root = CreateObject(name, components);
            root.GetComponent<RectTransform>().sizeDelta = size;
            return root;
        }

        static GameObject CreateChild(string name, GameObject parent, params Type[] components)
        {
            GameObject child = CreateObject(name, components);
            SetParentAndAlign(child, parent);
            return child;
        }

        // Keeps the child's local placement and puts it and its descendants on the parent's layer.
        static void SetParentAndAlign(GameObject child, GameObject parent)
        {
            if (parent == null)
                return;
            child.transform.SetParent(parent.transform, false);
            SetLayerRecursively(child, parent.layer);
        }

        static void SetLayerRecursively(GameObject gameObject, int layer)
        {
            gameObject.layer = layer;
            Transform transform = gameObject.transform;
            for (int i = 0; i < transform.childCount; i++)
                SetLayerRecursively(transform.GetChild(i).gameObject, layer);
        }

        static void SetDefaultTextValues(Text text)
        {
            text.color = s_TextColor;
            text.AssignDefaultFont();
        }

        static ImageGraphic SlicedImage(GameObject gameObject, Sprite sprite)
        {
            ImageGraphic image = gameObject.GetComponent<ImageGraphic>();
            image.sprite = sprite;
            image.imageType = ImageGraphic.ImageType.Sliced;
            return image;
        }

        static RectTransform Rect(GameObject gameObject)
        {
            return gameObject.GetComponent<RectTransform>();
        }

        static void Fill(RectTransform rect)
        {
            rect.anchorMin = Vector2.zero;
            rect.anchorMax = Vector2.one;
        }

        static void FillWithZeroSize(RectTransform rect)
        {
            Fill(rect);
            rect.sizeDelta = Vector2.zero;
        }

        // As wide as the parent and of the given height, hanging from its top edge.
        static void AlongTheTop(RectTransform rect, Vector2 pivot, float height)
        {
            rect.anchorMin = Vector2.up;
            rect.anchorMax = Vector2.one;
            rect.pivot = pivot;
            rect.anchoredPosition = Vector2.zero;
            rect.sizeDelta = new Vector2(0f, height);
        }

        static void FillWithOffsets(RectTransform rect, Vector2 offsetMin, Vector2 offsetMax)
        {
            Fill(rect);
            rect.offsetMin = offsetMin;
            rect.offsetMax = offsetMax;
        }

        public static GameObject CreatePanel(DefaultControlSprites resources)
        {
            GameObject panel = CreateRoot(kPanelName, s_ThickElementSize, typeof(ImageGraphic));
            RectTransform rect = Rect(panel);
            Fill(rect);
            rect.anchoredPosition = Vector2.zero;
            rect.sizeDelta = Vector2.zero;
            SlicedImage(panel, resources.backgroundSprite).color = s_PanelColor;
            return panel;
        }

        public static GameObject CreateButton(DefaultControlSprites resources)
        {
            GameObject button = CreateRoot(kButtonName, s_ThickElementSize, typeof(ImageGraphic), typeof(Button));
            GameObject label = CreateChild(kTextName, button, typeof(Text));
            SlicedImage(button, resources.standardSprite).color = s_DefaultSelectableColor;

            Text text = label.GetComponent<Text>();
            text.text = kButtonName;
            text.alignment = TextAnchor.MiddleCenter;
            SetDefaultTextValues(text);
            FillWithZeroSize(Rect(label));
            return button;
        }

        public static GameObject CreateText(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kTextName, s_ThickElementSize, typeof(Text));
            Text text = root.GetComponent<Text>();
            text.text = kDefaultText;
            SetDefaultTextValues(text);
            return root;
        }

        public static GameObject CreateImage(DefaultControlSprites resources)
        {
            return CreateRoot(kImageName, s_ImageElementSize, typeof(ImageGraphic));
        }

        public static GameObject CreateRawImage(DefaultControlSprites resources)
        {
            return CreateRoot(kRawImageName, s_ImageElementSize, typeof(RawImage));
        }

        public static GameObject CreateSlider(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kSliderName, s_ThinElementSize, typeof(Slider));
            GameObject background = CreateChild(kBackgroundName, root, typeof(ImageGraphic));
            GameObject fillArea = CreateChild(kFillAreaName, root);
            GameObject fill = CreateChild(kFillName, fillArea, typeof(ImageGraphic));
            GameObject handleArea = CreateChild(kHandleSlideAreaName, root);
            GameObject handle = CreateChild(kHandleName, handleArea, typeof(ImageGraphic));

            SlicedImage(background, resources.backgroundSprite).color = s_DefaultSelectableColor;
            RectTransform backgroundRect = Rect(background);
            backgroundRect.anchorMin = new Vector2(0f, 0.25f);
            backgroundRect.anchorMax = new Vector2(1f, 0.75f);
            backgroundRect.sizeDelta = Vector2.zero;

            RectTransform fillAreaRect = Rect(fillArea);
            fillAreaRect.anchorMin = new Vector2(0f, 0.25f);
            fillAreaRect.anchorMax = new Vector2(1f, 0.75f);
            fillAreaRect.anchoredPosition = new Vector2(-5f, 0f);
            fillAreaRect.sizeDelta = new Vector2(-20f, 0f);

            SlicedImage(fill, resources.standardSprite).color = s_DefaultSelectableColor;
            RectTransform fillRect = Rect(fill);
            fillRect.sizeDelta = new Vector2(10f, 0f);

            RectTransform handleAreaRect = Rect(handleArea);
            handleAreaRect.sizeDelta = new Vector2(-20f, 0f);
            Fill(handleAreaRect);

            ImageGraphic handleImage = handle.GetComponent<ImageGraphic>();
            handleImage.sprite = resources.knobSprite;
            handleImage.color = s_DefaultSelectableColor;
            RectTransform handleRect = Rect(handle);
            handleRect.sizeDelta = new Vector2(20f, 0f);

            Slider slider = root.GetComponent<Slider>();
            slider.fillRect = fillRect;
            slider.handleRect = handleRect;
            slider.targetGraphic = handleImage;
            slider.direction = SliderDirection.LeftToRight;
            return root;
        }

        public static GameObject CreateScrollbar(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kScrollbarName, s_ThinElementSize, typeof(ImageGraphic), typeof(Scrollbar));
            GameObject slidingArea = CreateChild(kSlidingAreaName, root);
            GameObject handle = CreateChild(kHandleName, slidingArea, typeof(ImageGraphic));

            SlicedImage(root, resources.backgroundSprite).color = s_DefaultSelectableColor;
            ImageGraphic handleImage = SlicedImage(handle, resources.standardSprite);
            handleImage.color = s_DefaultSelectableColor;

            RectTransform slidingAreaRect = Rect(slidingArea);
            slidingAreaRect.sizeDelta = new Vector2(-20f, -20f);
            Fill(slidingAreaRect);

            RectTransform handleRect = Rect(handle);
            handleRect.sizeDelta = new Vector2(20f, 20f);

            Scrollbar scrollbar = root.GetComponent<Scrollbar>();
            scrollbar.handleRect = handleRect;
            scrollbar.targetGraphic = handleImage;
            return root;
        }

        public static GameObject CreateToggle(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kToggleName, s_ThinElementSize, typeof(Toggle));
            GameObject background = CreateChild(kBackgroundName, root, typeof(ImageGraphic));
            GameObject checkmark = CreateChild(kCheckmarkName, background, typeof(ImageGraphic));
            GameObject label = CreateChild(kLabelName, root, typeof(Text));

            Toggle toggle = root.GetComponent<Toggle>();
            toggle.isOn = true;

            ImageGraphic backgroundImage = SlicedImage(background, resources.standardSprite);
            backgroundImage.color = s_DefaultSelectableColor;
            ImageGraphic checkmarkImage = checkmark.GetComponent<ImageGraphic>();
            checkmarkImage.sprite = resources.checkmarkSprite;

            Text labelText = label.GetComponent<Text>();
            labelText.text = kToggleName;
            SetDefaultTextValues(labelText);

            toggle.graphic = checkmarkImage;
            toggle.targetGraphic = backgroundImage;

            RectTransform backgroundRect = Rect(background);
            backgroundRect.anchorMin = new Vector2(0f, 1f);
            backgroundRect.anchorMax = new Vector2(0f, 1f);
            backgroundRect.anchoredPosition = new Vector2(10f, -10f);
            backgroundRect.sizeDelta = new Vector2(kThinHeight, kThinHeight);

            RectTransform checkmarkRect = Rect(checkmark);
            checkmarkRect.anchorMin = new Vector2(0.5f, 0.5f);
            checkmarkRect.anchorMax = new Vector2(0.5f, 0.5f);
            checkmarkRect.anchoredPosition = Vector2.zero;
            checkmarkRect.sizeDelta = new Vector2(20f, 20f);

            FillWithOffsets(Rect(label), new Vector2(23f, 1f), new Vector2(-5f, -2f));
            return root;
        }

        // The placeholder also gets the default font, or it would never be drawn; its colour is the
        // text's at half the alpha.
        public static GameObject CreateInputField(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kInputFieldName, s_ThickElementSize, typeof(ImageGraphic), typeof(InputField));
            GameObject placeholder = CreateChild(kPlaceholderName, root, typeof(Text));
            GameObject textObject = CreateChild(kTextName, root, typeof(Text));

            SlicedImage(root, resources.inputFieldSprite).color = s_DefaultSelectableColor;

            Text text = textObject.GetComponent<Text>();
            text.text = "";
            text.supportRichText = false;
            SetDefaultTextValues(text);

            Text placeholderText = placeholder.GetComponent<Text>();
            placeholderText.AssignDefaultFont();
            placeholderText.text = kPlaceholderText;
            placeholderText.fontStyle = FontStyle.Italic;
            Color placeholderColor = text.color;
            placeholderColor.a *= 0.5f;
            placeholderText.color = placeholderColor;

            FillWithOffsets(Rect(textObject), new Vector2(10f, 6f), new Vector2(-10f, -7f));
            FillWithOffsets(Rect(placeholder), new Vector2(10f, 6f), new Vector2(-10f, -7f));

            InputField inputField = root.GetComponent<InputField>();
            inputField.textComponent = text;
            inputField.placeholder = placeholderText;
            return root;
        }

        // A complete scrollbar under the name, parent-and-aligned, turned bottom to top with its
        // rect layout, then set along the parent's right edge at its width after the turn.
        static Scrollbar CreateVerticalScrollbar(DefaultControlSprites resources, string name, GameObject parent)
        {
            GameObject bar = CreateScrollbar(resources);
            bar.name = name;
            SetParentAndAlign(bar, parent);
            Scrollbar scrollbar = bar.GetComponent<Scrollbar>();
            scrollbar.SetDirection(ScrollbarDirection.BottomToTop, true);
            RectTransform rect = Rect(bar);
            rect.anchorMin = Vector2.right;
            rect.anchorMax = Vector2.one;
            rect.pivot = Vector2.one;
            rect.sizeDelta = new Vector2(rect.sizeDelta.x, 0f);
            return scrollbar;
        }

        public static GameObject CreateDropdown(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kDropdownName, s_ThickElementSize, typeof(ImageGraphic), typeof(Dropdown));
            GameObject label = CreateChild(kLabelName, root, typeof(Text));
            GameObject arrow = CreateChild(kArrowName, root, typeof(ImageGraphic));
            GameObject template = CreateChild(kTemplateName, root, typeof(ImageGraphic), typeof(ScrollRect));
            GameObject viewport = CreateChild(kViewportName, template, typeof(ImageGraphic), typeof(Mask));
            GameObject content = CreateChild(kContentName, viewport);
            GameObject item = CreateChild(kItemName, content, typeof(Toggle));
            GameObject itemBackground = CreateChild(kItemBackgroundName, item, typeof(ImageGraphic));
            GameObject itemCheckmark = CreateChild(kItemCheckmarkName, item, typeof(ImageGraphic));
            GameObject itemLabel = CreateChild(kItemLabelName, item, typeof(Text));

            Scrollbar scrollbar = CreateVerticalScrollbar(resources, kScrollbarName, template);

            Text itemLabelText = itemLabel.GetComponent<Text>();
            SetDefaultTextValues(itemLabelText);
            itemLabelText.alignment = TextAnchor.MiddleLeft;

            ImageGraphic itemBackgroundImage = itemBackground.GetComponent<ImageGraphic>();
            itemBackgroundImage.color = new Color(245f / 255f, 245f / 255f, 245f / 255f, 1f);

            ImageGraphic itemCheckmarkImage = itemCheckmark.GetComponent<ImageGraphic>();
            itemCheckmarkImage.sprite = resources.checkmarkSprite;

            Toggle itemToggle = item.GetComponent<Toggle>();
            itemToggle.targetGraphic = itemBackgroundImage;
            itemToggle.graphic = itemCheckmarkImage;
            itemToggle.isOn = true;

            SlicedImage(template, resources.standardSprite);

            ScrollRect templateScrollRect = template.GetComponent<ScrollRect>();
            templateScrollRect.content = Rect(content);
            templateScrollRect.viewport = Rect(viewport);
            templateScrollRect.horizontal = false;
            templateScrollRect.movementType = ScrollMovement.Clamped;
            templateScrollRect.verticalScrollbar = scrollbar;
            templateScrollRect.verticalScrollbarVisibility = ScrollbarVisibility.AutoHideAndExpandViewport;
            templateScrollRect.verticalScrollbarSpacing = -3f;

            viewport.GetComponent<Mask>().showMaskGraphic = false;
            SlicedImage(viewport, resources.maskSprite);

            Text labelText = label.GetComponent<Text>();
            SetDefaultTextValues(labelText);
            labelText.alignment = TextAnchor.MiddleLeft;

            ImageGraphic arrowImage = arrow.GetComponent<ImageGraphic>();
            arrowImage.sprite = resources.dropdownArrowSprite;

            ImageGraphic backgroundImage = SlicedImage(root, resources.standardSprite);
            backgroundImage.color = s_DefaultSelectableColor;

            Dropdown dropdown = root.GetComponent<Dropdown>();
            dropdown.targetGraphic = backgroundImage;
            dropdown.template = Rect(template);
            dropdown.captionText = labelText;
            dropdown.itemText = itemLabelText;
            itemLabelText.text = s_DefaultOptions[0];
            foreach (string option in s_DefaultOptions)
                dropdown.options.Add(new DropdownOption(option));
            dropdown.RefreshCaption();

            FillWithOffsets(Rect(label), new Vector2(10f, 6f), new Vector2(-25f, -7f));

            RectTransform arrowRect = Rect(arrow);
            arrowRect.anchorMin = new Vector2(1f, 0.5f);
            arrowRect.anchorMax = new Vector2(1f, 0.5f);
            arrowRect.sizeDelta = new Vector2(20f, 20f);
            arrowRect.anchoredPosition = new Vector2(-15f, 0f);

            RectTransform templateRect = Rect(template);
            templateRect.anchorMin = Vector2.zero;
            templateRect.anchorMax = Vector2.right;
            templateRect.pivot = new Vector2(0.5f, 1f);
            templateRect.anchoredPosition = new Vector2(0f, 2f);
            templateRect.sizeDelta = new Vector2(0f, 150f);

            RectTransform viewportRect = Rect(viewport);
            viewportRect.anchorMin = Vector2.zero;
            viewportRect.anchorMax = Vector2.one;
            viewportRect.sizeDelta = new Vector2(-18f, 0f);
            viewportRect.pivot = Vector2.up;

            AlongTheTop(Rect(content), new Vector2(0.5f, 1f), 28f);

            RectTransform itemRect = Rect(item);
            itemRect.anchorMin = new Vector2(0f, 0.5f);
            itemRect.anchorMax = new Vector2(1f, 0.5f);
            itemRect.sizeDelta = new Vector2(0f, 20f);

            FillWithZeroSize(Rect(itemBackground));

            RectTransform itemCheckmarkRect = Rect(itemCheckmark);
            itemCheckmarkRect.anchorMin = new Vector2(0f, 0.5f);
            itemCheckmarkRect.anchorMax = new Vector2(0f, 0.5f);
            itemCheckmarkRect.sizeDelta = new Vector2(20f, 20f);
            itemCheckmarkRect.anchoredPosition = new Vector2(10f, 0f);

            FillWithOffsets(Rect(itemLabel), new Vector2(20f, 1f), new Vector2(-10f, -2f));

            template.SetActive(false);
            return root;
        }

        public static GameObject CreateScrollView(DefaultControlSprites resources)
        {
            GameObject root = CreateRoot(kScrollViewName, new Vector2(200f, 200f), typeof(ImageGraphic), typeof(ScrollRect));
            GameObject viewport = CreateChild(kViewportName, root, typeof(ImageGraphic), typeof(Mask));
            GameObject content = CreateChild(kContentName, viewport);

            GameObject horizontal = CreateScrollbar(resources);
            horizontal.name = kHorizontalScrollbarName;
            SetParentAndAlign(horizontal, root);
            RectTransform horizontalRect = Rect(horizontal);
            horizontalRect.anchorMin = Vector2.zero;
            horizontalRect.anchorMax = Vector2.right;
            horizontalRect.pivot = Vector2.zero;
            horizontalRect.sizeDelta = new Vector2(0f, horizontalRect.sizeDelta.y);

            Scrollbar vertical = CreateVerticalScrollbar(resources, kVerticalScrollbarName, root);

            RectTransform viewportRect = Rect(viewport);
            FillWithZeroSize(viewportRect);
            viewportRect.pivot = Vector2.up;

            RectTransform contentRect = Rect(content);
            AlongTheTop(contentRect, Vector2.up, 300f);

            ScrollRect scrollRect = root.GetComponent<ScrollRect>();
            scrollRect.content = contentRect;
            scrollRect.viewport = viewportRect;
            scrollRect.horizontalScrollbar = horizontal.GetComponent<Scrollbar>();
            scrollRect.verticalScrollbar = vertical;
            scrollRect.horizontalScrollbarVisibility = ScrollbarVisibility.AutoHideAndExpandViewport;
            scrollRect.verticalScrollbarVisibility = ScrollbarVisibility.AutoHideAndExpandViewport;
            scrollRect.horizontalScrollbarSpacing = -3f;
            scrollRect.verticalScrollbarSpacing = -3f;

            SlicedImage(root, resources.backgroundSprite).color = s_PanelColor;
            viewport.GetComponent<Mask>().showMaskGraphic = false;
            SlicedImage(viewport, resources.maskSprite);
            return root;
        }
    }
}
