using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // The animator parameter names the app's menus and panels share.
    public static class AnimatorParameters
    {
        // Set on the other animator when a menu opens, cleared when it closes; also the panel
        // switch's parameter.
        public const string Shown = "Shown";
        public const string Closing = "Closing";
        public const string Opening = "Opening";
        // Fired by AnimatorTriggerOnStart.
        public const string Start = "Start";
    }

    // Opens and closes a menu through its own animator and a second one found by object name.
    public class AnimatorMessenger : MonoBehaviour
    {
        public const string OtherObjectName = "MenuBackdrop";

        public Animator ownAnimator;
        public Animator otherAnimator;

        void Start()
        {
            FindAnimators();
        }

        public void FindAnimators()
        {
            if (ownAnimator == null)
                ownAnimator = GetComponent<Animator>();
            if (otherAnimator == null)
            {
                GameObject other = GameObject.Find(OtherObjectName);
                if (other != null)
                    otherAnimator = other.GetComponent<Animator>();
            }
        }

        public void Open()
        {
            otherAnimator.SetTrigger(AnimatorParameters.Shown);
            ownAnimator.SetBool(AnimatorParameters.Closing, false);
            ownAnimator.SetTrigger(AnimatorParameters.Opening);
        }

        public void Close()
        {
            otherAnimator.SetBool(AnimatorParameters.Shown, false);
            ownAnimator.SetBool(AnimatorParameters.Opening, false);
            ownAnimator.SetTrigger(AnimatorParameters.Closing);
        }
    }

    // Keeps the first registered panel's animator in a class-wide slot and sets its parameter.
    public class AnimatorPanelSwitch : MonoBehaviour
    {
        static Animator s_Animator;

        void Awake()
        {
            if (s_Animator == null)
                s_Animator = GetComponent<Animator>();
        }

        public void ResetFlag()
        {
            if (s_Animator != null)
                s_Animator.SetBool(AnimatorParameters.Shown, false);
        }

        public void ResetFlagFromEvent()
        {
            ResetFlag();
        }

        public void FireTrigger()
        {
            if (s_Animator != null)
                s_Animator.SetTrigger(AnimatorParameters.Shown);
        }
    }

    // Fires the start trigger on an object's animator; clears the page and dismisses its own
    // panel for the page editor.
    public class AnimatorTriggerOnStart : MonoBehaviour
    {
        public GameObject target;

        public void PlayTrigger()
        {
            StartCoroutine(TriggerRoutine());
        }

        IEnumerator TriggerRoutine()
        {
            target.GetComponent<Animator>().SetTrigger(AnimatorParameters.Start);
            yield return new WaitForSeconds(0.5f);
        }

        public void ClearPage()
        {
            DrawingBoard.Instance.ClearPageAndPicture();
        }

        // Hides the panel and the editor's busy overlay and gives the page list its input back.
        public void Dismiss()
        {
            gameObject.SetActive(false);
            PageEditorScreen.Instance.busyOverlay.SetActive(false);
            PageThumbnailList.Instance.SetInputEnabled(true);
        }
    }

    // Behaviours that animator states carry; they add nothing of their own.
    public class MenuStateHook : StateMachineBehaviour
    {
    }

    public class PanelStateHook : StateMachineBehaviour
    {
    }
}
