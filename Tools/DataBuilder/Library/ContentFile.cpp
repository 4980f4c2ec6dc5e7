/*
 * Reads a content file into ContentObject entries and checks their form before they are handed
 * out. Load parses the JSON, walks the given lists and fills one entry per object; the first error
 * is reported and ends the load. The entries point into the parsed document for their fields,
 * controller, settings and stored form, so they depend on the ContentFile staying alive. Objects
 * derived later from an authored one join the same list and id table, which FindObject searches.
 * The free functions read files, take paths apart and append resource bytes.
 */
#include "Tools/DataBuilder/Library/ContentFile.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <cstring>
#include <string_view>
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kIdKey[] = "id";
const char kClassKey[] = "class";
const char kFieldsKey[] = "fields";
const char kPathKey[] = "path";
const char kScriptKey[] = "script";
const char kPictureKey[] = "picture";
const char kSoundKey[] = "sound";
const char kVideoKey[] = "video";
const char kControllerKey[] = "controller";
const char kControllerClass[] = "AnimatorController";
// An animation clip's settings (stop time, looping, …) are kept outside its stored fields.
const char kClipSettingsKey[] = "clipSettings";
const char kStoredFormKey[] = "storedForm";
const char kClipClass[] = "AnimationClip";
const char kScriptHostClass[] = "MonoBehaviour";
// The classes of a picture's object and of a media file's (a sound's, a video's).
const char kPictureClass[] = "Texture2D";
// One way to name an object by its media file: the JSON key, the class that follows from it, the
// member that receives the path, and the messages for a bad value and for keys that do not go with
// it.
struct MediaKind
{
    const char* key;
    const char* className;
    core::string ContentObject::*file;
    const char* named;
    const char* shape;
};
// Load goes through this table, but a new kind also needs its key in the list of known keys at the
// end of Load, or its objects are refused.
const MediaKind kMediaKinds[] = {
    {kSoundKey,
     "AudioClip",
     &ContentObject::sound,
     "a sound is named by its file's path in the content folder",
     "a sound's object has only \"id\", \"sound\", \"path\" and the clip's \"fields\""},
    {kVideoKey,
     "VideoClip",
     &ContentObject::video,
     "a video is named by its file's path in the content folder",
     "a video's object has only \"id\", \"video\", \"path\" and the clip's \"fields\""},
};
}

bool ReadWholeFile(const core::string& path, core::string& text)
{
    const core::string absolute = PathToAbsolutePath(path);
    if (!FileExists(absolute))
        return false;
    text.resize(static_cast<size_t>(GetFileLength(absolute)));
    // An empty file is read successfully as empty text; false means that the file is missing or
    // its bytes could not be read.
    return text.empty() || ReadFromFile(absolute, text.begin(), 0, text.size());
}

core::string FileStem(const core::string& file)
{
    const std::string_view path(file.c_str(), file.size());
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the first character of the file name: "Sounds/door.open.wav" gives
    // "door.open", ".hidden" stays whole, and the dot in "a.b/name" is ignored.
    const std::string_view stem = path.substr(start, dot != std::string_view::npos && dot > start ? dot - start : std::string_view::npos);
    return core::string(stem.data(), stem.size());
}

const char* FolderFileFault(const core::string& file, const char* folder, const char* outside, const char* badPart)
{
    const std::string_view path(file.c_str(), file.size());
    // The folder is compared as plain text, so it needs its closing slash: with "Sounds/",
    // "Sounds2/a.wav" is outside. The folder alone names no file and counts as outside too.
    if (!path.starts_with(folder) || path.size() == std::strlen(folder))
        return outside;
    for (size_t start = 0; start < path.size();)
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // "Sounds/../a.wav" starts in the folder but leaves it again; looking at the parts refuses
        // it, and "Sounds//a.wav" as well.
        if (part.empty() || part == "." || part == "..")
            return badPart;
        start = end + 1;
    }
    return nullptr;
}

size_t AppendResourceBytes(dynamic_array<uint8_t>& resourceBytes, const core::string& bytes)
{
    constexpr size_t kAlignment = 16;
    // The next multiple of 16: after 20 bytes the new ones start at 32, with zeros between. The
    // returned offset tells the caller where they begin.
    const size_t offset = (resourceBytes.size() + kAlignment - 1) / kAlignment * kAlignment;
    resourceBytes.resize_initialized(offset + bytes.size(), uint8_t(0), true);
    std::memcpy(resourceBytes.data() + offset, bytes.data(), bytes.size());
    return offset;
}

// Line and column (both from 1) of a byte offset.
void LineAndColumn(const core::string& text, size_t offset, size_t& line, size_t& column)
{
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
}

// The objects keep addresses of values inside this document, so it must outlive them and must not
// be parsed again while they are in use.
ContentFile::ContentFile()
    : m_Document(new rapidjson::Document())
{
}

ContentFile::~ContentFile() = default;

void ContentFile::ReportError(const ContentObject* object, const char* field, const char* message) const
{
    core::string text = m_Path + ": ";
    if (object != nullptr)
    {
        // Names the object as well as it is known so far: by its id, or by its place in the list,
        // counted from 0, when the id is missing or not read yet. Load therefore sets list and
        // index before its first check.
        if (!object->id.empty())
            text += FormatToString("object '%s'", object->id.c_str());
        else
            text += FormatToString("object %zu of \"%s\"", object->index, object->list);
        if (!object->className.empty())
            text += FormatToString(" of class %s", object->className.c_str());
        if (field != nullptr && field[0] != 0)
            text += FormatToString(", field '%s'", field);
        text += ": ";
    }
    text += message;
    ErrorString(text.c_str());
}

bool ContentFile::Load(const core::string& path, const char* const* lists, size_t listCount)
{
    // Set first, because ReportError begins each message with it.
    m_Path = path;
    core::string text;
    if (!ReadWholeFile(path, text))
    {
        ReportError(nullptr, nullptr, "the content file cannot be read");
        return false;
    }
    // Parsing copies the strings into the document's own memory, so the objects' pointers stay
    // good after the local text is gone.
    rapidjson::Document& document = *m_Document;
    // Iterative parsing: deep nesting cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        size_t line, column;
        LineAndColumn(text, document.GetErrorOffset(), line, column);
        ReportError(
            nullptr,
            nullptr,
            FormatToString("invalid JSON at line %zu, column %zu: %s", line, column, rapidjson::GetParseError_En(document.GetParseError())).c_str());
        return false;
    }
    if (!document.IsObject())
    {
        ReportError(nullptr, nullptr, "a content file holds a JSON object");
        return false;
    }
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        bool known = false;
        // A key outside the given lists is an error, so a misspelled list name is reported instead
        // of its objects being left out unnoticed.
        for (size_t i = 0; i < listCount && !known; ++i)
            known = strcmp(member->name.GetString(), lists[i]) == 0;
        if (!known)
        {
            ReportError(nullptr, nullptr, FormatToString("\"%s\" is not a list this content file can hold", member->name.GetString()).c_str());
            return false;
        }
    }

    // Objects are stored in the order of the given lists, not in the order of the file. A list
    // that the file lacks adds nothing.
    for (size_t l = 0; l < listCount; ++l)
    {
        const auto list = document.FindMember(lists[l]);
        if (list == document.MemberEnd())
            continue;
        if (!list->value.IsArray())
        {
            ReportError(nullptr, nullptr, FormatToString("\"%s\" is an array of objects", lists[l]).c_str());
            return false;
        }
        for (rapidjson::SizeType i = 0; i < list->value.Size(); ++i)
        {
            // The object's address goes into m_ObjectsByID and out to callers, so m_Objects must
            // be a container that does not move its elements when it grows.
            ContentObject& object = m_Objects.emplace_back();
            object.list = lists[l];
            object.index = i;
            const rapidjson::Value& entry = list->value[i];
            if (!entry.IsObject())
            {
                ReportError(&object, nullptr, "an object is a JSON object with \"class\" and optional \"id\" and \"fields\"");
                return false;
            }
            // An optional key whose value is a non-empty string.
            auto optionalString = [&](const char* key, const char* message, core::string& out) {
                // A missing key is accepted and leaves the target as it is; only a key that is
                // present with an unfit value reports and returns false.
                const auto member = entry.FindMember(key);
                if (member == entry.MemberEnd())
                    return true;
                if (!member->value.IsString() || member->value.GetStringLength() == 0)
                {
                    ReportError(&object, key, message);
                    return false;
                }
                out = member->value.GetString();
                return true;
            };
            // Read before the other keys, so that their errors can name the object by its id.
            if (!optionalString(kIdKey, "an id is a non-empty string", object.id))
                return false;
            if (!optionalString(kPictureKey, "a picture is named by its file's path in the content folder", object.picture))
                return false;
            const auto className = entry.FindMember(kClassKey);
            const MediaKind* media = nullptr;
            for (const MediaKind& kind : kMediaKinds)
            {
                // object.*kind.file is the member this kind fills, sound or video; it stays empty
                // when the key is absent.
                if (!optionalString(kind.key, kind.named, object.*kind.file))
                    return false;
                if ((object.*kind.file).empty())
                    continue;
                // The media file alone decides the class, so a class, a script, a picture or a
                // second media key contradicts it. With both "sound" and "video" present, the
                // second pass reports "video".
                if (className != entry.MemberEnd() || entry.HasMember(kScriptKey) || !object.picture.empty() || media != nullptr)
                {
                    ReportError(&object, kind.key, kind.shape);
                    return false;
                }
                media = &kind;
            }
            if (media != nullptr)
                object.className = media->className;
            else if (!object.picture.empty())
            {
                // Unlike a sound or a video, a picture may not carry fields either.
                if (className != entry.MemberEnd() || entry.HasMember(kFieldsKey) || entry.HasMember(kScriptKey))
                {
                    ReportError(
                        &object, kPictureKey, "a picture's object has only \"id\", \"picture\" and \"path\": its settings file says the rest");
                    return false;
                }
                object.className = kPictureClass;
            }
            else if (className == entry.MemberEnd() || !className->value.IsString())
            {
                ReportError(&object, kClassKey, "every object names its class with a string");
                return false;
            }
            else
                object.className = className->value.GetString();
            if (!optionalString(kScriptKey, "a script is named by its class with a non-empty string", object.script))
                return false;
            // A script is present exactly when the class is MonoBehaviour. A MonoBehaviour without
            // one gives true != false and is reported; another class without one gives true !=
            // true and passes. The class must be settled before this test.
            if (object.script.empty() != (object.className != kScriptHostClass))
            {
                ReportError(&object,
                            kScriptKey,
                            object.script.empty() ? "a MonoBehaviour names the script class it runs" : "only a MonoBehaviour runs a script");
                return false;
            }
            if (!optionalString(kPathKey, "a path is a non-empty string", object.path))
                return false;
            const auto fields = entry.FindMember(kFieldsKey);
            if (fields != entry.MemberEnd())
            {
                if (!fields->value.IsObject())
                {
                    ReportError(&object, kFieldsKey, "the fields are a JSON object");
                    return false;
                }
                object.fields = &fields->value;
            }
            // An animator controller's compiled form is a blob: its authored form is a
            // description of its own beside its fields.
            const auto controller = entry.FindMember(kControllerKey);
            // The same both-or-neither rule: an AnimatorController without a controller and a
            // controller on another class are both refused.
            if ((controller != entry.MemberEnd()) != (object.className == kControllerClass))
            {
                ReportError(&object,
                            kControllerKey,
                            object.className == kControllerClass ? "an AnimatorController is described by its \"controller\""
                                                                 : "only an AnimatorController has a \"controller\"");
                return false;
            }
            if (controller != entry.MemberEnd())
            {
                if (!controller->value.IsObject())
                {
                    ReportError(&object, kControllerKey, "the controller is a JSON object");
                    return false;
                }
                object.controller = &controller->value;
            }
            const auto clipSettings = entry.FindMember(kClipSettingsKey);
            if (clipSettings != entry.MemberEnd())
            {
                if (object.className != kClipClass)
                {
                    ReportError(&object, kClipSettingsKey, "only an AnimationClip has \"clipSettings\"");
                    return false;
                }
                if (!clipSettings->value.IsObject())
                {
                    ReportError(&object, kClipSettingsKey, "the clip settings are a JSON object");
                    return false;
                }
                object.clipSettings = &clipSettings->value;
            }
            // {"version": n, "fields": {name: integer, ...}, "nodes": {name: version, ...}}: the object
            // as an older version stored it; "version" may be left out when only inner nodes are older.
            const auto storedForm = entry.FindMember(kStoredFormKey);
            if (storedForm != entry.MemberEnd())
            {
                const rapidjson::Value& form = storedForm->value;
                const auto version = form.IsObject() ? form.FindMember("version") : form.MemberEnd();
                const auto extra = form.IsObject() ? form.FindMember("fields") : form.MemberEnd();
                const auto nodes = form.IsObject() ? form.FindMember("nodes") : form.MemberEnd();
                const auto isVersion = [](const rapidjson::Value& value) { return value.IsInt() && value.GetInt() >= 1 && value.GetInt() <= 32767; };
                // A version must be in range when given; without it there must be "nodes". So
                // {"nodes": {"a": 2}} is accepted, and {"fields": {"a": 1}} alone is not.
                bool valid = form.IsObject() && (version != form.MemberEnd() ? isVersion(version->value) : nodes != form.MemberEnd()) &&
                             (extra == form.MemberEnd() || extra->value.IsObject()) && (nodes == form.MemberEnd() || nodes->value.IsObject());
                for (auto it = form.IsObject() ? form.MemberBegin() : form.MemberEnd(); valid && it != form.MemberEnd(); ++it)
                    valid = strcmp(it->name.GetString(), "version") == 0 || strcmp(it->name.GetString(), "fields") == 0 ||
                            strcmp(it->name.GetString(), "nodes") == 0;
                // The checks run in stages, each only while the form is still valid, so this one
                // can take "fields" to be an object.
                if (valid && extra != form.MemberEnd())
                    for (auto field = extra->value.MemberBegin(); valid && field != extra->value.MemberEnd(); ++field)
                        valid = field->value.IsInt() && field->name.GetStringLength() > 0;
                if (valid && nodes != form.MemberEnd())
                    for (auto node = nodes->value.MemberBegin(); valid && node != nodes->value.MemberEnd(); ++node)
                        valid = isVersion(node->value) && node->name.GetStringLength() > 0;
                if (!valid)
                {
                    ReportError(&object,
                                kStoredFormKey,
                                "the stored form is a JSON object with a \"version\" from 1 and optional \"fields\" of integers by name "
                                "and \"nodes\" of inner node versions by name");
                    return false;
                }
                // 0 stands for a version left out; it cannot be mistaken for a given one, since
                // those start at 1.
                object.storedVersion = version != form.MemberEnd() ? version->value.GetInt() : 0;
                object.storedFields = extra != form.MemberEnd() ? &extra->value : nullptr;
                object.storedNodes = nodes != form.MemberEnd() ? &nodes->value : nullptr;
            }
            // Unknown keys are looked for last, so a more exact error about a known key comes
            // first. A new key has to be added to this test as well.
            for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
            {
                const char* key = member->name.GetString();
                if (strcmp(key, kIdKey) != 0 && strcmp(key, kClassKey) != 0 && strcmp(key, kScriptKey) != 0 && strcmp(key, kFieldsKey) != 0 &&
                    strcmp(key, kPathKey) != 0 && strcmp(key, kPictureKey) != 0 && strcmp(key, kSoundKey) != 0 && strcmp(key, kVideoKey) != 0 &&
                    strcmp(key, kControllerKey) != 0 && strcmp(key, kClipSettingsKey) != 0 && strcmp(key, kStoredFormKey) != 0)
                {
                    ReportError(&object,
                                key,
                                "is not a part of an object (\"id\", \"class\", \"script\", \"path\", \"fields\", \"picture\", \"sound\", "
                                "\"video\", \"controller\", \"clipSettings\", \"storedForm\")");
                    return false;
                }
            }
            // An object enters the id table only after all its checks. Ids are unique across all
            // lists of the file, and an object without an id cannot be looked up.
            if (!object.id.empty() && !m_ObjectsByID.emplace(object.id, &object).second)
            {
                ReportError(&object, kIdKey, "another object of the file has this id");
                return false;
            }
        }
    }
    return true;
}

const ContentObject* ContentFile::AddDerivedObject(const ContentObject& from, const char* id, const char* className, bool keepPath)
{
    ContentObject& object = m_Objects.emplace_back();
    object.id = id;
    object.className = className;
    // The list and index of the source are taken over, so that an error about a derived object
    // without an id leads back to the entry in the file.
    object.list = from.list;
    object.index = from.index;
    object.path = keepPath ? from.path : core::string();
    object.derived = true;
    if (!object.id.empty() && !m_ObjectsByID.emplace(object.id, &object).second)
    {
        // The error names the source object, since its entry is the one in the file that led to
        // the clashing id.
        ReportError(&from,
                    kIdKey,
                    FormatToString("another object of the file has the id '%s', which the builder gives an object made from this one", id).c_str());
        return nullptr;
    }
    return &object;
}

const ContentObject* ContentFile::FindObject(const char* id) const
{
    const auto found = m_ObjectsByID.find(core::string(id));
    // Null for an unknown id; derived objects are found just like those of the file.
    return found != m_ObjectsByID.end() ? found->second : nullptr;
}
