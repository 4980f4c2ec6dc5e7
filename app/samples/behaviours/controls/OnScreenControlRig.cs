using VuzadEngine;
using VuzadEngine.EventSystems;

namespace VuzadSamples
{
    // Switches the on-screen controls under it on, and makes sure an event system exists to send
    // them pointer events.
    public class OnScreenControlRig : MonoBehaviour
    {
        const string kEventSystemName = "EventSystem";

        void OnEnable()
        {
            SetChildrenActive(true);
        }

        void Start()
        {
            if (FindObjectOfType<EventSystem>() != null)
                return;
            GameObject events = new GameObject(kEventSystemName);
            events.AddComponent<EventSystem>();
            events.AddComponent<StandaloneInputModule>();
        }

        public void SetChildrenActive(bool on)
        {
            foreach (Transform child in transform)
                child.gameObject.SetActive(on);
        }
    }
}
