/*
 * Exercises the foundation kit against real files, threads and child processes. The property-list
 * tests use libplist directly as a second opinion on what the kit writes and reads, and feed it
 * both well-formed and broken texts. The bundle, user-defaults, device and file tests build their
 * input in a TemporaryFolder, which has to outlive the objects that work on its paths. Two helpers
 * supply the shared data: one wraps a body in the XML frame, the other builds a dictionary
 * covering the value types that can be written.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <plist/plist.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Foundation/FoundationTestSupport.h"

namespace
{
// The body is inserted unchecked, so tests can also pass it unbalanced tags to get a broken
// document.
std::string PlistText(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Values chosen to break a careless writer: a negative and the largest 64-bit integer, text with
// markup characters and UTF-8, bytes that are no text, and an empty dictionary inside an array.
// Several tests compare against it, so an added value has to survive the XML round trip exactly.
PlistValue SampleDictionary()
{
    PlistValue nested = PlistValue::Array();
    nested.Append(PlistValue::String("first"));
    nested.Append(PlistValue::Dictionary());
    PlistValue value = PlistValue::Dictionary();
    value.Set("integer", PlistValue::Integer(-1));
    value.Set("large", PlistValue::Integer(INT64_MAX));
    value.Set("real", PlistValue::Real(0.5));
    value.Set("yes", PlistValue::Boolean(true));
    value.Set("no", PlistValue::Boolean(false));
    value.Set("text", PlistValue::String("a<b & \"c\" \xC3\xA9"));
    // The length is given because the bytes begin with a NUL, at which a plain conversion from the
    // literal would stop.
    value.Set("data", PlistValue::Data(std::string("\0\x01\xff", 3)));
    value.Set("date", PlistValue::Date(600000000)); // XML dates keep whole seconds
    value.Set("array", std::move(nested));
    return value;
}
}

// A root dictionary is written as libplist writes a dictionary: the text read and written again
// by libplist alone is the same bytes (keys escaped, nested values indented, an empty one closed).
TEST(PropertyList, ARootDictionaryIsWrittenAsLibplistWritesOne)
{
    PlistValue nested = PlistValue::Dictionary();
    nested.Set("inner", PlistValue::String("x<y"));
    PlistValue keys = PlistValue::Dictionary();
    // Keys need the same escaping as text: '&' and '<' would otherwise break the markup of the
    // file.
    keys.Set("a&b<c>\"'", PlistValue::Integer(1));
    keys.Set("", PlistValue::Boolean(true));
    keys.Set("caf\xC3\xA9", std::move(nested));
    for (const PlistValue& value : {PlistValue::Dictionary(), SampleDictionary(), keys})
    {
        std::string text;
        ASSERT_TRUE(PlistToXml(value, text));
        // libplist serves as the judge: it parses the kit's text and writes it again, and any
        // difference in order, indentation or escaping shows as unequal bytes. The node stays null
        // when the text cannot be parsed.
        plist_t node = nullptr;
        plist_from_xml(text.data(), uint32_t(text.size()), &node);
        ASSERT_NE(nullptr, node) << text;
        ASSERT_EQ(PLIST_DICT, plist_get_node_type(node)) << text;
        char* again = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &again, &length);
        EXPECT_EQ(std::string(again, length), text);
        // Buffers and nodes that libplist allocated go back through its own free functions.
        plist_to_xml_free(again);
        plist_free(node);
        // Matching libplist's layout is not enough; the kit must also read its own text back to an
        // equal value.
        PlistValue read;
        ASSERT_TRUE(PlistParse(text.data(), text.size(), read));
        EXPECT_TRUE(read == value) << text;
    }
}

// Every type survives the XML file, integers with their code, booleans as 'c' numbers, reals as
// 'd' numbers; binary property lists read the same.
TEST(PropertyList, EveryTypeSurvivesTheXmlFileAndBinaryReadsTheSame)
{
    TemporaryFolder folder;
    // The folder "sub" does not exist yet, so the write also has to create it.
    const std::string path = folder.path + "/sub/values.plist";
    const PlistValue written = SampleDictionary();
    ASSERT_TRUE(PlistWriteFileAtomic(path.c_str(), written));
    PlistValue read;
    ASSERT_TRUE(PlistReadFile(path.c_str(), read));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(-1, read.Find("integer")->GetIntValue());
    EXPECT_EQ('q', read.Find("integer")->GetTypeCode());
    EXPECT_EQ('c', read.Find("yes")->GetTypeCode());
    EXPECT_EQ(1, read.Find("yes")->GetIntValue());
    EXPECT_EQ('d', read.Find("real")->GetTypeCode());
    // Text is no number, so its type code is 0 and not a letter.
    EXPECT_EQ(0, read.Find("text")->GetTypeCode());
    EXPECT_EQ(3u, read.Find("data")->GetText().size());

    // The kit writes XML only, so libplist converts the written file to binary. Reading that back
    // must give the value the XML came from.
    std::string xml;
    ASSERT_TRUE(ReadFileBytes(path.c_str(), xml));
    plist_t node = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &node);
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &binary, &length);
    PlistValue fromBinary;
    EXPECT_TRUE(PlistParse(binary, length, fromBinary));
    EXPECT_TRUE(fromBinary == written);
    plist_to_bin_free(binary);
    plist_free(node);
}

TEST(PropertyList, RefusesWhatIsNoPropertyListOrNestsTooDeep)
{
    // Both loops include kPlistMaxDepth itself, so 257 arrays are nested, one more than the 256
    // allowed.
    std::string deep;
    for (int i = 0; i <= kPlistMaxDepth; ++i)
        deep += "<array>";
    for (int i = 0; i <= kPlistMaxDepth; ++i)
        deep += "</array>";
    std::string shallow = PlistText("<array><array><integer>3</integer></array></array>");
    // Keys holding a NUL character would make libplist abort: refused in XML and binary alike.
    const std::string binaryNulKey("bplist00\xd1\x01\x02\x53\x61\x00\x62\x10\x01\x08\x0b\x0f\x00\x00\x00\x00\x00\x00\x01\x01"
                                   "\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                                   52);
    // Broken markup, excess depth and a NUL inside a key, the last as a decimal reference, a
    // hexadecimal reference, a raw byte and in binary form. The raw byte is added as a
    // one-character string because a NUL inside the literal would cut the text short there.
    const std::string cases[] = {"",
                                 "not a property list",
                                 PlistText("<dict><key>a</key>"),
                                 PlistText(deep),
                                 PlistText("<dict><key>a&#0;b</key><integer>1</integer></dict>"),
                                 PlistText("<dict><key>a&#x00;b</key><integer>1</integer></dict>"),
                                 PlistText("<dict><key>a") + std::string(1, '\0') + "b</key><integer>1</integer></dict></plist>",
                                 binaryNulKey};
    for (const std::string& text : cases)
    {
        // The value is filled beforehand to show that a refused parse leaves the output as it was.
        PlistValue value = PlistValue::String("kept");
        EXPECT_FALSE(PlistParse(text.data(), text.size(), value)) << text.substr(0, 80);
        EXPECT_EQ("kept", value.GetText());
    }
    PlistValue value;
    ASSERT_TRUE(PlistParse(shallow.data(), shallow.size(), value));
    EXPECT_EQ(3, value.GetItem(0).GetItem(0).GetInteger());
    // One character changes, the one at index 13, and the same bytes now parse with the key "a_b".
    // That shows the refusal above was due to this character and not to some other flaw in the
    // data.
    std::string binaryKey = binaryNulKey;
    binaryKey[13] = '_';
    ASSERT_TRUE(PlistParse(binaryKey.data(), binaryKey.size(), value));
    EXPECT_NE(nullptr, value.Find("a_b"));
    // The value's offset moved into the key: string objects that overlap are refused.
    std::string overlapping = binaryKey;
    overlapping[19] = '\x0c';
    EXPECT_FALSE(PlistParse(overlapping.data(), overlapping.size(), value));
    // A reference to a character other than NUL stays allowed in a key: "&#10;" must arrive as a
    // newline, so the check may not refuse references as such.
    const std::string reference = PlistText("<dict><key>a&#10;b</key><integer>1</integer></dict>");
    ASSERT_TRUE(PlistParse(reference.data(), reference.size(), value));
    EXPECT_NE(nullptr, value.Find("a\nb"));
    EXPECT_FALSE(PlistReadFile("/nonexistent/file.plist", value));

    // A value of type none has no form in a property list, and one inside an array must fail the
    // whole conversion.
    PlistValue withNone = PlistValue::Array();
    withNone.Append(PlistValue());
    std::string xml;
    EXPECT_FALSE(PlistToXml(withNone, xml));
}

// A root dictionary of plain entries is read through an array of its keys and values; a comment
// after its opening tag makes the same text read as it is. Both readings agree on every shape,
// those read as they are included, and a later entry of a key replaces an earlier one.
TEST(PropertyList, RootEntriesReadAsTheDictionaryReadsThem)
{
    std::string written;
    ASSERT_TRUE(PlistToXml(SampleDictionary(), written));
    // The loops start at 1, which gives 255 arrays. With the root dictionary around them that is
    // 256 nested containers, exactly kPlistMaxDepth, so both ways of reading must draw the line at
    // the same place.
    std::string deep = "<key>deep</key>";
    for (int i = 1; i < kPlistMaxDepth; ++i)
        deep += "<array>";
    for (int i = 1; i < kPlistMaxDepth; ++i)
        deep += "</array>";
    // Well-formed and malformed texts are mixed on purpose: odd whitespace, references, nested
    // keys, a key without a value, mismatched closing tags, unknown tags and text after the end.
    // Each one needs a literal "<dict>", where the loop inserts its comment. The entry at index 1
    // is used again after the loop, so add new cases behind it.
    const std::string cases[] = {
        written,
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>a</key><string>later</string></dict>"),
        PlistText("<dict>\r\n\t<key> spaced &amp; &#10;&lt;key&gt; </key>\n<string> a&#x41; </string>"
                  "<key></key><string/><key>e</key><true/><key>f</key><false/></dict>"),
        PlistText("<dict><key>n</key><dict><key>x</key><key>y</key><integer>0x10</integer><key/></dict>"
                  "<key>m</key><array><key>z</key><dict/><array/><integer>-5</integer><real>2.5e1</real></array></dict>"),
        PlistText("<dict><key>u</key><dict><key>CF$UID</key><integer>7</integer></dict><key>v</key><date>2020-01-02T03:04:05Z</date></dict>"),
        PlistText("<dict><key>a</key><integer>1</integer>" + deep + "</dict>"),
        PlistText("<dict><key>a</key><integer>1</integer>" + deep + "<key>b</key><array><array></array></array></dict>"),
        PlistText("<dict><key>CF$UID</key><integer>3</integer></dict>"),
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><key>c</key><integer>2</integer></dict>"),
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><string>x</integer></dict>"),
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><data>AAEC/w==</data><key>c</key></dict>"),
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><string>x</string></dict></plist><dict>"),
        // Quotes in declarations and tags hide what they hold, a quote that does not close all after it.
        "<?x \"?>\"?><!DOCTYPE plist \"a>b\" \"[\"><plist version=\"a>b\"><dict><key>a</key><string>x</string><key>b</key><string/></dict></plist>",
        "<?x \"\"?><!DOCTYPE\"\"\"><plist><dict><key></key><string></string><key></key><string></string></dict>\"\"\"><key></key>",
        "<?x?><plist version='a>b'><dict><key>a</key><string>x</string><key>b</key><string/></dict></plist>",
        PlistText("<dict><key>a</key><integer>1</integer><key>b</key><unknown>x</unknown></dict>"),
    };
    for (const std::string& text : cases)
    {
        const size_t open = text.find("<dict>");
        ASSERT_NE(std::string::npos, open);
        // The 6 is the length of "<dict>", which puts the comment directly after the first opening
        // tag. The content stays the same while the text no longer qualifies for the reading
        // through an array.
        const std::string asItIs = text.substr(0, open + 6) + "<!-- read as it is -->" + text.substr(open + 6);
        PlistValue entries;
        PlistValue whole;
        // Success is compared and not required, because some cases are malformed. When both
        // readings fail, both values are still untouched and so equal.
        const bool readEntries = PlistParse(text.data(), text.size(), entries);
        EXPECT_EQ(PlistParse(asItIs.data(), asItIs.size(), whole), readEntries) << text;
        EXPECT_TRUE(entries == whole) << text;
    }
    // Agreement alone would also hold if both readings kept the first entry, so the winner of the
    // repeated key is checked by itself.
    PlistValue value;
    ASSERT_TRUE(PlistParse(cases[1].data(), cases[1].size(), value));
    EXPECT_EQ("later", value.Find("a")->GetText());
}

// A file of 200,000 preferences and one key written twice reads back whole, the later value
// of the twice-written key kept.
TEST(PropertyList, ALargeFileReadsBackWhole)
{
    TemporaryFolder folder;
    PlistValue written = PlistValue::Dictionary();
    for (int i = 0; i < 200000; ++i)
        written.Set("book." + std::to_string(i) + ".title", i % 2 == 0 ? PlistValue::Integer(i) : PlistValue::String("Book " + std::to_string(i)));
    const std::string path = folder.path + "/values.plist";
    ASSERT_TRUE(PlistWriteFileAtomic(path.c_str(), written));
    PlistValue read;
    ASSERT_TRUE(PlistReadFile(path.c_str(), read));
    EXPECT_TRUE(read == written);

    std::string text;
    ASSERT_TRUE(ReadFileBytes(path.c_str(), text));
    // The last "</dict>" closes the root, so the added entry comes after all others. Key 7 was
    // written as "Book 7"; the count must stay the same and the text must become "again".
    text.insert(text.rfind("</dict>"), "<key>book.7.title</key><string>again</string>");
    ASSERT_TRUE(PlistParse(text.data(), text.size(), read));
    EXPECT_EQ(written.GetCount(), read.GetCount());
    EXPECT_EQ("again", read.Find("book.7.title")->GetText());
}

// A failed write leaves the old file as it was and no temporary file behind.
TEST(PropertyList, FailedWriteLeavesTheOldFile)
{
    TemporaryFolder folder;
    const std::string path = folder.path + "/values.plist";
    ASSERT_TRUE(PlistWriteFileAtomic(path.c_str(), SampleDictionary()));
    // The first failure comes from the value: a none entry cannot be written as XML, so the good
    // file must stay in place.
    PlistValue broken = PlistValue::Dictionary();
    broken.Set("none", PlistValue());
    EXPECT_FALSE(PlistWriteFileAtomic(path.c_str(), broken));
    // The second failure comes from the file system: without write permission on the folder no
    // temporary file can be created beside the old one.
    chmod(folder.path.c_str(), 0500);
    // Permission bits do not stop root, for whom the write would succeed, so the check is left out
    // there.
    const bool root = geteuid() == 0;
    if (!root)
    {
        EXPECT_FALSE(PlistWriteFileAtomic(path.c_str(), PlistValue::Dictionary()));
    }
    // Write permission has to return before the test ends, or the helper could not delete the
    // folder's content.
    chmod(folder.path.c_str(), 0700);
    PlistValue read;
    ASSERT_TRUE(PlistReadFile(path.c_str(), read));
    EXPECT_TRUE(read == SampleDictionary());
    // One listed entry means that values.plist is alone and neither failed write left a file next
    // to it.
    EXPECT_EQ(0, std::system(("test $(ls '" + folder.path + "' | wc -l) -eq 1").c_str()));
}

// A process killed at any moment of a write leaves the old file or the new one, whole.
TEST(PropertyList, KilledWriterLeavesTheOldOrTheNewFileNeverAPart)
{
    TemporaryFolder folder;
    const std::string path = folder.path + "/Library/Preferences/app.plist";
    for (int round = 0; round < 12; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child rewrites the file without end and never leaves this block; only the signal
        // stops it. It must not return into the test, where its copy of the TemporaryFolder would
        // delete the folder the parent still uses.
        if (child == 0)
        {
            UserDefaults defaults(path, {});
            for (int version = 0;; ++version)
            {
                for (int i = 0; i < 2000; ++i)
                    defaults.SetObject("key" + std::to_string(i), PlistValue::String(std::to_string(version)));
                // Each synchronised state holds 2000 keys and the version, all carrying the same
                // number. A file mixed from two writes would therefore show two different numbers.
                defaults.SetInteger("version", version);
                defaults.Synchronize();
            }
        }
        // The wait grows from 20000 microseconds in round 0 to 107109 in round 11 (20000 + 11 *
        // 7919), so the kills fall at different moments of a write.
        usleep(useconds_t(20000 + round * 7919));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child's end makes sure that nothing writes while the file is read, and
        // leaves no zombie behind.
        waitpid(child, &status, 0);
        PlistValue read;
        if (access(path.c_str(), F_OK) != 0)
            continue; // killed before the first write ended
        ASSERT_TRUE(PlistReadFile(path.c_str(), read)) << "round " << round;
        const std::string version = std::to_string(read.Find("version")->GetInteger());
        // 2000 keys and "version" itself; a lower count would mean a file cut short.
        ASSERT_EQ(2001u, read.GetCount());
        for (const auto& [key, value] : read.GetEntries())
        {
            if (key != "version")
            {
                ASSERT_EQ(version, value.GetText()) << key;
            }
        }
    }
}

TEST(Bundle, InfoResourcesDirectoryBundlesAndDataAssets)
{
    TemporaryFolder folder;
    // Info.plist has to exist before the Bundle is built, since the constructor reads it once.
    folder.Write("Info.plist",
                 PlistText("<dict><key>CFBundleIdentifier</key><string>com.example.book</string>"
                           "<key>CFBundleExecutable</key><string>Book</string></dict>"));
    folder.Write("Settings.bundle/Root.plist", PlistText("<dict/>"));
    folder.Write("DataAssets/sound", "abc");
    folder.Write("DataAssets/sub/dir/file", "nested");
    // This file lies in the bundle but outside DataAssets, as a target for the name "../secret"
    // below.
    folder.Write("secret", "outside");

    Bundle bundle(folder.path);
    EXPECT_EQ("com.example.book", bundle.GetIdentifier());
    // No file "Book" was created: the path comes from Info.plist alone and does not depend on the
    // file.
    EXPECT_EQ(folder.path + "/Book", bundle.GetExecutablePath());
    EXPECT_EQ(folder.path + "/Settings.bundle", bundle.GetPathForResource("Settings", "bundle"));
    EXPECT_EQ("", bundle.GetPathForResource("Missing", "plist"));
    std::shared_ptr<Bundle> settings = Bundle::WithPath(bundle.GetPathForResource("Settings", "bundle"));
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(folder.path + "/Settings.bundle/Root.plist", settings->GetPathForResource("Root", "plist"));
    EXPECT_EQ(nullptr, Bundle::WithPath(folder.path + "/Missing.bundle"));

    // Framework paths answer nothing unless one is registered.
    const std::string framework = "/System/Library/Frameworks/AdSupport.framework";
    EXPECT_EQ(nullptr, Bundle::WithPath(framework));
    Bundle::RegisterFramework(framework, settings);
    // The pointers are compared, so the lookup must return the registered object itself and not
    // another bundle for the same folder.
    EXPECT_EQ(settings, Bundle::WithPath(framework));
    // The registry belongs to the whole process; removing the entry keeps it from reaching other
    // tests.
    Bundle::RegisterFramework(framework, nullptr);
    EXPECT_EQ(nullptr, Bundle::WithPath(framework));

    // Null bytes mark a name that must find nothing. "sub/../sound" would lead to an existing
    // asset and is still refused, because the check goes by components and not by where the path
    // ends up; "sub" exists but is a folder.
    const struct
    {
        const char* name;
        const char* bytes;
    } assets[] = {
        {"sound", "abc"},
        {"sub/dir/file", "nested"},
        {"../secret", nullptr},
        {"sub/../sound", nullptr},
        {"/sound", nullptr},
        {"sub", nullptr},
        {"", nullptr},
        {"..", nullptr},
        {"missing", nullptr},
    };
    for (const auto& asset : assets)
    {
        // The preset text shows that a refused name leaves the output alone.
        std::string bytes = "unchanged";
        EXPECT_EQ(asset.bytes != nullptr, bundle.ReadDataAsset(asset.name, bytes)) << asset.name;
        EXPECT_EQ(asset.bytes != nullptr ? asset.bytes : "unchanged", bytes) << asset.name;
    }
    // Settings.bundle holds Root.plist but no Info.plist, so the bundle has an empty dictionary
    // and no identifier.
    Bundle empty(folder.path + "/Settings.bundle");
    EXPECT_EQ("", empty.GetIdentifier());
}

TEST(UserDefaults, LayersInOrderRemovalOfThePersistentOnlyAndValuesSurviveASync)
{
    TemporaryFolder folder;
    const std::string path = folder.path + "/Library/Preferences/com.example.book.plist";
    {
        // The block ends this object before the next one opens the same path, so what the second
        // one knows can come only from the file.
        UserDefaults defaults(path, {"pt-BR"});
        PlistValue registered = PlistValue::Dictionary();
        registered.Set("slider", PlistValue::Real(0.5));
        registered.Set("shared", PlistValue::String("registered"));
        defaults.RegisterDefaults(registered);
        defaults.SetInteger("count", -1);
        defaults.SetObject("shared", PlistValue::String("written"));

        PlistValue value;
        ASSERT_TRUE(defaults.GetValue("shared", value));
        EXPECT_EQ("written", value.GetText());
        ASSERT_TRUE(defaults.GetValue("AppleLanguages", value));
        EXPECT_EQ("pt-BR", value.GetItem(0).GetText());
        // The four keys are "slider", "shared", "count" and "AppleLanguages"; "shared" sits in two
        // layers but counts once.
        EXPECT_EQ(4u, defaults.GetDictionaryRepresentation().GetCount());

        // Removing "shared" uncovers the registered value beneath it. "slider" was only registered
        // and never written, so its removal changes nothing.
        defaults.RemoveObject("shared");
        defaults.RemoveObject("slider");
        ASSERT_TRUE(defaults.GetValue("shared", value));
        EXPECT_EQ("registered", value.GetText());
        EXPECT_TRUE(defaults.GetValue("slider", value));
        EXPECT_FALSE(defaults.GetValue("missing", value));
        EXPECT_TRUE(defaults.Synchronize());
    }
    UserDefaults reloaded(path, {});
    PlistValue value;
    ASSERT_TRUE(reloaded.GetValue("count", value));
    EXPECT_EQ(-1, value.GetIntValue());
    EXPECT_EQ('q', value.GetTypeCode());
    // The written value was removed before the file was saved, and registered defaults live in
    // memory only, so the new object finds neither.
    EXPECT_FALSE(reloaded.GetValue("shared", value));
    // With no languages given the key still exists and holds an empty array, so the lookup
    // succeeds with a count of 0.
    ASSERT_TRUE(reloaded.GetValue("AppleLanguages", value));
    EXPECT_EQ(0u, value.GetCount());

    UserDefaults nowhere("", {});
    nowhere.SetInteger("a", 1);
    EXPECT_FALSE(nowhere.Synchronize());
}

// Writers and readers on several threads: every value lands, none is torn.
TEST(UserDefaults, ThreadsShareOneObject)
{
    UserDefaults defaults("", {"en"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i)
            {
                const std::string key = std::to_string(t) + "." + std::to_string(i);
                defaults.SetObject(key, PlistValue::String(key));
                PlistValue value;
                if (!defaults.GetValue(key, value) || value.GetText() != key)
                    ADD_FAILURE() << key;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 200 keys, and "AppleLanguages" from the global layer.
    EXPECT_EQ(801u, defaults.GetDictionaryRepresentation().GetCount());
}

TEST(UserDefaults, LanguagesFromTheLocale)
{
    // The encoding after '.' and the modifier after '@' are dropped and '_' becomes '-'. A null
    // language stands for an empty list.
    const struct
    {
        const char* locale;
        const char* language;
    } cases[] = {
        {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"fr", "fr"}, {"C", nullptr}, {"POSIX", nullptr}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases)
    {
        const std::vector<std::string> languages = LanguagesFromLocale(c.locale);
        // Null cannot be streamed as text, so the message names it in words.
        ASSERT_EQ(c.language != nullptr ? 1u : 0u, languages.size()) << (c.locale != nullptr ? c.locale : "null");
        if (c.language != nullptr)
        {
            EXPECT_EQ(c.language, languages[0]);
        }
    }
}

TEST(Device, ProfilesTracerAndVendorIdentifier)
{
    ASSERT_NE(nullptr, FindDeviceProfile("iPhone10,3"));
    EXPECT_EQ(3.0f, FindDeviceProfile("iPhone10,3")->scale);
    EXPECT_EQ(DeviceIdiom::kPad, FindDeviceProfile("iPad8,1")->idiom);
    EXPECT_EQ(nullptr, FindDeviceProfile("Watch1,1"));
    // The current profile depends on the host options of the run, so no particular model is
    // expected.
    EXPECT_STRNE("", CurrentDeviceProfile().model);
    std::string storage;
    EXPECT_STREQ("iPad8,1", ResolveDeviceProfile("iPad8,1", storage).model);
    EXPECT_EQ(2.0f, ResolveDeviceProfile("iPad8,1", storage).scale);
    // One character too many makes the model unknown: it keeps its own name but takes the scale,
    // sizes and system version of the default profile.
    const DeviceProfile unknown = ResolveDeviceProfile("iPhone12,1x", storage);
    EXPECT_STREQ("iPhone12,1x", unknown.model);
    // The pointers are the same, so storage may not change while unknown is in use. The two calls
    // below reuse it, which works because null and "" do not write to it.
    EXPECT_EQ(storage.c_str(), unknown.model);
    EXPECT_STREQ("13.3", unknown.systemVersion);
    EXPECT_STREQ("iPhone12,1", ResolveDeviceProfile(nullptr, storage).model);
    EXPECT_STREQ("iPhone12,1", ResolveDeviceProfile("", storage).model);

    TemporaryFolder folder;
    // The label stands behind other lines and is followed by a tab, as in /proc, so the reader has
    // to search for it.
    const std::string traced = folder.Write("traced", "Name:\tplayer\nState:\tS\nTracerPid:\t4321\nUid:\t0\n");
    const std::string free = folder.Write("free", "Name:\tplayer\nTracerPid:\t0\n");
    EXPECT_EQ(4321, ReadTracerPid(traced.c_str()));
    EXPECT_EQ(0, ReadTracerPid(free.c_str()));
    EXPECT_EQ(0, ReadTracerPid("/nonexistent"));

    const std::string vendor = DeviceVendorIdentifier("com.example.book");
    // 32 hex digits and 4 hyphens.
    EXPECT_EQ(36u, vendor.size());
    EXPECT_EQ(vendor, DeviceVendorIdentifier("com.example.book"));
    EXPECT_NE(vendor, DeviceVendorIdentifier("com.example.other"));
    EXPECT_EQ(std::string::npos, vendor.find_first_not_of("0123456789ABCDEF-"));
}

TEST(Files, BackupAttributeIsTheUserAttributeAndClearingAnAbsentOneFails)
{
    TemporaryFolder folder;
    const std::string file = folder.Write("page.png", "png");
    // The file is new and has no attribute yet, so removing it must report a failure.
    EXPECT_FALSE(SetExcludedFromBackup(file.c_str(), false));
    // This needs a temporary folder on a file system that takes user attributes; elsewhere the
    // test stops here.
    ASSERT_TRUE(SetExcludedFromBackup(file.c_str(), true));
    // The buffer is larger than the value so that the returned size proves that exactly one byte
    // was stored, without a closing NUL. The byte is the number 1, not the digit '1'.
    char value[4] = {};
    ASSERT_EQ(1, getxattr(file.c_str(), "user.com.apple.MobileBackup", value, sizeof(value)));
    EXPECT_EQ(1, value[0]);
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), false));
    EXPECT_FALSE(SetExcludedFromBackup(file.c_str(), false));
    EXPECT_FALSE(SetExcludedFromBackup((folder.path + "/missing").c_str(), true));
}
