// Writes the seed corpus of the serialized-file fuzzer: files of formats 17 and 20, with and
// without type trees, written by SerializedFileWriter. They hold the sample fuzz record and an
// empty one, a script type and an external; with trees, one type stores the record's layout
// under another root type name, so its objects are read tolerantly. Each file comes with and
// without the built-in resources option byte.
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/fuzz/SerializedFileFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Store(Object& object, TypeTree& tree, std::vector<uint8_t>& bytes)
{
    TypeTreeGenerator generator(tree, kSerializedFileTransfer, &object, static_cast<int32_t>(sizeof(FuzzRecordObject)));
    object.VirtualRedirectTransfer(generator);
    bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) { object.VirtualRedirectTransfer(transfer); }, kSerializedFileTransfer);
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    serialized_file_fuzz::StartEngine();
    FuzzRecordObject sample(kMemBaseObject);
    sample.record = fuzz_record::MakeSampleRecord();
    FuzzRecordObject empty(kMemBaseObject);
    TypeTree tree;
    std::vector<uint8_t> sampleBytes, emptyBytes;
    Store(sample, tree, sampleBytes);
    Store(empty, tree, emptyBytes);
    TypeTree otherRoot;
    fuzz_record::Record layout;
    TypeTreeGenerator generator(otherRoot, kSerializedFileTransfer, &layout, static_cast<int32_t>(sizeof(layout)));
    generator.Transfer(layout, "Base");

    for (const int32_t version : {17, 20})
        for (const bool trees : {false, true})
        {
            SerializedFileWriter writer(version, trees);
            const int32_t same = writer.AddType(serialized_file_fuzz::kRecordClassID, &tree);
            const int32_t other = writer.AddType(serialized_file_fuzz::kRecordClassID, &otherRoot, 0);
            writer.AddScriptType(LocalFileObjectID{1, 12000});
            writer.AddExternal(ExternalReference{core::string(serialized_file::kDefaultResourcesPath), 0, serialized_file::kDefaultResourcesGUID});
            writer.AddObject(1, same, sampleBytes.data(), sampleBytes.size());
            writer.AddObject(2, same, emptyBytes.data(), emptyBytes.size());
            writer.AddObject(7, other, sampleBytes.data(), sampleBytes.size());
            dynamic_array<uint8_t> file(kMemTempAlloc);
            if (!writer.Write(file))
                return 1;
            for (const uint8_t optionByte : {0, 1})
            {
                std::vector<uint8_t> seed = {optionByte};
                seed.insert(seed.end(), file.begin(), file.end());
                const std::string name = "format" + std::to_string(version) + (trees ? "-trees" : "") + "-" + std::to_string(optionByte);
                if (!fuzz_support::WriteSeed(argv[1], name, seed))
                    return 1;
            }
        }
    return 0;
}
