#pragma once
// Test support for the resources: stand-ins for the graphics and text classes (Texture, Texture2D
// below it, Material, Font) in test executables that do not register those libraries' classes,
// objects without fields under the real classes' names and IDs, which a test executable registers
// once, from its static initialisation pass, with RegisterBuiltinResourceStandIns; and two writers
// of serialized files. Where the stand-ins hold IDs 27 and 28, the engine's Texture2D is never
// registered or numbered, so an object of it made there is not a Texture to the class test.
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Misc/BuiltinResourceStandIn.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

typedef BuiltinResourceStandIn<27, EditorExtension> StandInTexture;
typedef BuiltinResourceStandIn<28, StandInTexture> StandInTexture2D;
typedef BuiltinResourceStandIn<21, EditorExtension> StandInMaterial;
typedef BuiltinResourceStandIn<128, EditorExtension> StandInFont;

// withMaterial (withFont) false leaves the material (font) class to a test executable that
// registers the real one.
inline void RegisterBuiltinResourceStandIns(bool withMaterial = true, bool withFont = true)
{
    StandInTexture::RegisterClass({"Tests", "Texture", 27, ""});
    StandInTexture2D::RegisterClass({"Tests", "Texture2D", 28, ""});
    if (withMaterial)
        StandInMaterial::RegisterClass({"Tests", "Material", 21, ""});
    if (withFont)
        StandInFont::RegisterClass({"Tests", "Font", 128, ""});
}

// A serialized file at path of the given (path ID, class ID) objects, none with stored data.
inline bool WriteFieldlessObjects(const std::string& path, std::initializer_list<std::pair<int64_t, int32_t>> objects)
{
    SerializedFileWriter writer;
    std::map<int32_t, int32_t> types;
    for (const auto& [pathID, classID] : objects)
    {
        if (types.count(classID) == 0)
            types[classID] = writer.AddType(classID, nullptr);
        writer.AddObject(pathID, types[classID], nullptr, 0);
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    return writer.Write(bytes) && vfs_test::WriteWholeFile(path, bytes.data(), bytes.size());
}

// Writes the objects that make produces through the manager it is given, as {path ID, object}
// pairs, into a serialized file at path: a persistent manager of their own gives them their
// identities, so references to other files become the file's externals. The objects are
// destroyed afterwards and the manager under test is put back.
template<typename Make>
bool WriteObjectsOfOwnManager(const std::string& path, Make make)
{
    PersistentManager* underTest = GetPersistentManager();
    SetPersistentManager(nullptr);
    CreatePathNamePersistentManager();
    PersistentManager& writing = *GetPersistentManager();
    const std::vector<std::pair<int64_t, Object*>> objects = make(writing);
    SerializedFileWriter writer;
    {
        PersistentManager::WriteNameSpaceScope scope(writing, path, writer);
        std::map<int32_t, int32_t> types;
        for (const auto& [pathID, object] : objects)
        {
            const int32_t classID = object->GetClassType()->classID;
            if (types.count(classID) == 0)
                types[classID] = writer.AddType(classID, nullptr);
            BlockMemoryCacheWriter sink(kMemTempAlloc);
            serialize_test::WriteObject(*object, sink, PPtrBase::kSerializedFileTransfer);
            const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
            writer.AddObject(pathID, types[classID], bytes.data(), bytes.size());
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const bool written = writer.Write(bytes);
    for (const auto& entry : objects)
        DestroySingleObject(entry.second);
    DestroyPersistentManager();
    SetPersistentManager(underTest);
    return written && vfs_test::WriteWholeFile(path, bytes.data(), bytes.size());
}
