// Fuzz target of the host options: the NUL-separated input is the argument vector after the
// program name. Consuming keeps every other argument in order, takes only "--host" texts, and the
// bundle folder is always one of the two it may be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Host/Host.h"
#include "Platform/Host/fuzz/FuzzCheck.h"

namespace
{
const size_t kMaxArguments = 256;

using platform_fuzz::Check;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<std::string> storage{"/opt/player/VuzadPlayer"};
    for (size_t i = 0; i < size && storage.size() < kMaxArguments;)
    {
        const size_t length = strnlen(bytes + i, size - i);
        storage.emplace_back(bytes + i, length);
        i += length + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : storage)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const std::vector<const char*> original = argv;

    int argc = static_cast<int>(storage.size());
    HostOptions options;
    options.Consume(argc, argv.data());
    Check(argc >= 1 && argv[0] == original[0], "the program name stays first");
    Check(argv[size_t(argc)] == nullptr, "the arguments end with null");
    // What remains is the original list without some "--host" texts, in the original order.
    size_t next = 1;
    for (int i = 1; i < argc; ++i)
    {
        while (next < storage.size() && original[next] != argv[size_t(i)])
        {
            Check(std::strncmp(original[next], "--host", 6) == 0, "only host options are taken");
            ++next;
        }
        Check(next < storage.size(), "the remaining arguments keep their order");
        ++next;
    }
    for (; next < storage.size(); ++next)
        Check(std::strncmp(original[next], "--host", 6) == 0, "only host options are taken");

    char folder[kHostFolderMax + 1];
    HostOptionFault fault = HostOptionFault::kNone;
    const bool found = HostFindBundleFolder(options, original[0], folder, sizeof(folder), fault);
    const char* bundle = options.GetValue("host-bundle");
    Check(found, "a bundle folder is always found");
    if (bundle != nullptr && fault == HostOptionFault::kNone)
    {
        // A relative one lies below the working folder.
        const size_t length = std::strlen(folder);
        const char* tail = std::strncmp(bundle, "./", 2) == 0 ? bundle + 2 : bundle;
        const size_t tailLength = std::strlen(tail);
        Check(bundle[0] == '/' ? std::strcmp(folder, bundle) == 0
                               : folder[0] == '/' && length > tailLength && std::strcmp(folder + length - tailLength, tail) == 0 &&
                                     folder[length - tailLength - 1] == '/',
              "an accepted --host-bundle is the folder");
    }
    else
        Check(std::strcmp(folder, "/opt/player") == 0, "otherwise the executable's folder");
    Check(fault != HostOptionFault::kEmpty || (bundle != nullptr && bundle[0] == 0), "an empty fault names an empty value");
    return 0;
}
