using System.Collections;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Runs the book controller's start decision in the books scene once the page probe is done:
    // the blank pages of the page list open the saved book the entry names, a sample source opens
    // the sample, and a new book shows the drawing demonstration only the first two times.
    public class OpeningProbe : MonoBehaviour
    {
        const int kSavedNumber = 11;
        // Set once every check of the probe has run.
        public static bool Finished;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            while (!PagesProbe.Finished)
                yield return null;
            BookController books = BookController.Instance;
            PageThumbnailList pages = PageThumbnailList.Instance;
            GameObject loading = PageEditorScreen.Instance.loadingOverlay;
            // A finished load brings back the board's default selection, which switches its
            // interaction on.
            Behaviour interaction = DrawingBoard.Instance.interactionSwitch;

            // The page probe's stored page size is given back; the book's pictures have that size,
            // as captured pages do.
            PageImageStore store = PageImageStore.Instance;
            store.MeasurePageArea();

            // A source that holds the saved-book marker anywhere opens the entry's book.
            BookRecord three = new BookRecord { pageCount = 3, pages = new string[3] };
            for (int i = 0; i < 3; ++i)
                three.pages[i] = BookRecord.PageText(
                    new PageSlot(1, BookExportProbe.SolidPicture(store.storedPageWidth, store.storedPageHeight, BookExportProbe.PageColours[i])));
            three.WriteFile(books.BookPath(BookController.BookName(kSavedNumber)));
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, "Open" + SharedAppState.SavedBookMarker + "Now");
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, BookController.BookName(kSavedNumber));
            books.currentBookNumber = -1;
            pages.pageCount = 1;
            loading.SetActive(true);
            interaction.enabled = false;
            pages.CreateBlankPages();
            yield return new WaitForSeconds(1.0f);
            Color32 second = pages.GetPage(2).picture.GetPixels32()[0];
            Report("TheBlankPagesOpenTheSavedBookOfTheEntry",
                   Expect(books.currentBookNumber == kSavedNumber && pages.pageCount == 3 && BookExportProbe.SameColour(second, BookExportProbe.PageColours[1]) &&
                              !loading.activeSelf && interaction.enabled,
                          "book " + books.currentBookNumber + " of " + pages.pageCount + " pages, page 2 " + second + ", loading " + loading.activeSelf +
                              ", interaction " + interaction.enabled));

            // The loaded pages (decoded from their PNG pictures) are painted white when every page
            // is cleared.
            pages.ClearAllPages();
            yield return new WaitForSeconds(0.5f);
            string cleared = "";
            for (int number = 1; number <= 3 && cleared == ""; ++number)
            {
                PageSlot slot = pages.GetPage(number);
                foreach (Color32 pixel in slot.picture.GetPixels32())
                    if (!BookExportProbe.SameColour(pixel, new Color32(255, 255, 255, 255)) || slot.mark != -1)
                    {
                        cleared = "page " + number + " is " + pixel + " marked " + slot.mark;
                        break;
                    }
            }
            Report("ClearingALoadedBookPaintsItsPagesWhite", First(cleared, Expect(pages.pageCount == 1, "the book kept " + pages.pageCount + " pages")));

            // The sample-book marker opens the sample the entry names; the book stays a new one.
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.SampleBookMarker);
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, PagesProbe.SampleBookPath);
            books.currentBookNumber = -1;
            loading.SetActive(true);
            interaction.enabled = false;
            books.OpenCurrentBook();
            yield return new WaitForSeconds(0.5f);
            Report("ASampleSourceOpensTheSampleBook",
                   Expect(pages.pageCount == 2 && pages.GetPage(2).picture.width == 4 && books.currentBookNumber == -1 && !loading.activeSelf &&
                              interaction.enabled,
                          "book " + books.currentBookNumber + " of " + pages.pageCount + " pages, loading " + loading.activeSelf + ", interaction " +
                              interaction.enabled));

            yield return NewBooks();
            Note("opening done");
            Finished = true;
        }

        // No entry, then a text with neither marker, three times: the first two new books start
        // the demonstration, the third stops it; each counts one more new book. Before each the
        // demonstration is put in the other state, so that the call shows.
        IEnumerator NewBooks()
        {
            BookController books = BookController.Instance;
            DrawingDemonstration demo = DrawingDemonstration.Instance;
            // The export probe's saves played their books and went back, which in this scene
            // leaves the screen where it is: it takes the new books as a screen just opened.
            PageEditorScreen.Instance.leaving = false;
            // Neither a book source nor a new-book count is stored.
            PlayerPrefs.DeleteAll();
            string[] sources = { null, "Elsewhere", "Elsewhere" };
            bool[] shown = { true, true, false };
            string failure = "";
            for (int i = 0; i < sources.Length; ++i)
            {
                if (shown[i])
                    demo.StopDemo();
                else
                    demo.StartDemo();
                yield return new WaitForSeconds(0.3f);
                if (sources[i] != null)
                    PlayerPrefs.SetString(SharedAppState.BookSourceKey, sources[i]);
                books.OpenCurrentBook();
                yield return null;
                int count = PlayerPrefs.GetInt(SharedAppState.NewBookCountKey, -1);
                failure = First(failure, Expect(demo.demoRunning == shown[i] && demo.handObject.activeSelf == shown[i] && count == i + 1 && books.currentBookNumber == -1,
                                                "new book " + (i + 1) + ": running " + demo.demoRunning + ", count " + count + ", book " + books.currentBookNumber));
            }
            Report("OnlyTheFirstTwoNewBooksShowTheDemonstration", failure);
            demo.StopDemo();
            yield return new WaitForSeconds(0.3f);
        }
    }
}
