using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The drawing surface of a page: each frame it reads the pointer and, by the current tool,
    // draws a brush stroke while the pointer is held or places one stamp per press. Strokes and
    // stamps are children of one content transform and share one rising sorting order. It polls
    // after the scripts of the default order, the UI's event system among them, whatever order
    // the scene lists them in: the drawing area's pointer handlers switch its input on in the
    // frame of the press that starts a stroke.
    [DefaultExecutionOrder(100)]
    public class DrawingBoard : MonoBehaviour
    {
        // A tool is a brush when its name contains one of these, the stamp tool when its name is
        // the stamp keyword.
        public static readonly string[] BrushKeywords = { "Pencil", "Brush", "Crayon", "Paint" };
        public const string StampKeyword = "Stamp";
        public const string StrokeName = "Stroke";
        public const string StampName = "StampMark";
        public const string NoSelectionMessage = "No palette item is selected.";
        public const string NoToolMessage = "No tool is selected.";
        public const string NoPaletteMessage = "The drawing board has no palette container.";
        // The rectangle of world space (min x, min y, max x, max y) outside which the materials
        // of strokes, drips and stamps draw nothing.
        public const string PageClipProperty = "_PageClipRect";

        public static DrawingBoard Instance;

        public Behaviour interactionSwitch;
        public int strokeCount;
        public GameObject strokePrefab;
        public GameObject dripPrefab;
        public GameObject stampPrefab;
        public BrushStrokeDrawer currentStroke;
        public Vector3 lastWorldPoint;
        public Transform contentParent;
        public Transform paletteContainer;
        public bool inputEnabled;
        public bool pointerHeld;
        public Vector3 itemScale = Vector3.one;
        public Vector3 reducedItemScale;
        public Sprite selectedSprite;
        public ToolButton currentTool;
        public ToolButton[] allTools;
        public ChildTintSetter selectedItem;
        public ChildTintSetter defaultItem;
        public BrushSizeItem widthItem;
        public int orderCounter;
        public ChildTintSetter previousItem;
        public GameObject overlay;
        int m_Clearings;

        // How many times the page's strokes and stamps were cleared: what the board shows belongs
        // to one clearing.
        public int Clearings
        {
            get { return m_Clearings; }
        }

        void Awake()
        {
            RegisterInstance();
        }

        // Once the page image store knows the page's area, what is drawn shows only inside it.
        void Start()
        {
            Initialise();
            PageImageStore store = PageImageStore.Instance;
            if (store != null && store.width > 0 && store.height > 0)
                ClipToPage(store.PageWorldRect());
        }

        void Update()
        {
            PollInput();
        }

        void OnDestroy()
        {
            UnregisterInstance();
        }

        public void RegisterInstance()
        {
            Instance = this;
        }

        public void UnregisterInstance()
        {
            Instance = null;
        }

        public void Initialise()
        {
            allTools = Object.FindObjectsOfType<ToolButton>();
            reducedItemScale = new Vector3(itemScale.x / 1.2f, itemScale.y / 1.2f, itemScale.z / 1.2f);
            inputEnabled = false;
            pointerHeld = false;
            strokeCount = 0;
            orderCounter = 0;
        }

        // Input is skipped while disabled, without a tool, with a second finger down, while the
        // editor's state is opening (the book's pages still being read in) and while the book
        // plays back. A release ends the
        // stroke in every case, also in a frame whose input is already off (the drawing area's
        // pointer exit comes with the finger's lift), so that a stroke never goes on without the
        // pointer held.
        public void PollInput()
        {
            if (Input.GetMouseButtonUp(0))
            {
                if (currentStroke != null && TouchCancelled())
                    DiscardStroke(currentStroke);
                else if (currentStroke != null)
                    KeepDrawnPage();
                currentStroke = null;
            }
            if (!inputEnabled || currentTool == null || Input.touchCount > 1 || PageEditorScreen.State == PageEditorScreen.EditorState.Opening)
                return;
            PageThumbnailList pages = PageThumbnailList.Instance;
            if (pages != null && pages.isPlaying)
                return;
            string tool = currentTool.name;
            if (IsBrushName(tool))
                HandleBrushInput();
            else if (tool == StampKeyword)
                HandleStampInput();
        }

        // Strokes, their drips and stamps show on the page as its picture keeps them: the tools'
        // materials (which drips share) and the stamp template's draw nothing outside the area.
        public void ClipToPage(Vector4 area)
        {
            foreach (ToolButton tool in allTools)
                if (tool.strokeMaterial != null)
                    tool.strokeMaterial.SetVector(PageClipProperty, area);
            SpriteRenderer stamp = stampPrefab != null ? stampPrefab.GetComponent<SpriteRenderer>() : null;
            if (stamp != null && stamp.material != null)
                stamp.material.SetVector(PageClipProperty, area);
        }

        // A touch the system took back (a call, a gesture of its own) counts as still in this
        // frame's touches, with the cancelled phase.
        static bool TouchCancelled()
        {
            for (int i = 0; i < Input.touchCount; ++i)
                if (Input.GetTouch(i).phase == TouchPhase.Canceled)
                    return true;
            return false;
        }

        // A stroke whose touch was cancelled is not the child's: it goes, drips and all.
        void DiscardStroke(BrushStrokeDrawer stroke)
        {
            Object.Destroy(stroke.gameObject);
            --strokeCount;
        }

        public static bool IsBrushName(string name)
        {
            foreach (string keyword in BrushKeywords)
                if (name.Contains(keyword))
                    return true;
            return false;
        }

        // The press frame starts a stroke and adds its first point; the release frame has ended
        // it already (PollInput) and adds none.
        public void HandleBrushInput()
        {
            if (Input.GetMouseButtonDown(0))
            {
                StartStroke();
                BookController.NoteDrawing();
                currentStroke.drips = currentTool.dripFlag;
                if (selectedItem != null)
                    currentStroke.SetColor(selectedItem.color);
                if (widthItem != null)
                    currentStroke.SetWidth(widthItem.width, widthItem.width);
            }
            if (currentStroke != null)
            {
                Vector3 point = PointerWorldPoint();
                currentStroke.AddPoint(point.x, point.y);
            }
        }

        // One stamp per press, tilted by a whole number of degrees from -15 to 14.
        public void HandleStampInput()
        {
            if (!Input.GetMouseButtonDown(0))
                return;
            Vector3 point = PointerWorldPoint();
            GameObject stamp = Object.Instantiate(stampPrefab, point, Quaternion.identity);
            stamp.name = StampName;
            stamp.transform.SetParent(contentParent, true);
            int angle = Random.Range(-15, 15);
            stamp.transform.rotation = Quaternion.Euler(0.0f, 0.0f, angle);
            ++orderCounter;
            BookController.NoteDrawing();
            SpriteRenderer sprite = stamp.GetComponent<SpriteRenderer>();
            if (selectedItem != null && sprite != null)
            {
                sprite.sprite = selectedItem.GetComponent<ImageGraphic>().sprite;
                sprite.sortingOrder = orderCounter;
            }
            KeepDrawnPage();
        }

        // The page with the stroke or stamp just ended is kept as this frame shows it, so that an
        // app ended before the page is stored still has it.
        static void KeepDrawnPage()
        {
            if (PageImageStore.Instance != null && PagePreviewManager.Instance != null && PageEditorScreen.Instance != null)
                PageImageStore.Instance.KeepDrawnPage();
        }

        // The pointer through the main camera, with z 0, kept as the last world point.
        Vector3 PointerWorldPoint()
        {
            Vector3 screen = Input.mousePosition;
            Vector3 world = Camera.main.ScreenToWorldPoint(new Vector3(screen.x, screen.y, 0.0f));
            lastWorldPoint = new Vector3(world.x, world.y, 0.0f);
            return lastWorldPoint;
        }

        // A new stroke of the template under the content parent, above everything drawn so far,
        // with the current tool's material.
        void StartStroke()
        {
            GameObject stroke = Object.Instantiate(strokePrefab, Vector3.zero, Quaternion.identity);
            stroke.transform.SetParent(contentParent, true);
            stroke.name = StrokeName;
            currentStroke = stroke.GetComponent<BrushStrokeDrawer>();
            ++strokeCount;
            ++orderCounter;
            currentStroke.SetSortingOrder(orderCounter);
            currentStroke.SetMaterial(currentTool.strokeMaterial);
        }

        // Clones every tool's items into the emptied palette container, tilted by the tool's item
        // angle; only the current tool's clones are shown. The tools' lists then name the clones,
        // so building again clones those and leaves no duplicates once the old ones are gone.
        public void BuildPalette()
        {
            if (paletteContainer == null)
            {
                Debug.Log(NoPaletteMessage);
                return;
            }
            foreach (Transform child in paletteContainer)
                Object.Destroy(child.gameObject);
            foreach (ToolButton tool in allTools)
            {
                for (int i = 0; i < tool.items.Count; ++i)
                {
                    Transform entry = tool.items[i];
                    if (entry == null || entry.GetComponent<ChildTintSetter>() == null)
                        continue;
                    GameObject clone = Object.Instantiate(entry.gameObject, Vector3.zero, Quaternion.identity);
                    clone.name = entry.name;
                    clone.transform.SetParent(paletteContainer);
                    clone.transform.localScale = Vector3.one;
                    clone.transform.rotation = Quaternion.Euler(0.0f, 0.0f, tool.itemAngle);
                    Button button = clone.GetComponent<Button>();
                    if (button != null)
                    {
                        ChildTintSetter item = clone.GetComponent<ChildTintSetter>();
                        button.onClick.AddListener(() => PaletteItemClick(item));
                    }
                    clone.SetActive(false);
                    if (currentTool != null)
                    {
                        SetSwitchable(clone, currentTool.itemFlag);
                        if (tool.GetInstanceID() == currentTool.GetInstanceID())
                            clone.SetActive(true);
                    }
                    tool.items[i] = clone.transform;
                }
            }
        }

        // A clicked item goes to the scene's palette controller, as the demonstration's choices do.
        static void PaletteItemClick(ChildTintSetter item)
        {
            PaletteController palette = PaletteController.Instance;
            if (palette != null)
                palette.SelectItem(item);
        }

        // Shows the current tool's items in the palette's grid, with the tool's cell size and
        // spacing; hiding the other tools' items is the caller's business.
        public void ShowToolItems()
        {
            if (currentTool == null)
            {
                Debug.Log(NoToolMessage);
                return;
            }
            if (paletteContainer == null)
                return;
            GridLayoutGroup grid = paletteContainer.GetComponent<GridLayoutGroup>();
            if (grid != null)
            {
                grid.cellSize = currentTool.cellSize;
                grid.spacing = currentTool.spacing;
            }
            foreach (Transform item in currentTool.items)
            {
                if (item == null || item.GetComponent<ChildTintSetter>() == null)
                    continue;
                item.gameObject.SetActive(true);
                SetSwitchable(item.gameObject, currentTool.itemFlag);
            }
            WarnIfNoSelection();
        }

        // The palette item's behaviour whose enabled state follows the tool's item flag: its outline.
        static void SetSwitchable(GameObject item, bool enabled)
        {
            Outline outline = item.GetComponent<Outline>();
            if (outline != null)
                outline.enabled = enabled;
        }

        public static void HideItems(ToolButton tool)
        {
            SetItemsActive(tool, false);
        }

        public static void ShowItems(ToolButton tool)
        {
            SetItemsActive(tool, true);
        }

        static void SetItemsActive(ToolButton tool, bool active)
        {
            if (tool == null)
                return;
            foreach (Transform item in tool.items)
                if (item != null)
                    item.gameObject.SetActive(active);
        }

        public void WarnIfNoSelection()
        {
            if (selectedItem == null)
                Debug.Log(NoSelectionMessage);
        }

        // The page's strokes and stamps go at the end of the frame; the next one is drawn at
        // sorting order 1 again.
        public void ClearPage()
        {
            if (contentParent == null)
                return;
            foreach (Transform child in contentParent)
                Object.Destroy(child.gameObject);
            strokeCount = 0;
            orderCounter = 0;
            ++m_Clearings;
        }

        // As ClearPage, and the current page's picture becomes blank again.
        public void ClearPageAndPicture()
        {
            ClearPage();
            PageImageStore.Instance.ClearPage(PagePreviewManager.Instance.currentPage);
            strokeCount = 0;
            orderCounter = 0;
        }

        public void RememberSelection()
        {
            previousItem = selectedItem;
        }

        // The default palette item highlighted and selected again (the one before it remembered),
        // the current tool popped, interaction switched on.
        public void RestoreDefaultSelection()
        {
            if (selectedItem != null)
                selectedItem.Unhighlight();
            previousItem = selectedItem;
            selectedItem = defaultItem;
            if (selectedItem != null)
                selectedItem.Highlight();
            if (currentTool != null)
                currentTool.Select();
            if (interactionSwitch != null)
                interactionSwitch.enabled = true;
        }

        public void ShowOverlay()
        {
            overlay.SetActive(true);
        }

        // A stroke drawn again from stored points (their z ignored), then given its colour and
        // widths; it stays the current stroke until the next release.
        public void RecreateStroke(List<Vector3> points, float r, float g, float b, float a, float startWidth, float endWidth)
        {
            StartStroke();
            foreach (Vector3 point in points)
                currentStroke.AddPoint(point.x, point.y);
            currentStroke.SetColor(new Color(r, g, b, a));
            currentStroke.SetWidth(startWidth, endWidth);
        }

        // A drip drawn again from its first to its last point, under the board, at the current
        // sorting order, with widths and rates drawn afresh around the given width.
        public void RecreateDrip(List<Vector3> points, float r, float g, float b, float a, float width)
        {
            GameObject clone = Object.Instantiate(dripPrefab, Vector3.zero, Quaternion.identity);
            clone.name = BrushStrokeDrawer.DripName;
            clone.transform.SetParent(transform, true);
            PaintDrip drip = clone.GetComponent<PaintDrip>();
            drip.BeginFrom(currentTool.strokeMaterial, new Color(r, g, b, a), orderCounter, width, points[0], points[points.Count - 1]);
        }
    }
}
