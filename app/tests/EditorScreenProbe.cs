using System.Collections;
using System.IO;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The page editor screen of the editor-screen scene, kept across the load its way back starts:
    // the palette's swatches, the play toggle, closing, the hand-over, the save that happens only
    // once, and the way back that shrinks the screen into the shelf.
    public class EditorScreenProbe : MonoBehaviour
    {
        static readonly Color[] kColours = { new Color(1, 0, 0, 1), new Color(0, 1, 0, 1), new Color(0, 0, 1, 0.5f) };
        PageEditorScreen m_Screen;
        PageThumbnailList m_Pages;
        Texture2D m_FourthSlotBefore;

        void Awake()
        {
            Object.DontDestroyOnLoad(gameObject);
        }

        IEnumerator Start()
        {
            m_Screen = PageEditorScreen.Instance;
            m_Pages = PageThumbnailList.Instance;
            BookExportProbe.GiveThePagesTheirViews();
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.NewBookMarker);
            PlayerPrefs.SetInt(SharedAppState.NewBookCountKey, 2);
            m_Pages.CreateBlankPages();
            yield return new WaitForSeconds(0.3f);
            Report("SwatchesTakeThePaletteColoursInChildOrder", Swatches(3));
            yield return MoreColoursThanSwatches();
            yield return PlayToggle();
            yield return HandOver();
            // The shelf's capture, as opening a book from the shelf takes it, and the page kept
            // before the way back.
            PageSnapshotCapture.Instance.CaptureThird();
            yield return null;
            m_FourthSlotBefore = PageSnapshotCapture.Instance.fourthSlot;
            yield return SaveOnce();
            yield return BackIntoTheShelf();
            Note("editor screen done");
            Application.Quit();
        }

        // The first `count` swatches (named with the swatch text, in child order) in colour i,
        // their image and their palette item; the plain child is no swatch.
        string Swatches(int count)
        {
            string failure = Expect(m_Screen.swatches.Count == 3 && m_Screen.swatches[1].name == "SwatchB", m_Screen.swatches.Count + " swatches");
            for (int i = 0; i < count && failure == ""; ++i)
            {
                GameObject swatch = m_Screen.swatches[i];
                failure = Expect(swatch.GetComponent<Graphic>().color == kColours[i] && swatch.GetComponent<ChildTintSetter>().color == kColours[i],
                                 "swatch " + i + " is " + swatch.GetComponent<Graphic>().color);
            }
            Transform plain = m_Screen.paletteParent.Find("Plain");
            return First(failure, Expect(plain.GetComponent<Graphic>().color == Color.white, "the plain child was painted"));
        }

        // Five colours for three swatches: the three are painted, the rest left out with a warning.
        IEnumerator MoreColoursThanSwatches()
        {
            foreach (GameObject swatch in m_Screen.swatches)
                swatch.GetComponent<Graphic>().color = Color.white;
            m_Screen.paletteColours.Add(new Color(1, 1, 0, 1));
            m_Screen.paletteColours.Add(new Color(0, 1, 1, 1));
            yield return m_Screen.StartCoroutine(m_Screen.PaletteRoutine());
            Report("MoreColoursThanSwatchesPaintEverySwatch", Swatches(3));
        }

        IEnumerator PlayToggle()
        {
            m_Pages.pageCount = 1;
            m_Screen.TogglePlay();
            yield return new WaitForSeconds(0.7f);
            string failure = Expect(!m_Pages.isPlaying && !m_Pages.playbackObjects[0].activeSelf && m_Pages.interactionInput.enabled, "one page played");
            m_Pages.pageCount = 2;
            m_Screen.OpenOptions();
            m_Screen.TogglePlay();
            failure = First(failure, Expect(!m_Screen.optionsOpen && !m_Pages.isPlaying, "with the options open the toggle played or left them open"));
            m_Screen.busyOverlay.SetActive(false);
            m_Screen.TogglePlay();
            yield return new WaitForSeconds(0.7f);
            failure = First(failure, Expect(m_Pages.isPlaying && m_Pages.playbackObjects[0].activeSelf, "two pages did not play"));
            m_Screen.TogglePlay();
            failure = First(failure, Expect(!m_Pages.isPlaying && !m_Pages.playbackObjects[0].activeSelf, "the toggle did not stop the playback"));
            Report("ThePlayToggleWithOnePageNeverPlays", failure);

            m_Screen.TogglePlay();
            yield return new WaitForSeconds(0.2f);
            m_Screen.OpenOptions();
            yield return null;
            m_Screen.ready = false;
            m_Screen.Close();
            Report("CloseWithTheOptionsOpenClosesThemAndStopsPlayback",
                   Expect(!m_Pages.isPlaying && !m_Screen.optionsOpen && !m_Screen.optionPanel.activeSelf && !m_Screen.sidePanel.activeSelf &&
                              m_Screen.extraPanel.activeSelf && m_Screen.ready,
                          "playing " + m_Pages.isPlaying + ", options " + m_Screen.optionsOpen));
        }

        IEnumerator HandOver()
        {
            m_Screen.HandOver();
            bool shown = m_Screen.firstAnimatedPanel.activeSelf && m_Screen.handOverSet;
            m_Screen.ConfirmHandOver(2);
            bool handed = m_Pages.mainView.texture == m_Pages.GetPage(2).picture;
            yield return new WaitForSeconds(0.3f);
            Report("AConfirmedHandOverShowsItsPageAndClosesThePanels",
                   Expect(shown && handed && !m_Screen.firstAnimatedPanel.activeSelf && !m_Screen.secondAnimatedPanel.activeSelf && !m_Screen.busyOverlay.activeSelf,
                          "shown " + shown + ", handed " + handed));
        }

        // The first save writes book 0; a second one after it has ended does nothing.
        IEnumerator SaveOnce()
        {
            m_Pages.pageCount = 3;
            m_Screen.Save();
            bool started = m_Screen.saving && m_Screen.busyOverlay.activeSelf && !m_Pages.interactionInput.enabled;
            yield return new WaitForSeconds(0.85f);
            string book = BookController.Instance.BookPath(BookController.BookName(0));
            bool ended = File.Exists(book) && !m_Screen.busyOverlay.activeSelf && m_Pages.interactionInput.enabled;
            m_Screen.Save();
            Report("ASecondSaveIsIgnoredEvenAfterTheFirstEnded",
                   Expect(started && ended && !m_Screen.busyOverlay.activeSelf && m_Pages.interactionInput.enabled && PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0) == 1,
                          "started " + started + ", ended " + ended + ", busy " + m_Screen.busyOverlay.activeSelf + ", input " + m_Pages.interactionInput.enabled));
        }

        // The saved book's playback ends in the way back: the screen's capture, over the last
        // snapshot (the third slot's capture, as the shelf takes it when a book is opened),
        // shrinks into the director's stored point while the shelf loads; the page shown last is
        // kept in the fourth slot.
        IEnumerator BackIntoTheShelf()
        {
            MenuTweenDirector director = MenuTweenDirector.Instance;
            GameObject capture = m_Screen.captureImage.gameObject;
            ImageGraphic snapshot = m_Screen.snapshotImage;
            PageSnapshotCapture snapshots = PageSnapshotCapture.Instance;
            while (!capture.activeSelf && Time.time < 20.0f)
                yield return null;
            Texture2D page = m_Pages.mainView.texture as Texture2D;
            bool kept = snapshots.fourthSlot != m_FourthSlotBefore && snapshots.fourthSlot != null && page != null && snapshots.fourthSlot.width == page.width &&
                        snapshots.fourthSlot.GetPixels32()[0].Equals(page.GetPixels32()[0]);
            bool behind = snapshot.gameObject.activeSelf && snapshot.preserveAspect && snapshot.sprite != null && snapshots.thirdSlotTaken &&
                          snapshot.sprite.texture == snapshots.thirdSlot;
            bool shown = m_Screen.captureImage.sprite != null && behind && !m_Screen.hiddenOnSnapshot.activeSelf && SharedAppState.ReturnFromEditor && kept;
            Vector3 position = Vector3.zero, scale = Vector3.one;
            while (SceneManager.GetActiveScene().name != AppScenes.Shelf && Time.time < 20.0f)
            {
                if (capture != null)
                {
                    position = capture.transform.position;
                    scale = capture.transform.localScale;
                }
                yield return null;
            }
            Report("BackShrinksTheScreenIntoTheShelf",
                   Expect(shown && SceneManager.GetActiveScene().name == AppScenes.Shelf && Vector3.Distance(position, director.storedPoint) < 0.05f && scale.x < 0.05f,
                          "shown " + shown + " (page kept " + kept + ", the last snapshot behind " + behind + ")" + ", scene " + SceneManager.GetActiveScene().name + ", last at " + Text(position) + " scaled " + Text(scale)));
        }
    }
}
