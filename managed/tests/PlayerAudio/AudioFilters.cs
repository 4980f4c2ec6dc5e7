using VuzadEngine;

namespace PlayerAudioFixture
{
    // Writes 0.25 into every sample of the block it is handed.
    public class AudioFillFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f;
        }
    }

    // Negates every sample of the block; prints the first block's float and channel counts.
    public class AudioNegateFilter : MonoBehaviour
    {
        bool m_Printed;

        void OnAudioFilterRead(float[] data, int channels)
        {
            if (!m_Printed)
            {
                m_Printed = true;
                Debug.Log("filter block " + data.Length + " floats " + channels + " channels");
            }
            for (int i = 0; i < data.Length; ++i)
                data[i] = -data[i];
        }
    }
}
