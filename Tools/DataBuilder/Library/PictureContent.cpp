/*
 * Turns a picture's name and JSON settings into a texture and, if asked for, a sprite.
 * LoadPictureContent derives the paths, parses the JSON and fills PictureSettings through a
 * SettingsReader, with a second reader for the nested sprite object. BuildPictureTexture then
 * makes the texture from decoded pixels, and BuildPictureSprite needs that finished texture for
 * its size and name. Names are expected to have passed PictureNameFault first, as the path
 * handling relies on a folder slash and a four-character extension. Faults in single fields go
 * through ReportSettingsError, which lets a caller report and fail in one return.
 */
#include "Tools/DataBuilder/Library/PictureContent.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/Library/ContentFile.h"
#include "Tools/DataBuilder/Library/PictureFile.h"

namespace
{
const char kArtFolder[] = "Art/";

// One accepted spelling of a setting and the number stored for it. The tables below serve both for
// the lookup and for the list of choices in the error message.
struct NamedValue
{
    const char* name;
    int32_t value;
};
const NamedValue kFormats[] = {{"Alpha8", kTexFormatAlpha8}, {"RGB24", 3}, {"RGBA32", kTexFormatRGBA32}, {"ARGB32", 5}};
const NamedValue kFilters[] = {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}};
const NamedValue kWraps[] = {{"Repeat", 0}, {"Clamp", 1}, {"Mirror", 2}};
const NamedValue kMeshTypes[] = {{"FullRect", Sprite::kMeshFullRect}, {"Tight", Sprite::kMeshTight}};

bool EndsWith(const core::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length is compared first, as a text shorter than the suffix would put the pointer before
    // its start.
    return text.size() >= length && std::strcmp(text.c_str() + text.size() - length, suffix) == 0;
}

// Reads one settings object's fields, each once, reporting the first fault.
class SettingsReader
{
public:
    // content and object are held by reference and must outlive the reader; the prefix is copied.
    // It goes before field names in errors, so "rect" of the nested object is reported as
    // "sprite.rect".
    SettingsReader(const PictureContent& content, const rapidjson::Value& object, const char* prefix)
        : m_Content(content)
        , m_Object(object)
        , m_Prefix(prefix)
    {
    }

    // Matches a string field against a table, with case counting. As in the other readers, an
    // absent field succeeds and leaves out as it was, which is how the defaults of PictureSettings
    // survive.
    template<size_t N>
    bool Name(const char* field, const NamedValue (&names)[N], int32_t& out)
    {
        const rapidjson::Value* value = Find(field);
        if (value == nullptr)
            return true;
        // Collects the choices passed so far. Only a value that matches none gets to use it, by
        // then complete: "Point", "Bilinear", "Trilinear". A value that is no string ends up there
        // too.
        core::string known;
        for (const NamedValue& entry : names)
        {
            if (value->IsString() && std::strcmp(value->GetString(), entry.name) == 0)
            {
                out = entry.value;
                return true;
            }
            known += FormatToString(known.empty() ? "\"%s\"" : ", \"%s\"", entry.name);
        }
        return Fault(field, FormatToString("is one of %s", known.c_str()).c_str());
    }

    bool Flag(const char* field, bool& out)
    {
        const rapidjson::Value* value = Find(field);
        if (value == nullptr)
            return true;
        // Numbers are not taken as flags: 0 or 1 is a fault.
        if (!value->IsBool())
            return Fault(field, "is true or false");
        out = value->GetBool();
        return true;
    }

    bool Number(const char* field, float& out)
    {
        const rapidjson::Value* value = Find(field);
        if (value == nullptr)
            return true;
        // Whole numbers and fractions are both accepted, then narrowed to float.
        if (!value->IsNumber())
            return Fault(field, "is a number");
        out = float(value->GetDouble());
        return true;
    }

    bool Text(const char* field, core::string& out)
    {
        const rapidjson::Value* value = Find(field);
        if (value == nullptr)
            return true;
        if (!value->IsString())
            return Fault(field, "is a string");
        out = value->GetString();
        return true;
    }

    // An array of exactly count numbers.
    bool Numbers(const char* field, float* out, rapidjson::SizeType count)
    {
        const rapidjson::Value* value = Find(field);
        if (value == nullptr)
            return true;
        // The elements are checked before the first one is stored, so a faulty array leaves out
        // untouched. The loop does not index a value that is no array or has the wrong length,
        // since valid is already false.
        bool valid = value->IsArray() && value->Size() == count;
        for (rapidjson::SizeType i = 0; valid && i < count; ++i)
            valid = (*value)[i].IsNumber();
        if (!valid)
            return Fault(field, FormatToString("is an array of %u numbers", count).c_str());
        for (rapidjson::SizeType i = 0; i < count; ++i)
            out[i] = float((*value)[i].GetDouble());
        return true;
    }

    // Null means the field is absent, which is no fault. A value of the wrong type is reported but
    // still returned, so the caller has to ask Failed() before using the result.
    const rapidjson::Value* Object(const char* field)
    {
        const rapidjson::Value* value = Find(field);
        if (value != nullptr && !value->IsObject())
        {
            Fault(field, "is a JSON object");
            m_Failed = true;
        }
        return value;
    }

    // After every known field was read: false, reported, when a field is unknown.
    bool CheckAllKnown()
    {
        // Compares the object's members with the names Find was asked for. It must therefore come
        // after the last read, or fields not yet asked for would be rejected. This is what catches
        // a misspelled optional field, which would otherwise silently keep its default.
        for (auto member = m_Object.MemberBegin(); member != m_Object.MemberEnd(); ++member)
        {
            bool known = false;
            for (const char* field : m_Known)
                known = known || std::strcmp(field, member->name.GetString()) == 0;
            if (!known)
                return Fault(member->name.GetString(), "is no import setting");
        }
        return true;
    }

    // Set by Object alone; the other readers tell of a fault by returning false.
    bool Failed() const { return m_Failed; }

    bool Fault(const char* field, const char* message) { return ReportSettingsError(m_Content, (m_Prefix + field).c_str(), message); }

private:
    const rapidjson::Value* Find(const char* field)
    {
        // Noted even when the object lacks the field. Only the pointer is kept, so field names
        // must live as long as the reader, as string literals do.
        m_Known.push_back(field);
        const auto member = m_Object.FindMember(field);
        return member != m_Object.MemberEnd() ? &member->value : nullptr;
    }

    const PictureContent& m_Content;
    const rapidjson::Value& m_Object;
    core::string m_Prefix;
    dynamic_array<const char*> m_Known{kMemTempAlloc};
    bool m_Failed = false;
};

// Fills the sprite part of settings. On a fault some fields may already be stored, so the settings
// are of use only after true.
bool ReadSpriteSettings(const PictureContent& content, const rapidjson::Value& object, PictureSettings& settings)
{
    SettingsReader reader(content, object, "sprite.");
    // The arrays start with the same defaults as PictureSettings, because they are copied over its
    // values below whether or not the JSON had the fields.
    float rect[4] = {0, 0, 0, 0}, pivot[2] = {0.5f, 0.5f}, border[4] = {0, 0, 0, 0};
    if (!reader.Numbers("rect", rect, 4) || !reader.Numbers("pivot", pivot, 2) || !reader.Number("pixelsPerUnit", settings.pixelsPerUnit) ||
        !reader.Numbers("border", border, 4) || !reader.Name("meshType", kMeshTypes, settings.meshType) || !reader.Text("atlas", settings.atlas) ||
        !reader.CheckAllKnown())
        return false;
    // Tested after narrowing to float, so a positive number too small for a float, such as 1e-50,
    // is refused as 0.
    if (!(settings.pixelsPerUnit > 0))
        return reader.Fault("pixelsPerUnit", "is above 0");
    settings.rect = Rectf(rect[0], rect[1], rect[2], rect[3]);
    settings.pivot = Vector2f(pivot[0], pivot[1]);
    settings.border = Vector4f(border[0], border[1], border[2], border[3]);
    return true;
}
}

// The result is false in every case, so that callers can write return ReportSettingsError(...).
bool ReportSettingsError(const PictureContent& content, const char* field, const char* message)
{
    ErrorString(FormatToString("%s: field '%s': %s", content.settingsFile.c_str(), field, message).c_str());
    return false;
}

const char* PictureNameFault(const core::string& picture)
{
    // With this start and the ending checked next, a "." or ".." folder can stand only between two
    // slashes, so the searches below for "/./" and "/../" are enough.
    if (std::strncmp(picture.c_str(), kArtFolder, std::strlen(kArtFolder)) != 0)
        return "a picture is a file of the content's \"Art\" folder (\"Art/...\")";
    if (!EndsWith(picture, ".svg") && !EndsWith(picture, ".png"))
        return "a picture is a \".svg\" or \".png\" file";
    // A backslash is refused as well, so '/' is the only separator the rest of the code has to
    // look for.
    if (std::strchr(picture.c_str(), '\\') != nullptr || std::strstr(picture.c_str(), "//") != nullptr ||
        std::strstr(picture.c_str(), "/./") != nullptr || std::strstr(picture.c_str(), "/../") != nullptr)
        return "a picture's path separates its folders with single '/' and has no \".\" or \"..\" folder";
    return nullptr;
}

// Expects content fresh from its defaults, since fields absent from the JSON are not reset. The
// paths are set before anything is read so that each later error can name them.
bool LoadPictureContent(const core::string& contentFolder, const core::string& picture, PictureContent& content)
{
    content.picture = picture;
    content.file = contentFolder + "/" + picture;
    // Drops the four characters of ".svg" or ".png": "Art/Tools/Pencil.svg" leads to
    // "Art/Tools/Pencil.json".
    content.settingsFile = content.file.substr(0, content.file.size() - 4) + ".json";
    core::string text;
    if (!FileExists(content.settingsFile) || !ReadWholeFile(content.settingsFile, text))
    {
        ErrorString(
            FormatToString("%s: the picture has no import settings: %s cannot be read", content.file.c_str(), content.settingsFile.c_str()).c_str());
        return false;
    }
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deeply nested input cannot exhaust the
    // call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        size_t line, column;
        // The parser gives only an offset into the text; this turns it into a position a person
        // can find in an editor.
        LineAndColumn(text, document.GetErrorOffset(), line, column);
        ErrorString(FormatToString("%s: invalid JSON at line %zu, column %zu: %s",
                                   content.settingsFile.c_str(),
                                   line,
                                   column,
                                   rapidjson::GetParseError_En(document.GetParseError()))
                        .c_str());
        return false;
    }
    if (!document.IsObject())
    {
        ErrorString(FormatToString("%s: the import settings are a JSON object", content.settingsFile.c_str()).c_str());
        return false;
    }
    PictureSettings& settings = content.settings;
    SettingsReader reader(content, document, "");
    const rapidjson::Value* sprite = nullptr;
    // The chain stops at the first fault, so one error is reported per load. The comma expression
    // stores the object and then tests Failed(), because a null pointer alone would only mean that
    // no sprite is wanted. CheckAllKnown comes last, when each known name has been asked for.
    if (!reader.Name("format", kFormats, settings.format) || !reader.Name("filter", kFilters, settings.filter) ||
        !reader.Name("wrap", kWraps, settings.wrap) || !reader.Flag("mipMaps", settings.mipMaps) || !reader.Flag("readable", settings.readable) ||
        (sprite = reader.Object("sprite"), reader.Failed()) || !reader.CheckAllKnown())
        return false;
    // Presence alone decides: an empty "sprite" object still asks for a sprite, with all defaults.
    settings.sprite = sprite != nullptr;
    return sprite == nullptr || ReadSpriteSettings(content, *sprite, settings);
}

// image must hold width x height pixels of 4 bytes each, in rows without gaps; the texture's size
// comes from it.
bool BuildPictureTexture(Texture2D& texture, const PictureContent& content, const PictureImage& image)
{
    const PictureSettings& settings = content.settings;
    const char* slash = std::strrchr(content.picture.c_str(), '/');
    // The part between the last slash and the extension. For "Art/Tools/Pencil.svg", 20 characters
    // long with the stem starting at 10, the length is 20 - 10 - 4 = 6. The name must contain a
    // slash, or the pointer would be null.
    const core::string stem(slash + 1, content.picture.size() - size_t(slash + 1 - content.picture.c_str()) - 4);
    texture.SetName(stem.c_str());
    ImageReference level;
    // A failure of either step is blamed on the format field, the one setting here that decides
    // how pixels are stored.
    if (!texture.InitTexture(image.width, image.height, settings.format, settings.mipMaps ? uint32_t(Texture2D::kMipChain) : 0u, 1, -1) ||
        !texture.GetWritableImageReference(level, 0, 0))
        return ReportSettingsError(content, "format", "the texture cannot be made in this format at the picture's size");
    // The source is described as RGBA32 whatever format the level has. The cast is needed because
    // ImageReference takes a writable pointer; the image is the source of the copy.
    level.BlitImage(ImageReference(image.width, image.height, image.width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(image.pixels.data())));
    // Must follow the copy, because the smaller levels are derived from level 0.
    texture.RebuildMipMap();
    // Stored as authored: the device the player runs on decides whether it can filter the format.
    GLTextureSettings& sampling = texture.GetSettings();
    sampling.m_FilterMode = settings.filter;
    // The one wrap setting applies to all three axes.
    sampling.m_WrapU = sampling.m_WrapV = sampling.m_WrapW = settings.wrap;
    texture.SetIsReadable(settings.readable);
    return true;
}

// The texture must already be built: the limits for the rectangle and the sprite's name are taken
// from it.
bool BuildPictureSprite(Sprite& sprite, Texture2D& texture, const PictureContent& content)
{
    const PictureSettings& settings = content.settings;
    const float width = float(texture.GetGLWidth()), height = float(texture.GetGLHeight());
    Rectf rect = settings.rect;
    // Only four zeros stand for the whole picture. A rectangle with a position but no size falls
    // through to the check below and is refused.
    if (rect == Rectf(0, 0, 0, 0))
        rect = Rectf(0, 0, width, height);
    else if (!(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 && rect.x + rect.width <= width && rect.y + rect.height <= height))
        return ReportSettingsError(
            content, "sprite.rect", FormatToString("the rectangle is not inside the picture of %g x %g pixels", width, height).c_str());
    const Vector4f& border = settings.border;
    // Opposite borders share one dimension: left and right of 10 each need 20 pixels, so a
    // rectangle 16 wide is refused. Borders that meet exactly are accepted.
    if (!(border.x >= 0 && border.y >= 0 && border.z >= 0 && border.w >= 0 && border.x + border.z <= rect.width &&
          border.y + border.w <= rect.height))
        return ReportSettingsError(content, "sprite.border", "the borders are 0 or more and fit inside the sprite's rectangle");
    sprite.SetName(texture.GetName());
    sprite.Initialize(
        &texture, rect, settings.pivot, 0, settings.meshType, border, false, settings.pixelsPerUnit, 0.25f, nullptr, nullptr, false, nullptr);
    // Done after Initialize, which has set up the pivot, rectangle and render data it works from.
    // PackSpriteAtlas repeats this step once a sprite has moved to a page.
    sprite.GetRenderData().RefreshUVs(true, sprite.m_Pivot, sprite.m_Rect);
    return true;
}
