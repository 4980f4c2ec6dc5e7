using VuzadEngine;

namespace PlayerGUIFixture
{
    // Draws a 2 x 2 texture of four colours over the whole screen, scaled to fit, in every GUI
    // repaint: red and green in its bottom row, blue and white on top, sampled by points.
    public class GUITexturePicture : MonoBehaviour
    {
        Texture2D m_Picture;

        void Start()
        {
            m_Picture = new Texture2D(2, 2, TextureFormat.RGBA32, false);
            m_Picture.filterMode = FilterMode.Point;
            m_Picture.SetPixels32(new Color32[] {
                new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255), new Color32(255, 255, 255, 255)}, 0);
            m_Picture.Apply();
        }

        void OnGUI()
        {
            if (m_Picture != null)
                GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), m_Picture, ScaleMode.ScaleToFit, false);
        }
    }
}
