using VuzadEngine;

namespace PlayerGUIFixture
{
    // Draws its box style, whose normal state has a red background, at (10, 10, 20, 20) in every
    // repaint of the GUI.
    public class GUIBox : MonoBehaviour
    {
        public GUIStyle box = new GUIStyle();

        void OnGUI()
        {
            if (Event.current.type == EventType.Repaint)
                box.Draw(new Rect(10, 10, 20, 20), new GUIContent(), false, false, false, false);
        }
    }
}
