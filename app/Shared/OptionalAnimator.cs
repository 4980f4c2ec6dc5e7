using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // Animator calls of screens whose objects may carry no animator in a scene: without one the
    // call is skipped with a warning and the routine that makes it goes on, only without the
    // animation. The check is by reference, so a wrapper that is present always gets the call.
    public static class OptionalAnimator
    {
        public const string MissingText = "No animator to animate; going on without it: ";

        public static void SetTrigger(Animator animator, string trigger, string what)
        {
            if (ReferenceEquals(animator, null))
                Debug.LogWarning(MissingText + what);
            else
                animator.SetTrigger(trigger);
        }

        public static void SetBool(Animator animator, string parameter, bool value, string what)
        {
            if (ReferenceEquals(animator, null))
                Debug.LogWarning(MissingText + what);
            else
                animator.SetBool(parameter, value);
        }

        public static void Play(Animator animator, string state, int layer, float normalizedTime, string what)
        {
            if (ReferenceEquals(animator, null))
                Debug.LogWarning(MissingText + what);
            else
                animator.Play(state, layer, normalizedTime);
        }

        public static void SetController(Animator animator, RuntimeAnimatorController controller, string what)
        {
            if (ReferenceEquals(animator, null))
                Debug.LogWarning(MissingText + what);
            else
                animator.runtimeAnimatorController = controller;
        }

        // Whether the animator is there and has a controller to animate with; false without one.
        public static bool HasController(Animator animator)
        {
            return !ReferenceEquals(animator, null) && animator.runtimeAnimatorController != null;
        }

        public static void SetSpeed(Animator animator, float speed, string what)
        {
            if (ReferenceEquals(animator, null))
                Debug.LogWarning(MissingText + what);
            else
                animator.speed = speed;
        }

        // A notice that closes itself: after half a second its animator's closing flag is set,
        // a quarter of a second later the notice is hidden.
        public static IEnumerator CloseNotice(GameObject notice, Animator animator, string closingParameter, string what)
        {
            yield return new WaitForSeconds(0.5f);
            SetBool(animator, closingParameter, true, what);
            yield return new WaitForSeconds(0.25f);
            notice.SetActive(false);
        }
    }
}
