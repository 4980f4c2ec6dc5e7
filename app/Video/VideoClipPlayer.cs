using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadEngine.Video;

namespace PictureBook
{
    // Plays one of the app's two short clips full screen in a raw image, its sound through an
    // audio source, until Stop.
    public class VideoClipPlayer : MonoBehaviour
    {
        public static readonly string[] ClipPaths = {"Videos/Clip0", "Videos/Clip1"};
        public const string WaitingText = "The clip is not prepared yet; waiting a second.";
        public const string StartingText = "The clip starts.";
        public const string StartedText = "The clip plays.";
        public const string EndedText = "The clip has ended.";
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
