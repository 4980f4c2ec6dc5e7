#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>
#include "Platform/DocumentPicker/DocumentPicker.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/Foundation/FoundationTestSupport.h"

namespace
{
std::vector<std::string>& Replies()
{
    static std::vector<std::string> replies;
    return replies;
}

void RecordReply(const char* objectName, const char* methodName, const char* message)
{
    Replies().push_back(std::string(objectName) + " " + methodName + " " + message);
}

const std::string kExported = std::string(kDocumentPickerReceiver) + " " + kDocumentPickerExportMethod + " 1";
const std::string kNotExported = std::string(kDocumentPickerReceiver) + " " + kDocumentPickerExportMethod + " 0";

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string FileText(const std::string& path)
{
    std::string text;
    return ReadFileBytes(path.c_str(), text) ? text : "<missing>";
}

class DocumentPickerExport : public testing::Test
{
protected:
    void SetUp() override
    {
        Replies().clear();
        DocumentPickerSetMessageSink(&RecordReply);
        DocumentPickerSetTestMode(DocumentPickerTestMode::kNormal);
        m_Exports = m_Folder.path + "/home/Exports";
        DocumentPickerSetExportFolder(m_Exports.c_str());
        m_Book = m_Folder.Write("Documents/book.pdf", "%PDF-1.4 book");
    }
    void TearDown() override
    {
        DocumentPickerFinishHeldExport();
        DocumentPickerSetTestMode(DocumentPickerTestMode::kNormal);
        DocumentPickerSetExportFolder(nullptr);
        DocumentPickerSetMessageSink(nullptr);
    }

    TemporaryFolder m_Folder;
    std::string m_Exports;
    std::string m_Book;
};
}

TEST(DocumentPickerFileTypes, ExtensionsGiveMediaTypesAndEmptyOnesNone)
{
    struct Case
    {
        const char* extension;
        const char* type;
    };
    const Case cases[] = {
        {"pdf", "application/pdf"},
        {".PDF", "application/pdf"},
        {"Jpeg", "image/jpeg"},
        {"book", "application/octet-stream"},
        {".", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* type = DocumentPickerExtensionToFileType(c.extension);
        EXPECT_STREQ(c.type, type) << (c.extension != nullptr ? c.extension : "(null)");
    }
}

// The file lands whole under its own name in the export folder (created on the way), with no
// temporary left beside it, and one reply "1" goes to the receiver; a second export replaces it.
TEST_F(DocumentPickerExport, ExportCopiesTheFileAtomicallyAndRepliesOnce)
{
    EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(m_Book.c_str()));
    EXPECT_EQ(std::vector<std::string>{kExported}, Replies());
    EXPECT_EQ(std::vector<std::string>{"book.pdf"}, FolderNames(m_Exports));
    EXPECT_EQ("%PDF-1.4 book", FileText(m_Exports + "/book.pdf"));
    EXPECT_FALSE(DocumentPickerIsExportOpen());

    m_Folder.Write("Documents/book.pdf", "%PDF-1.4 second");
    EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(m_Book.c_str()));
    EXPECT_EQ((std::vector<std::string>{kExported, kExported}), Replies());
    EXPECT_EQ("%PDF-1.4 second", FileText(m_Exports + "/book.pdf"));
    EXPECT_EQ(std::vector<std::string>{"book.pdf"}, FolderNames(m_Exports));
}

// No path: denied, no reply. A file that cannot be read, a folder path, or an export folder that
// cannot be made: the export starts and replies "0", writing nothing. Cancel replies "0" too.
TEST_F(DocumentPickerExport, FailedAndCancelledExportsReplyNotExported)
{
    EXPECT_EQ(DocumentPickerPermission::kDenied, DocumentPickerExportFile(""));
    EXPECT_EQ(DocumentPickerPermission::kDenied, DocumentPickerExportFile(nullptr));
    EXPECT_TRUE(Replies().empty());

    const std::string blocked = m_Folder.Write("blocked", "a file where the folder would go");
    struct Case
    {
        std::string path;
        std::string folder;
        DocumentPickerTestMode mode;
    };
    const Case cases[] = {
        {m_Folder.path + "/Documents/missing.pdf", m_Exports, DocumentPickerTestMode::kNormal},
        {m_Folder.path + "/Documents/", m_Exports, DocumentPickerTestMode::kNormal},
        {m_Book, blocked + "/Exports", DocumentPickerTestMode::kNormal},
        {m_Book, m_Exports, DocumentPickerTestMode::kCancel},
    };
    for (const Case& c : cases)
    {
        Replies().clear();
        DocumentPickerSetExportFolder(c.folder.c_str());
        DocumentPickerSetTestMode(c.mode);
        EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(c.path.c_str())) << c.path;
        EXPECT_EQ(std::vector<std::string>{kNotExported}, Replies()) << c.path;
        EXPECT_FALSE(DocumentPickerIsExportOpen());
    }
    EXPECT_TRUE(FolderNames(m_Exports).empty());
}

// While an export is held open a second one is refused at once with no reply and leaves the
// first alone; finishing the first replies once, and the next export runs again.
TEST_F(DocumentPickerExport, AnOpenExportRefusesTheNextWithoutReplying)
{
    DocumentPickerSetTestMode(DocumentPickerTestMode::kHoldOpen);
    EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(m_Book.c_str()));
    EXPECT_TRUE(DocumentPickerIsExportOpen());
    const std::string other = m_Folder.Write("Documents/other.pdf", "other");
    EXPECT_EQ(DocumentPickerPermission::kDenied, DocumentPickerExportFile(other.c_str()));
    EXPECT_TRUE(Replies().empty());
    EXPECT_TRUE(FolderNames(m_Exports).empty());

    DocumentPickerSetTestMode(DocumentPickerTestMode::kNormal);
    EXPECT_TRUE(DocumentPickerFinishHeldExport());
    EXPECT_FALSE(DocumentPickerFinishHeldExport());
    EXPECT_EQ(std::vector<std::string>{kExported}, Replies());
    EXPECT_EQ(std::vector<std::string>{"book.pdf"}, FolderNames(m_Exports));

    EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(other.c_str()));
    EXPECT_EQ((std::vector<std::string>{kExported, kExported}), Replies());
}

// The reply is sent with the export already closed, so its receiver may export again at once.
TEST_F(DocumentPickerExport, TheReceiverMayStartTheNextExport)
{
    static std::string s_Path;
    s_Path = m_Book;
    DocumentPickerSetMessageSink([](const char* objectName, const char* methodName, const char* message) {
        RecordReply(objectName, methodName, message);
        if (Replies().size() == 1)
            RecordReply("next", "export", DocumentPickerExportFile(s_Path.c_str()) == DocumentPickerPermission::kGranted ? "granted" : "denied");
    });
    EXPECT_EQ(DocumentPickerPermission::kGranted, DocumentPickerExportFile(m_Book.c_str()));
    EXPECT_EQ((std::vector<std::string>{kExported, kExported, "next export granted"}), Replies());
}

// Without a set folder, exports go to "Exports" in the host home; with no home there is none.
TEST(DocumentPickerFolders, TheDefaultFolderLiesInTheHostHome)
{
    const char* saved = getenv("HOME");
    const std::string home = saved != nullptr ? saved : "";
    DocumentPickerSetExportFolder("");
    setenv("HOME", "/tmp/picker-home", 1);
    EXPECT_EQ("/tmp/picker-home/Exports", DocumentPickerExportFolder());
    unsetenv("HOME");
    EXPECT_EQ("", DocumentPickerExportFolder());
    DocumentPickerSetExportFolder("/tmp/elsewhere");
    EXPECT_EQ("/tmp/elsewhere", DocumentPickerExportFolder());
    DocumentPickerSetExportFolder(nullptr);
    if (saved != nullptr)
        setenv("HOME", home.c_str(), 1);
}

// Only the temporary files of unfinished copies go: a known type's name, a dot and six letters or
// digits; finished copies, other names and other suffixes stay.
TEST_F(DocumentPickerExport, UnfinishedCopiesAreRemovedAndOtherFilesStay)
{
    for (const char* name : {"book.pdf.Ab12Cd", "PictureBook_20260101_000019.pdf.x9Y8z7", "notes.txt.QWERTY"})
        m_Folder.Write(std::string("home/Exports/") + name, "part");
    for (const char* name : {"book.pdf", "book.pdf.tmp", "book.pdf.Ab12C", "book.pdf.Ab12C!", "book.unknown.Ab12Cd", "Ab12Cd"})
        m_Folder.Write(std::string("home/Exports/") + name, "kept");
    DocumentPickerRemoveUnfinishedCopies();
    std::vector<std::string> names = FolderNames(m_Exports);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"Ab12Cd", "book.pdf", "book.pdf.Ab12C", "book.pdf.Ab12C!", "book.pdf.tmp", "book.unknown.Ab12Cd"}), names);
}
