using System.Collections;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Takes the host script's taps under the stamp tool with a palette item whose image shows a
    // shipped stamp picture; every placed stamp stays on the page. Each placed stamp is reported
    // as "app-note stamp X Y ANGLE" (its centre in screen pixels from the bottom left, its tilt in
    // whole degrees), after one "app-note stamp-scale S" line (screen pixels per picture pixel).
    public class StampArtProbe : MonoBehaviour
    {
        public DrawingBoard board;
        public ToolButton stampTool;
        public ChildTintSetter item;
        public int stampCount;

        bool m_Started;
        int m_Reported;

        void LateUpdate()
        {
            if (!m_Started)
            {
                m_Started = true;
                board.inputEnabled = true;
                board.currentTool = stampTool;
                board.selectedItem = item;
                return;
            }
            Transform content = board.contentParent;
            for (; m_Reported < content.childCount; ++m_Reported)
            {
                ReportStamp(content.GetChild(m_Reported));
                if (m_Reported + 1 == stampCount)
                    Note("stamps done");
            }
        }

        void ReportStamp(Transform stamp)
        {
            SpriteRenderer renderer = stamp.GetComponent<SpriteRenderer>();
            Sprite picture = item.GetComponent<ImageGraphic>().sprite;
            if (m_Reported == 0)
            {
                Report("APlacedStampShowsTheItemsPicture",
                       First(Expect(picture != null && picture.texture != null, "the item has no picture"),
                             Expect(renderer != null && renderer.sprite == picture, "the stamp does not show the item's picture")));
                if (picture == null)
                    return;
                Camera camera = Camera.main;
                float screenPerUnit = Screen.height / (2.0f * camera.orthographicSize);
                Note("stamp-scale " + Text(screenPerUnit / picture.pixelsPerUnit));
            }
            Vector3 centre = Camera.main.WorldToScreenPoint(stamp.position);
            float z = stamp.rotation.eulerAngles.z;
            int angle = Mathf.RoundToInt(z > 180.0f ? z - 360.0f : z);
            Note("stamp " + Text(centre.x) + " " + Text(centre.y) + " " + angle);
        }
    }

    // Exports one page of the books scene on the sheet background that the exporter loaded from
    // the resources at its start, and copies the PDF to "Checks/sheet.pdf" of the data folder.
    public class SheetExportProbe : MonoBehaviour
    {
        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            yield return null;
            PdfBookExporter exporter = PdfBookExporter.Instance;
            PageThumbnailList pages = PageThumbnailList.Instance;
            BookExportProbe.GiveThePagesTheirViews();
            BookExportProbe.OpenNoBook();
            PageImageStore.Instance.PrepareBlankPage();
            yield return new WaitForSeconds(0.2f);
            PageImageStore.Instance.MeasurePageArea();
            for (int k = 1; k <= pages.pageLimit; ++k)
                pages.SetPage(k, new PageSlot(1, BookExportProbe.SolidPicture(60, 80, BookExportProbe.PageColours[k - 1])));
            Texture2D sheet = exporter.background;
            Report("TheSheetBackgroundIsTheShippedResource",
                   Expect(sheet != null && sheet.width == 1190 && sheet.height == 1684,
                          sheet == null ? "no background" : "a background of " + sheet.width + " x " + sheet.height));
            pages.pageCount = 1;
            exporter.ExportBook();
            float start = Time.time;
            while (exporter.IsBusy && Time.time - start < 20.0f)
                yield return null;
            string[] pdfs = Directory.GetFiles(exporter.exportFolder, PdfBookExporter.OldExportPattern);
            string checks = Path.Combine(Application.persistentDataPath, "Checks");
            Directory.CreateDirectory(checks);
            if (pdfs.Length == 1)
                File.Copy(pdfs[0], Path.Combine(checks, "sheet.pdf"), true);
            Report("TheBookExportsOnTheShippedSheet", Expect(!exporter.IsBusy && pdfs.Length == 1, pdfs.Length + " PDFs exported"));
            Note("sheet done");
        }
    }
}
