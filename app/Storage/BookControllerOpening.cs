using System.Collections;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadSafeArea;
using VuzadTweenKit;

namespace PictureBook
{
    // The book screen's opening (two objects slide onto their targets, the screen's objects are
    // revealed, the blank pages made and the safe area fitted), its swipe-hint game (one of four
    // arrow hints and a two-finger swipe in its direction) and its back key.
    public partial class BookController
    {
        // A hint object's name is this prefix and one of the swipe directions.
        public const string HintPrefix = "Hint";
        // The hint animators' closing flag, and the routine that hides the hints after it.
        public const string HintClosingParameter = "Close";
        public const string HideHintsRoutineName = "HideHints";
        const int kEscapeKeyCode = 27;
        const float kOpeningWait = 0.25f;
        const float kSlideSeconds = 1.0f;
        const float kHideHintsWait = 0.25f;

        public delegate void SwipeCallback();

        // A and B slide to their targets' world positions during the opening.
        public Transform movingObjectA;
        public Transform targetA;
        public Transform movingObjectB;
        public Transform targetB;
        // Shown at the end of the opening.
        public List<GameObject> revealList = new List<GameObject>();
        // Its safe-area fitters and those of its active children are applied at the opening.
        public GameObject safeAreaRoot;
        [System.NonSerialized] public SafeAreaFitter[] safeAreaFitters = new SafeAreaFitter[0];
        // One hint per swipe direction, each named the prefix and its direction.
        public List<GameObject> hints = new List<GameObject>();
        // The hints' animators, looked up at creation in the order of the hints.
        [System.NonSerialized] public List<Animator> hintAnimators = new List<Animator>();
        [System.NonSerialized] public Dictionary<string, GameObject> hintTable = new Dictionary<string, GameObject>();
        public bool swipeEnabled;
        public bool swipeDone;
        public string shownHint;
        [System.NonSerialized] public SwipeCallback swipeDoneCallback;
        public Vector3 swipeStart;
        public Vector3 swipeEnd;

        IEnumerator HintTableRoutine()
        {
            playbackImage = playbackView.GetComponent<RawImage>();
            hintAnimators.Clear();
            foreach (GameObject hint in hints)
            {
                hintTable.Add(hint.name, hint);
                hintAnimators.Add(hint.GetComponent<Animator>());
            }
            yield return null;
        }

        public void PrepareScreen()
        {
            Tweens.Init(false, true, 2);
            StartCoroutine(OpeningRoutine());
            safeAreaFitters = safeAreaRoot.GetComponentsInChildren<SafeAreaFitter>(false);
        }

        IEnumerator OpeningRoutine()
        {
            yield return new WaitForSeconds(kOpeningWait);
            Tweens.Move(movingObjectA, targetA.position, kSlideSeconds, false).SetEase(Ease.OutBack);
            Tweens.Move(movingObjectB, targetB.position, kSlideSeconds, false).SetEase(Ease.OutBack);
            yield return new WaitForSeconds(kOpeningWait);
            foreach (GameObject shown in revealList)
                shown.SetActive(true);
            PageThumbnailList.Instance.CreateBlankPages();
            foreach (SafeAreaFitter fitter in safeAreaFitters)
                fitter.Apply(0);
        }

        // The swipe, measured only while exactly two fingers are down, then the back key.
        public void PollInput()
        {
            if (swipeEnabled && Input.touchCount == 2)
            {
                bool ended = false;
                foreach (Touch touch in Input.touches)
                {
                    if (touch.phase == TouchPhase.Ended)
                    {
                        swipeEnd = Input.mousePosition;
                        ended = true;
                    }
                    else if (touch.phase == TouchPhase.Began)
                    {
                        swipeStart = Input.mousePosition;
                    }
                }
                if (ended)
                    CheckSwipe();
            }
            if (Input.GetKeyDown((KeyCode)kEscapeKeyCode))
                PageEditorScreen.Instance.Back();
        }

        // A swipe far enough in the shown hint's direction hides the hint and ends the game
        // until the next hint.
        public void CheckSwipe()
        {
            if (shownHint == null || shownHint.Length < HintPrefix.Length)
                return;
            string direction = shownHint.Substring(HintPrefix.Length);
            if (SwipeDirections.Holds(direction, swipeStart, swipeEnd, Screen.width, Screen.height))
                swipeDone = true;
            if (!swipeDone)
                return;
            swipeEnabled = false;
            swipeDone = false;
            hintTable[shownHint].SetActive(false);
            if (swipeDoneCallback != null)
                swipeDoneCallback();
        }

        public void ShowRandomHint()
        {
            swipeEnabled = true;
            int r = Random.Range(0, 4);
            if (r >= hints.Count)
            {
                Debug.LogError("The book screen has no hint " + r + "; it has " + hints.Count + ".");
                return;
            }
            hints[r].SetActive(true);
            shownHint = hints[r].name;
        }

        public void StopHints()
        {
            swipeEnabled = false;
            AnimateHints();
        }

        public void AnimateHints()
        {
            foreach (Animator animator in hintAnimators)
                OptionalAnimator.SetBool(animator, HintClosingParameter, true, "a swipe hint's closing");
            StartCoroutine(HideHintsRoutineName);
        }

        public IEnumerator HideHints()
        {
            yield return new WaitForSeconds(kHideHintsWait);
            foreach (GameObject hint in hints)
                hint.SetActive(false);
        }
    }
}
