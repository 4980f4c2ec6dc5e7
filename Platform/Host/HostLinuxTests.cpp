#include "Platform/Host/Host.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
std::string WriteTemp(const char* content)
{
    char path[] = "/tmp/vendoridXXXXXX";
    const int fd = mkstemp(path);
    FILE* file = fdopen(fd, "w");
    std::fputs(content, file);
    std::fclose(file);
    return path;
}
}

TEST(HostLinux, DeviceIdentifierIsTheFirstLineWithoutBlanks)
{
    struct Case
    {
        const char* content;
        const char* expected;
    };
    const Case cases[] = {
        {"0123abcd\n", "0123abcd"},
        {"  id-with-blanks \t\r\nsecond line\n", "id-with-blanks"},
        {"", nullptr},
        {"\n", nullptr},
        {" \t \n", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string path = WriteTemp(c.content);
        char text[65] = "untouched";
        EXPECT_EQ(HostReadDeviceIdentifier(path.c_str(), text, sizeof(text)), c.expected != nullptr) << c.content;
        EXPECT_STREQ(text, c.expected != nullptr ? c.expected : "") << c.content;
        unlink(path.c_str());
    }
    char text[65] = "untouched";
    EXPECT_FALSE(HostReadDeviceIdentifier("/nonexistent/machine-id", text, sizeof(text)));
    EXPECT_STREQ(text, "");

    // At most outSize - 1 bytes of a long line are kept.
    const std::string path = WriteTemp((std::string(70, 'a') + "\n").c_str());
    EXPECT_TRUE(HostReadDeviceIdentifier(path.c_str(), text, sizeof(text)));
    EXPECT_EQ(std::string(text), std::string(64, 'a'));
    char small[5];
    EXPECT_TRUE(HostReadDeviceIdentifier(path.c_str(), small, sizeof(small)));
    EXPECT_STREQ(small, "aaaa");
    unlink(path.c_str());
}

TEST(HostLinux, DeviceIdentifierIsTheMachineIdentifierKeptForTheProcess)
{
    char expected[65];
    const bool present = HostReadDeviceIdentifier("/etc/machine-id", expected, sizeof(expected));
    const char* identifier = HostDeviceIdentifier();
    if (present)
        EXPECT_STREQ(identifier, expected);
    else
        EXPECT_EQ(identifier, nullptr);
    EXPECT_EQ(HostDeviceIdentifier(), identifier);

    // Reading another file leaves the kept text alone.
    const std::string saved = identifier != nullptr ? identifier : "";
    const std::string path = WriteTemp("other\n");
    char other[65];
    EXPECT_TRUE(HostReadDeviceIdentifier(path.c_str(), other, sizeof(other)));
    unlink(path.c_str());
    if (identifier != nullptr)
    {
        EXPECT_EQ(saved, HostDeviceIdentifier());
    }
}

TEST(HostLinux, ProcessorCountAndPhysicalMemoryMatchTheSystem)
{
    EXPECT_GE(HostProcessorCount(), 1);
    EXPECT_EQ((unsigned)HostProcessorCount(), std::thread::hardware_concurrency());

    // /proc/meminfo's MemTotal (kB) is the same physical memory, read another way.
    FILE* meminfo = fopen("/proc/meminfo", "r");
    ASSERT_NE(meminfo, nullptr);
    unsigned long long totalKB = 0;
    ASSERT_EQ(fscanf(meminfo, "MemTotal: %llu kB", &totalKB), 1);
    fclose(meminfo);
    EXPECT_NEAR((double)HostPhysicalMemoryMB(), (double)(totalKB / 1024), 64.0);
}

TEST(HostLinux, ExecutablePathIsThisTestExecutable)
{
    char path[PATH_MAX];
    ASSERT_TRUE(HostExecutablePath(path, sizeof(path)));
    EXPECT_EQ(path[0], '/');
    const char* name = std::strrchr(path, '/') + 1;
    EXPECT_STREQ(name, "VuzadHostTests");
    EXPECT_EQ(access(path, X_OK), 0);

    // A buffer the path fills (or overfills) may hold a cut path: refused, "" in out.
    char exact[PATH_MAX];
    const size_t length = std::strlen(path);
    EXPECT_FALSE(HostExecutablePath(exact, length));
    EXPECT_STREQ(exact, "");
    EXPECT_FALSE(HostExecutablePath(exact, length / 2));
    EXPECT_TRUE(HostExecutablePath(exact, length + 1));
    EXPECT_STREQ(exact, path);
    EXPECT_FALSE(HostExecutablePath(exact, 0));
}

TEST(HostLinux, AccountHomeIsThePasswordEntry)
{
    const passwd* user = getpwuid(getuid());
    char home[PATH_MAX] = "untouched";
    ASSERT_EQ(HostAccountHomeFolder(home, sizeof(home)), user != nullptr);
    if (user == nullptr)
        return;
    const std::string expected = user->pw_dir;
    EXPECT_EQ(expected, home);
    char small[2] = "x";
    EXPECT_EQ(HostAccountHomeFolder(small, sizeof(small)), expected.size() < sizeof(small));
    if (expected.size() >= sizeof(small))
    {
        EXPECT_STREQ(small, "");
    }
}

// Missing folders are made from the top down; folders already there are no fault; a file in the
// way, an empty path and one longer than a folder may be are refused with their reason.
TEST(HostLinux, MakeFoldersMakesWhatIsMissingAndNamesWhatStopsIt)
{
    char top[] = "/tmp/hostfoldersXXXXXX";
    ASSERT_NE(mkdtemp(top), nullptr);
    const std::string base = top;
    const std::string file = base + "/file";
    FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    const struct
    {
        std::string path;
        int fault;
    } cases[] = {
        {base + "/a/b//c/", 0},
        {base + "/a/b", 0},
        {base, 0},
        {file, ENOTDIR},
        {file + "/below", ENOTDIR},
        {"", ENOENT},
        {"/" + std::string(kHostFolderMax, 'x'), ENAMETOOLONG},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostMakeFolders(c.path.c_str()), c.fault) << c.path;
    struct stat status;
    EXPECT_EQ(stat((base + "/a/b/c").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));

    // A file's folders, not the file itself.
    EXPECT_EQ(HostMakeParentFolders((base + "/d/e/shot.png").c_str()), 0);
    EXPECT_EQ(stat((base + "/d/e").c_str(), &status), 0);
    EXPECT_NE(stat((base + "/d/e/shot.png").c_str(), &status), 0);
    EXPECT_EQ(HostMakeParentFolders("shot.png"), 0);
    EXPECT_EQ(HostMakeParentFolders((file + "/shot.png").c_str()), ENOTDIR);
    EXPECT_EQ(std::system(("rm -rf '" + base + "'").c_str()), 0);
}

TEST(HostProcessor, MissingFeatureIsTheFirstAbsentOfTheBaseline)
{
    constexpr unsigned kAllLeaf1 = 1u << 0 | 1u << 9 | 1u << 13 | 1u << 19 | 1u << 20 | 1u << 23;
    const struct
    {
        unsigned leaf1;
        unsigned extended;
        const char* missing;
    } cases[] = {
        {kAllLeaf1, 1u, nullptr},
        {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr},
        {kAllLeaf1 & ~(1u << 20), 1u, "SSE4.2"},
        {kAllLeaf1 & ~(1u << 23), 1u, "POPCNT"},
        {kAllLeaf1 & ~(1u << 13), 1u, "CMPXCHG16B"},
        {kAllLeaf1, 0u, "LAHF/SAHF"},
        {0u, 0u, "SSE3"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(HostMissingFeatureInRegisters(c.leaf1, c.extended), c.missing) << std::hex << c.leaf1 << " " << c.extended;
    // The build machine runs the tests, so it has the baseline.
    EXPECT_EQ(HostMissingProcessorFeature(), nullptr);
}

TEST(HostProcessor, AvxNeedsTheFeatureAndTheSystemsRegisterState)
{
    constexpr unsigned kAvx = 1u << 28, kOsXsave = 1u << 27;
    const struct
    {
        unsigned leaf1;
        unsigned long long xcr0;
        bool usable;
    } cases[] = {
        {kAvx | kOsXsave, 7u, true},
        {0xFFFFFFFFu, 6u, true},
        {kOsXsave, 7u, false},
        {kAvx, 7u, false},
        {kAvx | kOsXsave, 3u, false},
        {kAvx | kOsXsave, 5u, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostAvxUsableInRegisters(c.leaf1, c.xcr0), c.usable) << std::hex << c.leaf1 << " " << c.xcr0;
    // Linux lists "avx" among a processor's flags only when it also saves the AVX registers.
    FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
    ASSERT_NE(cpuinfo, nullptr);
    char line[8192];
    bool listed = false;
    while (std::fgets(line, sizeof(line), cpuinfo))
        if (std::strncmp(line, "flags", 5) == 0)
        {
            listed = std::strstr(line, " avx ") != nullptr || std::strstr(line, " avx\n") != nullptr;
            break;
        }
    std::fclose(cpuinfo);
    EXPECT_EQ(HostProcessorHasAvx(), listed);
}

TEST(HostLinux, OutsideFilesAreReadOnlyAsRegularFilesWithinTheirLimit)
{
    char folder[] = "/tmp/hostfileXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string base = folder;
    const std::string file = base + "/file";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fputs("12345", out);
    std::fclose(out);
    ASSERT_EQ(0, mkfifo((base + "/fifo").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", (base + "/zero").c_str()));
    const struct
    {
        std::string path;
        size_t limit;
        HostFileFault fault;
    } cases[] = {
        {file, 5, HostFileFault::kNone},
        {file, 4, HostFileFault::kTooLarge},
        {base + "/fifo", kHostFileMax, HostFileFault::kNotRegularFile},
        {base + "/zero", kHostFileMax, HostFileFault::kNotRegularFile},
        {base, kHostFileMax, HostFileFault::kNotRegularFile},
        {base + "/missing", kHostFileMax, HostFileFault::kCannotOpen},
    };
    for (const auto& c : cases)
    {
        std::string bytes = "kept";
        EXPECT_EQ(c.fault, HostReadRegularFile(c.path.c_str(), c.limit, bytes)) << c.path << " " << c.limit;
        EXPECT_EQ(c.fault == HostFileFault::kNone ? "12345" : "kept", bytes) << c.path;
    }
    for (const char* name : {"/file", "/fifo", "/zero"})
        std::remove((base + name).c_str());
    rmdir(folder);
}
