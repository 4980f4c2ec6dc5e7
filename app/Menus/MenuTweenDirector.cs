using System.Collections;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;
using VuzadTweenKit;

namespace PictureBook
{
    // The screens' four fixed animations: grow out of a point into place, grow where it stands,
    // shrink into a point, and shrink into a point while an image fades and the next scene
    // loads. Each waits a tenth of a second, then plays one sequence with the kit's default ease;
    // the animations read the director's fields when their wait is over.
    public class MenuTweenDirector : MonoBehaviour
    {
        const float kDuration = 0.5f;
        static readonly Vector3 kFlatPoint = new Vector3(0.01f, 0.01f, 0.0f);

        public static MenuTweenDirector Instance;

        // A world position the shelf stores and passes back as the shrink-and-load target.
        public Vector3 storedPoint;
        public GameObject firstHiddenObject;
        public GameObject shownThenHiddenObject;
        // The shelf content's local x, kept while a book is open.
        public float contentX;
        public GameObject revealObject;
        public Vector3 targetPosition;
        public GameObject shrinkObject;

        void Awake()
        {
            if (Instance == null)
                Instance = this;
        }

        // The number and the text are accepted for the callers' sake and not used.
        public void RevealFromPoint(GameObject target, int unusedNumber, string unusedText, Vector3 from, Vector3 to)
        {
            revealObject = target;
            targetPosition = to;
            target.transform.localScale = kFlatPoint;
            target.transform.position = from;
            target.SetActive(false);
            StartCoroutine(RevealRoutine());
        }

        public void GrowInPlace(GameObject target, GameObject shownThenHidden, GameObject firstHidden)
        {
            revealObject = target;
            shownThenHiddenObject = shownThenHidden;
            firstHiddenObject = firstHidden;
            target.transform.localScale = kFlatPoint;
            StartCoroutine(GrowRoutine());
        }

        public void ShrinkToPoint(GameObject target, Vector3 to)
        {
            shrinkObject = target;
            targetPosition = to;
            StartCoroutine(ShrinkRoutine());
        }

        public void ShrinkAndLoadScene(GameObject target, ImageGraphic fading, string sceneName, Vector3 to)
        {
            shrinkObject = target;
            targetPosition = to;
            StartCoroutine(ShrinkAndLoadRoutine(fading, sceneName));
        }

        // Shown at the sequence's start while it moves to its place and grows; in the page
        // editor the screen is then captured into the capture's first two slots.
        public IEnumerator RevealRoutine()
        {
            yield return new WaitForSeconds(0.1f);
            GameObject target = revealObject;
            Tweens.NewSequence()
                .AppendCallback(() => target.SetActive(true))
                .Join(Tweens.Move(target.transform, targetPosition, kDuration, false))
                .Join(Tweens.Scale(target.transform, 1.0f, kDuration))
                .OnComplete(CaptureInTheEditor)
                .Play();
        }

        public IEnumerator GrowRoutine()
        {
            yield return new WaitForSeconds(0.1f);
            GameObject target = revealObject, shownThenHidden = shownThenHiddenObject, firstHidden = firstHiddenObject;
            Tweens.NewSequence()
                .AppendCallback(() => {
                    shownThenHidden.SetActive(true);
                    target.SetActive(true);
                })
                .Join(Tweens.Scale(target.transform, 1.0f, kDuration))
                .AppendCallback(() => firstHidden.SetActive(false))
                .AppendCallback(() => shownThenHidden.SetActive(false))
                .Play();
        }

        public IEnumerator ShrinkRoutine()
        {
            yield return new WaitForSeconds(0.1f);
            GameObject target = shrinkObject;
            Tweens.NewSequence()
                .Append(Tweens.Move(target.transform, targetPosition, kDuration, false))
                .Join(Tweens.Scale(target.transform, 0.01f, kDuration))
                .AppendCallback(() => {})
                .AppendCallback(() => target.SetActive(false))
                .Play();
        }

        // Screens may set the shrink object and target themselves and start this directly.
        public IEnumerator ShrinkAndLoadRoutine(ImageGraphic fading, string sceneName)
        {
            yield return new WaitForSeconds(0.1f);
            GameObject target = shrinkObject;
            Tweens.NewSequence()
                .Append(Tweens.Move(target.transform, targetPosition, kDuration, false))
                .Join(Tweens.Scale(target.transform, 0.01f, kDuration))
                .Join(Tweens.Fade(fading, 0.0f, kDuration))
                .AppendCallback(() => target.SetActive(false))
                .AppendCallback(() => SceneManager.LoadScene(sceneName, LoadSceneMode.Single))
                .Play();
        }

        static void CaptureInTheEditor()
        {
            if (SceneManager.GetActiveScene().name == AppScenes.Editor)
                PageSnapshotCapture.Instance.CaptureFirstPair(true);
        }
    }
}
