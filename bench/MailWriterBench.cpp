// The MIME writer's base64 of a 10 MB attachment (76 columns, CR LF) written into a pickup file,
// against coreutils base64(1) at 76 columns on the same bytes into a file of the same folder. Both
// are measured in wall time: the peer is a separate process.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "bench/BenchMain.h"
#include "VzTestPaths.h"

// Times two ways of turning one attachment into a base64 file: a managed method invoked through
// Mono, and a spawned base64 process with redirected standard streams. SetUp has to succeed first,
// because it starts the runtime, looks up the method and writes the attachment, leaving the paths
// and the method in the static variables that the measured loops read. After each successful
// iteration the loops delete what was written, and main removes the whole folder at the end.
extern char** environ;

namespace
{
// 10,485,760 raw bytes make 3,495,254 groups of four characters, so 13,981,016 characters in
// 183,961 lines of at most 76.
constexpr size_t kAttachmentBytes = 10 * 1024 * 1024;

std::filesystem::path s_Folder;
std::filesystem::path s_Attachment;
MonoMethod* s_WriteMail = nullptr;

bool SetUp()
{
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    std::string assemblyPath = std::string(VZ_MANAGED_DIR) + "/VuzadMailBench.dll";
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), assemblyPath.c_str());
    if (assembly == nullptr)
        return false;
    MonoClass* klass = mono_class_from_name(mono_assembly_get_image(assembly), "VuzadMail.Bench", "MailWriterBench");
    // The 2 is the parameter count: WriteMail takes the attachment path and the output folder, in
    // that order.
    s_WriteMail = klass != nullptr ? mono_class_get_method_from_name(klass, "WriteMail", 2) : nullptr;
    if (s_WriteMail == nullptr)
        return false;

    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vuzad-mail-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    // Stored as soon as the folder exists, so main still removes it when a later step of the
    // set-up fails.
    s_Folder = pattern;
    s_Attachment = s_Folder / "attachment.bin";
    std::vector<unsigned char> bytes(kAttachmentBytes);
    // The fixed seed gives the same attachment bytes in every run.
    std::mt19937 random(42);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    FILE* file = fopen(s_Attachment.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports a
    // failure to flush buffered bytes.
    return fclose(file) == 0 && written;
}

// Removes what an iteration wrote, outside the measured time.
void RemoveOutputs(benchmark::State& state)
{
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(s_Folder))
    {
        // The attachment shares the folder with the outputs and is the input of the next
        // iteration, so it has to stay.
        if (entry.path() != s_Attachment)
            std::filesystem::remove(entry.path());
    }
    state.ResumeTiming();
}

void BM_MailWriterBase64_Vuzad(benchmark::State& state)
{
    MonoString* attachment = mono_string_new(mono_domain_get(), s_Attachment.c_str());
    MonoString* folder = mono_string_new(mono_domain_get(), s_Folder.c_str());
    for (auto _ : state)
    {
        void* arguments[] = {attachment, folder};
        MonoObject* exception = nullptr;
        // The null instance means a static method; a managed exception comes back through the last
        // argument.
        mono_runtime_invoke(s_WriteMail, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the mail could not be written");
            break;
        }
        RemoveOutputs(state);
    }
    // Counts the raw attachment bytes, not the longer base64 text, so both rates have the same
    // basis.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAttachmentBytes));
}

void BM_MailWriterBase64_Coreutils(benchmark::State& state)
{
    std::string output = (s_Folder / "peer.b64").string();
    for (auto _ : state)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, s_Attachment.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char program[] = "base64";
        char columns[] = "--wrap=76";
        char* arguments[] = {program, columns, nullptr};
        pid_t child = 0;
        int status = -1;
        // waitpid runs only if the spawn succeeded, and waiting keeps the child's whole run inside
        // the measured time.
        bool ran = posix_spawnp(&child, program, &actions, nullptr, arguments, environ) == 0 && waitpid(child, &status, 0) == child;
        posix_spawn_file_actions_destroy(&actions);
        if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("base64 failed");
            break;
        }
        RemoveOutputs(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAttachmentBytes));
}

BENCHMARK(BM_MailWriterBase64_Vuzad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MailWriterBase64_Coreutils)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    int result = RunBenchmarks(argc, argv, SetUp, "MailWriterBench: the managed runtime or the attachment could not be set up");
    // The path is still empty if the set-up stopped before making the folder.
    if (!s_Folder.empty())
        std::filesystem::remove_all(s_Folder);
    return result;
}
