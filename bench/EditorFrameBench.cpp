// The editor's frame while a finger draws, with 10, 100 and 1,000 finished strokes on the page, on
// the tablet's profile (2048 x 1536): the player runs the app's own editor scene with the bench
// probe, which draws the finished strokes again from stored points, and then measures 60 frames
// of a held, moving finger: the processor time of the engine's threads (every thread of the
// process but the software rasteriser's) and of the rasteriser's threads ("llvmpipe-N"), per frame.
// The floor is a bare OpenGL ES program (this program with "--editor-frame-floor") drawing what the
// probe wrote down of the same frame, each visible UI triangle and each stroke once: one draw per
// stroke, one per run of UI triangles of one texture, one clear, the same blending and depth test,
// the same textured fragment work, and the frame flushed as the player's present does. Its
// finished strokes are built once into a static buffer; only the growing stroke is built and
// uploaded each frame. Beside it the rebuild floor: the same program building every stroke's strip
// again each frame with the engine's line builder and uploading them all, as the line renderer's
// per-camera geometry jobs do for every visible line. Beside them the frame in which a stroke ends
// against an ordinary frame of the drawing, in one run of the editor.
// Run once: EditorFrameBench
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <dirent.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "bench/AppBundle.h"
#include "bench/BenchMain.h"
#include "bench/SurfacelessEGL.h"

namespace
{
using appbench::Reported;
using appbench::ReportedValue;
using appbench::Run;
constexpr int kSettleFrames = 15;
constexpr int kMeasureFrames = 60;
const char* s_Self = nullptr;

// ---- The player side -------------------------------------------------------------------------

// A bundle of the app's editor scene with the bench probe's objects first (its stroke count set).
// The finger goes down on the page on frame 120, well after the strokes are made (a second into
// the scene), and moves every frame (points from the top left, back and forth across the page).
std::string BuildBundle(int strokes)
{
    appbench::AppBundle spec;
    spec.scenes = {"Editor"};
    spec.probeScene = "Editor";
    spec.probeClass = "PictureBookTests.EditorFrameBenchProbe";
    spec.probeFields = "\"strokes\": " + std::to_string(strokes) + ", \"settleFrames\": " + std::to_string(kSettleFrames) +
                       ", \"measureFrames\": " + std::to_string(kMeasureFrames);
    constexpr int kDownFrame = 120;
    const int moves = kSettleFrames + kMeasureFrames + 20;
    std::ostringstream script;
    script << '@' << kDownFrame << " touch-down 1 300 250\n";
    for (int i = 1; i <= moves; ++i)
    {
        const int run = i % 120;
        script << '@' << kDownFrame + i << " touch-move 1 " << 300 + 6 * (run < 60 ? run : 120 - run) << ' ' << 250 + i << '\n';
    }
    script << '@' << kDownFrame + moves + 1 << " touch-up 1 300 250\n@" << kDownFrame + moves + 5 << " quit\n";
    spec.script = script.str();
    return appbench::BuildAppBundle("editorframebench", spec);
}

struct PlayerFrame
{
    double engineMs = -1.0, rasterMs = -1.0, wallMs = -1.0;
};

// The bundle of each stroke count (built once), and the frame file of its last run.
std::map<int, std::string> s_Bundles;
std::map<int, std::string> s_FrameFiles;

bool RunPlayer(int strokes, PlayerFrame& frame, std::string& failure)
{
    std::string& bundle = s_Bundles[strokes];
    if (bundle.empty())
        bundle = BuildBundle(strokes);
    if (bundle.empty())
    {
        failure = "the bench bundle could not be built";
        return false;
    }
    const std::string output = appbench::RunPlayer(bundle);
    frame.engineMs = ReportedValue(output, "app-note bench", "engine-ms-per-frame");
    frame.rasterMs = ReportedValue(output, "app-note bench", "raster-ms-per-frame");
    frame.wallMs = ReportedValue(output, "app-note bench", "wall-ms-per-frame");
    const std::string file = Reported(output, "app-note bench", "frame-file");
    if (frame.engineMs < 0.0 || frame.rasterMs < 0.0 || file.empty() ||
        Reported(output, "app-note bench", "strokes-ready") != std::to_string(strokes) ||
        Reported(output, "app-note bench", "held-throughout") != "True")
    {
        failure = "the probe did not report the frame: " + appbench::Tail(output);
        return false;
    }
    s_FrameFiles[strokes] = file;
    return true;
}

// ---- The floor -------------------------------------------------------------------------------

// Nanoseconds on a processor of the process's threads: the rasteriser's and all the others.
void ThreadTimes(long long& engine, long long& raster)
{
    engine = raster = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        long long onCpu = 0;
        std::ifstream(task + "/comm") >> name;
        std::ifstream(task + "/schedstat") >> onCpu;
        (name.rfind("llvmpipe", 0) == 0 ? raster : engine) += onCpu;
    }
    closedir(tasks);
}

struct UIRun
{
    int texture = 0, textureWidth = 1, textureHeight = 1;
    std::vector<float> vertices; // x, y, u, v, alpha
};

struct Stroke
{
    ColorRGBAf color;
    float width = 1.0f;
    std::vector<Vector3f> points;
    bool current = false;
};

// One drawn item of the frame, in order: a UI run or a stroke.
struct FrameItem
{
    int uiRun = -1;
    int stroke = -1;
};

struct FrameDescription
{
    int width = 0, height = 0;
    std::vector<UIRun> uiRuns;
    std::vector<Stroke> strokes;
    std::vector<FrameItem> items;
};

bool ReadFrame(const std::string& path, FrameDescription& frame)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "size")
            words >> frame.width >> frame.height;
        else if (kind == "ui")
        {
            int texture = 0, width = 0, height = 0, count = 0;
            words >> texture >> width >> height >> count;
            // Consecutive triangles of one texture are one draw.
            if (frame.items.empty() || frame.items.back().uiRun < 0 || frame.uiRuns[frame.items.back().uiRun].texture != texture)
            {
                frame.uiRuns.push_back(UIRun{texture, width, height, {}});
                frame.items.push_back(FrameItem{int(frame.uiRuns.size()) - 1, -1});
            }
            std::vector<float>& vertices = frame.uiRuns.back().vertices;
            for (int i = 0; i < 5 * count; ++i)
            {
                float value = 0.0f;
                words >> value;
                vertices.push_back(value);
            }
        }
        else if (kind == "stroke" || kind == "current")
        {
            Stroke stroke;
            int count = 0;
            words >> stroke.color.r >> stroke.color.g >> stroke.color.b >> stroke.color.a >> stroke.width >> count;
            stroke.current = kind == "current";
            for (int i = 0; i < count; ++i)
            {
                float x = 0.0f, y = 0.0f;
                words >> x >> y;
                stroke.points.push_back(Vector3f(x, y, 0.0f));
            }
            frame.strokes.push_back(stroke);
            frame.items.push_back(FrameItem{-1, int(frame.strokes.size()) - 1});
        }
    }
    return frame.width > 0 && frame.height > 0 && !frame.strokes.empty();
}

GLuint Program(const char* vertexSource, const char* fragmentSource)
{
    const auto compile = [](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

const char* kFragment = "#version 300 es\nprecision mediump float;\nuniform sampler2D tex;\nin vec2 uv;\nin vec4 colour;\nout vec4 target;\n"
                        "void main() { target = texture(tex, uv) * colour; }\n";
const char* kUIVertex =
    "#version 300 es\nuniform vec2 screen;\nlayout(location = 0) in vec2 position;\nlayout(location = 1) in vec2 uvIn;\n"
    "layout(location = 2) in float alpha;\nout vec2 uv;\nout vec4 colour;\n"
    "void main() { gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0); uv = uvIn; colour = vec4(1.0, 1.0, 1.0, alpha); }\n";
const char* kStrokeVertex = "#version 300 es\nuniform vec2 screen;\nlayout(location = 0) in vec3 position;\nlayout(location = 1) in vec4 colourIn;\n"
                            "layout(location = 2) in vec2 uvIn;\nout vec2 uv;\nout vec4 colour;\n"
                            "void main() { gl_Position = vec4(position.xy / screen * 2.0 - 1.0, 0.0, 1.0); uv = uvIn; colour = colourIn; }\n";

// Draws the described frame on a surfaceless context; rebuild builds every stroke's strip again
// each frame. Prints "floor engine-ms-per-frame", "floor raster-ms-per-frame"; 0 when it drew.
int RunFloor(const std::string& path, bool rebuild)
{
    FrameDescription frame;
    if (!ReadFrame(path, frame))
        return 1;
    SurfacelessEGL egl;
    if (!MakeSurfacelessEGLContext(egl))
        return 1;

    // The back buffer: colour and depth-stencil renderbuffers of the screen's size.
    GLuint framebuffer = 0, buffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, frame.width, frame.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, frame.width, frame.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 1;
    const GLuint uiProgram = Program(kUIVertex, kFragment), strokeProgram = Program(kStrokeVertex, kFragment);
    if (uiProgram == 0 || strokeProgram == 0)
        return 1;
    for (GLuint program : {uiProgram, strokeProgram})
    {
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "screen"), float(frame.width), float(frame.height));
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
    }

    // A texture of each UI run's size (opaque grey with a gradient), and a white one for strokes.
    const auto makeTexture = [](int width, int height) {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = uint8_t(i / 4 % 251);
            pixels[i + 1] = 200;
            pixels[i + 2] = uint8_t(i / 4 / width % 253);
            pixels[i + 3] = 255;
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    };
    std::map<int, GLuint> textures;
    std::vector<GLuint> uiTextures;
    std::vector<GLint> uiFirst;
    std::vector<float> uiVertices;
    for (const UIRun& run : frame.uiRuns)
    {
        if (textures.find(run.texture) == textures.end())
            textures[run.texture] = makeTexture(run.textureWidth, run.textureHeight);
        uiTextures.push_back(textures[run.texture]);
        uiFirst.push_back(GLint(uiVertices.size() / 5));
        uiVertices.insert(uiVertices.end(), run.vertices.begin(), run.vertices.end());
    }
    const GLuint whiteTexture = makeTexture(4, 4);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    const std::vector<uint8_t> white(4 * 16, 255);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, white.data());

    GLuint arrays[2] = {}, vertexBuffers[3] = {};
    glGenVertexArrays(2, arrays);
    glGenBuffers(3, vertexBuffers);
    glBindVertexArray(arrays[0]);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices.size() * sizeof(float)), uiVertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(16));

    // The strokes' strips, one line parameter block each (its width and colour).
    std::vector<LineParameters*> parameters;
    std::vector<GLint> strokeFirst;
    std::vector<GLsizei> strokeCount;
    size_t totalVertices = 0;
    for (const Stroke& stroke : frame.strokes)
    {
        LineParameters* block = LineParameters::Create(kMemRenderer);
        block->widthMultiplier = stroke.width;
        block->SetStartColor(stroke.color);
        block->SetEndColor(stroke.color);
        parameters.push_back(block);
        const size_t count = LineBuilder::GetVertexCount(int32_t(stroke.points.size()), false, block->numCornerVertices, block->numCapVertices);
        strokeFirst.push_back(GLint(totalVertices));
        strokeCount.push_back(GLsizei(count));
        totalVertices += count;
    }
    std::vector<LineVertex> strokeVertices(totalVertices);
    const auto buildStroke = [&](size_t s) {
        uint8_t* out = reinterpret_cast<uint8_t*>(strokeVertices.data() + strokeFirst[s]);
        LineBuilder::Build(out,
                           *parameters[s],
                           kMatrix4x4Identity,
                           kMatrix4x4Identity,
                           frame.strokes[s].points.data(),
                           nullptr,
                           int32_t(frame.strokes[s].points.size()),
                           false,
                           0.0f);
    };
    for (size_t s = 0; s < frame.strokes.size(); ++s)
        buildStroke(s);
    glBindVertexArray(arrays[1]);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[1]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(totalVertices * sizeof(LineVertex)), strokeVertices.data(), rebuild ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(16));

    glViewport(0, 0, frame.width, frame.height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    const auto drawFrame = [&] {
        glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        if (rebuild)
        {
            for (size_t s = 0; s < frame.strokes.size(); ++s)
                buildStroke(s);
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[1]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(totalVertices * sizeof(LineVertex)), strokeVertices.data(), GL_STREAM_DRAW);
        }
        else
        {
            // The growing stroke only.
            for (size_t s = 0; s < frame.strokes.size(); ++s)
                if (frame.strokes[s].current)
                {
                    buildStroke(s);
                    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[1]);
                    glBufferSubData(GL_ARRAY_BUFFER,
                                    GLintptr(strokeFirst[s] * sizeof(LineVertex)),
                                    GLsizeiptr(strokeCount[s] * sizeof(LineVertex)),
                                    strokeVertices.data() + strokeFirst[s]);
                }
        }
        int bound = -1;
        for (const FrameItem& item : frame.items)
        {
            const int kind = item.uiRun >= 0 ? 0 : 1;
            if (kind != bound)
            {
                glUseProgram(kind == 0 ? uiProgram : strokeProgram);
                glBindVertexArray(arrays[kind]);
                if (kind == 1)
                    glBindTexture(GL_TEXTURE_2D, whiteTexture);
                bound = kind;
            }
            if (kind == 0)
            {
                glBindTexture(GL_TEXTURE_2D, uiTextures[item.uiRun]);
                glDrawArrays(GL_TRIANGLES, uiFirst[item.uiRun], GLsizei(frame.uiRuns[item.uiRun].vertices.size() / 5));
            }
            else
                glDrawArrays(GL_TRIANGLE_STRIP, strokeFirst[item.stroke], strokeCount[item.stroke]);
        }
        glFlush();
    };
    for (int i = 0; i < kSettleFrames; ++i)
        drawFrame();
    // The window starts and ends with every drawn frame finished, as the probe's read-backs do.
    long long engineStart = 0, rasterStart = 0, engineEnd = 0, rasterEnd = 0;
    glFinish();
    ThreadTimes(engineStart, rasterStart);
    for (int i = 0; i < kMeasureFrames; ++i)
        drawFrame();
    glFinish();
    ThreadTimes(engineEnd, rasterEnd);
    std::printf("floor engine-ms-per-frame %.4f\nfloor raster-ms-per-frame %.4f\nfloor draws-per-frame %zu\n",
                double(engineEnd - engineStart) / 1e6 / kMeasureFrames,
                double(rasterEnd - rasterStart) / 1e6 / kMeasureFrames,
                frame.items.size());
    for (LineParameters* block : parameters)
        LineParameters::Destroy(block);
    DestroySurfacelessEGLContext(egl);
    return 0;
}

bool RunFloorProcess(int strokes, bool rebuild, PlayerFrame& frame, std::string& failure)
{
    if (s_FrameFiles[strokes].empty())
    {
        PlayerFrame ignored;
        if (!RunPlayer(strokes, ignored, failure))
            return false;
    }
    const std::string output = Run("LIBGL_ALWAYS_SOFTWARE=1 '" + std::string(s_Self) + "' --editor-frame-floor '" + s_FrameFiles[strokes] + "'" +
                                   (rebuild ? " rebuild" : "") + " 2>&1");
    frame.engineMs = ReportedValue(output, "floor", "engine-ms-per-frame");
    frame.rasterMs = ReportedValue(output, "floor", "raster-ms-per-frame");
    if (frame.engineMs < 0.0 || frame.rasterMs < 0.0)
    {
        failure = "the floor did not draw: " + output;
        return false;
    }
    return true;
}

enum class Side
{
    kPlayer,
    kFloor,
    kRebuildFloor
};

// One run of the side: the iteration's time is the engine threads' (or the rasteriser's) processor
// time per frame; the other figures are counters.
template<Side side, bool raster>
void EditorFrame(benchmark::State& state)
{
    const int strokes = int(state.range(0));
    for (auto _ : state)
    {
        PlayerFrame frame;
        std::string failure;
        const bool ran =
            side == Side::kPlayer ? RunPlayer(strokes, frame, failure) : RunFloorProcess(strokes, side == Side::kRebuildFloor, frame, failure);
        if (!ran)
        {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime((raster ? frame.rasterMs : frame.engineMs) / 1e3);
        state.counters["engine_ms_per_frame"] = frame.engineMs;
        state.counters["raster_ms_per_frame"] = frame.rasterMs;
        if (frame.wallMs >= 0.0)
            state.counters["wall_ms_per_frame"] = frame.wallMs;
    }
}

void EditorFrameEngineCPU(benchmark::State& state)
{
    EditorFrame<Side::kPlayer, false>(state);
}
void EditorFrameEngineCPUFloor(benchmark::State& state)
{
    EditorFrame<Side::kFloor, false>(state);
}
void EditorFrameEngineCPURebuildFloor(benchmark::State& state)
{
    EditorFrame<Side::kRebuildFloor, false>(state);
}
void EditorFrameRasterCPU(benchmark::State& state)
{
    EditorFrame<Side::kPlayer, true>(state);
}
void EditorFrameRasterCPUFloor(benchmark::State& state)
{
    EditorFrame<Side::kFloor, true>(state);
}
// ---- The stroke's end ------------------------------------------------------------------------

// The frame in which a stroke ends (the page as shown is kept then, for a quit) against an
// ordinary frame of the drawing, both from one run of the player on the app's editor scene: 16
// strokes of 24 moves a frame each, 20 frames apart. Whichever of the two rows runs first runs the
// player; the other takes the same run's figure.
constexpr int kEndedStrokes = 16;

std::string StrokeEndBundle()
{
    appbench::AppBundle spec;
    spec.scenes = {"Editor"};
    spec.probeScene = "Editor";
    spec.probeClass = "PictureBookTests.StrokeEndBenchProbe";
    spec.probeFields = "\"strokes\": " + std::to_string(kEndedStrokes);
    std::ostringstream script;
    int frame = 120;
    for (int stroke = 0; stroke < kEndedStrokes; ++stroke, frame += 20)
    {
        const int y = 200 + 22 * stroke;
        script << '@' << frame << " touch-down 1 300 " << y << '\n';
        for (int move = 1; move <= 24; ++move)
            script << '@' << ++frame << " touch-move 1 " << 300 + 20 * move << ' ' << y + (move % 2) << '\n';
        script << '@' << ++frame << " touch-up 1 780 " << y << '\n';
    }
    script << '@' << frame + 10 << " quit\n";
    spec.script = script.str();
    return appbench::BuildAppBundle("strokeendbench", spec);
}

struct StrokeEndRun
{
    double strokeEndMs = -1.0, ordinaryMs = -1.0;
};

std::string s_StrokeEndBundle;
// The run whose other figure is still to be taken, if any.
bool s_StrokeEndPending = false;
StrokeEndRun s_StrokeEndRun;

bool TakeStrokeEndRun(StrokeEndRun& run, std::string& failure)
{
    if (s_StrokeEndPending)
    {
        s_StrokeEndPending = false;
        run = s_StrokeEndRun;
        return true;
    }
    if (s_StrokeEndBundle.empty())
        s_StrokeEndBundle = StrokeEndBundle();
    if (s_StrokeEndBundle.empty())
    {
        failure = "the stroke-end bundle could not be built";
        return false;
    }
    const std::string output = appbench::RunPlayer(s_StrokeEndBundle);
    run.strokeEndMs = ReportedValue(output, "app-note bench", "stroke-end-frame-ms");
    run.ordinaryMs = ReportedValue(output, "app-note bench", "ordinary-frame-ms");
    if (run.strokeEndMs < 0.0 || run.ordinaryMs < 0.0 || Reported(output, "app-note bench", "stroke-ends") != std::to_string(kEndedStrokes))
    {
        failure = "the probe did not report the strokes' ends: " + appbench::Tail(output);
        return false;
    }
    s_StrokeEndRun = run;
    s_StrokeEndPending = true;
    return true;
}

template<bool strokeEnd>
void StrokeEndFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        StrokeEndRun run;
        std::string failure;
        if (!TakeStrokeEndRun(run, failure))
        {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime((strokeEnd ? run.strokeEndMs : run.ordinaryMs) / 1e3);
    }
}
void StrokeEndFrameWall(benchmark::State& state)
{
    StrokeEndFrame<true>(state);
}
void OrdinaryDrawingFrameWall(benchmark::State& state)
{
    StrokeEndFrame<false>(state);
}
BENCHMARK(StrokeEndFrameWall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OrdinaryDrawingFrameWall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

#define EDITOR_FRAME_BENCHMARK(name) BENCHMARK(name)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
EDITOR_FRAME_BENCHMARK(EditorFrameEngineCPU);
EDITOR_FRAME_BENCHMARK(EditorFrameEngineCPUFloor);
EDITOR_FRAME_BENCHMARK(EditorFrameEngineCPURebuildFloor);
EDITOR_FRAME_BENCHMARK(EditorFrameRasterCPU);
EDITOR_FRAME_BENCHMARK(EditorFrameRasterCPUFloor);
} // namespace

int main(int argc, char** argv)
{
    s_Self = argv[0];
    if (argc >= 3 && std::strcmp(argv[1], "--editor-frame-floor") == 0)
    {
        SetCurrentThreadAsMainThread();
        InitializeMemory();
        return RunFloor(argv[2], argc >= 4 && std::strcmp(argv[3], "rebuild") == 0);
    }
    const int result = RunBenchmarks(argc, argv);
    for (const auto& bundle : s_Bundles)
        if (!bundle.second.empty())
            if (std::getenv("VZ_EDITOR_FRAME_KEEP") == nullptr)
                std::system(("rm -rf '" + bundle.second + "'").c_str());
    if (!s_StrokeEndBundle.empty() && std::getenv("VZ_EDITOR_FRAME_KEEP") == nullptr)
        std::system(("rm -rf '" + s_StrokeEndBundle + "'").c_str());
    return result;
}
