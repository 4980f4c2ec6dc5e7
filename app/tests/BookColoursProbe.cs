using System.Collections;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Makes a book, saves it, and twice opens it again, draws on it and saves it, as a child
    // does: each round is a fresh start of the colours scene, which opens the book through the
    // page list's blank pages. Strokes of known colours go onto the pages shown on screen; the
    // save is the editor screen's. After each save the book file's PNG pixels must hold the
    // pixels of the save before (the pages drawn on only where the new stroke lies) exactly.
    public class BookColoursProbe : MonoBehaviour
    {
        // The stroke colour of each round.
        static readonly Color32[] kStrokeColours = {
            new Color32(230, 26, 26, 255), new Color32(26, 200, 60, 255), new Color32(40, 60, 230, 255), new Color32(240, 220, 30, 255),
        };
        static readonly Color32 kWhite = new Color32(255, 255, 255, 255);
        const float kStrokeWidth = 0.2f;

        public RawImage mainView;
        public RawImage sideView;
        public RawImage firstView;
        public RawImage secondView;
        public ToolButton brushTool;

        // What lasts from one start of the scene to the next: the round, the book's number and the
        // pages of its file after the last save.
        static int s_Round;
        static int s_BookNumber;
        static List<Color32[]> s_Pages;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            int round = ++s_Round;
            if (round == 1)
            {
                // A new book, past the two that show the drawing demonstration.
                PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.NewBookMarker);
                PlayerPrefs.SetInt(SharedAppState.NewBookCountKey, 2);
            }
            yield return null;
            PageThumbnailList pages = PageThumbnailList.Instance;
            PageImageStore store = PageImageStore.Instance;
            pages.mainView = mainView;
            pages.sideView = sideView;
            store.firstView = firstView;
            store.secondView = secondView;
            PagePreviewManager.Instance.pageLabel = BookExportProbe.NewLabel("PageLabel");
            store.firstLabel = BookExportProbe.NewLabel("FirstLabel");
            store.secondLabel = BookExportProbe.NewLabel("SecondLabel");
            // The main view covers the page area's pixels one for one, behind the strokes.
            RectTransform view = mainView.rectTransform;
            view.anchoredPosition = new Vector2(store.leftX, store.bottomY);
            view.sizeDelta = new Vector2(store.width, store.height);
            DrawingBoard.Instance.currentTool = brushTool;
            pages.CreateBlankPages();
            yield return new WaitForSeconds(1.5f);

            if (round == 1)
            {
                // Page 1, then page 2 added by the turn; the save comes while page 2 is drawn on.
                Draw(0.9f, kStrokeColours[0]);
                yield return new WaitForSeconds(0.1f);
                PagePreviewManager.Instance.GoToNextPage();
                yield return new WaitForSeconds(0.6f);
                Draw(0.3f, kStrokeColours[1]);
                s_BookNumber = PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0);
            }
            else if (round == 2)
                Draw(-0.3f, kStrokeColours[2]);
            else
            {
                PagePreviewManager.Instance.GoToNextPage();
                yield return new WaitForSeconds(0.6f);
                Draw(-0.9f, kStrokeColours[3]);
            }
            yield return new WaitForSeconds(0.1f);
            int drawnPage = PagePreviewManager.Instance.currentPage;
            Note("colours round " + round + " drawn on page " + drawnPage);
            PageEditorScreen.Instance.Save();
            yield return new WaitForSeconds(2.0f);

            List<Color32[]> before = s_Pages;
            string failure = ReadBook(out s_Pages);
            if (failure == "" && round == 1)
                failure = First(Strokes(s_Pages[0], kWhite, kStrokeColours[0], "page 1"), Strokes(s_Pages[1], kWhite, kStrokeColours[1], "page 2"));
            else if (failure == "")
                for (int i = 0; i < 2; ++i)
                    failure = First(failure, i + 1 == drawnPage ? Kept(before[i], s_Pages[i], kStrokeColours[round], "page " + (i + 1))
                                                                : Same(before[i], s_Pages[i], "page " + (i + 1)));
            Report(round == 1 ? "AFirstSaveStoresThePageBeingDrawnOn" : round == 2 ? "ASecondSaveKeepsTheReopenedColours" : "AThirdSaveKeepsTheReopenedColours", failure);
            if (round == 1)
            {
                // The screen saves once: a further save would take the next book number.
                int next = PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0);
                PageEditorScreen.Instance.Save();
                yield return new WaitForSeconds(2.0f);
                string further = BookController.Instance.BookPath(BookController.BookName(next));
                Report("ASecondSaveOnTheSameScreenDoesNothing", First(Expect(PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0) == next, "the next book number moved on"),
                                                                     Expect(!File.Exists(further), "a further book was written")));
            }
            if (round == 3)
            {
                Note("colours done");
                yield break;
            }
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.SavedBookMarker);
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, BookController.BookName(s_BookNumber));
            SceneManager.LoadScene(SceneManager.GetActiveScene().name);
        }

        // A horizontal stroke across the page area at the height, in world units.
        static void Draw(float y, Color32 colour)
        {
            Color c = colour;
            List<Vector3> points = new List<Vector3> { new Vector3(-0.8f, y, 0.0f), new Vector3(0.0f, y, 0.0f), new Vector3(0.8f, y, 0.0f) };
            DrawingBoard.Instance.RecreateStroke(points, c.r, c.g, c.b, c.a, kStrokeWidth, kStrokeWidth);
        }

        // The two pages of the book file, decoded.
        static string ReadBook(out List<Color32[]> pictures)
        {
            pictures = new List<Color32[]>();
            string path = BookController.Instance.BookPath(BookController.BookName(s_BookNumber));
            if (!File.Exists(path))
                return "no book file " + path;
            BookRecord book = JsonUtility.FromJson<BookRecord>(File.ReadAllText(path));
            if (book == null || book.pageCount != 2 || book.pages == null || book.pages.Length != 2)
                return "the book file does not hold two pages";
            PageImageStore store = PageImageStore.Instance;
            for (int i = 0; i < 2; ++i)
            {
                Texture2D picture = new Texture2D(2, 2);
                if (!ImageConversion.LoadImage(picture, System.Convert.FromBase64String(JsonUtility.FromJson<PageRecord>(book.pages[i]).picture)))
                    return "page " + (i + 1) + " is no PNG";
                if (picture.width != store.storedPageWidth || picture.height != store.storedPageHeight)
                    return "page " + (i + 1) + " is " + picture.width + " x " + picture.height + ", not the stored page's " + store.storedPageWidth + " x " +
                           store.storedPageHeight;
                pictures.Add(picture.GetPixels32());
            }
            return "";
        }

        // Every pixel is the ground or the stroke, and the stroke is there.
        static string Strokes(Color32[] pixels, Color32 ground, Color32 stroke, string what)
        {
            int strokes = 0;
            foreach (Color32 pixel in pixels)
            {
                if (BookExportProbe.SameColour(pixel, stroke))
                    ++strokes;
                else if (!BookExportProbe.SameColour(pixel, ground))
                    return what + " has the pixel " + pixel;
            }
            return Expect(strokes > 100, what + " has " + strokes + " stroke pixels");
        }

        // Every pixel as before or the new stroke's, which is there.
        static string Kept(Color32[] before, Color32[] after, Color32 stroke, string what)
        {
            if (before.Length != after.Length)
                return what + " changed its size";
            int strokes = 0;
            for (int i = 0; i < after.Length; ++i)
            {
                if (BookExportProbe.SameColour(after[i], before[i]))
                    continue;
                if (!BookExportProbe.SameColour(after[i], stroke))
                    return what + " pixel " + i + " was " + before[i] + " and is " + after[i];
                ++strokes;
            }
            return Expect(strokes > 100, what + " gained " + strokes + " stroke pixels");
        }

        static string Same(Color32[] before, Color32[] after, string what)
        {
            if (before.Length != after.Length)
                return what + " changed its size";
            for (int i = 0; i < after.Length; ++i)
                if (!BookExportProbe.SameColour(after[i], before[i]))
                    return what + " pixel " + i + " was " + before[i] + " and is " + after[i];
            return "";
        }
    }
}
