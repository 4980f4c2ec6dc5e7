using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The play button: its sprite tells whether the pages' flip-book playback runs. It changes
    // only when refreshed (each click, and the drawing demonstration's playback), not by itself
    // when the playback starts or stops.
    public class ToggleSpriteButton : MonoBehaviour
    {
        public static ToggleSpriteButton Instance;

        public Sprite idleSprite;
        public Sprite playingSprite;
        // The button of its own object, looked up at start.
        public Button button;

        void Start()
        {
            Instance = this;
            button = GetComponent<Button>();
            button.onClick.AddListener(Refresh);
        }

        public void RemoveListener()
        {
            button.onClick.RemoveListener(Refresh);
        }

        // The image the button shows (its target graphic) takes the playing or the idle sprite.
        public void Refresh()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            if (list == null)
                return;
            ImageGraphic image = (ImageGraphic)button.targetGraphic;
            image.sprite = list.isPlaying ? playingSprite : idleSprite;
        }
    }
}
