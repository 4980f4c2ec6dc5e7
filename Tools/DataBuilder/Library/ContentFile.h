#pragma once
// One authored content file: a JSON object whose lists ("objects", and in scenes "assets") hold
// the authored objects, each {"id": optional name other objects refer to it by, "class": the
// engine class, "script": for a "MonoBehaviour", the script class it runs ("Namespace.Class",
// nested classes as "Namespace.Outer/Inner"), "path": the load path of a Resources asset, "fields":
// optional object of serialized fields}, or, for a picture of the content, {"id", "picture": the
// picture file's path in the content folder, "path"} (a Texture2D, see PictureContent.h), or, for a
// sound of the content, {"id", "sound": the sound file's path in the content folder, "path",
// "fields"} (an AudioClip, see SoundContent.h), or, for a video, {"id", "video": the WebM file's path
// in the content folder, "path", "fields"} (a VideoClip, see VideoContent.h), or, for an
// "AnimatorController", its "fields" and its
// "controller" description (see AnimationContent.h); an "AnimationClip" may add its
// "clipSettings" (see AnimationContent.h). Loading
// checks this shape; every problem is reported naming the file, the object and the field.
#include <rapidjson/fwd.h>
#include <cstddef>
#include <map>
#include <memory>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

// The file's bytes; false when it cannot be read.
bool ReadWholeFile(const core::string& path, core::string& text);
// Line and column (both from 1) of a byte offset of a text.
void LineAndColumn(const core::string& text, size_t offset, size_t& line, size_t& column);
// The name of a file without its folders and extension.
core::string FileStem(const core::string& file);
// Why a path cannot name a file of the content folder's folder ("Sounds/", "Videos/"), or null: it
// is a relative path inside that folder without empty, "." or ".." folders. outside is the reason
// given for a path elsewhere, badPart the one for such a folder.
const char* FolderFileFault(const core::string& path, const char* folder, const char* outside, const char* badPart);
// Appends bytes to a resource file's bytes at a 16-byte boundary; the offset they start at.
size_t AppendResourceBytes(dynamic_array<uint8_t>& resourceBytes, const core::string& bytes);

struct ContentObject
{
    core::string id; // empty when the object has none
    core::string className;
    core::string script;                            // empty when the object names none
    core::string path;                              // a Resources asset's load path; empty when none
    const rapidjson::Value* fields = nullptr;       // null when none are authored
    core::string picture;                           // a picture's file; empty when the object is none
    core::string sound;                             // a sound's file; empty when the object is none
    core::string video;                             // a video's file; empty when the object is none
    const rapidjson::Value* controller = nullptr;   // an animator controller's description
    const rapidjson::Value* clipSettings = nullptr; // an animation clip's settings; null when none
    // An older stored form the object is written in: its version (0 for the class's current form)
    // and further integer fields of that form, by name, which today's form no longer has.
    int32_t storedVersion = 0;
    const rapidjson::Value* storedFields = nullptr;
    // Versions of nodes directly inside the object's node (by field name) in that older form,
    // such as a module inside a component; null when none are given.
    const rapidjson::Value* storedNodes = nullptr;
    bool derived = false; // made by the builder from an authored object
    // The list holding the object and its place in it.
    const char* list = "";
    size_t index = 0;
};

class ContentFile
{
public:
    ContentFile();
    ~ContentFile();
    ContentFile(const ContentFile&) = delete;
    ContentFile& operator=(const ContentFile&) = delete;

    // Reads and checks the file; lists names the lists it may hold (all optional). False after
    // an error report.
    bool Load(const core::string& path, const char* const* lists, size_t listCount);

    const core::string& GetPath() const { return m_Path; }
    // The objects, list by list in the order the lists were named, each list in file order.
    size_t GetObjectCount() const { return m_Objects.size(); }
    const ContentObject& GetObjectAt(size_t index) const { return m_Objects[index]; }
    // The object with the id (in any list), or null.
    const ContentObject* FindObject(const char* id) const;

    // An object the builder makes from the authored one (a picture's sprite, an atlas), known by
    // the id (unless empty) in the file as the authored objects are, of the authored one's list
    // and (with keepPath) its path; null after an error report when another object has the id.
    const ContentObject* AddDerivedObject(const ContentObject& from, const char* id, const char* className, bool keepPath);

    // Reports "<file>: object <name> of class <class>, field '<field>': <message>"; object and
    // field may be null or empty and are then left out.
    void ReportError(const ContentObject* object, const char* field, const char* message) const;

private:
    core::string m_Path;
    std::unique_ptr<rapidjson::Document> m_Document;
    dynamic_block_array<ContentObject, 64> m_Objects;
    std::map<core::string, const ContentObject*> m_ObjectsByID;
};
