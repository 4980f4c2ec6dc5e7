using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Script readers of a clip whose sound the engine asks them for: a ramp that steps by one
    // hundredth per sample and starts again every hundred samples, counted from the position the
    // kit last set; each call noted as text.
    public static class AudioClipReaders
    {
        static string s_Calls = "";
        static int s_Next;
        static int s_Channels = 1;

        // The ramp's value of the sample with that index.
        public static float RampAt(int index)
        {
            return (index % 100) / 100.0f;
        }

        public static void Install(AudioClip clip, int channels)
        {
            s_Calls = "";
            s_Next = 0;
            s_Channels = channels;
            clip.m_PCMReaderCallback = data =>
            {
                s_Calls += "read " + data.Length + " ";
                for (int i = 0; i < data.Length; ++i)
                    data[i] = RampAt(s_Next++);
            };
            clip.m_PCMSetPositionCallback = position =>
            {
                s_Calls += "position " + position + " ";
                s_Next = position * s_Channels;
            };
        }

        // A reader that writes its first sample and then fails.
        public static void InstallFailing(AudioClip clip)
        {
            s_Calls = "";
            clip.m_PCMReaderCallback = data =>
            {
                s_Calls += "read " + data.Length + " ";
                data[0] = 1.0f;
                throw new InvalidOperationException("the reader fails");
            };
            clip.m_PCMSetPositionCallback = null;
        }

        // The calls since the last install, and forgets them.
        public static string TakeCalls()
        {
            string calls = s_Calls;
            s_Calls = "";
            return calls;
        }
    }

    // A script filter that negates every sample of the block it is handed.
    public class AudioNegatingFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = -data[i];
        }
    }

    // A script filter that writes 1 into every sample of the block it is handed and then raises.
    public class AudioThrowingFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 1.0f;
            throw new InvalidOperationException("the filter fails");
        }
    }
}
