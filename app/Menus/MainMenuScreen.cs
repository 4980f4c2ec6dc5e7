using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;

namespace PictureBook
{
    // The start scene's menu: its pages side by side on one wide panel, scrolled a page at a time
    // with an eased approach; the page label and arrows; the pages' demonstration sequences; the
    // swipe-hint game; the loading overlay and progress bar every screen of the scene shows before
    // it opens another scene; and the back key, which quits.
    public class MainMenuScreen : MonoBehaviour
    {
        public const string SequenceMarker = "Sequence";
        public const string HintPrefix = "Hint";
        public const string PageSeparator = " / ";
        public const string HintClosingParameter = "Close";
        public const string HideHintsRoutineName = "HideHints";
        const float kPageStep = -1024f;
        const float kSnapDistance = 2.0f;
        const int kSpeed = 10;
        const int kEscapeKeyCode = 27;

        public delegate void SwipeCallback();

        // One page's demonstration: the sequences it plays, in order, and the divisor of the
        // progress bar's steps.
        struct PageRun
        {
            public bool next;
            public int page;
            public int[] sequences;
            public int divisor;
        }

        static readonly PageRun[] kRuns = {
            new PageRun { next = true, page = 2, sequences = new[] {0, 1, 2}, divisor = 3 },
            new PageRun { next = true, page = 4, sequences = new[] {3, 4, 5}, divisor = 3 },
            new PageRun { next = true, page = 7, sequences = new[] {6, 7, 8, 9}, divisor = 4 },
            new PageRun { next = false, page = 3, sequences = new[] {0, 1, 2}, divisor = 3 },
            new PageRun { next = false, page = 6, sequences = new[] {3, 4, 5}, divisor = 3 },
        };

        public static MainMenuScreen Instance;

        public GameObject pagesRoot;
        public GameObject nextArrow;
        public GameObject previousArrow;
        public GameObject loadingOverlay;
        public GameObject menuPanel;
        public Slider progressBar;
        public GameObject notice;
        public List<GameObject> hints = new List<GameObject>();
        public Text pageLabel;
        public int currentPage;
        public int pageCount;
        [System.NonSerialized] public RectTransform scrolledPanel;
        public float startX;
        public float targetX;
        public int direction = -1;
        public bool moving;
        public bool busy;
        [System.NonSerialized] public SwipeHintGame game;
        [System.NonSerialized] public SwipeCallback swipeDoneCallback;
        [System.NonSerialized] public List<SequencedObjectSwitcher> sequences = new List<SequencedObjectSwitcher>();

        void Awake()
        {
            Instance = GetComponent<MainMenuScreen>();
            scrolledPanel = pagesRoot.GetComponent<RectTransform>();
            game = new SwipeHintGame(HintPrefix, hints);
            game.FillTable();
        }

        void Start()
        {
            OpenMenu();
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        void Update()
        {
            PollInput();
        }

        void LateUpdate()
        {
            ClampScroll();
        }

        public void OpenMenu()
        {
            menuPanel.SetActive(true);
            RestartMenu();
        }

        public void RestartMenu()
        {
            StopAllCoroutines();
            StartCoroutine(SetUpRoutine());
        }

        public void CloseMenu()
        {
            menuPanel.SetActive(false);
        }

        IEnumerator SetUpRoutine()
        {
            pageCount = 0;
            sequences.Clear();
            foreach (Transform child in pagesRoot.transform)
            {
                pageCount += 1;
                if (child.name.Contains(SequenceMarker) && child.gameObject.activeSelf)
                    sequences.Add(child.GetComponent<SequencedObjectSwitcher>());
            }
            currentPage = 1;
            direction = -1;
            busy = false;
            UpdateArrows();
            loadingOverlay.SetActive(false);
            startX = targetX = scrolledPanel.anchoredPosition.x;
            moving = false;
            UpdateLabel();
            yield return null;
            StartCoroutine(FirstSequenceRoutine());
        }

        IEnumerator FirstSequenceRoutine()
        {
            yield return new WaitForSeconds(0.01f);
            loadingOverlay.SetActive(true);
            if (sequences.Count > 0)
                sequences[0].PlayAll();
            yield return new WaitForSeconds(0.15f);
            loadingOverlay.SetActive(false);
        }

        void UpdateLabel()
        {
            pageLabel.text = currentPage.ToString(CultureInfo.InvariantCulture) + PageSeparator + pageCount.ToString(CultureInfo.InvariantCulture);
        }

        // The swipe game, the scroll towards the current page, then the back key.
        public void PollInput()
        {
            if (game.Poll() && swipeDoneCallback != null)
                swipeDoneCallback();
            targetX = startX + kPageStep * (currentPage - 1);
            Vector2 position = scrolledPanel.anchoredPosition;
            float distance = Mathf.Abs(position.x - targetX);
            if (distance > kSnapDistance)
            {
                scrolledPanel.anchoredPosition = new Vector2(position.x + distance * kSpeed * Time.fixedDeltaTime * direction, position.y);
                moving = true;
            }
            else
            {
                moving = false;
            }
            if (Input.GetKeyDown((KeyCode)kEscapeKeyCode))
                Application.Quit();
        }

        // An overshoot stops at the target.
        public void ClampScroll()
        {
            Vector2 position = scrolledPanel.anchoredPosition;
            if ((direction == 1 && position.x > targetX) || (direction == -1 && position.x < targetX))
            {
                moving = false;
                position.x = targetX;
            }
            scrolledPanel.anchoredPosition = position;
        }

        public void NextPage()
        {
            ChangePage(1, true);
        }

        public void PreviousPage()
        {
            ChangePage(-1, false);
        }

        void ChangePage(int by, bool next)
        {
            if (busy)
                return;
            busy = true;
            currentPage = Mathf.Clamp(currentPage + by, 1, pageCount);
            UpdateLabel();
            UpdateArrows();
            direction = next ? -1 : 1;
            StartCoroutine(PageSequenceRoutine(next));
        }

        public void UpdateArrows()
        {
            if (currentPage == 1)
            {
                previousArrow.SetActive(false);
                nextArrow.SetActive(true);
            }
            if (currentPage == pageCount)
            {
                previousArrow.SetActive(true);
                nextArrow.SetActive(false);
            }
            if (currentPage >= 2 && currentPage < pageCount)
            {
                previousArrow.SetActive(true);
                nextArrow.SetActive(true);
            }
        }

        // The current page's run, each sequence a second; a sequence the pages lack is skipped.
        IEnumerator PageSequenceRoutine(bool next)
        {
            loadingOverlay.SetActive(true);
            progressBar.gameObject.SetActive(true);
            progressBar.value = 0;
            int steps = 0;
            foreach (PageRun run in kRuns)
            {
                if (run.next != next || run.page != currentPage)
                    continue;
                foreach (SequencedObjectSwitcher sequence in sequences)
                    sequence.StopAll();
                foreach (int index in run.sequences)
                {
                    steps += 1;
                    if (index < sequences.Count)
                        sequences[index].PlayAll();
                    else
                        Debug.LogWarning("The menu has no sequence " + index + "; it has " + sequences.Count + ".");
                    progressBar.value = steps / run.divisor;
                    yield return new WaitForSeconds(1.0f);
                }
            }
            loadingOverlay.SetActive(false);
            progressBar.gameObject.SetActive(false);
            busy = false;
        }

        // Refused while the panel still moves; the page editor is told to open a new book.
        public void OpenScene(string sceneName)
        {
            if (moving)
                return;
            ShowLoading();
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.NewBookMarker);
            StartCoroutine(LoadRoutine(sceneName));
        }

        IEnumerator LoadRoutine(string sceneName)
        {
            Resources.UnloadUnusedAssets();
            SceneManager.LoadScene(sceneName, LoadSceneMode.Single);
            yield return null;
        }

        // The loading overlay and the progress bar, which other screens of the scene show too
        // before they load a scene.
        public void ShowLoading()
        {
            loadingOverlay.SetActive(true);
            progressBar.gameObject.SetActive(true);
        }

        public void ShowRandomHint()
        {
            game.ShowRandomHint("The menu");
        }

        public void StopHints()
        {
            game.swipeEnabled = false;
            AnimateHints();
        }

        public void AnimateHints()
        {
            foreach (GameObject hint in hints)
                hint.GetComponent<Animator>().SetBool(HintClosingParameter, true);
            StartCoroutine(HideHintsRoutineName);
        }

        public IEnumerator HideHints()
        {
            yield return new WaitForSeconds(0.25f);
            game.HideAll();
        }

        public void ShowNotice()
        {
            notice.SetActive(true);
            StartCoroutine(ClosingNotice.CloseAfterShowing(notice, notice.GetComponent<Animator>(), HintClosingParameter));
        }

        public void Idle()
        {
        }
    }
}
