using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadEngine.Video;

namespace PictureBook
{
    // Plays one of the app's two short clips full screen in a raw image, its sound through an
    // audio source, until Stop. A scene without a video player shows the clip's still instead.
    public class VideoClipPlayer : MonoBehaviour
    {
        public static readonly string[] ClipPaths = {"Videos/Clip0", "Videos/Clip1"};
        public static readonly string[] StillPaths = {"Videos/Clip0Still", "Videos/Clip1Still"};
        public const string WaitingText = "The clip is not prepared yet; waiting a second.";
        public const string StartingText = "The clip starts.";
        public const string StartedText = "The clip plays.";
        public const string EndedText = "The clip has ended.";
        public const string NoPlayerText = "There is no video player in the scene; the clip's still is shown.";
        const float kPrepareWait = 1.0f;

        public static VideoClipPlayer Instance;

        public GameObject videoPanel;
        public RawImage screen;
        public VideoClip clip;
        public VideoPlayer player;
        public AudioSource sound;
        public GameObject backdrop;

        // The first player wins; one destroyed with its scene compares equal to null and gives way.
        void Awake()
        {
            if (!Instance)
                Instance = this;
        }

        public void Play(bool second)
        {
            int index = second ? 1 : 0;
            backdrop.SetActive(true);
            videoPanel.SetActive(true);
            clip = Resources.Load(ClipPaths[index], typeof(VideoClip)) as VideoClip;
            // A reference test: a player made by a script has no native component yet and compares
            // equal to null, but its calls still go to the engine.
            if (ReferenceEquals(player, null))
            {
                Debug.LogWarning(NoPlayerText);
                screen.texture = Resources.Load(StillPaths[index], typeof(Texture)) as Texture;
                screen.gameObject.SetActive(true);
                return;
            }
            StartCoroutine(PlayRoutine());
        }

        public IEnumerator PlayRoutine()
        {
            player.playOnAwake = false;
            sound.playOnAwake = false;
            sound.Pause();
            player.source = VideoSource.VideoClip;
            player.audioOutputMode = VideoAudioOutputMode.AudioSource;
            player.EnableAudioTrack(0, true);
            player.SetTargetAudioSource(0, sound);
            player.clip = clip;
            player.Prepare();
            if (!player.isPrepared)
            {
                Debug.Log(WaitingText);
                yield return new WaitForSeconds(kPrepareWait);
            }
            Debug.Log(StartingText);
            screen.texture = player.texture;
            player.Play();
            screen.gameObject.SetActive(true);
            sound.Play();
            Debug.Log(StartedText);
            while (player.isPlaying)
                yield return null;
            Debug.Log(EndedText);
        }

        public void Stop()
        {
            if (!ReferenceEquals(player, null))
                player.Stop();
            if (!ReferenceEquals(sound, null))
                sound.Stop();
            screen.gameObject.SetActive(false);
            videoPanel.SetActive(false);
            backdrop.SetActive(false);
        }
    }
}
