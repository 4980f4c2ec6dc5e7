using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // A scripted hand that shows a child how to draw: it glides from waypoint to waypoint (the
    // children of one object, in order), draws strokes through them with their raw points,
    // presses the tool, colour, page-turn and playback controls and loads pages, each as its
    // waypoint's name says; then the pages are cleared and the default selection comes back.
    // Strokes read the running flag through Instance.
    public class DrawingDemonstration : MonoBehaviour
    {
        public const string StrokeStartKeyword = "StrokeStart";
        public const string StrokeEndKeyword = "StrokeEnd";
        // A page-load waypoint is named this prefix and the page's number.
        public const string PageLoadKeyword = "LoadPage";
        // A page-jump waypoint is named this prefix and the page's number.
        public const string PageJumpKeyword = "JumpPage";
        public const string ToolStep = "PressTool";
        public const string ColourStep = "PressColour";
        public const string TriggeredNextPageKeyword = "TriggerNext";
        public const string PreviousPageKeyword = "PagePrevious";
        public const string NextPageKeyword = "PageNext";
        public const string PlayBookStep = "PlayBook";
        // Holds the page image store's first layout marker, so the pair shows forwards.
        public const string PageStateName = "PairForwardTurn";
        public const string PressTrigger = "Press";
        public const string DemoStrokeName = "DemoStroke";
        const string kStepFailedText = "The drawing demonstration stopped at a step that failed: ";
        // Screen pixels within which the hand has reached its waypoint.
        const float kArrivalDistance = 11.0f;
        const float kStepWait = 0.005f;

        public static DrawingDemonstration Instance;

        public GameObject handObject;
        public GameObject waypointRoot;
        public GameObject demoOverlay;
        public GameObject demoStrokePrefab;
        public Selectable demoButton;
        public ChildTintSetter demoColorItem;
        public Graphic handBehaviour;
        public Transform hand;
        public Vector3 handScreenPoint;
        public Vector3 targetScreenPoint;
        public List<Vector3> stepPoints;
        public List<string> stepNames;
        public Vector3 handScale;
        public BrushStrokeDrawer demoStroke;
        public bool strokeActive;
        public bool demoRunning;
        public Animator pageAnimator;
        public Animator nextPageAnimator;
        public Animator playBookAnimator;
        public BrushSizeItem demoWidthItem;
        // Hidden while the demonstration runs and shown at its play-book waypoint.
        public GameObject hiddenDuringDemo;
        // Hidden at the play-book waypoint.
        public GameObject hiddenAtPlay;

        float m_HandSpeed;
        int m_StepIndex;
        // The child's pages, kept aside while the demonstration draws on blank ones of its own:
        // each slot's mark and picture by page number, the page count and the current page.
        // Null while nothing is kept aside.
        PageSlot[] m_KeptPages;
        int m_KeptPageCount;
        int m_KeptCurrentPage;
        // The demonstration runs on pages of its own, from the start until the child's are back.
        bool m_OnOwnPages;

        public DrawingDemonstration()
        {
            stepPoints = new List<Vector3>();
            stepNames = new List<string>();
        }

        void Awake()
        {
            RegisterAndPrepare();
        }

        void OnDestroy()
        {
            UnregisterInstance();
        }

        public void RegisterAndPrepare()
        {
            Instance = this;
            StartCoroutine(PrepareSteps());
        }

        public void UnregisterInstance()
        {
            Instance = null;
        }

        // The waypoints' screen positions and names, in child order.
        public IEnumerator PrepareSteps()
        {
            handBehaviour = handObject.GetComponent<Graphic>();
            hand = handObject.GetComponent<Transform>();
            handScale = hand.localScale;
            Camera camera = Camera.main;
            foreach (Transform waypoint in waypointRoot.transform)
            {
                stepPoints.Add(camera.WorldToScreenPoint(waypoint.position));
                stepNames.Add(waypoint.name);
            }
            yield return null;
        }

        // On a book that holds the child's pages the demonstration plays on blank pages of its
        // own: the page being drawn on is stored first (at the end of this frame), then every
        // page is kept aside until the demonstration ends or is stopped.
        public void StartDemo()
        {
            if (demoRunning || PageEditorScreen.State != PageEditorScreen.EditorState.Editing)
                return;
            demoRunning = true;
            PageEditorScreen.Instance.busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(!demoRunning);
            handBehaviour.enabled = true;
            BookController book = BookController.Instance;
            m_OnOwnPages = book != null && book.holdsPages;
            if (m_OnOwnPages)
                StartCoroutine(KeepPagesAsideAndPlay());
            else
                StartCoroutine(PlayDemo());
        }

        IEnumerator KeepPagesAsideAndPlay()
        {
            PagePreviewManager.Instance.StoreCurrentPage();
            // The capture reads the screen at the end of this frame and clears the board.
            yield return new WaitForEndOfFrame();
            yield return null;
            KeepPagesAside();
            IEnumerator demo = PlayDemo();
            while (demo.MoveNext())
                yield return demo.Current;
        }

        // Every slot's picture goes aside and a blank one takes its place, as a new book has.
        void KeepPagesAside()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            m_KeptPages = new PageSlot[list.pageLimit + 1];
            for (int number = 1; number <= list.pageLimit; ++number)
            {
                PageSlot slot = list.GetPage(number);
                m_KeptPages[number] = new PageSlot(slot.mark, slot.picture);
                Texture2D blank = new Texture2D(8, 8);
                blank.name = PageThumbnailList.BlankPictureNamePrefix + number.ToString(CultureInfo.InvariantCulture);
                Color[] white = new Color[64];
                for (int i = 0; i < white.Length; ++i)
                    white[i] = Color.white;
                blank.SetPixels(white);
                blank.Apply();
                slot.mark = 1;
                slot.picture = blank;
            }
            m_KeptPageCount = list.pageCount;
            m_KeptCurrentPage = PagePreviewManager.Instance.currentPage;
            PagePreviewManager.Instance.SetPageLabel(1);
            list.mainView.texture = PageImageStore.Instance.blankPage;
            list.ShowPreviousInSideView(1);
        }

        // The child's pages back in their slots, the current page shown again, the
        // demonstration's pictures and strokes gone. False when the demonstration played on the
        // book's pages themselves (a book that held none of the child's); stopped before they were
        // kept aside, it has drawn nothing and they are where they were.
        bool PutPagesBack()
        {
            if (!m_OnOwnPages)
                return false;
            m_OnOwnPages = false;
            if (m_KeptPages == null)
                return true;
            DrawingBoard.Instance.ClearPage();
            PageThumbnailList list = PageThumbnailList.Instance;
            list.pageCount = m_KeptPageCount;
            List<Texture2D> shown = new List<Texture2D>();
            for (int number = 1; number < m_KeptPages.Length; ++number)
            {
                PageSlot slot = list.GetPage(number);
                if (slot.picture != null && slot.picture != m_KeptPages[number].picture)
                    shown.Add(slot.picture);
                slot.mark = m_KeptPages[number].mark;
                slot.picture = m_KeptPages[number].picture;
            }
            m_KeptPages = null;
            PagePreviewManager.Instance.SetPageLabel(m_KeptCurrentPage);
            list.ShowInMainView(m_KeptCurrentPage);
            list.ShowPreviousInSideView(m_KeptCurrentPage);
            foreach (Texture2D picture in shown)
                Object.Destroy(picture);
            return true;
        }

        // Cut short at its current wait: the hand goes, the start control and the default
        // selection come back.
        public void StopDemo()
        {
            StopAllCoroutines();
            HandBack();
        }

        // The screen given back to the child, as when the demonstration is stopped.
        void HandBack()
        {
            PageThumbnailList.Instance.StopPlayback();
            bool restored = PutPagesBack();
            if (!restored)
                PageThumbnailList.Instance.ClearAllPages();
            handObject.SetActive(false);
            demoRunning = false;
            EnableDemoButton();
            DrawingBoard board = DrawingBoard.Instance;
            board.interactionSwitch.enabled = true;
            board.RestoreDefaultSelection();
            StartCoroutine(FinishDemo(restored));
        }

        // A step that fails ends the demonstration, logged, and the screen is given back.
        public IEnumerator PlayDemo()
        {
            bool ended = false;
            IEnumerator steps = GuardedSteps.Run(DemoSteps(() => ended = true), kStepFailedText);
            while (steps.MoveNext())
                yield return steps.Current;
            if (!ended)
                HandBack();
        }

        IEnumerator DemoSteps(System.Action ended)
        {
            hiddenDuringDemo.SetActive(false);
            demoButton.transition = SelectableTransition.None;
            demoButton.enabled = false;
            demoButton.interactable = false;
            handObject.SetActive(true);
            demoOverlay.SetActive(true);
            PageThumbnailList.Instance.pageCount = 1;
            m_HandSpeed = 0.5f;
            for (m_StepIndex = 0; m_StepIndex < stepPoints.Count; ++m_StepIndex)
            {
                string step = stepNames[m_StepIndex];
                if (step.Contains(StrokeStartKeyword))
                {
                    BeginStroke();
                    yield return new WaitForSeconds(0.1f);
                }
                if (step.Contains(StrokeEndKeyword))
                {
                    strokeActive = false;
                    AddWaypointToStroke();
                }
                handScreenPoint = HandScreenPoint();
                Vector3 target = stepPoints[m_StepIndex];
                targetScreenPoint = new Vector3(target.x, target.y, 0.0f);
                while (Vector3.Distance(targetScreenPoint, handScreenPoint) > kArrivalDistance)
                {
                    handScreenPoint = HandScreenPoint();
                    Vector3 offset = (targetScreenPoint - handScreenPoint) * (m_HandSpeed * 0.005f);
                    hand.position = hand.position + new Vector3(offset.x, offset.y, 0.0f);
                    yield return new WaitForSeconds(kStepWait);
                }
                if (strokeActive)
                {
                    AddWaypointToStroke();
                    yield return new WaitForSeconds(kStepWait);
                }
                if (step.Contains(StrokeStartKeyword))
                    yield return new WaitForSeconds(0.25f);
                if (step.Contains(PageLoadKeyword))
                {
                    handBehaviour.enabled = false;
                    PageImageStore.Instance.CapturePage(PagePreviewManager.Instance.currentPage);
                    yield return new WaitForSeconds(0.15f);
                    handBehaviour.enabled = true;
                    hand.localScale = handScale * 0.75f;
                    DrawingBoard.Instance.ClearPage();
                    int page = PageNumber(step, PageLoadKeyword);
                    Debug.Log(page);
                    PageImageStore.Instance.ShowPagePair(page, page + 1, PageStateName);
                    pageAnimator.Play(PageStateName, -1, float.NegativeInfinity);
                }
                if (step.Contains(PageJumpKeyword))
                {
                    hand.localScale = handScale;
                    PagePreviewManager.Instance.GoToNextPage();
                    PagePreviewManager.Instance.ShowPage(PageNumber(step, PageJumpKeyword));
                    yield return new WaitForSeconds(0.5f);
                    PageThumbnailList.Instance.mainView.texture = PageImageStore.Instance.blankPage;
                }
                if (step == ToolStep)
                {
                    yield return PressDown();
                    PressUp();
                    DrawingBoard board = DrawingBoard.Instance;
                    // Before the child has chosen a tool there is none to press.
                    if (board.currentTool != null)
                        board.currentTool.Select();
                    board.widthItem = demoWidthItem;
                    yield return new WaitForSeconds(0.5f);
                }
                if (step == ColourStep)
                {
                    yield return PressDown();
                    PressUp();
                    PaletteController.Instance.SelectItem(demoColorItem);
                    yield return new WaitForSeconds(0.5f);
                }
                if (step.Contains(TriggeredNextPageKeyword))
                {
                    yield return PressDown();
                    PressUp();
                    nextPageAnimator.SetTrigger(PressTrigger);
                    PagePreviewManager.Instance.GoToNextPage();
                    yield return new WaitForSeconds(1.0f);
                }
                if (step.Contains(PreviousPageKeyword))
                {
                    yield return PressDown();
                    PressUp();
                    PagePreviewManager.Instance.GoToPreviousPage();
                    yield return new WaitForSeconds(1.0f);
                }
                if (step.Contains(NextPageKeyword))
                {
                    yield return PressDown();
                    PressUp();
                    PagePreviewManager.Instance.GoToNextPage();
                    yield return new WaitForSeconds(1.0f);
                }
                if (step == PlayBookStep)
                {
                    hiddenDuringDemo.SetActive(true);
                    hiddenAtPlay.SetActive(false);
                    yield return PressDown();
                    PressUp();
                    playBookAnimator.SetTrigger(PressTrigger);
                    PageThumbnailList.Instance.StartPlayLoop();
                    ToggleSpriteButton.Instance.Refresh();
                    yield return new WaitForSeconds(0.5f);
                }
            }
            yield return new WaitForSeconds(2.0f);
            yield return PressDown();
            PressUp();
            PageThumbnailList.Instance.StopPlayback();
            ToggleSpriteButton.Instance.Refresh();
            yield return new WaitForSeconds(1.0f);
            bool restored = PutPagesBack();
            if (!restored)
                PageThumbnailList.Instance.ClearAllPages();
            yield return new WaitForSeconds(0.25f);
            handObject.SetActive(false);
            StartCoroutine(FinishDemo(restored));
            demoRunning = false;
            PageEditorScreen.Instance.busyOverlay.SetActive(false);
            PageThumbnailList.Instance.SetInputEnabled(true);
            EnableDemoButton();
            DrawingBoard ending = DrawingBoard.Instance;
            ending.interactionSwitch.enabled = true;
            ending.RestoreDefaultSelection();
            ended();
        }

        public IEnumerator FinishDemo()
        {
            return FinishDemo(false);
        }

        // With the child's pages put back they stay shown; otherwise the book is one blank page.
        IEnumerator FinishDemo(bool restored)
        {
            hiddenDuringDemo.SetActive(true);
            hiddenAtPlay.SetActive(true);
            PageThumbnailList pages = PageThumbnailList.Instance;
            if (!restored)
            {
                pages.mainView.texture = PageImageStore.Instance.blankPage;
                PageImageStore.Instance.CapturePage(1);
            }
            yield return new WaitForSeconds(0.1f);
            if (!restored)
                pages.pageCount = 1;
            PageEditorScreen.Instance.busyOverlay.SetActive(false);
            pages.SetInputEnabled(true);
            demoOverlay.SetActive(false);
        }

        // The page number after the name's prefix.
        static int PageNumber(string step, string prefix)
        {
            return int.Parse(step.Substring(prefix.Length), NumberStyles.Integer, CultureInfo.InvariantCulture);
        }

        // A press: the hand shrinks to three quarters of its size for the tenth of a second this
        // wait lasts, then PressUp gives it its size back.
        WaitForSeconds PressDown()
        {
            hand.localScale = handScale * 0.75f;
            return new WaitForSeconds(0.1f);
        }

        void PressUp()
        {
            hand.localScale = handScale;
        }

        // A stroke of the demonstration's template under the board's content, in the
        // demonstration's colour and width.
        void BeginStroke()
        {
            strokeActive = true;
            GameObject clone = Object.Instantiate(demoStrokePrefab, Vector3.zero, Quaternion.identity);
            clone.transform.SetParent(DrawingBoard.Instance.contentParent);
            clone.name = DemoStrokeName;
            demoStroke = clone.GetComponent<BrushStrokeDrawer>();
            demoStroke.SetColor(demoColorItem.color);
            demoStroke.SetWidth(demoWidthItem.width, demoWidthItem.width);
        }

        void AddWaypointToStroke()
        {
            Vector3 world = Camera.main.ScreenToWorldPoint(stepPoints[m_StepIndex]);
            demoStroke.AddPoint(world.x, world.y);
        }

        Vector3 HandScreenPoint()
        {
            Vector3 screen = Camera.main.WorldToScreenPoint(hand.position);
            return new Vector3(screen.x, screen.y, 0.0f);
        }

        void EnableDemoButton()
        {
            demoButton.interactable = true;
            demoButton.transition = SelectableTransition.Animation;
            demoButton.enabled = true;
        }
    }
}
