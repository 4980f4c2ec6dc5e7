using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadEngine.Video;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The video clip player on a player and a sound the probe makes (their calls go to the
    // preloaded recording rows): the first live instance wins, the clip starts at once or after
    // the one-second wait, the panel stays after the end until Stop hides it.
    public class VideoProbe : MonoBehaviour
    {
        static GameObject Ui(string name)
        {
            return new GameObject(name, typeof(RectTransform));
        }

        static VideoClipPlayer NewClipPlayer(string name)
        {
            GameObject host = Ui(name);
            host.SetActive(false);
            VideoClipPlayer clips = host.AddComponent<VideoClipPlayer>();
            clips.videoPanel = Ui("Panel");
            clips.backdrop = Ui("Backdrop");
            clips.screen = Ui("Screen").AddComponent<RawImage>();
            clips.videoPanel.SetActive(false);
            clips.backdrop.SetActive(false);
            clips.screen.gameObject.SetActive(false);
            return clips;
        }

        IEnumerator Start()
        {
            VideoClipPlayer first = NewClipPlayer("First");
            first.gameObject.SetActive(true);
            VideoClipPlayer later = NewClipPlayer("Later");
            later.gameObject.SetActive(true);
            bool firstWins = VideoClipPlayer.Instance == first;
            Object.Destroy(first.gameObject);
            Object.Destroy(later.gameObject);
            yield return null;
            VideoClipPlayer clips = NewClipPlayer("Clips");
            clips.gameObject.SetActive(true);
            Report("TheFirstLiveClipPlayerWins", First(Expect(firstWins, "a later player replaced the first"),
                                                      Expect(VideoClipPlayer.Instance == clips, "a destroyed player still blocks the new one")));

            clips.player = new VideoPlayer();
            clips.sound = new AudioSource();
            Note("video player " + Identity(clips.player) + " sound " + Identity(clips.sound));
            float began = Time.time;
            clips.Play(false);
            bool shown = clips.videoPanel.activeSelf && clips.backdrop.activeSelf;
            float screenAfter = clips.screen.gameObject.activeSelf ? 0.0f : -1.0f;
            while (Time.time - began < 3.0f)
            {
                yield return null;
                if (screenAfter < 0 && clips.screen.gameObject.activeSelf)
                    screenAfter = Time.time - began;
            }
            Note("screen after " + Text(screenAfter));
            Report("ThePanelStaysAfterTheClipEnds", Expect(shown && clips.videoPanel.activeSelf && clips.backdrop.activeSelf && clips.screen.gameObject.activeSelf,
                                                            "the panel, backdrop or screen is hidden"));
            clips.Stop();
            Report("StopHidesThePanel", Expect(!clips.videoPanel.activeSelf && !clips.backdrop.activeSelf && !clips.screen.gameObject.activeSelf,
                                               "the panel, backdrop or screen is still shown"));

            Note("video done");
        }
    }
}
