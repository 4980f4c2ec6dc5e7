using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace PictureBook
{
    // The small animated previews of the library's slots and the sample-book buttons: a few of a
    // book's pages as point-filtered textures, shown in turn; and the one way both open the page
    // editor.
    public static class BookPreviews
    {
        public const string TextureNamePrefix = "Preview ";
        public const float PictureSeconds = 0.168f;
        const int kArgb32 = 5;
        const HideFlags kHiddenUnsaved = (HideFlags)61;

        // The pages sampled: every step-th page from the first, while below the page count.
        public static List<int> PageIndices(int pageCount, int step)
        {
            var indices = new List<int>();
            for (int i = 0; i < pageCount; i += step)
                indices.Add(i);
            return indices;
        }

        // A library slot samples a third of its pages when it has more than three.
        public static int LibraryStep(int pageCount)
        {
            return pageCount > 3 ? pageCount / 3 : 1;
        }

        // A sample book samples a quarter of its pages when it has more than five.
        public static int SampleStep(int pageCount)
        {
            return pageCount > 5 ? pageCount / 4 : 1;
        }

        // The previews of the book's sampled pages, sized first from the view's UV rectangle; a
        // page that cannot be read stays white.
        public static List<Texture2D> Load(BookRecord book, int step, RawImage view)
        {
            var previews = new List<Texture2D>();
            if (book == null || book.pages == null)
                return previews;
            int count = Math.Min(book.pageCount, book.pages.Length);
            Rect uv = view.uvRect;
            foreach (int i in PageIndices(count, step))
            {
                PageRecord page = JsonUtility.FromJson<PageRecord>(book.pages[i]) ?? new PageRecord();
                var texture = new Texture2D(Math.Max(1, (int)uv.width), Math.Max(1, (int)uv.height), (TextureFormat)kArgb32, false, true);
                texture.hideFlags = kHiddenUnsaved;
                texture.filterMode = FilterMode.Point;
                if (!page.LoadPictureInto(texture, PageImageStore.PictureSizeCap))
                    Debug.LogWarning("A preview page could not be read and stays white: " + i);
                texture.name = TextureNamePrefix + i.ToString(CultureInfo.InvariantCulture);
                previews.Add(texture);
            }
            return previews;
        }

        // The previews in turn while `going` holds at the start of a pass; an empty list ends the
        // cycle at once.
        public static IEnumerator Cycle(List<Texture2D> previews, RawImage view, Func<bool> going)
        {
            while (going() && previews.Count > 0)
            {
                for (int i = 0; i < previews.Count; ++i)
                {
                    view.texture = previews[i];
                    yield return new WaitForSeconds(PictureSeconds);
                }
            }
        }

        public static void Destroy(List<Texture2D> previews)
        {
            foreach (Texture2D preview in previews)
                Object.Destroy(preview);
        }

        // What opening a book from the start scene does: the editor is told what to open, the
        // menu's loading overlay shows, then unused assets go and the editor loads a frame later.
        public static void StoreOpening(string source, string bookName)
        {
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, source);
            if (bookName != null)
                PlayerPrefs.SetString(SharedAppState.CurrentBookKey, bookName);
            if (MainMenuScreen.Instance != null)
                MainMenuScreen.Instance.ShowLoading();
        }

        public static IEnumerator LoadSceneRoutine(string sceneName)
        {
            Resources.UnloadUnusedAssets();
            yield return null;
            SceneManager.LoadScene(sceneName, LoadSceneMode.Single);
        }
    }
}
