/*
 * Turns the JSON shader descriptions of a content folder into the program records and platform
 * blocks of a Shader. LoadShaderContents finds the descriptions and has each one parsed into a
 * ShaderContent, whose variants carry their joined GLSL text, optional Metal text, keywords and
 * passes. BuildShaderPrograms later takes one such content and a Shader that already has its
 * parsed form, writes the variants as blob entries and points the passes' records at them by
 * position. The first fault stops either step, after ShaderContent::ReportError has logged the
 * description's path and usually the field.
 */
#include "Tools/DataBuilder/Library/ShaderContent.h"
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <algorithm>
#include <cstring>
#include <set>
#include "Runtime/File/FileVFS.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/Library/ContentFile.h"

namespace
{
const char kShadersFolder[] = "Shaders";
const char kDescriptionSuffix[] = ".json";
const char kShaderKey[] = "shader";
const char kBuiltinKey[] = "builtin";
const char kVariantsKey[] = "variants";
const char kKeywordsKey[] = "keywords";
const char kGlslKey[] = "glsl";
const char kProgramTypeKey[] = "programType";
const char kPassesKey[] = "passes";
const char kMetalKey[] = "metal";
// One Metal text holds both stages; these entry names tell its vertex program from its fragment
// program.
const char kMetalVertexEntry[] = "vertexMain";
const char kMetalFragmentEntry[] = "fragmentMain";
// Metal programs number their vertex inputs from 13.
constexpr uint32_t kMetalFirstAttribute = 13;
// The input a vertex channel binds to: its own number, the skinning channels' inputs for blend
// weights and indices.
constexpr uint32_t kBlendWeightsChannel = 12;
constexpr uint32_t kBlendIndicesChannel = 13;
constexpr uint32_t kBlendWeightsInput = 29;
constexpr uint32_t kBlendIndicesInput = 30;
// The stage numbers serve both as indexes into a pass's programs and as bit positions in its
// program mask.
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;

// The channel bindings of a variant: every vertex channel its vertex stage reads, so that the
// draws (and the batches built for them) feed the program each input it declares.
std::vector<ShaderBlobChannel> VariantChannels(const ShaderContent::Variant& variant)
{
    std::vector<ShaderBlobChannel> channels;
    const uint32_t read = GetGlslVertexChannelsGLES(variant.text.data(), variant.text.size());
    for (uint32_t channel = 0; channel < 32; ++channel)
    {
        // Each set bit of the mask is one channel the text reads: a mask of binary 1001 gives
        // channels 0 and 3.
        if ((read & (1u << channel)) == 0)
            continue;
        // Channel 3 binds to input 3, but channel 12 goes to input 29 and channel 13 to input 30.
        const uint32_t input = channel == kBlendWeightsChannel ? kBlendWeightsInput : channel == kBlendIndicesChannel ? kBlendIndicesInput : channel;
        channels.push_back({channel, input});
    }
    return channels;
}

bool EndsWith(const core::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && std::strcmp(text.c_str() + text.size() - length, suffix) == 0;
}

// Fills one variant from its JSON entry, reading the files it names relative to the shader folder.
// It reports the first fault and returns false, and the variant may then be half filled.
bool ReadVariant(const ShaderContent& content, const core::string& folder, const rapidjson::Value& entry, rapidjson::SizeType index,
                 ShaderContent::Variant& variant)
{
    // Names the entry in error reports, such as "variants[2]"; the faults of one key add it, as in
    // "variants[2].glsl".
    const core::string field = FormatToString("%s[%u]", kVariantsKey, index);
    if (!entry.IsObject())
    {
        content.ReportError(field.c_str(), "a variant is an object with \"keywords\", \"glsl\" and optional \"programType\"");
        return false;
    }
    // Unknown keys are refused, because a misspelt optional key such as "keyword" would otherwise
    // be ignored and the variant built without it.
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member)
        if (std::strcmp(member->name.GetString(), kKeywordsKey) != 0 && std::strcmp(member->name.GetString(), kGlslKey) != 0 &&
            std::strcmp(member->name.GetString(), kProgramTypeKey) != 0 && std::strcmp(member->name.GetString(), kPassesKey) != 0 &&
            std::strcmp(member->name.GetString(), kMetalKey) != 0)
        {
            content.ReportError(field.c_str(), FormatToString("\"%s\" is not a part of a variant", member->name.GetString()).c_str());
            return false;
        }
    // A variant without this key belongs to every normal pass, which BuildShaderPrograms
    // recognises by the empty list. An empty array is therefore refused, as it would come to mean
    // the same.
    const auto passes = entry.FindMember(kPassesKey);
    if (passes != entry.MemberEnd())
    {
        bool valid = passes->value.IsArray() && !passes->value.Empty();
        // Testing the flag first stops the loop at the first bad element and keeps Size() from
        // being called on a value that is no array.
        for (rapidjson::SizeType k = 0; valid && k < passes->value.Size(); ++k)
            valid = passes->value[k].IsInt() && passes->value[k].GetInt() >= 0;
        if (!valid)
        {
            content.ReportError((field + "." + kPassesKey).c_str(), "the passes are an array of normal-pass numbers");
            return false;
        }
        for (rapidjson::SizeType k = 0; k < passes->value.Size(); ++k)
            variant.passes.push_back(passes->value[k].GetInt());
    }
    const auto keywords = entry.FindMember(kKeywordsKey);
    if (keywords != entry.MemberEnd())
    {
        // An empty array is allowed here and means a variant without keywords; an empty name is
        // not.
        bool valid = keywords->value.IsArray();
        for (rapidjson::SizeType k = 0; valid && k < keywords->value.Size(); ++k)
            valid = keywords->value[k].IsString() && keywords->value[k].GetStringLength() > 0;
        if (!valid)
        {
            content.ReportError((field + "." + kKeywordsKey).c_str(), "the keywords are an array of names");
            return false;
        }
        for (rapidjson::SizeType k = 0; k < keywords->value.Size(); ++k)
            variant.keywords.emplace_back(keywords->value[k].GetString());
    }
    const auto programType = entry.FindMember(kProgramTypeKey);
    if (programType != entry.MemberEnd())
    {
        // Negative numbers are refused because the type is later written as an unsigned value.
        if (!programType->value.IsInt() || programType->value.GetInt() < 0)
        {
            content.ReportError((field + "." + kProgramTypeKey).c_str(), "a program type is a non-negative integer");
            return false;
        }
        variant.programType = programType->value.GetInt();
    }
    const auto glsl = entry.FindMember(kGlslKey);
    // The key may hold one file name or a list of names. The pointer stays null when the key is
    // absent, and the flag then guards each later use of it.
    const rapidjson::Value* files = glsl != entry.MemberEnd() ? &glsl->value : nullptr;
    bool valid = files != nullptr && (files->IsString() || (files->IsArray() && !files->Empty()));
    for (rapidjson::SizeType f = 0; valid && files->IsArray() && f < files->Size(); ++f)
        valid = (*files)[f].IsString();
    if (!valid)
    {
        content.ReportError((field + "." + kGlslKey).c_str(), "a variant names its GLSL text's file, or the files it is joined from");
        return false;
    }
    // A single name is handled as a list of one, so both forms go through the same loop.
    const rapidjson::SizeType count = files->IsArray() ? files->Size() : 1;
    for (rapidjson::SizeType f = 0; f < count; ++f)
    {
        const rapidjson::Value& name = files->IsArray() ? (*files)[f] : *files;
        core::string text;
        const core::string path = folder + "/" + name.GetString();
        // An empty name would make the path the folder itself, so it is refused before reading. An
        // empty file counts as unreadable, which also means the text has a last character to look
        // at below.
        if (name.GetStringLength() == 0 || !ReadWholeFile(path, text) || text.empty())
        {
            content.ReportError((field + "." + kGlslKey).c_str(), FormatToString("the GLSL text '%s' cannot be read", path.c_str()).c_str());
            return false;
        }
        variant.text.append(text.c_str(), text.size());
        // Each part ends with a line break, so that the next part's first line cannot join the
        // last line of this one. A "#define" or "//" comment at the end of a file would otherwise
        // swallow it.
        if (variant.text.back() != '\n')
            variant.text += '\n';
    }
    const auto metal = entry.FindMember(kMetalKey);
    if (metal != entry.MemberEnd())
    {
        core::string text;
        // The path is built only from a string, since GetString() may not be called on another
        // kind of value.
        const core::string path = metal->value.IsString() ? folder + "/" + metal->value.GetString() : core::string();
        // An empty Metal file is refused because BuildShaderPrograms takes an empty Metal text to
        // mean that the variant has none.
        if (!metal->value.IsString() || metal->value.GetStringLength() == 0 || !ReadWholeFile(path, text) || text.empty())
        {
            content.ReportError((field + "." + kMetalKey).c_str(), "a variant names its Metal text's file, which must be readable");
            return false;
        }
        variant.metalText.assign(text.c_str(), text.size());
    }
    return true;
}

// Parses and checks one description. The content's path must be set beforehand: it is the file
// read here and the name in each error report.
bool LoadShaderContent(const core::string& folder, ShaderContent& content)
{
    core::string text;
    if (!ReadWholeFile(content.path, text))
    {
        content.ReportError(nullptr, "the shader description cannot be read");
        return false;
    }
    // The document lives in the content and not on this function's stack, because the shader's
    // fields stay in it as a pointer.
    rapidjson::Document& document = *content.document;
    // The iterative parser keeps deeply nested JSON from using up the call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        // The parser gives only a byte offset, which is turned into a line and column that an
        // editor can show.
        size_t line, column;
        LineAndColumn(text, document.GetErrorOffset(), line, column);
        content.ReportError(
            nullptr,
            FormatToString("invalid JSON at line %zu, column %zu: %s", line, column, rapidjson::GetParseError_En(document.GetParseError())).c_str());
        return false;
    }
    if (!document.IsObject())
    {
        content.ReportError(nullptr, "a shader description is a JSON object with \"shader\", \"variants\" and optional \"builtin\"");
        return false;
    }
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const char* key = member->name.GetString();
        if (std::strcmp(key, kShaderKey) != 0 && std::strcmp(key, kBuiltinKey) != 0 && std::strcmp(key, kVariantsKey) != 0)
        {
            content.ReportError(key, "is not a part of a shader description (\"shader\", \"builtin\", \"variants\")");
            return false;
        }
    }
    const auto shader = document.FindMember(kShaderKey);
    if (shader == document.MemberEnd() || !shader->value.IsObject())
    {
        content.ReportError(kShaderKey, "the shader's fields are a JSON object");
        return false;
    }
    // Points into the parsed document, so it is valid only as long as that document is kept and
    // its values are not changed.
    content.fields = &shader->value;
    const auto builtin = document.FindMember(kBuiltinKey);
    if (builtin != document.MemberEnd())
    {
        // Zero, negative and fractional numbers are refused, as are numbers beyond 64 bits.
        if (!builtin->value.IsInt64() || builtin->value.GetInt64() <= 0)
        {
            content.ReportError(kBuiltinKey, "a built-in row is named by its positive local identifier");
            return false;
        }
        content.builtinIdentifier = builtin->value.GetInt64();
    }
    const auto variants = document.FindMember(kVariantsKey);
    if (variants == document.MemberEnd() || !variants->value.IsArray() || variants->value.Empty())
    {
        content.ReportError(kVariantsKey, "a shader has an array of one or more variants");
        return false;
    }
    // The new variant is added before it is read, so after a failure the faulty one is the last in
    // the list. The reference to it is used only during the call, so later growth of the list does
    // no harm.
    for (rapidjson::SizeType i = 0; i < variants->value.Size(); ++i)
        if (!ReadVariant(content, folder, variants->value[i], i, content.variants.emplace_back()))
            return false;
    return true;
}
}

ShaderContent::ShaderContent()
    : document(new rapidjson::Document())
{
}

ShaderContent::~ShaderContent() = default;
// A growing vector moves its contents with this constructor. The parsed document keeps its place
// on the heap, so the pointer to the shader's fields still holds after the move.
ShaderContent::ShaderContent(ShaderContent&&) noexcept = default;

void ShaderContent::ReportError(const char* field, const char* message) const
{
    core::string text = path + ": ";
    // A null or empty field name leaves the field part out, for faults of the whole file: "path:
    // message" instead of "path: field 'variants': message".
    if (field != nullptr && field[0] != 0)
        text += FormatToString("field '%s': ", field);
    text += message;
    ErrorString(text.c_str());
}

// Appends to the list without clearing it. When a description fails, its unfinished content stays
// as the last element, so the list is of use only after a true result.
bool LoadShaderContents(const core::string& contentFolder, std::vector<ShaderContent>& out)
{
    const core::string folder = PathToAbsolutePath(contentFolder + "/" + kShadersFolder);
    // The set sorts the names, so the shaders come in the same order whatever order the file
    // system lists them in.
    std::set<core::string> names;
    GetFolderContentsAtPath(folder, names, kFolderNamesRelativeToBase, folder);
    for (const core::string& name : names)
    {
        // The folder also holds the texts that the descriptions name, so files with another suffix
        // are passed over.
        if (!EndsWith(name, kDescriptionSuffix))
            continue;
        ShaderContent& content = out.emplace_back();
        content.path = folder + "/" + name;
        if (!LoadShaderContent(folder, content))
            return false;
    }
    return true;
}

// Adds program records to the shader's normal passes and one or two platform blocks to the list.
// Without Metal, each use of a variant in a pass takes one GLSL entry, shared by both stages. With
// Metal it takes two positions: the third use has its vertex stage at 4 and its fragment stage at
// 5, in both blocks.
bool BuildShaderPrograms(Shader& shader, const ShaderContent& content, ShaderPlatformBlocks& blocks)
{
    SerializedShader& parsed = *shader.GetParsedForm();
    ShaderKeywordSpace& space = shader.GetKeywordSpace();
    // Metal texts come for every variant or none: the two blocks share the entries' positions.
    size_t withMetal = 0;
    // The count must be known before any entry is written, as it decides whether a use takes one
    // position or two.
    for (const ShaderContent::Variant& variant : content.variants)
        withMetal += variant.metalText.empty() ? 0 : 1;
    if (withMetal != 0 && withMetal != content.variants.size())
    {
        content.ReportError(kVariantsKey, "either every variant has a Metal text or none has");
        return false;
    }
    const bool metal = withMetal != 0;
    std::vector<std::vector<uint8_t>> entries, metalEntries;
    // Normal passes are numbered from 0 across all subshaders: if the first has two, the second's
    // first normal pass is number 2. Passes of other types take no number.
    int32_t normalPass = -1;
    for (SerializedSubShader& subShader : parsed.m_SubShaders)
        for (SerializedPass& pass : subShader.m_Passes)
        {
            if (pass.m_Type != kSerializedPassNormal)
                continue;
            ++normalPass;
            // Sets bits 1 and 2, which is 6, and keeps the bits that are already there.
            pass.m_ProgramMask |= (1u << kVertexStage) | (1u << kFragmentStage);
            for (const ShaderContent::Variant& variant : content.variants)
            {
                if (!variant.passes.empty() && std::find(variant.passes.begin(), variant.passes.end(), normalPass) == variant.passes.end())
                    continue;
                SerializedSubProgram record;
                // The position is taken before the entry is added, so it is where that entry will
                // land.
                record.m_BlobIndex = uint32_t(entries.size());
                // With two blocks the entry of the running platform tells the type.
                record.m_GpuProgramType = metal ? 0 : variant.programType;
                const std::vector<ShaderBlobChannel> channels = VariantChannels(variant);
                // The record and the blob entry below get the same channel list, so the two agree
                // on which inputs the program reads.
                for (const ShaderBlobChannel& channel : channels)
                    record.m_Channels.Bind(int32_t(channel.source), int32_t(channel.target), true, nullptr);
                // The record stores keywords as bits of the keyword space, while the entry below
                // stores their names. A negative result gives no bit to set.
                for (const core::string& keyword : variant.keywords)
                    if (const int32_t bit = space.global->Create(keyword.c_str()); bit >= 0)
                        record.m_KeywordSet.Enable(bit);
                // The entry is written anew for each pass, so a variant used in two passes takes
                // up positions in both.
                const std::vector<uint8_t> entry =
                    WriteSubProgramEntry(uint32_t(variant.programType), variant.keywords, {}, variant.text.data(), variant.text.size(), channels);
                entries.push_back(entry);
                if (metal)
                {
                    // The GLSL entry is added twice because Metal has separate vertex and fragment
                    // programs. The second copy keeps the fragment stage's position valid in the
                    // OpenGL ES block too.
                    entries.push_back(entry);
                    // A copy is shifted, so that the GLSL bindings stay as they are: input 0
                    // becomes 13 and input 3 becomes 16.
                    std::vector<ShaderBlobChannel> metalChannels = channels;
                    for (ShaderBlobChannel& channel : metalChannels)
                        channel.target += kMetalFirstAttribute;
                    // The vertex program must come before the fragment program, since the records
                    // below count on this order.
                    for (const auto& [type, name] : {std::pair<int32_t, const char*>{kShaderGpuProgramMetalVS, kMetalVertexEntry},
                                                     std::pair<int32_t, const char*>{kShaderGpuProgramMetalFS, kMetalFragmentEntry}})
                    {
                        const std::vector<uint8_t> blob = WriteMetalProgramBlob(name, variant.metalText.data(), variant.metalText.size());
                        // The channel list goes with both programs, and the type written here is
                        // the Metal one instead of the variant's own.
                        metalEntries.push_back(WriteSubProgramEntry(uint32_t(type), variant.keywords, {}, blob.data(), blob.size(), metalChannels));
                    }
                }
                for (int stage : {kVertexStage, kFragmentStage})
                {
                    // The list takes a copy of the record, so the step below changes only what the
                    // fragment stage gets. Without Metal both stages keep the same position.
                    pass.m_Programs[stage].m_SubPrograms.push_back(record);
                    if (metal && stage == kVertexStage)
                        ++record.m_BlobIndex;
                }
            }
        }
    // A variant naming a pass the shader does not have would silently never be compiled.
    for (size_t v = 0; v < content.variants.size(); ++v)
        for (const int32_t number : content.variants[v].passes)
            if (number > normalPass)
            {
                // The highest number is known only after all passes have been walked: a shader
                // with two normal passes ends at 1, so a variant naming pass 2 is refused. The
                // passes already hold their new records by then, but no platform block has been
                // added.
                content.ReportError(FormatToString("%s[%zu].%s", kVariantsKey, v, kPassesKey).c_str(),
                                    "the shader has no normal pass of this number");
                return false;
            }
    // The OpenGL ES block is added for every shader; the Metal block follows only when the
    // variants carry Metal texts.
    AddShaderPlatformBlock(blocks, GetShaderCompilerPlatform(kGfxRendererOpenGLES3x), BuildShaderProgramBlock(entries));
    if (metal)
        AddShaderPlatformBlock(blocks, GetShaderCompilerPlatform(kGfxRendererMetal), BuildShaderProgramBlock(metalEntries));
    return true;
}
