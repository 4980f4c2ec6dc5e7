using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // A button standing for one sample book, the text resource its object is named after: a
    // cycling preview of a few pages, and a tap opens the sample in the page editor.
    public class SampleBookButton : MonoBehaviour
    {
        [System.NonSerialized] public Button button;
        public string sceneName;
        [System.NonSerialized] public List<Texture2D> previews = new List<Texture2D>();
        [System.NonSerialized] public RawImage previewView;
        public int previewStep;

        void Start()
        {
            Prepare();
            LoadPreviews();
        }

        void OnDestroy()
        {
            ReleasePreviews();
        }

        public void Prepare()
        {
            button = GetComponentInChildren<Button>();
            button.onClick.AddListener(OpenSample);
            sceneName = AppScenes.Editor;
        }

        // A resource that is no text raises the cast error; a book of no pages starts no cycle.
        public void LoadPreviews()
        {
            previewView = GetComponentInChildren<RawImage>();
            TextAsset text = (TextAsset)Resources.Load(name, typeof(TextAsset));
            BookRecord book = JsonUtility.FromJson<BookRecord>(text.text);
            if (book == null || book.pageCount <= 0)
                return;
            previewStep = BookPreviews.SampleStep(book.pageCount);
            previews = BookPreviews.Load(book, previewStep, previewView);
            StartCoroutine(BookPreviews.Cycle(previews, previewView, () => true));
        }

        public void OpenSample()
        {
            BookPreviews.StoreOpening(SharedAppState.SampleBookMarker, name);
            StartCoroutine(BookPreviews.LoadSceneRoutine(sceneName));
        }

        public void ReleasePreviews()
        {
            BookPreviews.Destroy(previews);
        }
    }
}
