#pragma once
// The audio kit: our own software mixer under the engine's sound code. A system object mixes, per
// block of the DSP buffer length at the software rate, every playing channel (linear-interpolation
// resampling, volume, mute, pan, 3D pan and spread, sample-exact start and end delays on the 64-bit
// DSP clock, loop points) through its channel group's DSP chain and volume up to the master group,
// and hands the block to its output: no sound (a thread that discards at real-time pace), a WAV
// file, SDL2 (for listening), the output recorder, or the manual clock of tests (no thread: a test
// renders exactly k blocks). Sounds are RIFF/WAVE (PCM, float) and Ogg Vorbis, found at the
// resource offset, or user sounds fed by a PCM read callback.
//
// Every call returns a result code, FMOD_OK on success; FMOD_ErrorString gives its text. DSP read
// callbacks run on the output's thread (the manual clock: the thread that renders; the WAV output
// on the virtual host clock: the thread calling update); file and PCM read callbacks of non-blocking
// opens on the kit's worker, a user stream's PCM reads on the output's thread; every other
// callback on the calling thread.
// The kit never logs: the one warning it has (a pass-through effect type) goes to the warning
// handler the engine installs.
#include <cstddef>
#include <cstdint>

typedef int FMOD_RESULT;
enum : FMOD_RESULT
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 10, // no free channel
    FMOD_ERR_FILE_BAD = 19,      // a file that cannot be read or whose data is cut short
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22, // a read that ended before the bytes asked for
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,            // data of a kind the kit does not decode
    FMOD_ERR_FILE_TIMEOUT = 30,      // a file that did not become readable in time
    FMOD_ERR_NO_OBJECT = 33,         // a callback without the object it works on
    FMOD_ERR_INVALID_HANDLE = 36,    // a channel that no longer plays, a released object
    FMOD_ERR_INVALID_PARAM = 37,     // an argument out of range or missing
    FMOD_ERR_INITIALIZED = 38,       // a call that is only allowed before init
    FMOD_ERR_OUTPUT_INIT = 40,       // the chosen output could not be started
    FMOD_ERR_UNINITIALIZED = 41,     // a call that needs init first
    FMOD_ERR_MEMORY = 43,            // an allocation failed
    FMOD_ERR_NOTREADY = 54,          // a sound still opening
    FMOD_ERR_PLUGIN_MISSING = 60,    // an output or DSP handle that names nothing registered
    FMOD_ERR_OUTPUT_DRIVERINIT = 60, // the same code from setDriver: the chosen driver could not be started
    FMOD_ERR_UNSUPPORTED = 80,       // an operation this kit does not offer
    FMOD_ERR_CALLBACK_FAILED = 81,   // a user callback answered an error
    FMOD_RESULT_TEXT_COUNT = 96,     // codes 0 to 95 have a text of their own
};
// The text of a result code; "Unknown error." for codes outside 0 to 95.
const char* FMOD_ErrorString(FMOD_RESULT result);

typedef unsigned int FMOD_MODE;
enum : FMOD_MODE
{
    FMOD_DEFAULT = 0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_NONBLOCKING = 0x10000,
    FMOD_OPENMEMORY_POINT = 0x10000000,
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0, // found from the data: RIFF/WAVE or Ogg Vorbis
    FMOD_SOUND_TYPE_WAV = 1,
    FMOD_SOUND_TYPE_OGGVORBIS = 2,
    FMOD_SOUND_TYPE_USER = 3,
    FMOD_SOUND_TYPE_FSB = 8, // the sample-bank format, which this kit does not read
};

enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

typedef unsigned int FMOD_TIMEUNIT;
enum : FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_PCM = 1,
    FMOD_TIMEUNIT_MS = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8, // bytes of the stored resource (the stream buffer's size)
};

enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_DSPCLOCK_START = 1, // the channel starts at this DSP clock
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,   // and stops at this one (0: never)
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3, // and pauses at this one (0: never)
    FMOD_DELAYTYPE_MAX = 4,
};

// Outputs: auto is what "--host-audio" names (a WAV file, SDL2) and, without it, no sound.
enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
    FMOD_OUTPUTTYPE_WAVWRITER = 3,
    FMOD_OUTPUTTYPE_SDL = 4,
    FMOD_OUTPUTTYPE_MANUALCLOCK = 5, // tests: no thread, VuzadAudioKitRenderBlocks mixes
    FMOD_OUTPUTTYPE_PLUGIN = 100,    // a registered output description
};

enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_STEREO_MATRIX = 7, // surround matrix-encoded into two channels: kept whatever the driver has
};

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2,
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
};

// Built-in DSP units (createDSPByType). Reverb and chorus pass their input through unchanged.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,      // passes its input through
    FMOD_DSP_TYPE_LOWPASS = 2,    // 0: cutoff Hz (10-22000, 5000), 1: resonance Q (0.1-10, 0.707)
    FMOD_DSP_TYPE_HIGHPASS = 3,   // 0: cutoff Hz (10-22000, 5000), 1: resonance Q (0.1-10, 0.707)
    FMOD_DSP_TYPE_ECHO = 4,       // 0: delay ms (10-5000, 500), 1: decay (0-1, 0.5), 2: dry (0-1, 1), 3: wet (0-1, 1)
    FMOD_DSP_TYPE_DISTORTION = 5, // 0: level (0-1, 0.5)
    FMOD_DSP_TYPE_REVERB = 6,
    FMOD_DSP_TYPE_CHORUS = 7,
    FMOD_DSP_TYPE_COUNT = 8,
};
enum
{
    FMOD_DSP_LOWPASS_CUTOFF = 0,
    FMOD_DSP_LOWPASS_RESONANCE = 1,
    FMOD_DSP_HIGHPASS_CUTOFF = 0,
    FMOD_DSP_HIGHPASS_RESONANCE = 1,
    FMOD_DSP_ECHO_DELAY = 0,
    FMOD_DSP_ECHO_DECAYRATIO = 1,
    FMOD_DSP_ECHO_DRYMIX = 2,
    FMOD_DSP_ECHO_WETMIX = 3,
    FMOD_DSP_DISTORTION_LEVEL = 0,
};

typedef unsigned int FMOD_MEMORY_TYPE;
enum : FMOD_MEMORY_TYPE
{
    FMOD_MEMORY_NORMAL = 0,
    FMOD_MEMORY_STREAM_FILE = 1,
    FMOD_MEMORY_STREAM_DECODE = 2,
    FMOD_MEMORY_OTHER = 3,
    FMOD_MEMORY_SAMPLEDATA = 4,
    FMOD_MEMORY_ALL = 0xFFFFFFFF,
};

struct FMOD_VECTOR
{
    float x, y, z;
};

struct FMOD_GUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

struct FMOD_REVERB_CHANNELPROPERTIES
{
    int direct; // millibels
    int room;   // millibels
    unsigned int flags;
    void* connectionPoint;
};

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class OutputRecorder;
}
struct FMOD_SOUND;
struct FMOD_CHANNEL;
struct FMOD_DSP_STATE;

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* pointer, FMOD_MEMORY_TYPE type);
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, int type, void* commanddata1, void* commanddata2);
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);

// The extended information of createSound: cbsize must be sizeof (216). Fields left zero take
// the kit's defaults; the rest of the record is reserved and must be zero.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;           // bytes of the resource (a file: 0 = to its end; memory: required)
    unsigned int fileoffset;       // where the resource starts in the file or memory block
    int numchannels;               // user sounds
    int defaultfrequency;          // user sounds
    FMOD_SOUND_FORMAT format;      // user sounds
    unsigned int decodebuffersize; // user sounds: frames per PCM read (at most 16384 bytes are asked for)
    FMOD_SOUND_TYPE suggestedsoundtype;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    void* userdata;                  // the sound's user data
    FMOD_FILE_OPENCALLBACK useropen; // file callbacks of this sound, in place of the system's
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    uint8_t reserved[128];
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "the extended information is 216 bytes");

// The output description of a registered output (the recorder): the kit calls init once with the
// format it would mix in, and the description may change it (float 32-bit is the only one taken).
struct FMOD_OUTPUT_DESCRIPTION
{
    const char* name;
    unsigned int version;
    int polling; // 0: callback driven
    FMOD_RESULT (*getnumdrivers)(int* numdrivers);
    FMOD_RESULT (*getdrivername)(int id, char* name, int namelen);
    FMOD_RESULT(*init)
    (int selecteddriver, unsigned int flags, int* outputrate, int outputchannels, FMOD_SOUND_FORMAT* outputformat, int dspbufferlength,
     int dspnumbuffers, void* extradriverdata);
};

struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                             int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);

// A custom DSP unit. channels 0 processes whatever channel count reaches it; a unit played on a
// channel (playDSP) generates that many channels (0: the output's).
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels;
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* userdata;
};

// What a DSP callback is handed: the unit (its user data through DSP::getUserData) and the
// unit's own data for its callbacks.
struct FMOD_DSP_STATE
{
    FMOD::DSP* instance;
    void* plugindata;
};

// The advanced settings record (128 bytes, cbSize says so): the thread stack sizes are kept; the
// kit's threads use the platform's default stacks when they are 0.
struct FMOD_ADVANCEDSETTINGS
{
    int cbSize;
    unsigned int stackSizeStream;
    unsigned int stackSizeNonBlocking;
    unsigned int stackSizeMixer;
    uint8_t reserved[112];
};
static_assert(sizeof(FMOD_ADVANCEDSETTINGS) == 128, "the advanced settings are 128 bytes");

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc,
                                   FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags);
FMOD_RESULT FMOD_System_Create(FMOD::System** system);
// The debug level: kept, never printed (the kit has no debug output of its own).
FMOD_RESULT FMOD_Debug_GetLevel(unsigned int* level);
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level);

// The kit's version: 1.00.00 (the engine prints it as "FMODEx/1.00.00").
constexpr unsigned int FMOD_VERSION = 0x00010000;

namespace FMOD
{
class System
{
public:
    // Before init.
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close, FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek,
                              int blockalign);
    FMOD_RESULT setStreamBufferSize(unsigned int size, FMOD_TIMEUNIT unit);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT setOutputByPlugin(unsigned int handle);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverCaps(int id, unsigned int* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, int* resamplemethod,
                                  int* bits);
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, int resamplemethod);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    FMOD_RESULT setAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings);
    FMOD_RESULT getAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings);
    FMOD_RESULT init(int maxchannels, unsigned int flags, void* extradriverdata);
    FMOD_RESULT close();
    FMOD_RESULT release();

    FMOD_RESULT getVersion(unsigned int* version);
    FMOD_RESULT update();
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createStream(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT registerDSP(FMOD_DSP_DESCRIPTION* description, unsigned int* handle);
    FMOD_RESULT createDSPByPlugin(unsigned int handle, DSP** dsp);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    // The DSP clock: output frames mixed since init, as its high and low 32-bit words.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);
    FMOD_RESULT getChannelsPlaying(int* channels);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

    // The output recorder: a registered output description ("VuzadAudioRenderer"), a recorder made
    // from it that keeps every mixed block instead of the normal output while it records, and the
    // switch back to the normal output.
    FMOD_RESULT registerOutput(const FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle);
    FMOD_RESULT createOutputRecorder(unsigned int handle, OutputRecorder** recorder);
    FMOD_RESULT setNormalOutput();

protected:
    System() = default;
    ~System() = default;
};

class OutputRecorder
{
public:
    // Mixed blocks go to the recorder (and the normal output gets silence) until setNormalOutput.
    FMOD_RESULT start();
    // Takes up to maxframes recorded frames (float, the output's channels interleaved).
    FMOD_RESULT read(float* out, unsigned int maxframes, unsigned int* frames);
    FMOD_RESULT getFormat(int* rate, int* channels, FMOD_SOUND_FORMAT* format);
    FMOD_RESULT release();

protected:
    OutputRecorder() = default;
    ~OutputRecorder() = default;
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    // The decoded samples (float, channels interleaved) from offset bytes; nothing in the second
    // part, the kit's data being one block. Streams cannot be locked.
    FMOD_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
    FMOD_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getSystemObject(System** system);

protected:
    Sound() = default;
    ~Sound() = default;
};

// A playing voice. A channel that has stopped (or ended) answers FMOD_ERR_INVALID_HANDLE until a
// later play takes its slot again.
class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    // The end callback: called once when the channel ends by itself (from the next System::update,
    // on its thread) or is stopped (from inside stop).
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getSystemObject(System** system);

protected:
    Channel() = default;
    ~Channel() = default;
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    // How audible the group is, 0 to 1: a ranking hint kept for choosing virtual voices; it does
    // not scale the group's sound.
    FMOD_RESULT setAudibilityFactor(float factor);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT stop();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain, joining its inputs to its outputs.
    FMOD_RESULT remove();
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    FMOD_RESULT reset();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    DSP() = default;
    ~DSP() = default;
};

class DSPConnection
{
public:
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};
}

// ---- The kit's own extensions -------------------------------------------------------------
// Where the one warning of a pass-through effect type goes (once per type and process); null
// writes it to standard error.
using VuzadAudioKitWarningHandler = void (*)(const char* message);
void VuzadAudioKitSetWarningHandler(VuzadAudioKitWarningHandler handler);

// The WAV file of a system's WAV output (before init); without it the auto output takes the file
// "--host-audio" names.
FMOD_RESULT VuzadAudioKitSetOutputFile(FMOD::System* system, const char* path);

// Manual clock: mixes exactly blocks blocks now, on the calling thread, writing them (float, the
// output's channels interleaved) to out when it is not null. Only with FMOD_OUTPUTTYPE_MANUALCLOCK.
FMOD_RESULT VuzadAudioKitRenderBlocks(FMOD::System* system, unsigned int blocks, float* out);

// Tests: the outputs whose bits (1 << output type) are set fail to start (the no-sound fallback of
// the engine's start-up). Process-wide.
void VuzadAudioKitFailOutputs(unsigned int outputTypeMask);

// Tests: the kit objects alive in the process (systems, groups, units, connections, channels,
// sounds, recorders).
int VuzadAudioKitLiveObjectCount();

// Tests: a driver of the fake driver list.
struct VuzadAudioKitDriver
{
    const char* name;
    FMOD_GUID guid;
    int rate;
    FMOD_SPEAKERMODE speakerMode;
};
// Tests: every output reports these drivers in place of its own one (count 0: its own again).
// Process-wide; the list is copied.
void VuzadAudioKitSetDrivers(const VuzadAudioKitDriver* drivers, int count);
// Tests: setSoftwareFormat refuses this rate (0: none) and setSpeakerMode the modes whose bits
// (1 << mode) are set. Process-wide.
void VuzadAudioKitRefuseSampleRate(int rate);
void VuzadAudioKitRefuseSpeakerModes(unsigned int modeMask);
// Tests: setDriver of a driver whose bit (1 << index) is set switches to it but cannot start it
// (the output is silent until another driver is chosen) and answers FMOD_ERR_OUTPUT_DRIVERINIT.
// Process-wide.
void VuzadAudioKitFailDrivers(unsigned int driverMask);
// Tests: the next count playSound calls of ready sounds answer FMOD_ERR_NOTREADY, as a kit whose
// streaming is overloaded does. Process-wide.
void VuzadAudioKitDeferPlays(int count);
// Tests: the system's next update raises its system callback with type 0, the device list changed.
void VuzadAudioKitRaiseDeviceListChanged(FMOD::System* system);

// Tests: every channel setter call (set3D..., setMute, setPosition, setDelay, setVolume and the
// rest) is told to the recorder as text, e.g. "setDelay(1, 0, 4800)", on the calling thread, before
// the call takes effect. Null stops recording. Process-wide.
typedef void (*VuzadAudioKitChannelCallRecorder)(void* user, const char* call);
void VuzadAudioKitRecordChannelCalls(VuzadAudioKitChannelCallRecorder recorder, void* user);

// Tests: every call that changes the mix of a channel group or unit (ChannelGroup::setPitch and
// setAudibilityFactor, DSP::setParameter and setBypass, DSPConnection::setMix) is told to the
// recorder as text, e.g. "setMix(0.5)", on the calling thread, before the call takes effect. Null
// stops recording. Process-wide.
void VuzadAudioKitRecordMixCalls(VuzadAudioKitChannelCallRecorder recorder, void* user);

// The kit reads at most this many bytes per call of a user sound's PCM read callback.
constexpr unsigned int kVuzadAudioKitMaxPCMRead = 16384;
