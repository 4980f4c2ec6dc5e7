using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // A notice that closes itself: after half a second (or the time given) its animator's closing
    // flag is set, a quarter of a second later (as long as the closing animation runs) the notice
    // is hidden.
    public static class ClosingNotice
    {
        public static IEnumerator CloseAfterShowing(GameObject notice, Animator animator, string closingParameter)
        {
            return CloseAfterShowing(notice, animator, closingParameter, 0.5f);
        }

        public static IEnumerator CloseAfterShowing(GameObject notice, Animator animator, string closingParameter, float shownSeconds)
        {
            yield return new WaitForSeconds(shownSeconds);
            animator.SetBool(closingParameter, true);
            yield return new WaitForSeconds(0.25f);
            notice.SetActive(false);
        }
    }
}
