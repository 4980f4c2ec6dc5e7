using VuzadEngine;

namespace VuzadSamples
{
    // Relays user-interface events wired to it in the scene into one named button or axis.
    public class ButtonStateRelay : MonoBehaviour
    {
        public string targetName;

        public void SetDown() { VirtualInputLayer.PressButton(targetName); }
        public void SetUp() { VirtualInputLayer.ReleaseButton(targetName); }
        public void SetAxisPositive() { VirtualInputLayer.SetAxisToPositive(targetName); }
        public void SetAxisNeutral() { VirtualInputLayer.SetAxisToZero(targetName); }
        public void SetAxisNegative() { VirtualInputLayer.SetAxisToNegative(targetName); }
    }
}
