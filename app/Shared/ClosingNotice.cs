using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // A notice that closes itself: after half a second its animator's closing flag is set, a
    // quarter of a second later (as long as the closing animation runs) the notice is hidden.
    public static class ClosingNotice
    {
        public static IEnumerator CloseAfterShowing(GameObject notice, Animator animator, string closingParameter)
        {
            yield return new WaitForSeconds(0.5f);
            animator.SetBool(closingParameter, true);
            yield return new WaitForSeconds(0.25f);
            notice.SetActive(false);
        }
    }
}
