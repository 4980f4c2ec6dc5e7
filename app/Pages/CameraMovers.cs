using System;
using System.Collections;
using VuzadEngine;
using VuzadTweenKit;

namespace PictureBook
{
    // The steps both camera movers share: the orthographic camera zooms onto the pages' playback
    // view (the first playback object moved to the remembered anchor, the second shown) and back
    // to the size and place it had before the last zoom-in that did not find it zoomed.
    public abstract class CameraZoomSteps : MonoBehaviour
    {
        const float kZoomInSeconds = 1.0f;
        const float kZoomOutSeconds = 0.1f;

        // From the end of a zoom-in to the next zoom-out.
        public bool zoomed;
        public Transform anchor;
        public Camera zoomCamera;
        public Vector3 anchorPosition;
        public Vector3 returnPosition;
        // The orthographic size while zoomed.
        public float zoomSize;
        public float savedSize;
        // Set by the first zoom-in: before it there is no size or place to go back to.
        bool m_Saved;

        public void RememberAnchor()
        {
            anchorPosition = anchor.position;
        }

        // A zoom-in while zoomed only stops the playback; false then.
        protected bool BeginZoomIn()
        {
            if (!zoomed)
                return true;
            PageThumbnailList.Instance.StopPlayback();
            return false;
        }

        protected void ZoomOntoPlayback()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            Transform playback = list.playbackObjects[0].transform;
            returnPosition = playback.position;
            savedSize = zoomCamera.orthographicSize;
            m_Saved = true;
            Tweens.OrthoSize(zoomCamera, zoomSize, kZoomInSeconds);
            playback.position = anchorPosition;
            list.playbackObjects[1].SetActive(true);
            zoomed = true;
        }

        // Without an earlier zoom-in the camera and the playback object stay where they are,
        // rather than going to a size of zero and the origin.
        protected void ZoomBack()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            if (m_Saved)
            {
                Tweens.OrthoSize(zoomCamera, savedSize, kZoomOutSeconds);
                list.playbackObjects[0].transform.position = returnPosition;
            }
            list.playbackObjects[1].SetActive(false);
        }
    }

    // The page editor's camera button: zooms onto the playback view with the page input off and
    // the busy overlay up, and plays the pages once.
    public class SceneCameraMover : CameraZoomSteps
    {
        // The notice animator's closing parameter.
        public const string NoticeClosingParameter = "Close";

        public static SceneCameraMover Instance;

        public GameObject notice;
        // The notice's animator, looked up when the mover wakes up.
        [NonSerialized] public Animator NoticeAnimator;

        void Awake()
        {
            Instance = this;
            NoticeAnimator = notice.GetComponent<Animator>();
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        public void ZoomIn()
        {
            if (!BeginZoomIn())
                return;
            PageThumbnailList.Instance.interactionInput.enabled = false;
            PageEditorScreen.Instance.busyOverlay.SetActive(true);
            PagePreviewManager.Instance.ShowPage(1);
            ZoomOntoPlayback();
            PageThumbnailList.Instance.PlayOnce();
        }

        // The second entry of the camera button.
        public void StartZoomIn()
        {
            ZoomIn();
        }

        // The input component is looked up on the page list's own object by the type of the
        // interaction object's input component, so with both roles on one object it is the one
        // the zoom-in switched off.
        public void ZoomOut()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            Behaviour input = (Behaviour)list.GetComponent(list.interactionInput.GetType());
            input.enabled = true;
            GameObject busy = PageEditorScreen.Instance.busyOverlay;
            busy.SetActive(false);
            zoomed = false;
            ZoomBack();
            busy.SetActive(false);
        }

        public void ShowNotice()
        {
            notice.SetActive(true);
            StartCoroutine(ClosingNotice.CloseAfterShowing(notice, NoticeAnimator, NoticeClosingParameter));
        }
    }

    // The zoom started by the scene's own controls: frees memory first, shows an object of its own
    // while zoomed and another after, and starts the playback a second of real time after the
    // zoom-in, whatever the time scale.
    public class CameraZoomController : CameraZoomSteps
    {
        public const string ZoomInText = "Zoomed in onto the pages' playback.";
        public const string ZoomOutText = "Zoomed out of the pages' playback.";
        public const string MessagePrefix = "Camera zoom message: ";

        public static CameraZoomController Instance;

        public GameObject zoomedOnlyObject;
        public GameObject afterZoomObject;

        void Awake()
        {
            Instance = this;
            zoomed = false;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        public void FreeMemoryAndZoomIn()
        {
            Resources.UnloadUnusedAssets();
            GC.Collect();
            ZoomIn();
        }

        public void ZoomIn()
        {
            if (!BeginZoomIn())
                return;
            zoomedOnlyObject.SetActive(true);
            PagePreviewManager.Instance.ShowPage(1);
            ZoomOntoPlayback();
            StartCoroutine(PlayAfterASecond());
            Debug.Log(ZoomInText);
        }

        IEnumerator PlayAfterASecond()
        {
            yield return new WaitForSecondsRealtime(1.0f);
            PageThumbnailList.Instance.PlayOnce();
        }

        // Called at the end of a played-once book and by the editor's close.
        public void ZoomOut()
        {
            zoomed = false;
            Debug.Log(ZoomOutText);
            zoomedOnlyObject.SetActive(false);
            afterZoomObject.SetActive(true);
            ZoomBack();
        }

        public void ReceiveMessage(string message)
        {
            Debug.Log(MessagePrefix + message);
            afterZoomObject.SetActive(false);
        }

        public void HideAfterZoomObject()
        {
            afterZoomObject.SetActive(false);
        }
    }

    // Turns its object towards the main camera.
    public class ViewFocusController : MonoBehaviour
    {
        public Transform cameraTransform;

        public void FindCamera()
        {
            cameraTransform = Camera.main.transform;
        }

        public void FaceCamera()
        {
            transform.LookAt(cameraTransform, Vector3.up);
        }
    }
}
