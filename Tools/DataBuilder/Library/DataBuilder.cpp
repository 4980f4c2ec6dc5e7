#include "Tools/DataBuilder/Library/DataBuilder.h"
#include <rapidjson/document.h>
#include <algorithm>
#include <deque>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveWriter.h"
#include "Tools/DataBuilder/Library/AuthoredManagedReferences.h"
#include "Tools/DataBuilder/Library/AuthoredValues.h"
#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Tools/DataBuilder/Library/BuiltinFont.h"
#include "Tools/DataBuilder/Library/BuiltinImages.h"
#include "Tools/DataBuilder/Library/BuiltinMeshes.h"
#include "Tools/DataBuilder/Library/ContentFile.h"
#include "Tools/DataBuilder/Library/InitializeOnLoadMethods.h"
#include "Tools/DataBuilder/Library/OutputFiles.h"
#include "Tools/DataBuilder/Library/PictureAtlas.h"
#include "Tools/DataBuilder/Library/PictureContent.h"
#include "Tools/DataBuilder/Library/SoundContent.h"
#include "Tools/DataBuilder/Library/VideoContent.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "Tools/DataBuilder/Library/ShaderContent.h"
#include "Tools/DataBuilder/Library/AnimationContent.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Tools/DataBuilder/Library/TransferStreams.h"

namespace
{
const char kSettingsFile[] = "Settings.json";
const char kGlobalManagersFile[] = "globalgamemanagers";
const char kGlobalAssetsFile[] = "globalgamemanagers.assets";
const char kResourcesFile[] = "resources.assets";
// The data folder's file of the built-in resources, which the engine knows by their own path.
const char kBuiltinResourcesFile[] = "vuzad default resources";
// The second built-in file, which the engine knows by its name lowered; no built-in row lives in it.
const char kBuiltinExtraFile[] = "Resources/vuzad_builtin_extra";
// The built-in row of the font shader, which the built-in font's material uses.
constexpr int64_t kFontShaderRow = 10101;
const char kArchiveFile[] = "data.vuzad3d";
const char kManagedFolder[] = "Managed";
const char kSceneListClass[] = "BuildSettings";
const char kSceneListField[] = "scenes";
const char kResourcesList[] = "resources";
const char kResourceFileExtension[] = ".resS";
const char* const kSettingsLists[] = {"objects", kResourcesList};
const char kPathKey[] = "path";
const char* const kSceneLists[] = {"objects", "assets"};
const char kAssemblyListField[] = "m_AssemblyNames";
const char kScriptListField[] = "m_Scripts";
const char kAssemblyTypesField[] = "m_AssemblyTypes";
// The type of an assembly whose classes lookups search as a fallback.
const int32_t kFallbackAssemblyType = 2;
const char kScriptKey[] = "script";
// The built-in default skin: its description in the content folder (one script object running
// the skin class, its style textures named by their built-in image rows) and its row.
const char kBuiltinSkinFile[] = "BuiltinSkin/GameSkin.json";
const char kBuiltinSkinScript[] = "VuzadEngine.GUISkin";
constexpr int64_t kBuiltinSkinRow = 11000;
const char kPictureKey[] = "picture";
const char kSoundKey[] = "sound";
// The media files of the content: a key naming the file, the check of its name, what it is called
// in reports, and the build of its object from the file.
struct MediaFileKind
{
    const char* key;
    core::string ContentObject::*file;
    const char* (*nameFault)(const core::string&);
    const char* noun;
    bool (*build)(Object& object, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& resourceBytes,
                  core::string& error);
};
const MediaFileKind kMediaFileKinds[] = {
    {kSoundKey,
     &ContentObject::sound,
     &SoundNameFault,
     "sound",
     [](Object& object, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& bytes, core::string& error) {
         return BuildSoundClip(static_cast<AudioClip&>(object), file, resourceFile, bytes, error);
     }},
    {"video",
     &ContentObject::video,
     &VideoNameFault,
     "video",
     [](Object& object, const core::string& file, const core::string& resourceFile, dynamic_array<uint8_t>& bytes, core::string& error) {
         return BuildVideoClip(static_cast<VideoClip&>(object), file, resourceFile, bytes, error);
     }},
};
// The ids of the objects made from a picture and of an atlas's: "<id>/Sprite", "Atlas/<name>"
// and its page "Atlas/<name>/Page".
const char kSpriteIDSuffix[] = "/Sprite";
const char kAtlasIDPrefix[] = "Atlas/";
const char kAtlasPageIDSuffix[] = "/Page";
constexpr size_t kNoObject = size_t(-1);

// One object to build: where it is authored, what it becomes, where it is stored.
struct PlannedFile;
struct PlannedObject
{
    const PlannedFile* file;
    const ContentFile* source;
    const ContentObject* content; // null for the script assets, which are not authored
    const ClassType* type;
    int64_t pathID;
    InstanceID id = kInstanceIDNone;
    Object* object = nullptr;
    ScriptingClassPtr scriptClass = nullptr; // the class a script asset names
    const char* builtinName = nullptr;       // the row name of a built-in script asset or shader
    const ShaderContent* shader = nullptr;   // the description of a content shader
    bool authored = false;
};

// The managed class an object's stored form depends on: a script host's script class.
using TreeKey = std::pair<const ClassType*, ScriptingClassPtr>;
TreeKey TreeKeyOf(Object& object)
{
    ScriptingClassPtr klass = object.Is<MonoBehaviour>() ? static_cast<MonoBehaviour&>(object).GetScriptReference().GetScriptClass() : nullptr;
    return TreeKey(object.GetClassType(), klass);
}

// Classes whose objects can be script components or scriptable objects.
bool IsScriptClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsGeneric(klass))
        return false;
    return (core.Class(kCore_MonoBehaviour) != nullptr && ScriptingClassIsSubclassOf(klass, core.Class(kCore_MonoBehaviour)) &&
            klass != core.Class(kCore_MonoBehaviour)) ||
           (core.Class(kCore_ScriptableObject) != nullptr && ScriptingClassIsSubclassOf(klass, core.Class(kCore_ScriptableObject)) &&
            klass != core.Class(kCore_ScriptableObject));
}

// Whether the managed class or one of its bases has the name.
bool ClassOrBaseIsNamed(ScriptingClassPtr klass, const char* name)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (strcmp(ScriptingClassGetName(klass), name) == 0)
            return true;
    return false;
}

// One output file and its objects in ascending path-ID order.
struct PlannedFile
{
    core::string name;       // the path the persistent manager knows it by
    core::string outputName; // the data folder's file name, when another
    dynamic_array<size_t> objects;
};

// A picture an object of a content file names: its settings, its texture and its sprite.
struct PlannedPicture
{
    PictureContent content;
    size_t texture;
    size_t sprite = kNoObject;
    PictureImage image;
};

// The sprites of one atlas name in one output file, packed into its atlas and page.
struct PlannedAtlas
{
    const PlannedFile* file;
    core::string name;
    dynamic_array<size_t> pictures{kMemTempAlloc};
    size_t atlas = kNoObject;
    size_t page = kNoObject;
};

// The object's stream as the binary writing kind gives it.
void WriteStream(Object& object, int32_t options, dynamic_array<uint8_t>& out)
{
    WriteStreamWith(options, out, [&](BinaryWriteTransfer& transfer) { object.VirtualRedirectTransfer(transfer); });
}

// Reads the stream into the object with the binary reading kind; the bytes it took.
size_t ReadStream(Object& object, dynamic_array<uint8_t>& bytes)
{
    return ReadStreamWith(bytes, object.GetMemoryLabel(), [&](BinaryReadTransfer& transfer) { object.VirtualRedirectTransfer(transfer); });
}

// The engine class a reference field holds: "PPtr<Transform>" and "PPtr<$Transform>" give
// Transform; null for a class the registry does not know by that name.
const ClassType* ReferencedClass(const char* referenceType)
{
    const char* open = strchr(referenceType, '<');
    const char* close = strrchr(referenceType, '>');
    if (open == nullptr || close == nullptr || close <= open + 1)
        return nullptr;
    // Script fields name their classes with a "$" in front.
    const char* name = open[1] == '$' ? open + 2 : open + 1;
    return close > name ? GetTypeManager().FindByName(core::string(name, size_t(close - name), kMemTempAlloc).c_str()) : nullptr;
}

// Every object an object reaches through its references, directly or not, in the order they are
// first reached (breadth first), the object itself left out.
class ReachedObjects : public GenerateIDFunctor
{
public:
    explicit ReachedObjects(InstanceID start)
        : m_Objects(kMemTempAlloc)
    {
        m_Seen.insert(start);
        Visit(start);
        for (size_t i = 0; i < m_Objects.size(); ++i)
            Visit(m_Objects[i]);
    }

    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        if (id != kInstanceIDNone && m_Seen.insert(id).second)
            m_Objects.push_back(id);
        return id;
    }

    const dynamic_array<InstanceID>& GetObjects() const { return m_Objects; }

private:
    void Visit(InstanceID id)
    {
        Object* object = FindRegisteredObject(id);
        if (object == nullptr)
            return;
        ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
    }

    std::set<InstanceID> m_Seen;
    dynamic_array<InstanceID> m_Objects;
};

class Builder : public AuthoredReferenceResolver
{
public:
    explicit Builder(const DataBuildOptions& options)
        : m_Options(options)
        , m_Files(kMemTempAlloc)
        , m_Objects(kMemTempAlloc)
        , m_ScenePreloads(kMemTempAlloc)
    {
    }
    ~Builder() override { DestroyObjects(); }

    bool Run()
    {
        if (!PlanSettings() || !StartScripting() || !PlanBuiltinSkin() || !PlanScenes() || !ProduceObjects())
            return false;
        ListPreloadedAssets();
        if (!ListInitializeOnLoad() || !BindScripts() || !AuthorObjects() || !BuildShaders() || !BuildFont() || !BuildImages() || !BuildPictures() ||
            !BuildMediaFiles() || !BuildMeshes() || !BuildAnimationClips() || !BuildAnimatorControllers())
            return false;
        FillResourceManager();
        dynamic_array<OutputFile> outputs(kMemTempAlloc);
        outputs.reserve(m_Files.size());
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            OutputFile& output = outputs.emplace_back();
            output.name = m_Files[i].outputName.empty() ? m_Files[i].name : m_Files[i].outputName;
            if (!WriteSerializedFile(m_Files[i], output.bytes))
                return false;
        }
        return WriteOutputs(outputs);
    }

    bool Resolve(const char* id, const char* referenceType, InstanceID& out, core::string& reason) override
    {
        const ClassType* expected = ReferencedClass(referenceType);
        const ContentObject* target = m_ResolvingIn->FindObject(id);
        const auto planned = target != nullptr ? m_PlannedByContent.find(target) : m_PlannedByContent.end();
        if (planned == m_PlannedByContent.end())
        {
            const bool skin = m_ResolvingIn == m_BuiltinSkinSource;
            // A shader field names one of the content's shaders by its shader name.
            const PlannedObject* named = !skin && expected == &Shader::GetClassTypeStatic() ? FindContentShader(id) : nullptr;
            // A field names a built-in resource of its class by the resource's row name (a text's
            // font "Arial.ttf"); the built-in skin's fields name any built-in resource so.
            if (named == nullptr && (expected != nullptr || skin))
                named = FindBuiltinRow(id, expected);
            if (named != nullptr)
            {
                out = named->id;
                return true;
            }
            reason = skin ? FormatToString("no object of %s has the id '%s' and no built-in resource of the field's class has that name",
                                           m_ResolvingIn->GetPath().c_str(),
                                           id)
                     : expected == &Shader::GetClassTypeStatic()
                         ? FormatToString("no object of %s has the id '%s' and no content shader has that name", m_ResolvingIn->GetPath().c_str(), id)
                         : FormatToString("no object of %s has the id '%s'", m_ResolvingIn->GetPath().c_str(), id);
            return false;
        }
        const PlannedObject& object = m_Objects[planned->second];
        if (expected != nullptr && !object.type->IsDerivedFrom(*expected))
        {
            reason = FormatToString("'%s' is a %s, which a %s field cannot hold", id, object.type->className, referenceType);
            return false;
        }
        // A field of a script class's type ("PPtr<$Class>", where the class is no engine class)
        // holds script objects of that class.
        const char* managed = strstr(referenceType, "<$");
        if (managed != nullptr && expected == nullptr)
        {
            const core::string name(managed + 2, strlen(managed + 2) - 1, kMemTempAlloc);
            ScriptingClassPtr klass = object.object != nullptr && object.object->Is<MonoBehaviour>() ? TreeKeyOf(*object.object).second : nullptr;
            if (!ClassOrBaseIsNamed(klass, name.c_str()))
            {
                reason = FormatToString("'%s' is no script object of class %s, which the field holds", id, name.c_str());
                return false;
            }
        }
        out = object.id;
        return true;
    }

private:
    core::string ContentPath(const char* relative) const { return m_Options.contentFolder + "/" + relative; }

    // The planned content shader whose description names it so ("m_ParsedForm.m_Name"), or null.
    const PlannedObject* FindContentShader(const char* name) const
    {
        for (const PlannedObject& planned : m_Objects)
        {
            const rapidjson::Value* fields = planned.shader != nullptr ? planned.shader->fields : nullptr;
            if (fields == nullptr || !fields->IsObject())
                continue;
            const auto form = fields->FindMember("m_ParsedForm");
            if (form == fields->MemberEnd() || !form->value.IsObject())
                continue;
            const auto shaderName = form->value.FindMember("m_Name");
            if (shaderName != form->value.MemberEnd() && shaderName->value.IsString() && strcmp(shaderName->value.GetString(), name) == 0)
                return &planned;
        }
        return nullptr;
    }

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
        m_Objects.push_back(PlannedObject{&into, &file, &content, type, pathID});
        return true;
    }

    // The scripting manager is made and authored first: its assemblies are opened with the
    // managed runtime over the assembly folder, and every script class in them gets a script
    // asset in the managers' assets after the preload data, ordered by assembly, then by name,
    // each on the preload list.
    bool StartScripting()
    {
        size_t managerIndex = 0;
        while (managerIndex < m_Objects.size() && m_Objects[managerIndex].type != &MonoManager::GetClassTypeStatic())
            ++managerIndex;
        if (managerIndex == m_Objects.size())
            return true;
        const ContentFile& settings = *m_Objects[managerIndex].source;
        const ContentObject* content = m_Objects[managerIndex].content;
        if (content->fields != nullptr && content->fields->HasMember(kScriptListField))
        {
            settings.ReportError(content, kScriptListField, "the script list is the builder's: every script class of the listed assemblies is in it");
            return false;
        }
        const core::string folder = AssemblyFolder();
        if (!StartBuilderScripting(folder.c_str()) || !ProduceObject(m_Objects[managerIndex]) || !AuthorObject(m_Objects[managerIndex]))
            return false;
        m_Manager = static_cast<MonoManager*>(m_Objects[managerIndex].object);
        m_ManagerIndex = managerIndex;
        if (!CompleteAssemblyTypes(settings, *content))
            return false;
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);

        dynamic_array<std::pair<int32_t, ScriptingClassPtr>> classes(kMemTempAlloc);
        for (int32_t assembly = 0; assembly < m_Manager->GetAssemblyCount(); ++assembly)
        {
            ScriptingImagePtr image = m_Manager->GetAssemblyImage(assembly);
            if (image == nullptr)
            {
                settings.ReportError(content,
                                     FormatToString("%s[%d]", kAssemblyListField, assembly).c_str(),
                                     FormatToString("the assembly cannot be opened from '%s'", folder.c_str()).c_str());
                return false;
            }
            const int32_t count = ScriptingImageGetClassCount(image);
            for (int32_t i = 0; i < count; ++i)
                if (ScriptingClassPtr klass = ScriptingImageGetClass(image, i); klass != nullptr && IsScriptClass(klass))
                    classes.push_back(std::make_pair(assembly, klass));
        }
        // By name, so that the order does not follow the assembly's metadata order.
        std::map<std::pair<int32_t, core::string>, ScriptingClassPtr> ordered;
        for (const auto& [assembly, klass] : classes)
            ordered.emplace(std::make_pair(assembly, GetScriptFullClassName(klass)), klass);
        int64_t pathID = 2;
        for (const auto& [key, klass] : ordered)
        {
            if (!m_ScriptsByName.emplace(key.second, m_Objects.size()).second)
            {
                settings.ReportError(
                    content, kAssemblyListField, FormatToString("two listed assemblies define the script class %s", key.second.c_str()).c_str());
                return false;
            }
            m_Files[1].objects.push_back(m_Objects.size());
            PlannedObject& script =
                m_Objects.emplace_back(PlannedObject{&m_Files[1], &settings, nullptr, &MonoScript::GetClassTypeStatic(), pathID++});
            script.scriptClass = klass;
        }
        return true;
    }

    // One type per listed assembly: when none are authored, each is a lookup fallback (2).
    bool CompleteAssemblyTypes(const ContentFile& settings, const ContentObject& content)
    {
        const rapidjson::Value* fields = content.fields;
        const auto names = fields != nullptr ? fields->FindMember(kAssemblyListField) : rapidjson::Value::ConstMemberIterator();
        const rapidjson::SizeType count = fields != nullptr && names != fields->MemberEnd() ? names->value.Size() : 0;
        const auto types = fields != nullptr ? fields->FindMember(kAssemblyTypesField) : rapidjson::Value::ConstMemberIterator();
        if (fields != nullptr && types != fields->MemberEnd())
        {
            if (types->value.Size() == count)
                return true;
            settings.ReportError(&content, kAssemblyTypesField, FormatToString("has %u types for %u assemblies", types->value.Size(), count).c_str());
            return false;
        }
        dynamic_array<core::string> assemblyNames(kMemTempAlloc);
        for (rapidjson::SizeType i = 0; i < count; ++i)
            assemblyNames.push_back(core::string(names->value[i].GetString()));
        m_Manager->SetAssemblies(assemblyNames, dynamic_array<int32_t>(count, kFallbackAssemblyType, kMemTempAlloc));
        return true;
    }

    // The project-wide manager slot of a class name, or kGlobalManagerSlotCount when it names none.
    static int32_t ManagerSlotOf(const char* className)
    {
        const ManagerTable& table = GetManagerContext();
        int32_t slot = 0;
        while (slot < kGlobalManagerSlotCount && (table.managerTypes[slot] == nullptr || strcmp(table.managerTypes[slot]->className, className) != 0))
            ++slot;
        return slot;
    }

    // The managers at path ID slot + 1, in slot order; the scene list from the build settings.
    bool PlanSettings()
    {
        ContentFile& settings = m_Sources.emplace_back();
        if (!settings.Load(ContentPath(kSettingsFile), kSettingsLists, std::size(kSettingsLists)))
            return false;
        PlannedFile& file = m_Files.emplace_back();
        file.name = kGlobalManagersFile;
        if (!LoadShaderContents(m_Options.contentFolder, m_ShaderContents))
            return false;
        const ContentObject* bySlot[kGlobalManagerSlotCount] = {};
        for (size_t i = 0; i < settings.GetObjectCount(); ++i)
        {
            const ContentObject& object = settings.GetObjectAt(i);
            if (strcmp(object.list, kResourcesList) == 0)
                continue;
            if (!object.picture.empty())
            {
                settings.ReportError(&object, kPictureKey, "a picture is an asset: it belongs in the \"resources\" list");
                return false;
            }
            if (!object.path.empty())
            {
                settings.ReportError(&object, kPathKey, "only a Resources asset (of the \"resources\" list) has a path");
                return false;
            }
            const int32_t slot = ManagerSlotOf(object.className.c_str());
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
            if (slot == kRuntimeInitializeOnLoadManagerSlot)
            {
                settings.ReportError(&object, "class", "this manager is the builder's: it lists the listed assemblies' initialize-on-load methods");
                return false;
            }
            if (slot == kResourceManagerSlot)
            {
                settings.ReportError(&object, "class", "this manager is the builder's: it lists the \"resources\" assets");
                return false;
            }
            if (slot == kScriptMapperSlot)
            {
                settings.ReportError(&object, "class", "this manager is the builder's: it lists the content's shaders");
                return false;
            }
            bySlot[slot] = &object;
        }
        const ManagerTable& table = GetManagerContext();
        for (int32_t slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        {
            if (slot == kRuntimeInitializeOnLoadManagerSlot)
            {
                // Always there, as start-up loads it; filled from the listed assemblies.
                m_InitializeOnLoadIndex = m_Objects.size();
                file.objects.push_back(m_Objects.size());
                m_Objects.push_back(PlannedObject{&file, &settings, nullptr, &RuntimeInitializeOnLoadManager::GetClassTypeStatic(), slot + 1});
            }
            else if (slot == kResourceManagerSlot)
            {
                // Always there; filled from the "resources" list.
                m_ResourceManagerIndex = m_Objects.size();
                file.objects.push_back(m_Objects.size());
                m_Objects.push_back(PlannedObject{&file, &settings, nullptr, &ResourceManager::GetClassTypeStatic(), slot + 1});
            }
            else if (slot == kScriptMapperSlot && !m_ShaderContents.empty())
            {
                // There when the content has shaders; it lists them all.
                m_ScriptMapperIndex = m_Objects.size();
                file.objects.push_back(m_Objects.size());
                m_Objects.push_back(PlannedObject{&file, &settings, nullptr, &ScriptMapper::GetClassTypeStatic(), slot + 1});
            }
            else if (bySlot[slot] != nullptr)
            {
                if (!Plan(settings, *bySlot[slot], slot + 1, file))
                    return false;
            }
            else if ((slot == kGraphicsSettingsSlot || slot == kQualitySettingsSlot) && table.managerTypes[slot] != nullptr)
            {
                // Always there, as start-up loads them: their defaults when not authored.
                file.objects.push_back(m_Objects.size());
                m_Objects.push_back(PlannedObject{&file, &settings, nullptr, table.managerTypes[slot], slot + 1});
            }
        }
        // The managers' assets, loaded whole at start-up: the preload data, then the script assets.
        PlannedFile& assets = m_Files.emplace_back();
        assets.name = kGlobalAssetsFile;
        assets.objects.push_back(m_Objects.size());
        m_Objects.push_back(PlannedObject{&assets, &settings, nullptr, &PreloadData::GetClassTypeStatic(), 1});
        if (!PlanResources(settings) || !PlanBuiltinResources(settings))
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

    // The planned built-in resource of the row name whose class is the expected one (any with
    // none), or null.
    const PlannedObject* FindBuiltinRow(const char* name, const ClassType* expected) const
    {
        for (const PlannedObject& planned : m_Objects)
            if (planned.builtinName != nullptr && std::strcmp(planned.builtinName, name) == 0 &&
                (expected == nullptr || planned.type->IsDerivedFrom(*expected)))
                return &planned;
        return nullptr;
    }

    // The built-in default skin, when the content describes it and a listed assembly has the skin
    // class: its row's object in the built-in file, in identifier order, authored from the
    // description. Without the class (a build without the GUI module) there is no skin to make.
    bool PlanBuiltinSkin()
    {
        if (m_Manager == nullptr || m_ScriptsByName.count(kBuiltinSkinScript) == 0)
            return true;
        const core::string path = ContentPath(kBuiltinSkinFile);
        if (!FileExists(path))
            return true;
        ContentFile& source = m_Sources.emplace_back();
        if (!source.Load(path, kSettingsLists, 1))
            return false;
        if (source.GetObjectCount() != 1 || source.GetObjectAt(0).className != "MonoBehaviour" || source.GetObjectAt(0).script != kBuiltinSkinScript)
        {
            source.ReportError(source.GetObjectCount() != 0 ? &source.GetObjectAt(0) : nullptr,
                               nullptr,
                               "the built-in skin's file holds one MonoBehaviour object running VuzadEngine.GUISkin");
            return false;
        }
        const BuiltinResource* row = nullptr;
        for (const BuiltinResource& candidate : GetBuiltinResourceManager().GetResources())
            if (candidate.localIdentifier == kBuiltinSkinRow)
                row = &candidate;
        PlannedFile* builtin = nullptr;
        for (size_t i = 0; i < m_Files.size(); ++i)
            if (m_Files[i].name == GetBuiltinResourceManager().GetResourcePath())
                builtin = &m_Files[i];
        if (row == nullptr || builtin == nullptr || row->classType != &MonoBehaviour::GetClassTypeStatic())
        {
            source.ReportError(&source.GetObjectAt(0), nullptr, "the built-in resources have no skin row");
            return false;
        }
        m_BuiltinSkinSource = &source;
        const size_t index = m_Objects.size();
        m_Objects.emplace_back(PlannedObject{builtin, &source, &source.GetObjectAt(0), row->classType, kBuiltinSkinRow}).builtinName = row->name;
        m_PlannedByContent[&source.GetObjectAt(0)] = index;
        const auto place =
            std::find_if(builtin->objects.begin(), builtin->objects.end(), [&](size_t other) { return m_Objects[other].pathID > kBuiltinSkinRow; });
        builtin->objects.insert(place, index);
        return true;
    }

    // The "resources" list into "resources.assets", path IDs 1, 2, ... in order; the objects with
    // a path are the Resources assets, the others only what those need.
    bool PlanResources(ContentFile& settings)
    {
        PlannedFile* resources = nullptr;
        int64_t pathID = 1;
        for (size_t i = 0; i < settings.GetObjectCount(); ++i)
        {
            const ContentObject& object = settings.GetObjectAt(i);
            if (strcmp(object.list, kResourcesList) != 0 || object.derived)
                continue;
            if (const char* fault = ResourcePathFault(object.path))
            {
                settings.ReportError(&object, kPathKey, fault);
                return false;
            }
            if (resources == nullptr)
            {
                resources = &m_Files.emplace_back();
                resources->name = kResourcesFile;
            }
            if (!PlanEntry(settings, object, pathID, *resources))
                return false;
        }
        return resources == nullptr || PlanAtlases(settings, *resources, pathID);
    }

    // Why a load path cannot be found by a script's load, or null: the container is searched with
    // '/' separators, so a path has no backslash and no empty folder name.
    static const char* ResourcePathFault(const core::string& path)
    {
        if (path.empty())
            return nullptr;
        if (strchr(path.c_str(), '\\') != nullptr)
            return "a path separates its folders with '/', not '\\'";
        if (path[0] == '/' || path[path.size() - 1] == '/' || strstr(path.c_str(), "//") != nullptr)
            return "a path has no empty folder name (no leading, trailing or doubled '/')";
        return nullptr;
    }

    // The built-in resource file: an object at the local identifier of each row whose class the
    // builder can make, named as its row is (an image after its file), in identifier order; and
    // the extra built-in file, which holds none of them. These are the script assets, the
    // content's shaders that name a shader row, the default font's rows and the image rows whose
    // image the content has. The script object of the built-in skin waits for the listed scripts
    // (PlanBuiltinSkin); every row of a class this build lacks and every shader row no shader names
    // is left out. The other shaders go into the extra file, path IDs 1, 2, ... in description order.
    bool PlanBuiltinResources(const ContentFile& settings)
    {
        BuiltinResourceManager& builtin = GetBuiltinResourceManager();
        if (builtin.GetResourceCount() == 0)
            InitializeBuiltinResources();
        std::map<int64_t, const BuiltinResource*> rows;
        std::map<int64_t, const ShaderContent*> shaderRows;
        for (const BuiltinResource& row : builtin.GetResources())
            if (row.classType == &MonoScript::GetClassTypeStatic())
                rows.emplace(row.localIdentifier, &row);
        for (const ShaderContent& shader : m_ShaderContents)
        {
            if (shader.builtinIdentifier == 0)
                continue;
            const BuiltinResource* row = nullptr;
            for (const BuiltinResource& candidate : builtin.GetResources())
                if (candidate.localIdentifier == shader.builtinIdentifier && candidate.classType == &Shader::GetClassTypeStatic())
                    row = &candidate;
            if (row == nullptr || !shaderRows.emplace(shader.builtinIdentifier, &shader).second)
            {
                shader.ReportError("builtin", row == nullptr ? "no built-in shader row has this local identifier" : "another shader is this row");
                return false;
            }
            rows.emplace(row->localIdentifier, row);
        }
        for (const BuiltinResource& row : builtin.GetResources())
            if (IsBuiltinFontRow(row, shaderRows.count(kFontShaderRow) != 0) || IsBuiltinImageRow(m_Options.contentFolder, row))
                rows.emplace(row.localIdentifier, &row);
        if (!LoadBuiltinMeshContents(m_Options.contentFolder, m_MeshContents))
            return false;
        for (const BuiltinResource& row : builtin.GetResources())
            if (IsBuiltinMeshRow(row, m_MeshContents))
                rows.emplace(row.localIdentifier, &row);
        PlannedFile& file = m_Files.emplace_back();
        file.name = builtin.GetResourcePath();
        file.outputName = kBuiltinResourcesFile;
        for (const auto& [identifier, row] : rows)
        {
            file.objects.push_back(m_Objects.size());
            PlannedObject& planned = m_Objects.emplace_back(PlannedObject{&file, &settings, nullptr, row->classType, identifier});
            planned.builtinName = row->name;
            const auto shader = shaderRows.find(identifier);
            planned.shader = shader != shaderRows.end() ? shader->second : nullptr;
        }
        PlannedFile& extra = m_Files.emplace_back();
        extra.name = ToLower(kBuiltinExtraFile);
        extra.outputName = kBuiltinExtraFile;
        int64_t pathID = 1;
        for (const ShaderContent& shader : m_ShaderContents)
            if (shader.builtinIdentifier == 0)
            {
                extra.objects.push_back(m_Objects.size());
                m_Objects.emplace_back(PlannedObject{&extra, &settings, nullptr, &Shader::GetClassTypeStatic(), pathID++}).shader = &shader;
            }
        return true;
    }

    // Scene i: its objects into "level<i>", its assets into "sharedassets<i>.assets" after the
    // preload data that lists them (path ID 1).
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
            m_ScenePreloads.push_back(m_Objects.size());
            assets.objects.push_back(m_Objects.size());
            m_Objects.push_back(PlannedObject{&assets, &source, nullptr, &PreloadData::GetClassTypeStatic(), 1});
            int64_t nextPathID[2] = {1, 2};
            for (size_t i = 0; i < source.GetObjectCount(); ++i)
            {
                const ContentObject& object = source.GetObjectAt(i);
                if (object.derived)
                    continue;
                const bool isAsset = strcmp(object.list, kSceneLists[1]) == 0;
                if (!object.path.empty())
                {
                    source.ReportError(&object, kPathKey, "only a Resources asset (of the settings' \"resources\" list) has a path");
                    return false;
                }
                if (!object.picture.empty() && !isAsset)
                {
                    source.ReportError(&object, kPictureKey, "a picture is an asset: it belongs in the \"assets\" list");
                    return false;
                }
                for (const MediaFileKind& kind : kMediaFileKinds)
                    if (!(object.*kind.file).empty() && !isAsset)
                    {
                        source.ReportError(
                            &object, kind.key, FormatToString("a %s is an asset: it belongs in the \"assets\" list", kind.noun).c_str());
                        return false;
                    }
                // Each project-wide manager is made once, from the settings.
                if (ManagerSlotOf(object.className.c_str()) != kGlobalManagerSlotCount)
                {
                    source.ReportError(&object, "class", "a project-wide manager belongs in the settings only");
                    return false;
                }
                if (!PlanEntry(source, object, nextPathID[isAsset], isAsset ? assets : level))
                    return false;
            }
            if (!PlanAtlases(source, assets, nextPathID[1]))
                return false;
        }
        return true;
    }

    // An authored object of a list that takes pictures at the next path ID; a picture's texture
    // is followed by its sprite.
    bool PlanEntry(ContentFile& file, const ContentObject& content, int64_t& pathID, PlannedFile& into)
    {
        if (!Plan(file, content, pathID++, into))
            return false;
        for (const MediaFileKind& kind : kMediaFileKinds)
        {
            const core::string& media = content.*kind.file;
            if (media.empty())
                continue;
            if (const char* fault = kind.nameFault(media))
            {
                file.ReportError(&content, kind.key, fault);
                return false;
            }
            if (!FileExists(ContentPath(media.c_str())))
            {
                file.ReportError(
                    &content, kind.key, FormatToString("the %s file %s is missing", kind.noun, ContentPath(media.c_str()).c_str()).c_str());
                return false;
            }
            m_MediaFiles.push_back({m_Objects.size() - 1, &kind});
            return true;
        }
        if (content.picture.empty())
            return true;
        if (const char* fault = PictureNameFault(content.picture))
        {
            file.ReportError(&content, kPictureKey, fault);
            return false;
        }
        if (!FileExists(ContentPath(content.picture.c_str())))
        {
            file.ReportError(
                &content, kPictureKey, FormatToString("the picture file %s is missing", ContentPath(content.picture.c_str()).c_str()).c_str());
            return false;
        }
        PlannedPicture& picture = m_Pictures.emplace_back();
        picture.texture = m_Objects.size() - 1;
        if (!LoadPictureContent(m_Options.contentFolder, content.picture, picture.content))
            return false;
        if (!picture.content.settings.sprite)
            return true;
        // Without an id only its Resources path finds the sprite.
        const ContentObject* sprite =
            file.AddDerivedObject(content, content.id.empty() ? "" : (content.id + kSpriteIDSuffix).c_str(), "Sprite", true);
        if (sprite == nullptr || !Plan(file, *sprite, pathID++, into))
            return false;
        picture.sprite = m_Objects.size() - 1;
        const core::string& atlasName = picture.content.settings.atlas;
        if (atlasName.empty())
            return true;
        PlannedAtlas* atlas = nullptr;
        for (PlannedAtlas& candidate : m_Atlases)
            if (candidate.file == &into && candidate.name == atlasName)
                atlas = &candidate;
        if (atlas == nullptr)
        {
            atlas = &m_Atlases.emplace_back();
            atlas->file = &into;
            atlas->name = atlasName;
        }
        atlas->pictures.push_back(m_Pictures.size() - 1);
        return true;
    }

    // After a file's authored objects: each atlas of the file (in the order of first use), its
    // page then the atlas itself, at the next path IDs.
    bool PlanAtlases(ContentFile& file, PlannedFile& into, int64_t& pathID)
    {
        for (PlannedAtlas& atlas : m_Atlases)
        {
            if (atlas.file != &into)
                continue;
            const ContentObject& first = *m_Objects[m_Pictures[atlas.pictures[0]].texture].content;
            const core::string id = kAtlasIDPrefix + atlas.name;
            const ContentObject* page = file.AddDerivedObject(first, (id + kAtlasPageIDSuffix).c_str(), "Texture2D", false);
            if (page == nullptr || !Plan(file, *page, pathID++, into))
                return false;
            atlas.page = m_Objects.size() - 1;
            const ContentObject* object = file.AddDerivedObject(first, id.c_str(), "SpriteAtlas", false);
            if (object == nullptr || !Plan(file, *object, pathID++, into))
                return false;
            atlas.atlas = m_Objects.size() - 1;
        }
        return true;
    }

    // The object with its file identity, reset to its defaults.
    bool ProduceObject(PlannedObject& planned)
    {
        planned.id = GetPersistentManager()->GetInstanceIDFromPathAndFileID(planned.file->name, planned.pathID);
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
        if (planned.scriptClass != nullptr)
        {
            MonoScript& script = static_cast<MonoScript&>(*planned.object);
            script.SetClass(planned.scriptClass);
            script.SetName(script.GetScriptClassName().c_str());
            script.Rebuild();
            m_Manager->AddScript(planned.id);
            static_cast<PreloadData&>(*m_Objects[m_Files[1].objects[0]].object).GetPreloadList().push_back(PPtr<Object>(planned.id));
        }
        if (planned.builtinName != nullptr && planned.type == &MonoScript::GetClassTypeStatic())
        {
            MonoScript& script = static_cast<MonoScript&>(*planned.object);
            script.SetClass(core::string(planned.builtinName), core::string(), core::string());
            script.SetName(planned.builtinName);
        }
        return true;
    }

    // Every object made with its file identity before any is authored, so that references resolve.
    bool ProduceObjects()
    {
        for (PlannedObject& planned : m_Objects)
            if (planned.object == nullptr && !ProduceObject(planned))
                return false;
        return true;
    }

    // Each scene's preload data lists the scene's assets, in path-ID order.
    void ListPreloadedAssets()
    {
        for (size_t index : m_ScenePreloads)
        {
            const PlannedObject& preload = m_Objects[index];
            dynamic_array<PPtr<Object>>& list = static_cast<PreloadData&>(*preload.object).GetPreloadList();
            for (size_t asset : preload.file->objects)
                if (asset != index)
                    list.push_back(PPtr<Object>(m_Objects[asset].id));
        }
    }

    // The initialize-on-load manager lists the marked methods of the scripting manager's assemblies;
    // every method that cannot be listed is reported.
    bool ListInitializeOnLoad()
    {
        if (m_Manager == nullptr)
            return true;
        dynamic_array<InitializeOnLoadError> errors(kMemTempAlloc);
        RuntimeInitializeOnLoadManager& manager = static_cast<RuntimeInitializeOnLoadManager&>(*m_Objects[m_InitializeOnLoadIndex].object);
        if (ListInitializeOnLoadMethods(*m_Manager, manager, errors))
            return true;
        const PlannedObject& scripting = m_Objects[m_ManagerIndex];
        for (const InitializeOnLoadError& error : errors)
            scripting.source->ReportError(
                scripting.content, FormatToString("%s[%d]", kAssemblyListField, error.assembly).c_str(), error.message.c_str());
        return false;
    }

    // Each script component and scriptable object runs the script of its class, whose instance
    // then holds the class's field defaults.
    bool BindScripts()
    {
        for (PlannedObject& planned : m_Objects)
        {
            if (planned.content == nullptr || planned.content->script.empty())
                continue;
            const auto found = m_ScriptsByName.find(planned.content->script);
            if (found == m_ScriptsByName.end())
            {
                planned.source->ReportError(planned.content,
                                            kScriptKey,
                                            m_Manager == nullptr ? "no script class is known: the settings list no MonoManager"
                                                                 : "no script class of the listed assemblies has this name");
                return false;
            }
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*planned.object);
            behaviour.GetScriptReference().SetScript(behaviour, m_Objects[found->second].id);
            if (behaviour.GetInstance() == nullptr)
            {
                planned.source->ReportError(planned.content, kScriptKey, "the script class gives no instance");
                return false;
            }
        }
        return true;
    }

    const TypeTree& TreeOf(Object& object)
    {
        auto found = m_Trees.find(TreeKeyOf(object));
        if (found == m_Trees.end())
        {
            found = m_Trees.emplace(TreeKeyOf(object), TypeTree(kMemTempAlloc)).first;
            TypeTreeGenerator generator(found->second, kSerializedFileTransfer);
            object.VirtualRedirectTransfer(generator);
        }
        return found->second;
    }

    // An older stored form names a version below the class's and fields today's form lacks.
    bool CheckStoredForm(PlannedObject& planned)
    {
        const ContentObject* content = planned.content;
        if (content == nullptr || (content->storedVersion == 0 && content->storedNodes == nullptr))
            return true;
        const TypeTree& tree = TreeOf(*planned.object);
        if (content->storedNodes != nullptr)
            for (auto node = content->storedNodes->MemberBegin(); node != content->storedNodes->MemberEnd(); ++node)
            {
                TypeTreeIterator child = tree.Root().Children();
                while (!child.IsNull() && strcmp(child.Name(), node->name.GetString()) != 0)
                    child = child.Next();
                if (child.IsNull())
                {
                    planned.source->ReportError(
                        content, "storedForm", FormatToString("'%s' is not a node of today's stored form", node->name.GetString()).c_str());
                    return false;
                }
                if (node->value.GetInt() >= child.GetNode().m_Version)
                {
                    planned.source->ReportError(content,
                                                "storedForm",
                                                FormatToString("the node '%s' stores version %d: an older stored form has a lower version",
                                                               node->name.GetString(),
                                                               int(child.GetNode().m_Version))
                                                    .c_str());
                    return false;
                }
            }
        if (content->storedVersion != 0 && content->storedVersion >= tree.GetNode(0).m_Version)
        {
            planned.source->ReportError(
                content,
                "storedForm",
                FormatToString("the class stores version %d: an older stored form has a lower version", int(tree.GetNode(0).m_Version)).c_str());
            return false;
        }
        if (content->storedFields != nullptr)
            for (auto field = content->storedFields->MemberBegin(); field != content->storedFields->MemberEnd(); ++field)
                for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
                    if (strcmp(child.Name(), field->name.GetString()) == 0)
                    {
                        planned.source->ReportError(
                            content, "storedForm", FormatToString("'%s' is a field of today's stored form", field->name.GetString()).c_str());
                        return false;
                    }
        return true;
    }

    // The authored fields over the object's defaults, read into the object.
    bool AuthorObject(PlannedObject& planned)
    {
        if (!CheckStoredForm(planned))
            return false;
        const rapidjson::Value* fields = planned.content != nullptr  ? planned.content->fields
                                         : planned.shader != nullptr ? planned.shader->fields
                                                                     : nullptr;
        if (fields == nullptr || planned.authored)
            return true;
        planned.authored = true;
        auto report = [&](const char* field, const char* message) {
            if (planned.shader != nullptr)
                planned.shader->ReportError(field, message);
            else
                planned.source->ReportError(planned.content, field, message);
        };
        dynamic_array<uint8_t> defaults(kMemTempAlloc);
        dynamic_array<uint8_t> authored(kMemTempAlloc);
        WriteStream(*planned.object, kNoTransferInstructionFlags, defaults);
        m_ResolvingIn = planned.source;
        AuthoredValueError error;
        dynamic_array<AuthoredManagedReference> references(kMemTempAlloc);
        const TreeKey key = TreeKeyOf(*planned.object);
        if (!LayAuthoredValues(TreeOf(*planned.object),
                               defaults.data(),
                               defaults.size(),
                               *fields,
                               *this,
                               authored,
                               error,
                               key.second != nullptr ? &references : nullptr))
        {
            report(error.field.c_str(), error.message.c_str());
            return false;
        }
        const size_t taken = ReadStream(*planned.object, authored);
        if (taken != authored.size())
        {
            report(nullptr, FormatToString("the class read %zu of the %zu bytes of its authored values", taken, authored.size()).c_str());
            return false;
        }
        if (references.empty())
            return true;
        if (!SetAuthoredManagedReferences(
                *m_Manager, static_cast<MonoBehaviour&>(*planned.object).GetInstance(), key.second, references, *this, error))
        {
            planned.source->ReportError(planned.content, error.field.c_str(), error.message.c_str());
            return false;
        }
        return true;
    }

    bool AuthorObjects()
    {
        for (PlannedObject& planned : m_Objects)
            if (!AuthorObject(planned))
                return false;
        return true;
    }

    // Each content shader: named as its row is, or by its parsed name; its variants compiled into
    // the blocks it is written with; listed in the script mapper.
    bool BuildShaders()
    {
        for (size_t index = 0; index < m_Objects.size(); ++index)
        {
            PlannedObject& planned = m_Objects[index];
            if (planned.shader == nullptr)
                continue;
            Shader& shader = static_cast<Shader&>(*planned.object);
            const core::string& parsedName = shader.GetParsedForm()->m_Name;
            if (parsedName.empty())
            {
                planned.shader->ReportError("shader.m_ParsedForm.m_Name", "a shader has a name");
                return false;
            }
            shader.SetName(planned.builtinName != nullptr ? planned.builtinName : parsedName.c_str());
            ShaderPlatformBlocks& blocks = m_ShaderBlocks[index];
            if (!BuildShaderPrograms(shader, *planned.shader, blocks))
                return false;
            shader.SetBlocksToWrite(&blocks);
            static_cast<ScriptMapper&>(*m_Objects[m_ScriptMapperIndex].object).AddShader(shader);
        }
        return true;
    }

    // The built-in font's rows from the system's Arial.
    bool BuildFont()
    {
        Object* rows[3] = {nullptr, nullptr, nullptr}; // font, texture, material
        Object* fontShader = nullptr;
        for (const PlannedObject& planned : m_Objects)
        {
            if (planned.builtinName == nullptr)
                continue;
            if (planned.shader != nullptr && planned.pathID == kFontShaderRow)
                fontShader = planned.object;
            else if (std::strcmp(planned.builtinName, "Arial.ttf") == 0)
                rows[planned.type == &TextRendering::Font::GetClassTypeStatic() ? 0
                     : planned.type == &Texture2D::GetClassTypeStatic()         ? 1
                                                                                : 2] = planned.object;
        }
        return rows[0] == nullptr || BuildBuiltinFont(*rows[0], rows[1], rows[2], fontShader);
    }

    // The built-in images from the content's image files; with resource files their pixels go
    // into "<file>.resS" of the file holding them.
    bool BuildImages()
    {
        for (const PlannedObject& planned : m_Objects)
        {
            if (planned.builtinName == nullptr || planned.type != &Texture2D::GetClassTypeStatic() || !IsBuiltinImageName(planned.builtinName))
                continue;
            if (!BuildBuiltinImage(*planned.object, m_Options.contentFolder, planned.builtinName))
                return false;
            if (!m_Options.resourceFiles)
                continue;
            OutputFile& resource = ResourceFileOf(*planned.file);
            MoveImageToResourceFile(*planned.object, resource.name, resource.bytes);
        }
        return true;
    }

    // The resource file beside the output file ("<file>.resS"), made on first use.
    OutputFile& ResourceFileOf(const PlannedFile& file)
    {
        const core::string name = (file.outputName.empty() ? file.name : file.outputName) + kResourceFileExtension;
        for (OutputFile& candidate : m_ResourceFiles)
            if (candidate.name == name)
                return candidate;
        OutputFile& resource = m_ResourceFiles.emplace_back();
        resource.name = name;
        return resource;
    }

    // Each sound's and video's clip from its file, its bytes in the resource file beside the
    // clip's file.
    bool BuildMediaFiles()
    {
        for (const PlannedMediaFile& media : m_MediaFiles)
        {
            const PlannedObject& planned = m_Objects[media.object];
            OutputFile& resource = ResourceFileOf(*planned.file);
            core::string error;
            if (!media.kind->build(*planned.object, ContentPath((planned.content->*media.kind->file).c_str()), resource.name, resource.bytes, error))
            {
                planned.source->ReportError(planned.content, media.kind->key, error.c_str());
                return false;
            }
        }
        return true;
    }

    // Each authored animation clip given its settings, checked and compiled, after every object it
    // refers to exists.
    bool BuildAnimationClips()
    {
        for (PlannedObject& planned : m_Objects)
        {
            if (planned.content == nullptr || planned.object == nullptr || !planned.object->Is<AnimationClip>())
                continue;
            m_ResolvingIn = planned.source;
            core::string field;
            core::string error;
            if (!BuildAnimationClip(static_cast<AnimationClip&>(*planned.object), planned.content->clipSettings, *this, field, error))
            {
                planned.source->ReportError(planned.content, field.c_str(), error.c_str());
                return false;
            }
        }
        return true;
    }

    // Each authored animator controller compiled from its description, once its clips and
    // behaviours exist.
    bool BuildAnimatorControllers()
    {
        for (PlannedObject& planned : m_Objects)
        {
            if (planned.content == nullptr || planned.content->controller == nullptr || planned.object == nullptr ||
                !planned.object->Is<AnimatorController>())
                continue;
            m_ResolvingIn = planned.source;
            core::string field;
            core::string error;
            if (!BuildAnimatorController(static_cast<AnimatorController&>(*planned.object), *planned.content->controller, *this, field, error))
            {
                planned.source->ReportError(planned.content, field.c_str(), error.c_str());
                return false;
            }
        }
        return true;
    }

    // Each picture's texture and sprite from its file and settings; then each atlas from its
    // sprites, keyed by their path IDs.
    bool BuildPictures()
    {
        for (PlannedPicture& picture : m_Pictures)
        {
            Texture2D& texture = static_cast<Texture2D&>(*m_Objects[picture.texture].object);
            if (!ReadPicture(picture.content.file, picture.image) || !BuildPictureTexture(texture, picture.content, picture.image))
                return false;
            if (picture.sprite != kNoObject && !BuildPictureSprite(static_cast<Sprite&>(*m_Objects[picture.sprite].object), texture, picture.content))
                return false;
        }
        for (const PlannedAtlas& atlas : m_Atlases)
        {
            dynamic_array<AtlasMember> members(kMemTempAlloc);
            for (size_t index : atlas.pictures)
            {
                const PlannedPicture& picture = m_Pictures[index];
                const PlannedObject& sprite = m_Objects[picture.sprite];
                members.push_back(AtlasMember{static_cast<Sprite*>(sprite.object), &picture.image, &picture.content, sprite.pathID});
            }
            if (!PackSpriteAtlas(static_cast<SpriteAtlas&>(*m_Objects[atlas.atlas].object),
                                 static_cast<Texture2D&>(*m_Objects[atlas.page].object),
                                 atlas.name,
                                 members))
                return false;
        }
        return true;
    }

    // The built-in meshes from their descriptions.
    bool BuildMeshes()
    {
        for (const PlannedObject& planned : m_Objects)
            if (planned.builtinName != nullptr)
                BuildBuiltinMesh(*planned.object, planned.pathID, m_MeshContents);
        return true;
    }

    // The container: each Resources asset under its path lowered, in authored order; and per
    // asset one record of every object it reaches, in the order they are reached.
    void FillResourceManager()
    {
        ResourceManager& manager = static_cast<ResourceManager&>(*m_Objects[m_ResourceManagerIndex].object);
        for (const PlannedObject& planned : m_Objects)
        {
            if (planned.content == nullptr || planned.content->path.empty())
                continue;
            manager.GetContainer().emplace(ToLower(planned.content->path), PPtr<Object>(planned.id));
            ResourceManager_Dependency& record = manager.GetDependentAssets().emplace_back();
            record.m_Object = PPtr<Object>(planned.id);
            ReachedObjects reached(planned.id);
            for (InstanceID id : reached.GetObjects())
                record.m_Dependencies.push_back(PPtr<Object>(id));
        }
    }

    bool WriteSerializedFile(const PlannedFile& file, dynamic_array<uint8_t>& out)
    {
        SerializedFileWriter writer(SerializedFileWriter::kDefaultFormatVersion, true);
        {
            PersistentManager::WriteNameSpaceScope scope(*GetPersistentManager(), file.name, writer);
            // Per stored form: the type's index and its script's.
            std::map<TreeKey, std::pair<int32_t, int16_t>> typeIndices;
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            for (size_t index : file.objects)
            {
                PlannedObject& planned = m_Objects[index];
                const TreeKey key = TreeKeyOf(*planned.object);
                auto type = typeIndices.find(key);
                if (type == typeIndices.end())
                {
                    // A script host's type names its script, each script class having a stored form of its own.
                    int16_t scriptType = -1;
                    if (key.second != nullptr)
                    {
                        LocalFileObjectID script;
                        GetPersistentManager()->InstanceIDToLocalFileObjectID(
                            static_cast<MonoBehaviour&>(*planned.object).GetScriptReference().GetScript(), script);
                        scriptType = static_cast<int16_t>(writer.AddScriptType(script));
                    }
                    type = typeIndices
                               .emplace(key, std::make_pair(writer.AddType(planned.type->classID, &TreeOf(*planned.object), scriptType), scriptType))
                               .first;
                }
                int32_t typeIndex = type->second.first;
                // An object holding managed references stores a tree of its own, which names its registry's entries.
                if (key.second != nullptr)
                {
                    MonoBehaviour& host = static_cast<MonoBehaviour&>(*planned.object);
                    TypeTree own(kMemTempAlloc);
                    if (ManagedReferenceInstanceTree(TreeOf(host), host.GetInstance(), key.second, host.GetScriptReference().GetScriptCache(), own))
                        typeIndex = writer.AddType(planned.type->classID, &own, type->second.second);
                }
                WriteStream(*planned.object, kSerializedFileTransfer, bytes);
                // An object authored in an older stored form gets a tree of its own: that version,
                // and the old integer fields after today's.
                if (planned.content != nullptr && (planned.content->storedVersion != 0 || planned.content->storedNodes != nullptr))
                {
                    TypeTree old(TreeOf(*planned.object));
                    TypeTreeData& data = old.GetData();
                    if (planned.content->storedVersion != 0)
                        data.m_Nodes[0].m_Version = static_cast<int16_t>(planned.content->storedVersion);
                    if (const rapidjson::Value* nodes = planned.content->storedNodes)
                        for (auto node = nodes->MemberBegin(); node != nodes->MemberEnd(); ++node)
                            for (TypeTreeIterator child = old.Root().Children(); !child.IsNull(); child = child.Next())
                                if (strcmp(child.Name(), node->name.GetString()) == 0)
                                    data.m_Nodes[size_t(child.GetNodeIndex())].m_Version = static_cast<int16_t>(node->value.GetInt());
                    if (const rapidjson::Value* fields = planned.content->storedFields)
                        for (auto field = fields->MemberBegin(); field != fields->MemberEnd(); ++field)
                        {
                            const int32_t node = TypeTree::AddChildNode(data, 0);
                            TypeTreeNode& added = data.m_Nodes[static_cast<size_t>(node)];
                            added.m_TypeNameOffset = TypeTree::FindOrAddString(data, "int");
                            added.m_FieldNameOffset = TypeTree::FindOrAddString(data, field->name.GetString());
                            added.m_ByteSize = 4;
                            added.m_Index = node;
                            const int32_t value = field->value.GetInt();
                            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
                            bytes.insert(bytes.end(), raw, raw + 4);
                        }
                    data.m_Nodes[0].m_ByteSize = -1;
                    typeIndex = writer.AddType(planned.type->classID, &old, type->second.second);
                }
                writer.AddObject(planned.pathID, typeIndex, bytes.data(), bytes.size());
            }
        }
        return writer.Write(out);
    }

    core::string AssemblyFolder() const
    {
        return m_Options.assemblyFolder.empty() ? m_Options.outputFolder + "/" + kManagedFolder : m_Options.assemblyFolder;
    }

    // The listed assemblies (those named without a folder) for the data's managed folder, read
    // before anything is written; none when they are read from there.
    bool ReadAssemblies(dynamic_array<OutputFile>& assemblies)
    {
        const core::string folder = AssemblyFolder();
        if (m_Manager == nullptr || PathToAbsolutePath(folder) == PathToAbsolutePath(m_Options.outputFolder + "/" + kManagedFolder))
            return true;
        for (int32_t i = 0; i < m_Manager->GetAssemblyCount(); ++i)
        {
            const core::string name = m_Manager->GetAssemblyName(i);
            if (strchr(name.c_str(), '/') != nullptr)
                continue;
            const core::string path = PathToAbsolutePath(folder + "/" + name);
            OutputFile& file = assemblies.emplace_back();
            file.name = name;
            file.bytes.resize_uninitialized(static_cast<size_t>(GetFileLength(path)));
            if (file.bytes.empty() || !ReadFromFile(path, file.bytes.data(), 0, file.bytes.size()))
            {
                const PlannedObject& manager = m_Objects[m_ManagerIndex];
                manager.source->ReportError(manager.content,
                                            FormatToString("%s[%d]", kAssemblyListField, i).c_str(),
                                            FormatToString("the assembly '%s' cannot be read", path.c_str()).c_str());
                return false;
            }
        }
        return true;
    }

    // The data files (or the archive of them), then the assemblies into the managed folder.
    bool WriteOutputs(const dynamic_array<OutputFile>& outputs)
    {
        dynamic_array<OutputFile> assemblies(kMemTempAlloc);
        if (!ReadAssemblies(assemblies))
            return false;
        bool written;
        if (!m_Options.archive)
            written = WriteOutputFiles(m_Options.outputFolder, outputs.data(), outputs.size());
        else
        {
            ArchiveWriter archive(kMemTempAlloc);
            for (size_t i = 0; i < outputs.size(); ++i)
                archive.AddNode(outputs[i].name.c_str(), outputs[i].bytes.data(), outputs[i].bytes.size(), kStorageNodeSerializedFile, false);
            OutputFile packed;
            packed.name = kArchiveFile;
            written = archive.Write(packed.bytes) && WriteOutputFiles(m_Options.outputFolder, &packed, 1);
        }
        written = written && (m_ResourceFiles.empty() || WriteOutputFiles(m_Options.outputFolder, m_ResourceFiles.data(), m_ResourceFiles.size()));
        return written &&
               (assemblies.empty() || WriteOutputFiles(m_Options.outputFolder + "/" + kManagedFolder, assemblies.data(), assemblies.size()));
    }

    // Last made, first destroyed: script hosts before their scripts, the scripting manager last.
    void DestroyObjects()
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (m_Objects[i].object != nullptr && IsStillRegistered(m_Objects[i].id, m_Objects[i].object))
                DestroySingleObject(m_Objects[i].object);
        m_Objects.clear();
    }

    const DataBuildOptions& m_Options;
    dynamic_block_array<ContentFile, 8> m_Sources;
    dynamic_block_array<PlannedFile, 16> m_Files;
    dynamic_array<PlannedObject> m_Objects;
    std::map<const ContentObject*, size_t> m_PlannedByContent;
    std::map<TreeKey, TypeTree> m_Trees;
    std::map<core::string, size_t> m_ScriptsByName;
    std::vector<ShaderContent> m_ShaderContents;
    std::vector<BuiltinMeshContent> m_MeshContents;
    std::map<size_t, ShaderPlatformBlocks> m_ShaderBlocks;
    std::deque<PlannedPicture> m_Pictures;
    // The planned objects that are sounds' and videos' clips.
    struct PlannedMediaFile
    {
        size_t object;
        const MediaFileKind* kind;
    };
    dynamic_array<PlannedMediaFile> m_MediaFiles{kMemTempAlloc};
    // The resource files of the serialized files, in the order their first image was built.
    dynamic_array<OutputFile> m_ResourceFiles{kMemTempAlloc};
    std::deque<PlannedAtlas> m_Atlases;
    size_t m_ScriptMapperIndex = 0;
    MonoManager* m_Manager = nullptr;
    size_t m_ManagerIndex = 0;
    size_t m_InitializeOnLoadIndex = 0;
    size_t m_ResourceManagerIndex = 0;
    dynamic_array<size_t> m_ScenePreloads;
    dynamic_array<core::string> m_ScenePaths;
    const ContentFile* m_ResolvingIn = nullptr;
    const ContentFile* m_BuiltinSkinSource = nullptr;
};
}

bool BuildPlayerData(const DataBuildOptions& options)
{
    Builder builder(options);
    return builder.Run();
}
