using System;
using System.Collections;
using System.Runtime.CompilerServices;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;
using Object = VuzadEngine.Object;

namespace PictureBookTests
{
    // Runs in the books scene once the opening probe is done: the play button's sprite, the camera
    // button's zoom onto the playback view and back, the scene's own zoom with its delayed
    // playback that zooms out at the end, and a view turned towards the camera.
    public class ZoomProbe : MonoBehaviour
    {
        const float kFrame = 1.0f / 30.0f;

        public ToggleSpriteButton playButton;
        public GameObject zoomedOnly;
        public GameObject afterZoom;
        public GameObject cameraNotice;
        public Transform anchor;
        PageThumbnailList m_Pages;
        Camera m_Camera;
        Transform m_Playback;
        Vector3 m_Rest;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            while (!OpeningProbe.Finished)
                yield return null;
            m_Pages = PageThumbnailList.Instance;
            m_Camera = Camera.main;
            m_Playback = m_Pages.playbackObjects[0].transform;
            m_Rest = m_Playback.position;
            PlayButton();
            yield return ZoomOutFirst();
            yield return CameraButton();
            yield return SceneZoom();
            yield return ClosingTheEditor();
            FacingTheCamera();
            Note("zoom done");
        }

        static bool Near(Vector3 a, Vector3 b)
        {
            return Vector3.Distance(a, b) < 1e-4f;
        }

        // Clicks show the playing or idle sprite as the page list's flag says; the flag alone
        // changes nothing; without the listener a click changes nothing, a refresh still does.
        void PlayButton()
        {
            ImageGraphic image = (ImageGraphic)playButton.button.targetGraphic;
            Button button = playButton.button;
            string failure = Expect(ToggleSpriteButton.Instance == playButton, "the button is not the shared instance");
            foreach (bool playing in new[] {true, false, true})
            {
                m_Pages.isPlaying = playing;
                button.onClick.Invoke();
                Sprite expected = playing ? playButton.playingSprite : playButton.idleSprite;
                failure = First(failure, Expect(image.sprite == expected && expected != null, "a click while playing " + playing + " shows " + image.sprite));
            }
            m_Pages.isPlaying = false;
            failure = First(failure, Expect(image.sprite == playButton.playingSprite, "the sprite followed the flag by itself"));
            playButton.RemoveListener();
            button.onClick.Invoke();
            failure = First(failure, Expect(image.sprite == playButton.playingSprite, "a click without the listener refreshed"));
            playButton.Refresh();
            failure = First(failure, Expect(image.sprite == playButton.idleSprite, "a refresh did not show the idle sprite"));
            Report("ThePlayButtonShowsThePlaybackOnlyWhenRefreshed", failure);
        }

        // A zoom-out before any zoom-in (the page list's played-once book ends with one) leaves
        // the camera's size and the playback object's place alone.
        IEnumerator ZoomOutFirst()
        {
            float before = m_Camera.orthographicSize;
            CameraZoomController.Instance.ZoomOut();
            SceneCameraMover.Instance.ZoomOut();
            yield return new WaitForSeconds(0.1f + 2 * kFrame);
            Report("AZoomOutBeforeAnyZoomInLeavesTheCamera",
                   Expect(m_Camera.orthographicSize == before && before > 0.0f && Near(m_Playback.position, m_Rest) && Near(m_Rest, new Vector3(1, 2, 0)) && afterZoom.activeSelf && !CameraZoomController.Instance.zoomed,
                          "the size went from " + Text(before) + " to " + Text(m_Camera.orthographicSize) + ", the playback to " + Text(m_Playback.position)));
            afterZoom.SetActive(false);
        }

        // The camera button: page 1 shown, the input off and the busy overlay up, the playback
        // object at the anchor and the second one shown, the size reached after 1 s; a second
        // zoom-in only stops the playback; the zoom-out gives everything back within 0.1 s. Its
        // notice closes through its animator.
        IEnumerator CameraButton()
        {
            SceneCameraMover mover = SceneCameraMover.Instance;
            GameObject busy = PageEditorScreen.Instance.busyOverlay;
            m_Pages.pageCount = 3;
            PagePreviewManager.Instance.ShowPage(2);
            busy.SetActive(false);
            yield return new WaitForSeconds(0.1f);
            float before = m_Camera.orthographicSize;
            mover.RememberAnchor();
            mover.ZoomIn();
            string failure = Expect(!m_Pages.interactionInput.enabled && busy.activeSelf && PagePreviewManager.Instance.currentPage == 1 && Near(m_Playback.position, anchor.position) &&
                                        m_Pages.playbackObjects[1].activeSelf && mover.zoomed && m_Pages.isPlaying,
                                    "after the zoom-in: page " + PagePreviewManager.Instance.currentPage + ", playback at " + Text(m_Playback.position));
            yield return new WaitForSeconds(0.5f);
            float halfway = m_Camera.orthographicSize;
            yield return new WaitForSeconds(0.5f + 2 * kFrame);
            float reached = m_Camera.orthographicSize;
            failure = First(failure, Expect(halfway < before - 0.1f && halfway > mover.zoomSize + 0.1f && Mathf.Abs(reached - mover.zoomSize) < 1e-4f,
                                            "the size went from " + Text(before) + " by " + Text(halfway) + " to " + Text(reached)));
            mover.ZoomIn();
            failure = First(failure, Expect(!m_Pages.isPlaying && mover.zoomed && mover.savedSize == before && Near(mover.returnPosition, m_Rest),
                                            "a zoom-in while zoomed did more than stop the playback"));
            m_Pages.interactionInput.enabled = false;
            busy.SetActive(true);
            mover.ZoomOut();
            yield return new WaitForSeconds(0.1f + 2 * kFrame);
            failure = First(failure, Expect(Mathf.Abs(m_Camera.orthographicSize - before) < 1e-4f && Near(m_Playback.position, m_Rest) && !m_Pages.playbackObjects[1].activeSelf &&
                                                m_Pages.interactionInput.enabled && !busy.activeSelf && !mover.zoomed,
                                            "after the zoom-out: size " + Text(m_Camera.orthographicSize) + ", playback at " + Text(m_Playback.position)));

            mover.NoticeAnimator = new Animator();
            Note("camera notice animator " + (uint)RuntimeHelpers.GetHashCode(mover.NoticeAnimator));
            mover.ShowNotice();
            bool shown = cameraNotice.activeSelf;
            yield return new WaitForSeconds(0.75f + 2 * kFrame);
            failure = First(failure, Expect(shown && !cameraNotice.activeSelf, "the notice was shown " + shown + " and is still shown " + cameraNotice.activeSelf));
            Report("TheCameraButtonZoomsInForASecondAndOutInATenth", failure);
        }

        // The scene's zoom frees memory, shows its zoomed-only object and starts the playback one
        // second later; the played-once book ends with the zoom-out, which shows the after-zoom
        // object and returns the size and the playback object. A message hides that object again.
        IEnumerator SceneZoom()
        {
            CameraZoomController zoom = CameraZoomController.Instance;
            float before = m_Camera.orthographicSize;
            zoom.RememberAnchor();
            zoom.FreeMemoryAndZoomIn();
            float start = Time.realtimeSinceStartup;
            string failure = Expect(zoomedOnly.activeSelf && zoom.zoomed && !m_Pages.isPlaying && PagePreviewManager.Instance.currentPage == 1 &&
                                        Near(m_Playback.position, anchor.position),
                                    "after the zoom-in: playing " + m_Pages.isPlaying + ", playback at " + Text(m_Playback.position));
            float played = -1.0f, ended = -1.0f;
            float reached = -1.0f;
            while (Time.realtimeSinceStartup - start < 4.0f && ended < 0.0f)
            {
                yield return null;
                float now = Time.realtimeSinceStartup - start;
                if (played < 0.0f && m_Pages.isPlaying)
                    played = now;
                if (reached < 0.0f && now >= 1.0f + 2 * kFrame)
                    reached = m_Camera.orthographicSize;
                if (played >= 0.0f && !m_Pages.isPlaying)
                    ended = now;
            }
            failure = First(failure, Expect(played >= 1.0f - 1e-4f && played < 1.0f + 2 * kFrame, "the playback started after " + Text(played) + " s"),
                            Expect(Mathf.Abs(reached - zoom.zoomSize) < 1e-4f, "the size a second after the zoom-in is " + Text(reached)),
                            Expect(ended > played + 1.0f + 3 * 0.084f, "the playback ended after " + Text(ended) + " s"),
                            Expect(!zoom.zoomed && !zoomedOnly.activeSelf && afterZoom.activeSelf && Near(m_Playback.position, m_Rest) && !m_Pages.playbackObjects[1].activeSelf,
                                   "the end did not zoom out"));
            yield return new WaitForSeconds(0.1f + 2 * kFrame);
            failure = First(failure, Expect(Mathf.Abs(m_Camera.orthographicSize - before) < 1e-4f, "the size came back to " + Text(m_Camera.orthographicSize)));
            zoom.ReceiveMessage("from the page list");
            failure = First(failure, Expect(!afterZoom.activeSelf, "the message left the after-zoom object"));
            Report("TheScenesZoomPlaysTheBookOnceASecondLaterAndZoomsOut", failure);
        }

        // With nothing on, close only makes the screen ready; with the options open during a zoomed
        // playback it stops the playback, zooms out and closes the options.
        IEnumerator ClosingTheEditor()
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            CameraZoomController zoom = CameraZoomController.Instance;
            float before = m_Camera.orthographicSize;
            PagePreviewManager.Instance.ShowPage(1);
            m_Pages.shownPage = 3;
            screen.ready = false;
            yield return null;
            screen.Close();
            string failure = Expect(screen.ready && PagePreviewManager.Instance.currentPage == 1 && !afterZoom.activeSelf, "closing with nothing on changed the page or the zoom");

            zoom.ZoomIn();
            yield return new WaitForSeconds(1.2f);
            screen.OpenOptions();
            bool opened = screen.optionsOpen && screen.optionPanel.activeSelf && screen.sidePanel.activeSelf && !screen.extraPanel.activeSelf && !screen.togglePanel.activeSelf;
            yield return null;
            bool seen = screen.playingSeen && screen.zoomedSeen;
            screen.ready = false;
            screen.Close();
            failure = First(failure, Expect(opened && seen, "the options opened " + opened + ", the playback and zoom seen " + seen),
                            Expect(!m_Pages.isPlaying && !zoom.zoomed && afterZoom.activeSelf && screen.ready, "the close left the playback or the zoom on"),
                            Expect(!screen.optionsOpen && !screen.optionPanel.activeSelf && !screen.sidePanel.activeSelf && screen.extraPanel.activeSelf, "the options stayed open"));
            yield return new WaitForSeconds(0.1f + 2 * kFrame);
            failure = First(failure, Expect(Mathf.Abs(m_Camera.orthographicSize - before) < 1e-4f && Near(m_Playback.position, m_Rest), "the size came back to " + Text(m_Camera.orthographicSize)));
            Report("ClosingStopsThePlaybackZoomsOutAndClosesTheOptions", failure);
        }

        // Turned towards the main camera, a view looks along the line from itself to the camera.
        void FacingTheCamera()
        {
            GameObject view = new GameObject("View");
            view.transform.position = new Vector3(3, 0, 0);
            ViewFocusController focus = view.AddComponent<ViewFocusController>();
            focus.FindCamera();
            focus.FaceCamera();
            Vector3 expected = (m_Camera.transform.position - view.transform.position).normalized;
            Report("AViewTurnsTowardsTheMainCamera", Expect(focus.cameraTransform == m_Camera.transform && Vector3.Distance(view.transform.forward, expected) < 1e-4f,
                                                            "the view looks along " + Text(view.transform.forward) + " instead of " + Text(expected)));
            Object.Destroy(view);
        }
    }
}
