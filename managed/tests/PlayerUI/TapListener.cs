using VuzadEngine;
using VuzadEngine.UI;

namespace PlayerUIFixture
{
    // Prints "clicked <count>" each time the button on its object raises its click.
    public class TapListener : MonoBehaviour
    {
        int m_Clicks;

        void Start()
        {
            GetComponent<Button>().onClick.AddListener(() => Debug.Log("clicked " + ++m_Clicks));
        }
    }
}
