using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // An item that a sequence starts and stops. The library's slots are items too: the library
    // reads whether a slot's book exists through IsAvailable and has it read its flag through
    // Refresh.
    public interface ISequenceItem
    {
        void Prepare();
        void Rewind();
        void Pause();
        bool IsAvailable();
        void Refresh();
        void Play();
        void Stop();
        void Resume();
        void Release();
    }

    // The items below one object of a menu page, started and stopped together.
    public class SequencedObjectSwitcher : MonoBehaviour
    {
        [System.NonSerialized] public List<ISequenceItem> items = new List<ISequenceItem>();

        void Start()
        {
            CollectItems();
        }

        // Each child's item, in child order; items added later are not seen.
        public void CollectItems()
        {
            foreach (Transform child in transform)
            {
                ISequenceItem item = child.GetComponent(typeof(ISequenceItem)) as ISequenceItem;
                if (item != null)
                    items.Add(item);
            }
        }

        public void PlayAll()
        {
            foreach (ISequenceItem item in items)
                item.Play();
        }

        public void StopAll()
        {
            foreach (ISequenceItem item in items)
                item.Stop();
        }

        public void PauseAll()
        {
        }

        public void ResumeAll()
        {
        }
    }

    // A sequence item that plays by firing its animator's play trigger and stops by firing the
    // stop trigger; without an animator it goes on without the animation.
    public class AnimatorTriggerItem : MonoBehaviour, ISequenceItem
    {
        public const string PlayTrigger = "Play";
        public const string StopTrigger = "Stop";
        public Animator animator;

        public void Prepare()
        {
        }

        public void Rewind()
        {
        }

        public void Pause()
        {
        }

        public bool IsAvailable()
        {
            return true;
        }

        public void Refresh()
        {
        }

        public void Play()
        {
            animator.SetTrigger(PlayTrigger);
        }

        public void Stop()
        {
            animator.SetTrigger(StopTrigger);
        }

        public void Resume()
        {
        }

        public void Release()
        {
        }
    }

    // The gate before actions meant for grown-ups: one of four hint arrows, and the action runs
    // only after a two-finger swipe the shown way across a large part of the screen.
    public class TouchChallenge : MonoBehaviour
    {
        public const string HintPrefix = MainMenuScreen.HintPrefix;
        public const string HideHintsRoutineName = "HideHints";
        const float kHideHintsWait = 0.25f;

        public delegate void SuccessCallback();

        public static TouchChallenge Instance;

        public List<GameObject> hints = new List<GameObject>();
        [System.NonSerialized] public SwipeHintGame game;
        [System.NonSerialized] public SuccessCallback successCallback;

        void Awake()
        {
            game = new SwipeHintGame(HintPrefix, hints);
        }

        void Start()
        {
            Instance = this;
            StartCoroutine(TableRoutine());
            game.swipeDone = false;
        }

        System.Collections.IEnumerator TableRoutine()
        {
            game.FillTable();
            yield return null;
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

        public void ShowChallenge()
        {
            game.ShowRandomHint("The touch challenge");
        }

        // Hides the hints and disarms the gate: a later swipe runs nothing.
        public void StopChallenge()
        {
            game.swipeEnabled = false;
            successCallback = null;
            StartCoroutine(HideHintsRoutineName);
        }

        public System.Collections.IEnumerator HideHints()
        {
            yield return new WaitForSeconds(kHideHintsWait);
            game.HideAll();
        }

        public void PollInput()
        {
            if (game.Poll() && successCallback != null)
                successCallback();
        }
    }
}
