using System.Runtime.CompilerServices;

// The test assembly reaches the module's internals.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine
{
    public class AudioBehaviour : Behaviour
    {
    }

    // Playback of one audio clip at a time, and of any number of one-shot clips over it.
    public sealed partial class AudioSource : AudioBehaviour
    {
        public float pitch
        {
            get { return GetPitch(this); }
            set { SetPitch(this, value); }
        }

        public void Play()
        {
            PlayHelper(this, 0);
        }

        // The delay in samples at 44.1 kHz; the engine warns that this form is deprecated.
        public void Play(ulong delay)
        {
            PlayHelper(this, delay);
        }

        public void PlayOneShot(AudioClip clip)
        {
            PlayOneShot(clip, 1.0f);
        }

        // A missing clip is reported and plays nothing.
        public void PlayOneShot(AudioClip clip, float volumeScale)
        {
            if (clip == null)
            {
                Debug.LogWarning("PlayOneShot was called with a null AudioClip.");
                return;
            }
            PlayOneShotHelper(this, clip, volumeScale);
        }

        public void Stop()
        {
            Stop(true);
        }
    }

    public sealed partial class AudioClip : Object
    {
        public delegate void PCMReaderCallback(float[] data);
        public delegate void PCMSetPositionCallback(int position);

        internal PCMReaderCallback m_PCMReaderCallback;
        internal PCMSetPositionCallback m_PCMSetPositionCallback;

        internal AudioClip()
        {
            m_PCMReaderCallback = null;
            m_PCMSetPositionCallback = null;
        }

        // Called by the engine by name to fill a streamed clip's samples.
        internal void InvokePCMReaderCallback_Internal(float[] data)
        {
            PCMReaderCallback reader = m_PCMReaderCallback;
            if (reader != null)
                reader(data);
        }

        // Called by the engine by name when a streamed clip is repositioned.
        internal void InvokePCMSetPositionCallback_Internal(int position)
        {
            PCMSetPositionCallback setter = m_PCMSetPositionCallback;
            if (setter != null)
                setter(position);
        }
    }

    public sealed class AudioSettings
    {
        public delegate void AudioConfigurationChangeHandler(bool deviceWasChanged);

        public static event AudioConfigurationChangeHandler OnAudioConfigurationChanged;

        // Called by the engine by name after the output configuration changed.
        internal static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
        {
            AudioConfigurationChangeHandler handler = OnAudioConfigurationChanged;
            if (handler != null)
                handler(deviceWasChanged);
        }
    }
}

namespace VuzadEngine.Audio
{
    // Named exposed parameters of a mixer; the engine's mixer answers.
    public partial class AudioMixer : Object
    {
        internal AudioMixer()
        {
        }
    }
}
