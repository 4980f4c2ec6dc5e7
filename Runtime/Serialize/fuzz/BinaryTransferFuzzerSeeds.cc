// Writes the seed corpus of the binary transfer fuzzer: the sample record and an empty one, each
// after every block-size byte.
#include <string>
#include <vector>
#include "Runtime/Serialize/fuzz/TransferFuzzRecord.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_record::Record sample = fuzz_record::MakeSampleRecord();
    fuzz_record::Record empty;
    const std::pair<const char*, std::vector<uint8_t>> records[] = {{"sample", fuzz_record::Write(sample)}, {"empty", fuzz_record::Write(empty)}};
    for (const auto& [name, bytes] : records)
    {
        for (uint8_t blockSizeByte = 0; blockSizeByte < 5; ++blockSizeByte)
        {
            std::vector<uint8_t> seed = {blockSizeByte};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            if (!fuzz_support::WriteSeed(argv[1], std::string(name) + "-" + std::to_string(blockSizeByte), seed))
                return 1;
        }
    }
    return 0;
}
