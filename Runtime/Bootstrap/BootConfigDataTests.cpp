/*
 * Exercises the boot config store from plain appends up to files on disk, then the typed
 * parameters that read the global store. Most tests build a local BootConfigData, feed it text,
 * arguments or a file, and compare whole value lists through the Values helper. Tests on the
 * fixture work on the store behind GetBootConfig() instead, because BootConfig::Parameter reads
 * that one; it outlives a test and is cleared after each. File tests create their own temporary
 * folder and remove its contents before the folder itself.
 */
#include "Runtime/Bootstrap/BootConfigData.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Keys and their values as a flat description, for comparing whole stores.
std::vector<std::string> Values(const BootConfigData& config, const char* key)
{
    // GetValue returns null past the last value, which ends the loop. An absent key and a key
    // without values therefore both give an empty vector, so tests that care about the difference
    // also call HasKey. An empty string is not null and stays in the result.
    std::vector<std::string> values;
    for (size_t i = 0; const char* value = config.GetValue(key, i); ++i)
        values.push_back(value);
    return values;
}

// Gives the braced lists in the assertions a type. Those lists also stand in parentheses, since a
// macro would otherwise split its arguments at the commas inside the braces.
typedef std::vector<std::string> Strings;

// The prefix followed by the number. Appended rather than "prefix" + std::to_string(number),
// which gcc 12 (-O3) reports as an overlapping copy inside libstdc++ (a false -Wrestrict).
std::string Numbered(const char* prefix, int number)
{
    return std::string(prefix).append(std::to_string(number));
}

struct GlobalBootConfigTest : testing::Test
{
    // Runs even when a failed ASSERT leaves the test body early, so no keys leak into the next
    // test that uses the global store.
    void TearDown() override { GetBootConfig().Clear(); }
};
}

TEST(BootConfigDataTest, StoresKeysWithValuesInOrderAndFindsThemIgnoringCase)
{
    BootConfigData config;
    config.AppendValue("Key", "1");
    config.AppendValue("key", "2");
    config.AppendValue("other", nullptr);
    EXPECT_TRUE(config.HasKey("KEY"));
    EXPECT_TRUE(config.HasKey("other"));
    // A shorter and a longer name around the stored "key": neither a prefix nor an extension may
    // match.
    EXPECT_FALSE(config.HasKey("ke"));
    EXPECT_FALSE(config.HasKey("keys"));
    EXPECT_EQ(Values(config, "KeY"), (Strings{"1", "2"}));
    EXPECT_EQ(config.GetValue("other", 0), nullptr);
    EXPECT_EQ(config.GetValue("key", 2), nullptr);
    EXPECT_EQ(config.GetValue("missing", 0), nullptr);

    // Setting null removes the values but not the key, so HasKey stays true while index 0 gives
    // null.
    config.SetValue("key", nullptr);
    EXPECT_TRUE(config.HasKey("key"));
    EXPECT_EQ(config.GetValue("key", 0), nullptr);
    config.SetValue("key", "3");
    EXPECT_EQ(Values(config, "key"), (Strings{"3"}));

    config.Clear();
    EXPECT_FALSE(config.HasKey("key"));
}

TEST(BootConfigDataTest, TextPassReadsKeysAndValues)
{
    struct Case
    {
        const char* text;
        const char* key;
        Strings values;
    };
    // The first '=' splits a line, so "a=b=c" is key "a" with value "b=c". Blanks are trimmed at
    // both ends of key and value but kept inside them. '#' and quotes have no special meaning, and
    // a last line without a newline still counts.
    const Case cases[] = {
        {"a=b=c", "a", {"b=c"}},
        {"  key  =  value with spaces \t \nnext=1", "key", {"value with spaces"}},
        {"a b=c", "a b", {"c"}},
        {"empty=\nx=1", "empty", {""}},
        {"=nameless", "", {"nameless"}},
        {"#comment=1", "#comment", {"1"}},
        {"q=\"quoted\"", "q", {"\"quoted\""}},
        {"dup=1\ndup=2\n", "dup", {"1", "2"}},
        {"\n\n\n  \t\nlate=1", "late", {"1"}},
        {"crlf=1\r\nother=2\r\n", "other", {"2"}},
        {"last", "last", {}},
        {"last  \t", "last", {}},
    };
    for (const Case& c : cases)
    {
        BootConfigData config;
        config.InitFromText(nullptr, 0, c.text);
        EXPECT_TRUE(config.HasKey(c.key)) << c.text;
        EXPECT_EQ(Values(config, c.key), c.values) << c.text;
    }
}

TEST(BootConfigDataTest, LineWithoutEqualsIsKeyWithoutValueAndKeepsNextLine)
{
    BootConfigData config;
    // The search for '=' has to stop at the line end, or "headless" would swallow the following
    // line into its name. In "bare\r\n" the carriage return must not become part of the key, or
    // HasKey("bare") would fail.
    config.InitFromText(nullptr, 0, "headless\nforce-gfx-mt=1\r\nbare\r\nz=2");
    EXPECT_TRUE(config.HasKey("headless"));
    EXPECT_EQ(config.GetValue("headless", 0), nullptr);
    EXPECT_EQ(Values(config, "force-gfx-mt"), (Strings{"1"}));
    EXPECT_TRUE(config.HasKey("bare"));
    EXPECT_EQ(config.GetValue("bare", 0), nullptr);
    EXPECT_EQ(Values(config, "z"), (Strings{"2"}));
}

TEST(BootConfigDataTest, CrlfAndLfFilesGiveTheSameStoreAndOptionsStillApply)
{
    const char* arguments[] = {"-b", "9"};
    BootConfigData lf, crlf;
    lf.InitFromText(arguments, 2, "a=1\nb=2\nc = 3\n");
    crlf.InitFromText(arguments, 2, "a=1\r\nb=2\r\nc = 3\r\n");
    for (const char* key : {"a", "b", "c"})
        EXPECT_EQ(Values(lf, key), Values(crlf, key)) << key;
    EXPECT_EQ(Values(crlf, "a"), (Strings{"1"}));
    EXPECT_EQ(Values(crlf, "b"), (Strings{"9"}));
    EXPECT_EQ(Values(crlf, "c"), (Strings{"3"}));
}

TEST(BootConfigDataTest, CommandLineOptionReplacesFileValues)
{
    // "loose" comes before the first option and lands under the empty key. "-a" drops 1 and 0 from
    // the text and collects new values, "-flag" drops "yes" and gets none, and "-A" is the same
    // key as "-a", so it starts over and only "x" remains.
    const char* arguments[] = {"loose", "-a", "2", "-5", "-", "-flag", "-A", "x"};
    BootConfigData config;
    config.InitFromText(arguments, 8, "a=1\na=0\nflag=yes");
    EXPECT_EQ(Values(config, "a"), (Strings{"x"}));
    EXPECT_EQ(Values(config, ""), (Strings{"loose"}));
    EXPECT_TRUE(config.HasKey("flag"));
    EXPECT_EQ(config.GetValue("flag", 0), nullptr);

    // A dash followed by a digit, or a dash alone, is a value and not a new key, so all three
    // arguments after "-a" belong to it.
    const char* single[] = {"-a", "2", "-5", "-"};
    config.InitFromText(single, 4, "a=1");
    EXPECT_EQ(Values(config, "a"), (Strings{"2", "-5", "-"}));

    config.InitFromCommandLine(single, 2);
    EXPECT_EQ(Values(config, "a"), (Strings{"2"}));
}

TEST(BootConfigDataTest, InitFromFileReadsSmallAndLargeFilesAndLeavesStoreWhenMissing)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char directory[] = "/tmp/bootconfigXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/boot.config";

    BootConfigData config;
    config.AppendValue("kept", "1");
    EXPECT_FALSE(config.InitFromFile(nullptr, 0, path.c_str()));
    EXPECT_EQ(Values(config, "kept"), (Strings{"1"}));

    // The texts are 41 and 5041 bytes long. "tail" stands behind the padding, so a read that
    // stopped early would lose it.
    for (size_t padding : {size_t(0), size_t(5000)})
    {
        std::string text = "gfx-jobs-sync = wait-for-present\n" + std::string(padding, '\n') + "tail=end";
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);

        const char* arguments[] = {"-force-gfx-mt"};
        EXPECT_TRUE(config.InitFromFile(arguments, 1, path.c_str()));
        // A successful load replaces the former contents, whereas the failed one above left "kept"
        // in place.
        EXPECT_FALSE(config.HasKey("kept"));
        EXPECT_EQ(Values(config, "gfx-jobs-sync"), (Strings{"wait-for-present"}));
        EXPECT_EQ(Values(config, "tail"), (Strings{"end"}));
        EXPECT_TRUE(config.HasKey("force-gfx-mt"));
    }
    std::remove(path.c_str());
    rmdir(directory);
}

TEST(BootConfigDataTest, OnlyRegularFilesUpToTheSizeCapAreRead)
{
    char directory[] = "/tmp/bootconfigXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string fifo = std::string(directory) + "/fifo.config";
    const std::string folder = std::string(directory) + "/folder.config";
    const std::string large = std::string(directory) + "/large.config";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    struct Case
    {
        const std::string& path;
        std::string error;
    };
    const Case cases[] = {
        {fifo, "The boot config '" + fifo + "' is not a regular file; it is not read.\n"},
        {folder, "The boot config '" + folder + "' is not a regular file; it is not read.\n"},
        {large, "The boot config '" + large + "' is larger than 4194304 bytes; it is not read.\n"},
    };
    // One byte over the cap (sparse: it takes no disk space).
    const int largeFile = open(large.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(largeFile, 0);
    // kMaxFileSize is 4u << 20 = 4194304, the number in the expected message, so this file has
    // 4194305 bytes.
    ASSERT_EQ(ftruncate(largeFile, BootConfigData::kMaxFileSize + 1), 0);
    close(largeFile);

    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        BootConfigData config;
        config.AppendValue("kept", "1");
        // A read that blocks (a FIFO without writer) is ended by a writer, so a fault fails here
        // instead of hanging the run.
        std::future<bool> loaded = std::async(std::launch::async, [&] { return config.InitFromFile(nullptr, 0, c.path.c_str()); });
        // std::launch::async starts the load at once on its own thread, so the wait can end only
        // as ready or as a timeout, never as deferred.
        if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            // With O_NONBLOCK a write-only open of a FIFO that has no reader fails at once instead
            // of blocking the test thread as well. The descriptor can therefore be negative and is
            // checked before it is closed.
            const int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << c.path << " blocked";
            // The lambda holds config and c by reference, so its thread must finish before this
            // round of the loop ends.
            loaded.wait();
            if (writer >= 0)
                close(writer);
            continue;
        }
        EXPECT_FALSE(loaded.get()) << c.path;
        // get() has returned, so the loading thread is done with config and it can be read here
        // without a lock.
        EXPECT_EQ(Values(config, "kept"), (Strings{"1"})) << c.path;
        EXPECT_NE(console.GetText().find(c.error), std::string::npos) << console.GetText();
        // The match stops before the line number, so it holds wherever in that source file the
        // error is raised.
        EXPECT_NE(console.GetText().find("(Filename: Runtime/Bootstrap/BootConfigData Line: "), std::string::npos);
    }

    // A file of exactly the cap is read.
    const int capFile = open(large.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(capFile, 0);
    ASSERT_EQ(write(capFile, "a=1\n", 4), 4);
    // Extends the 4 bytes of text with 4194300 zero bytes to exactly the cap, which pins the limit
    // as inclusive.
    ASSERT_EQ(ftruncate(capFile, BootConfigData::kMaxFileSize), 0);
    close(capFile);
    BootConfigData config;
    EXPECT_TRUE(config.InitFromFile(nullptr, 0, large.c_str()));
    EXPECT_EQ(Values(config, "a"), (Strings{"1"}));

    std::remove(fifo.c_str());
    std::remove(large.c_str());
    rmdir(folder.c_str());
    rmdir(directory);
}

TEST(BootConfigDataTest, ManyKeysKeepTheirValuesAndOverlays)
{
    // Every key twice in the file, some again on the command line, in different letter case.
    const int kKeys = 40000;
    std::string text;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < kKeys; ++i)
        {
            text += pass == 0 ? "key" : "KEY";
            // Values encode key and pass: key 7 gets 14 from the first pass and 15 from the
            // second, so a lost, swapped or misplaced value shows up.
            text += std::to_string(i) + "=" + std::to_string(i * 2 + pass) + "\n";
        }
    }
    std::vector<std::string> storage;
    // Only even keys are overridden. Key 6 loses 12 and 13 and ends with "v6", while key 7 keeps
    // 14 and 15.
    for (int i = 0; i < kKeys; i += 2)
    {
        storage.push_back(Numbered("-Key", i));
        storage.push_back(Numbered("v", i));
    }
    // One key with 40000 values tests a long list, next to the many keys with short ones. The
    // numbers have no leading dash, so they all stay values of "-long".
    storage.push_back("-long");
    for (int i = 0; i < kKeys; ++i)
        storage.push_back(std::to_string(i));
    // The pointers are collected only after storage is complete; a later push_back could
    // reallocate the vector and leave them dangling.
    std::vector<const char*> arguments;
    for (const std::string& argument : storage)
        arguments.push_back(argument.c_str());

    BootConfigData config;
    config.InitFromText(arguments.data(), int(arguments.size()), text.c_str());
    for (int i = 0; i < kKeys; ++i)
    {
        // This spelling differs from "key", "KEY" and "-Key", so each lookup depends on case
        // folding.
        const std::string key = Numbered("kEy", i);
        ASSERT_TRUE(config.HasKey(key.c_str())) << key;
        if (i % 2 == 0)
        {
            ASSERT_EQ(Values(config, key.c_str()), (Strings{Numbered("v", i)})) << key;
        }
        else
        {
            ASSERT_EQ(Values(config, key.c_str()), (Strings{std::to_string(i * 2), std::to_string(i * 2 + 1)})) << key;
        }
    }
    // Near misses in a well-filled index: one past the last key 39999, the shared prefix alone,
    // and "key00", which must not be taken for "key0".
    EXPECT_FALSE(config.HasKey("key40000"));
    EXPECT_FALSE(config.HasKey("key"));
    EXPECT_FALSE(config.HasKey("key00"));
    EXPECT_STREQ(config.GetValue("LONG", 0), "0");
    EXPECT_STREQ(config.GetValue("long", kKeys - 1), "39999");
    EXPECT_EQ(config.GetValue("long", kKeys), nullptr);

    config.Clear();
    EXPECT_FALSE(config.HasKey("key0"));
    // The store must be usable again after Clear, and the earlier value "v0" must not reappear in
    // front of the new one.
    config.AppendValue("key0", "again");
    EXPECT_EQ(Values(config, "KEY0"), (Strings{"again"}));
}

TEST_F(GlobalBootConfigTest, InitFromFileFormattedLoadsTheGlobalStore)
{
    char directory[] = "/tmp/bootconfigXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string data = std::string(directory) + "/Data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    const std::string path = data + "/boot.config";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("Force-GFX-MT=1\n", file);
    std::fclose(file);

    EXPECT_TRUE(BootConfigData::InitFromFileFormatted(nullptr, 0, "%s/%s/%s", directory, "Data", "boot.config"));
    EXPECT_TRUE(BootConfig::Parameter<bool>("force-gfx-mt", false)[0]);
    EXPECT_FALSE(BootConfigData::InitFromFileFormatted(nullptr, 0, "%s/%s/%s", directory, "Data", "missing.config"));

    std::remove(path.c_str());
    rmdir(data.c_str());
    rmdir(directory);
}

TEST_F(GlobalBootConfigTest, BoolParameterReadsTheListedWordsAndFallsBackToDefault)
{
    struct Case
    {
        const char* line;
        bool defaultValue;
        bool expected;
    };
    // For the words that parse, the default is the opposite of the expected result, so falling
    // back to it cannot pass for parsing. "maybe" returns whichever default was given, and "onion"
    // shows that a word merely starting with "on" does not count.
    const Case cases[] = {
        {"p", false, true},  // key without value
        {"p=", false, true}, // empty value
        {"p=on", false, true},
        {"p=ON", false, true},
        {"p=Yes", false, true},
        {"p=true", false, true},
        {"p=1", false, true},
        {"p=off", true, false},
        {"p=FALSE", true, false},
        {"p=no", true, false},
        {"p=0", true, false},
        {"p=maybe", true, true},
        {"p=maybe", false, false},
        {"p=onion", false, false},
        {"other=1", true, true}, // key absent
    };
    for (const Case& c : cases)
    {
        // Each line has to replace the previous text. If values piled up, index 0 would still be
        // the empty string from "p=" when "p=off" is read, and the result would be true.
        GetBootConfig().InitFromText(nullptr, 0, c.line);
        EXPECT_EQ(BootConfig::Parameter<bool>("p", c.defaultValue)[0], c.expected) << c.line;
    }
}

TEST_F(GlobalBootConfigTest, NumberAndStringParameters)
{
    // "n" holds two values: index 0 parses to 42, index 1 is "x" and falls back to 5, and index 2
    // is past the end and also gives 5.
    GetBootConfig().InitFromText(nullptr, 0, "n=42\nn=x\nneg=-7\nbad=abc\nbare\ns=text");
    BootConfig::Parameter<uint32_t> n("n", 5);
    EXPECT_EQ(n[0], 42u);
    EXPECT_EQ(n[1], 5u);
    EXPECT_EQ(n[2], 5u);
    EXPECT_EQ(BootConfig::Parameter<int32_t>("neg", 10)[0], -7);
    EXPECT_EQ(BootConfig::Parameter<int32_t>("bad", 10)[0], 10);
    EXPECT_EQ(BootConfig::Parameter<int32_t>("bare", 10)[0], 10);
    EXPECT_EQ(BootConfig::Parameter<int32_t>("absent", 10)[0], 10);
    EXPECT_STREQ(BootConfig::Parameter<const char*>("s", "default")[0], "text");
    // The string default applies only when the key is absent. A key without a value yields null,
    // so readers of string parameters must be ready for it.
    EXPECT_EQ(BootConfig::Parameter<const char*>("bare", "default")[0], nullptr);
    EXPECT_STREQ(BootConfig::Parameter<const char*>("absent", "default")[0], "default");
}
