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
        [System.NonSerialized] public SwipeCallback swipeDoneCallback;
        SwipeHintGame m_Game;

        // The swipe-hint game over the hints, made on first use.
        public SwipeHintGame game
        {
            get { return m_Game ?? (m_Game = new SwipeHintGame(HintPrefix, hints)); }
        }

        IEnumerator HintTableRoutine()
        {
            playbackImage = playbackView.GetComponent<RawImage>();
            hintAnimators.Clear();
            game.FillTable();
            foreach (GameObject hint in hints)
                hintAnimators.Add(hint.GetComponent<Animator>());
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
            if (game.Poll() && swipeDoneCallback != null)
                swipeDoneCallback();
            if (Input.GetKeyDown((KeyCode)kEscapeKeyCode))
                PageEditorScreen.Instance.Back();
        }

        // A swipe far enough in the shown hint's direction hides the hint and ends the game
        // until the next hint.
        public void CheckSwipe()
        {
            if (game.CheckSwipe() && swipeDoneCallback != null)
                swipeDoneCallback();
        }

        public void ShowRandomHint()
        {
            game.ShowRandomHint("The book screen");
        }

        public void StopHints()
        {
            game.swipeEnabled = false;
            AnimateHints();
        }

        public void AnimateHints()
        {
            foreach (Animator animator in hintAnimators)
                animator.SetBool(HintClosingParameter, true);
            StartCoroutine(HideHintsRoutineName);
        }

        public IEnumerator HideHints()
        {
            yield return new WaitForSeconds(kHideHintsWait);
            game.HideAll();
        }
    }
}
