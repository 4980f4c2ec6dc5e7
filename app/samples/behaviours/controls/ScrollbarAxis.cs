using VuzadEngine;

namespace VuzadSamples
{
    // Maps a scrollbar's value 0..1 to an axis value -1..1.
    public class ScrollbarAxis : MonoBehaviour
    {
        public string axisName;

        public void HandleValue(float value)
        {
            VirtualInputLayer.SetAxisValue(axisName, value * 2.0f - 1.0f);
        }
    }
}
