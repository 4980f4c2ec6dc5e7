#include "Tools/DataBuilder/Library/DataBuilder.h"
#include <rapidjson/document.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveWriter.h"
#include "Tools/DataBuilder/Library/AuthoredValues.h"
#include "Tools/DataBuilder/Library/ContentFile.h"
#include "Tools/DataBuilder/Library/OutputFiles.h"

namespace
{
const char kSettingsFile[] = "Settings.json";
const char kGlobalManagersFile[] = "globalgamemanagers";
const char kArchiveFile[] = "data.vuzad3d";
const char kSceneListClass[] = "BuildSettings";
const char kSceneListField[] = "scenes";
const char* const kSettingsLists[] = {"objects"};
const char* const kSceneLists[] = {"objects", "assets"};

// One object to build: where it is authored, what it becomes, where it is stored.
struct PlannedObject
{
    const ContentFile* source;
    const ContentObject* content;
    const ClassType* type;
    int64_t pathID;
    InstanceID id = kInstanceIDNone;
    Object* object = nullptr;
};

// One output file and its objects in ascending path-ID order.
struct PlannedFile
{
    core::string name;
    dynamic_array<size_t> objects;
};

// The object's stream as the binary writing kind gives it.
void WriteStream(Object& object, int32_t options, dynamic_array<uint8_t>& out)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(options, serialized_file::kTargetPlatform);
    transfer.GetCachedWriter().Open(&sink);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().Close();
    out.resize_uninitialized(sink.GetLength());
    for (size_t at = 0; at < out.size(); at += sink.GetBlockSize())
        memcpy(out.data() + at, sink.GetBlocks()[at / sink.GetBlockSize()], std::min(sink.GetBlockSize(), out.size() - at));
}

// Reads the stream into the object with the binary reading kind; the bytes it took.
size_t ReadStream(Object& object, dynamic_array<uint8_t>& bytes)
{
    char* block = reinterpret_cast<char*>(bytes.data());
    MemoryCacherReadBlocks source(&block, bytes.size(), std::max<size_t>(bytes.size(), 1));
    BinaryReadTransfer transfer(kNoTransferInstructionFlags, object.GetMemoryLabel());
    transfer.GetCachedReader().Open(&source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    return transfer.GetCachedReader().Close();
}

// The class a reference field holds: "PPtr<Transform>" gives Transform; null for a class the
// registry does not know by that name.
const ClassType* ReferencedClass(const char* referenceType)
{
    const char* open = strchr(referenceType, '<');
    const char* close = strrchr(referenceType, '>');
    if (open == nullptr || close == nullptr || close <= open + 1)
        return nullptr;
    const core::string name(open + 1, size_t(close - open - 1), kMemTempAlloc);
    return GetTypeManager().FindByName(name.c_str());
}

class Builder : public AuthoredReferenceResolver
{
public:
    explicit Builder(const DataBuildOptions& options)
        : m_Options(options)
        , m_Files(kMemTempAlloc)
        , m_Objects(kMemTempAlloc)
    {
    }
    ~Builder() override { DestroyObjects(); }

    bool Run()
    {
        if (!PlanSettings() || !PlanScenes() || !ProduceObjects() || !AuthorObjects())
            return false;
        dynamic_array<OutputFile> outputs(kMemTempAlloc);
        outputs.reserve(m_Files.size());
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            OutputFile& output = outputs.emplace_back();
            output.name = m_Files[i].name;
            if (!WriteSerializedFile(m_Files[i], output.bytes))
                return false;
        }
        return WriteOutputs(outputs);
    }

    bool Resolve(const char* id, const char* referenceType, InstanceID& out, core::string& reason) override
    {
        const ContentObject* target = m_ResolvingIn->FindObject(id);
        const auto planned = target != nullptr ? m_PlannedByContent.find(target) : m_PlannedByContent.end();
        if (planned == m_PlannedByContent.end())
        {
            reason = FormatToString("no object of %s has the id '%s'", m_ResolvingIn->GetPath().c_str(), id);
            return false;
        }
        const PlannedObject& object = m_Objects[planned->second];
        const ClassType* expected = ReferencedClass(referenceType);
        if (expected != nullptr && !object.type->IsDerivedFrom(*expected))
        {
            reason = FormatToString("'%s' is a %s, which a %s field cannot hold", id, object.type->className, referenceType);
            return false;
        }
        out = object.id;
        return true;
    }

private:
    core::string ContentPath(const char* relative) const { return m_Options.contentFolder + "/" + relative; }

    // A planned object of a content object whose class the registry can produce.
    bool Plan(const ContentFile& file, const ContentObject& content, int64_t pathID, PlannedFile& into)
    {
        const ClassType* type = GetTypeManager().FindByName(content.className.c_str());
        if (type == nullptr || !type->HasRuntimeTypeIndex())
        {
            file.ReportError(&content, "class", "no engine class has this name");
            return false;
        }
        if (type->isAbstract || type->factory == nullptr)
        {
            file.ReportError(&content, "class", "the class is abstract: no object of it can be made");
            return false;
        }
        m_PlannedByContent[&content] = m_Objects.size();
        into.objects.push_back(m_Objects.size());
        m_Objects.push_back(PlannedObject{&file, &content, type, pathID});
        return true;
    }

    // The managers at path ID slot + 1, in slot order; the scene list from the build settings.
    bool PlanSettings()
    {
        ContentFile& settings = m_Sources.emplace_back();
        if (!settings.Load(ContentPath(kSettingsFile), kSettingsLists, std::size(kSettingsLists)))
            return false;
        PlannedFile& file = m_Files.emplace_back();
        file.name = kGlobalManagersFile;
        const ContentObject* bySlot[kGlobalManagerSlotCount] = {};
        const ManagerTable& table = GetManagerContext();
        for (size_t i = 0; i < settings.GetObjectCount(); ++i)
        {
            const ContentObject& object = settings.GetObjectAt(i);
            int32_t slot = 0;
            while (slot < kGlobalManagerSlotCount &&
                   (table.managerTypes[slot] == nullptr || strcmp(table.managerTypes[slot]->className, object.className.c_str()) != 0))
                ++slot;
            if (slot == kGlobalManagerSlotCount)
            {
                settings.ReportError(&object, "class", "the settings hold project-wide managers only, and this class is none");
                return false;
            }
            if (bySlot[slot] != nullptr)
            {
                settings.ReportError(&object, "class", "this manager is authored twice");
                return false;
            }
            bySlot[slot] = &object;
        }
        for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
            if (bySlot[slot] != nullptr && !Plan(settings, *bySlot[slot], slot + 1, file))
                return false;

        for (size_t i = 0; i < settings.GetObjectCount(); ++i)
        {
            const ContentObject& object = settings.GetObjectAt(i);
            if (object.className != kSceneListClass || object.fields == nullptr)
                continue;
            const auto scenes = object.fields->FindMember(kSceneListField);
            if (scenes == object.fields->MemberEnd())
                continue;
            bool valid = scenes->value.IsArray();
            for (rapidjson::SizeType s = 0; valid && s < scenes->value.Size(); ++s)
                valid = scenes->value[s].IsString() && scenes->value[s].GetStringLength() > 0;
            if (!valid)
            {
                settings.ReportError(&object, kSceneListField, "the scene list is an array of scene file paths inside the content folder");
                return false;
            }
            for (rapidjson::SizeType s = 0; s < scenes->value.Size(); ++s)
                m_ScenePaths.push_back(core::string(scenes->value[s].GetString()));
        }
        return true;
    }

    // Scene i: its objects into "level<i>", its assets into "sharedassets<i>.assets".
    bool PlanScenes()
    {
        for (size_t scene = 0; scene < m_ScenePaths.size(); ++scene)
        {
            ContentFile& source = m_Sources.emplace_back();
            if (!source.Load(ContentPath(m_ScenePaths[scene].c_str()), kSceneLists, std::size(kSceneLists)))
                return false;
            PlannedFile& level = m_Files.emplace_back();
            level.name = FormatToString("level%zu", scene);
            PlannedFile& assets = m_Files.emplace_back();
            assets.name = FormatToString("sharedassets%zu.assets", scene);
            int64_t nextPathID[2] = {1, 1};
            for (size_t i = 0; i < source.GetObjectCount(); ++i)
            {
                const ContentObject& object = source.GetObjectAt(i);
                const bool isAsset = strcmp(object.list, kSceneLists[1]) == 0;
                if (!Plan(source, object, nextPathID[isAsset]++, isAsset ? assets : level))
                    return false;
            }
        }
        return true;
    }

    // Every object made with its file identity before any is authored, so that references resolve.
    bool ProduceObjects()
    {
        PersistentManager& manager = *GetPersistentManager();
        for (size_t f = 0; f < m_Files.size(); ++f)
            for (size_t index : m_Files[f].objects)
            {
                PlannedObject& planned = m_Objects[index];
                planned.id = manager.GetInstanceIDFromPathAndFileID(m_Files[f].name, planned.pathID);
                planned.object = Object::Produce(nullptr, planned.type, planned.id, kMemBaseObject, kCreateDefault);
                if (planned.object == nullptr)
                {
                    planned.source->ReportError(planned.content, "class", "the class's factory made no object");
                    return false;
                }
                planned.object->SetIsPersistent(true);
                planned.object->Reset();
                // The build settings name the engine that wrote the data (authored fields may say otherwise).
                if (planned.object->Is<BuildSettings>())
                    static_cast<BuildSettings*>(planned.object)->m_Version = serialized_file::kEngineVersion;
            }
        return true;
    }

    const TypeTree& TreeOf(Object& object)
    {
        auto found = m_Trees.find(object.GetClassType());
        if (found == m_Trees.end())
        {
            found = m_Trees.emplace(object.GetClassType(), TypeTree(kMemTempAlloc)).first;
            TypeTreeGenerator generator(found->second, kSerializedFileTransfer);
            object.VirtualRedirectTransfer(generator);
        }
        return found->second;
    }

    // The authored fields over each object's defaults, read into the object.
    bool AuthorObjects()
    {
        dynamic_array<uint8_t> defaults(kMemTempAlloc);
        dynamic_array<uint8_t> authored(kMemTempAlloc);
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            PlannedObject& planned = m_Objects[i];
            if (planned.content->fields == nullptr)
                continue;
            WriteStream(*planned.object, kNoTransferInstructionFlags, defaults);
            m_ResolvingIn = planned.source;
            AuthoredValueError error;
            if (!LayAuthoredValues(TreeOf(*planned.object), defaults.data(), defaults.size(), *planned.content->fields, *this, authored, error))
            {
                planned.source->ReportError(planned.content, error.field.c_str(), error.message.c_str());
                return false;
            }
            const size_t taken = ReadStream(*planned.object, authored);
            if (taken != authored.size())
            {
                planned.source->ReportError(
                    planned.content,
                    nullptr,
                    FormatToString("the class read %zu of the %zu bytes of its authored values", taken, authored.size()).c_str());
                return false;
            }
        }
        return true;
    }

    bool WriteSerializedFile(const PlannedFile& file, dynamic_array<uint8_t>& out)
    {
        SerializedFileWriter writer(SerializedFileWriter::kDefaultFormatVersion, true);
        {
            PersistentManager::WriteNameSpaceScope scope(*GetPersistentManager(), file.name, writer);
            std::map<const ClassType*, int32_t> typeIndices;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            for (size_t index : file.objects)
            {
                PlannedObject& planned = m_Objects[index];
                auto type = typeIndices.find(planned.type);
                if (type == typeIndices.end())
                    type = typeIndices.emplace(planned.type, writer.AddType(planned.type->classID, &TreeOf(*planned.object))).first;
                WriteStream(*planned.object, kSerializedFileTransfer, bytes);
                writer.AddObject(planned.pathID, type->second, bytes.data(), bytes.size());
            }
        }
        return writer.Write(out);
    }

    bool WriteOutputs(const dynamic_array<OutputFile>& outputs)
    {
        if (!m_Options.archive)
            return WriteOutputFiles(m_Options.outputFolder, outputs.data(), outputs.size());
        ArchiveWriter archive(kMemTempAlloc);
        for (size_t i = 0; i < outputs.size(); ++i)
            archive.AddNode(outputs[i].name.c_str(), outputs[i].bytes.data(), outputs[i].bytes.size(), kStorageNodeSerializedFile, false);
        OutputFile packed;
        packed.name = kArchiveFile;
        return archive.Write(packed.bytes) && WriteOutputFiles(m_Options.outputFolder, &packed, 1);
    }

    void DestroyObjects()
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i].object != nullptr && IsStillRegistered(m_Objects[i].id, m_Objects[i].object))
                DestroySingleObject(m_Objects[i].object);
        m_Objects.clear();
    }

    const DataBuildOptions& m_Options;
    dynamic_block_array<ContentFile, 8> m_Sources;
    dynamic_block_array<PlannedFile, 16> m_Files;
    dynamic_array<PlannedObject> m_Objects;
    std::map<const ContentObject*, size_t> m_PlannedByContent;
    std::map<const ClassType*, TypeTree> m_Trees;
    dynamic_array<core::string> m_ScenePaths;
    const ContentFile* m_ResolvingIn = nullptr;
};
}

bool BuildPlayerData(const DataBuildOptions& options)
{
    Builder builder(options);
    return builder.Run();
}
