// The DSP network: units joined by connections, pulled once per block from the output's root
// unit; channel groups (a fader unit with the units added above it) and the built-in units.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKitInternal.h"

using namespace audiokit;

// Mixes by recursion: Read on a unit sums what its inputs deliver, hands the sum to Process and
// keeps the result for that tick, so a unit feeding several others is mixed once per block. The
// public DSP and ChannelGroup calls edit the same units and connections, and take the system's
// recursive mutex when they do. A group's sound flows from its fader up through its added units to
// m_Head, which feeds the parent's fader. Code that unlinks a unit must first move the heads that
// point at it, because the new head is found through the old links.
#define KIT_LOCK(system) std::lock_guard<std::recursive_mutex> kitLock((system)->m_Mutex)

// Formats into a fixed buffer, so text beyond 159 characters is cut off. The argument list is used
// up by the formatting, so a caller must not read from it again afterwards.
void audiokit::RecordCallV(const CallRecorder& recorder, const char* format, va_list arguments)
{
    // Without a recorder nothing is formatted, which keeps recording cheap when it is off.
    if (recorder.recorder == nullptr)
        return;
    char text[160];
    std::vsnprintf(text, sizeof(text), format, arguments);
    recorder.recorder(recorder.user, text);
}

void audiokit::RecordMixCall(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RecordCallV(s_MixCalls, format, arguments);
    va_end(arguments);
}

void VuzadAudioKitRecordMixCalls(VuzadAudioKitChannelCallRecorder recorder, void* user)
{
    // Passing a null recorder turns recording off, through the check in RecordCallV.
    s_MixCalls = {recorder, user};
}

// A connection is listed at both of its ends, so it leaves both lists before it is deleted.
// Afterwards the pointer is dead and the two vectors have changed: a loop over either list must
// stop or start afresh after this call.
void audiokit::Disconnect(Connection* connection)
{
    auto& inputs = connection->m_Output->m_Inputs;
    inputs.erase(std::remove(inputs.begin(), inputs.end(), connection), inputs.end());
    auto& outputs = connection->m_Input->m_Outputs;
    outputs.erase(std::remove(outputs.begin(), outputs.end(), connection), outputs.end());
    delete connection;
}

namespace
{
// A built-in unit's parameter: range and default.
struct BuiltinParameter
{
    const char* name;
    const char* label;
    float min;
    float max;
    float defaultValue;
};

// Only the first count entries of parameters are meaningful. The parameter calls check the index
// against count before they touch the array.
struct BuiltinType
{
    const char* name;
    int count;
    BuiltinParameter parameters[4];
};

// Indexed directly by the unit's m_Type, so the rows must stay in the order of the FMOD_DSP_TYPE
// values. Adding or moving a row changes which ranges and defaults a type gets.
const BuiltinType kBuiltinTypes[FMOD_DSP_TYPE_COUNT] = {
    {"Unknown", 0, {}},
    {"Mixer", 0, {}},
    {"Lowpass", 2, {{"Cutoff freq", "hz", 10, 22000, 5000}, {"Resonance", "", 0.1f, 10, 0.707f}}},
    {"Highpass", 2, {{"Cutoff freq", "hz", 10, 22000, 5000}, {"Resonance", "", 0.1f, 10, 0.707f}}},
    {"Echo", 4, {{"Delay", "ms", 10, 5000, 500}, {"Decay", "", 0, 1, 0.5f}, {"Dry mix", "", 0, 1, 1}, {"Wet mix", "", 0, 1, 1}}},
    {"Distortion", 1, {{"Level", "", 0, 1, 0.5f}}},
    {"SFX Reverb", 0, {}},
    {"Chorus", 0, {}},
};

// Biquad low- or high-pass coefficients for the cutoff and Q at the rate (the bilinear
// transform of the analogue second-order sections).
void MakeBiquad(BuiltinState& state, bool lowPass, float cutoff, float q, int rate)
{
    const double nyquist = 0.5 * rate;
    // The bilinear transform breaks down at half the rate, so the cutoff stays just below it. At a
    // rate of 22050 the limit is 10914.75 Hz, and a cutoff of 22000 is lowered to that.
    const double frequency = std::min(double(cutoff), nyquist * 0.99);
    const double w0 = 2.0 * M_PI * frequency / rate;
    // The floor on q prevents a division by zero.
    const double alpha = std::sin(w0) / (2.0 * std::max(0.1, double(q)));
    const double cosW0 = std::cos(w0);
    const double a0 = 1.0 + alpha;
    // The outer coefficients are half the middle one in size, with the sign turned for high-pass.
    // For a low-pass at a quarter of the rate with q 0.707, cosW0 is 0 and a0 about 1.707, giving
    // b0 and b2 about 0.293, b1 about 0.586, a1 0 and a2 about 0.172. A constant input then passes
    // at gain 1.
    const double b1 = lowPass ? 1.0 - cosW0 : -(1.0 + cosW0);
    const double b0 = lowPass ? b1 / 2.0 : -b1 / 2.0;
    state.b0 = float(b0 / a0);
    state.b1 = float(b1 / a0);
    state.b2 = float(b0 / a0);
    state.a1 = float(-2.0 * cosW0 / a0);
    state.a2 = float((1.0 - alpha) / a0);
}
}

namespace audiokit
{
// Needs m_Type set beforehand. It also fills the description, which is where getInfo and
// getNumParameters look for built-in and custom units alike.
void BuiltinDefaults(DSPUnit& unit)
{
    const BuiltinType& type = kBuiltinTypes[unit.m_Type];
    for (int i = 0; i < type.count; ++i)
        unit.m_Params[i] = type.parameters[i].defaultValue;
    std::snprintf(unit.m_Description.name, sizeof(unit.m_Description.name), "%s", type.name);
    unit.m_Description.numparameters = type.count;
}

// Works in place on interleaved samples and keeps its history in m_Builtin between blocks, so
// consecutive blocks join without a break. Reading a block twice would advance that history twice;
// the tick check in Read prevents this.
void BuiltinProcess(DSPUnit& unit, float* samples, unsigned int frames, int channels, int rate)
{
    BuiltinState& state = unit.m_Builtin;
    switch (unit.m_Type)
    {
        case FMOD_DSP_TYPE_LOWPASS:
        case FMOD_DSP_TYPE_HIGHPASS:
        {
            const float madeFor[3] = {unit.m_Params[0], unit.m_Params[1], float(rate)};
            // The coefficients are rebuilt only when cutoff, resonance or rate differ from those
            // they were made for. This is how a setParameter call takes effect at the next block
            // without touching the filter itself.
            if (std::memcmp(madeFor, state.madeFor, sizeof(madeFor)) != 0)
            {
                MakeBiquad(state, unit.m_Type == FMOD_DSP_TYPE_LOWPASS, unit.m_Params[0], unit.m_Params[1], rate);
                std::memcpy(state.madeFor, madeFor, sizeof(madeFor));
            }
            // Transposed direct form II, per channel.
            for (int c = 0; c < channels; ++c)
            {
                float z1 = state.z1[c];
                float z2 = state.z2[c];
                for (unsigned int f = 0; f < frames; ++f)
                {
                    float& x = samples[size_t(f) * size_t(channels) + size_t(c)];
                    // The order of these steps matters: z1 takes the old z2 before z2 is replaced,
                    // and both need the input, which x = y then overwrites because x refers to the
                    // sample itself.
                    const float y = state.b0 * x + z1;
                    z1 = state.b1 * x - state.a1 * y + z2;
                    z2 = state.b2 * x - state.a2 * y;
                    x = y;
                }
                state.z1[c] = z1;
                state.z2[c] = z2;
            }
            break;
        }
        case FMOD_DSP_TYPE_ECHO:
        {
            // The line holds the input plus the decayed echo, read back a delay later.
            const size_t delay = std::max<size_t>(1, size_t(std::lround(double(unit.m_Params[FMOD_DSP_ECHO_DELAY]) * rate / 1000.0)));
            // A new delay or channel count clears the line, so echoes still waiting in it are
            // lost. The position restarts too, since the old one could lie past the end of a
            // shorter line. At a rate of 48000 a delay of 500 ms is 24000 frames, or 48000 floats
            // in stereo.
            if (state.lineFrames != delay || state.line.size() != delay * size_t(channels))
            {
                state.line.assign(delay * size_t(channels), 0.0f);
                state.lineFrames = delay;
                state.at = 0;
            }
            const float decay = unit.m_Params[FMOD_DSP_ECHO_DECAYRATIO];
            const float dry = unit.m_Params[FMOD_DSP_ECHO_DRYMIX];
            const float wet = unit.m_Params[FMOD_DSP_ECHO_WETMIX];
            for (unsigned int f = 0; f < frames; ++f)
            {
                float* line = state.line.data() + state.at * size_t(channels);
                float* x = samples + size_t(f) * size_t(channels);
                for (int c = 0; c < channels; ++c)
                {
                    const float echo = line[c];
                    // The line must take the input before the next statement overwrites it with
                    // the output. With decay 0.5 and both mixes at 1, a single sample of 1 comes
                    // out as 1 at once, 1 after one delay, 0.5 after two and 0.25 after three.
                    line[c] = x[c] + echo * decay;
                    x[c] = x[c] * dry + echo * wet;
                }
                // The position counts frames, not floats, and wraps at the end of the line, so the
                // slot read next is the one written a full delay ago.
                state.at = state.at + 1 == delay ? 0 : state.at + 1;
            }
            break;
        }
        case FMOD_DSP_TYPE_DISTORTION:
        {
            // A soft clip whose knee sharpens with the level: y = x (1 + k) / (1 + k |x|).
            const float level = std::min(unit.m_Params[FMOD_DSP_DISTORTION_LEVEL], 0.999f);
            // Level 0 gives k = 0 and leaves the sound unchanged. Level 0.5 gives k = 2, so a
            // sample of 0.5 becomes 0.5 * 3 / 2 = 0.75, while a sample of 1 stays 1.
            const float k = 2.0f * level / (1.0f - level);
            for (size_t i = 0; i < size_t(frames) * size_t(channels); ++i)
                samples[i] = samples[i] * (1.0f + k) / (1.0f + k * std::fabs(samples[i]));
            break;
        }
        default: // mixer, reverb and chorus pass their input through
            break;
    }
}
}

// Returns a buffer the unit owns, valid until the unit is mixed again or its block size changes.
// The tick must differ from block to block, or the previous block's sound is returned again.
const float* DSPUnit::Read(uint64_t tick, unsigned int frames)
{
    const int channels = m_System->m_OutChannels;
    const size_t count = size_t(frames) * size_t(channels);
    // The length is compared as well, so a request for another block size is mixed anew instead of
    // being given a buffer of the wrong length.
    if (m_MixedTick == tick && m_Out.size() == count)
        return m_Out.data();
    if (m_Out.size() != count)
    {
        m_Out.assign(count, 0.0f);
        m_In.assign(count, 0.0f);
    }
    // A unit reached again while it is mixed (only a network that feeds back) reads as silence.
    if (m_Reading)
        return m_System->m_Silence.data();
    // Set before the inputs are read, because the recursion below may arrive back here.
    m_Reading = true;
    // An inactive unit does not read its inputs, so sources reachable only through it are not
    // rendered and do not advance during this time.
    if (!m_Active)
        std::fill(m_Out.begin(), m_Out.end(), 0.0f);
    else
    {
        std::fill(m_In.begin(), m_In.end(), 0.0f);
        for (size_t i = 0; i < m_Inputs.size(); ++i)
        {
            const Connection* connection = m_Inputs[i];
            DSPUnit& source = *connection->m_Input;
            // A channel with no units of its own mixes straight into this sum.
            if (source.m_Kind == Kind::kChannel && source.m_Inputs.empty() && source.m_Outputs.size() == 1)
            {
                if (source.m_Active)
                    source.m_SourceOf->Render(m_In.data(), frames, m_System->m_Clock, connection->m_Mix);
                // Marked as mixed even when inactive, as a normal Read would do.
                source.m_MixedTick = tick;
                continue;
            }
            const float* input = source.Read(tick, frames);
            const float mix = connection->m_Mix;
            for (size_t s = 0; s < count; ++s)
                m_In[s] += input[s] * mix;
        }
        // A channel whose unit has inputs arrives here by its own Read, and its sound is added to
        // the sum of those inputs.
        if (m_Kind == Kind::kChannel && m_SourceOf != nullptr)
            m_SourceOf->Render(m_In.data(), frames, m_System->m_Clock);
        Process(frames, channels);
    }
    // Cleared before returning, otherwise the unit would read as silence in later blocks.
    m_Reading = false;
    m_MixedTick = tick;
    return m_Out.data();
}

// Turns m_In into m_Out, which Read has already sized alike. Units with nothing to apply,
// including bypassed ones, copy their input through.
void DSPUnit::Process(unsigned int frames, int channels)
{
    // The fader returns before the bypass checks, so bypass has no effect on a group's volume or
    // mute.
    if (m_Kind == Kind::kFader)
    {
        const ChannelGroupImpl& group = *m_FaderOf;
        // The audibility factor only ranks voices for virtualisation; it does not scale the sound.
        const float gain = group.m_Mute ? 0.0f : group.m_Volume;
        for (size_t s = 0; s < m_In.size(); ++s)
            m_Out[s] = m_In[s] * gain;
        return;
    }
    if (m_Kind == Kind::kCustom && !m_Bypass && m_Description.read != nullptr)
    {
        // A callback that reports an error falls through to the copy below, so a failing custom
        // unit passes its input on and whatever it wrote to m_Out is overwritten.
        if (m_Description.read(&m_State, m_In.data(), m_Out.data(), frames, channels, channels) == FMOD_OK)
            return;
    }
    // Built-in units process in place, so the input has to be in m_Out first.
    std::copy(m_In.begin(), m_In.end(), m_Out.begin());
    if (m_Kind == Kind::kBuiltin && !m_Bypass)
        BuiltinProcess(*this, m_Out.data(), frames, channels, m_System->m_Rate);
}

// Appends to both lists without looking for an existing join, so connecting the same pair twice
// adds the input twice to the sum. The connection is freed by Disconnect. It does not test for
// loops either; addInput does that before calling.
Connection* DSPUnit::Connect(DSPUnit& input)
{
    Connection* connection = new Connection;
    connection->m_Input = &input;
    connection->m_Output = this;
    m_Inputs.push_back(connection);
    input.m_Outputs.push_back(connection);
    return connection;
}

void DSPUnit::DisconnectAll(bool inputs, bool outputs)
{
    // Takes the last entry each time because Disconnect removes it from this very list, so the
    // loop ends when the list is empty.
    while (inputs && !m_Inputs.empty())
        Disconnect(m_Inputs.back());
    while (outputs && !m_Outputs.empty())
        Disconnect(m_Outputs.back());
}

// Walks down the inputs, and a unit reaches itself. Callers use it before joining: if the planned
// input already reaches the unit it is to feed, the join would close a loop.
bool DSPUnit::Reaches(const DSPUnit* target) const
{
    if (this == target)
        return true;
    for (const Connection* connection : m_Inputs)
        if (connection->m_Input->Reaches(target))
            return true;
    return false;
}

// ---- DSP --------------------------------------------------------------------------------

Connection* audiokit::InsertAbove(DSPUnit& head, DSPUnit& unit)
{
    // The existing connections are redirected, not remade, so they keep their mix and their place
    // among the inputs of the units above. The head becomes input 0 of the new unit only if that
    // unit has no inputs yet, and code walking down a chain follows input 0.
    for (Connection* connection : head.m_Outputs)
    {
        connection->m_Input = &unit;
        unit.m_Outputs.push_back(connection);
    }
    head.m_Outputs.clear();
    return unit.Connect(head);
}

namespace
{
// The groups' and channels' heads that are the unit move to the unit's first input.
void ForgetAsHead(DSPUnit& unit)
{
    SystemImpl& system = *unit.m_System;
    DSPUnit* below = unit.m_Inputs.empty() ? nullptr : unit.m_Inputs[0]->m_Input;
    for (auto& group : system.m_Groups)
        if (group->m_Head == &unit)
            group->m_Head = below != nullptr ? below : group->m_Fader.get();
    for (auto& channel : system.m_ChannelPool)
        if (channel->m_Head == &unit)
            channel->m_Head = below != nullptr ? below : channel->m_Unit.get();
}
}

// Destroys the unit, so the handle is dead after success. Unlike remove, it does not join the
// unit's inputs to its outputs: what fed the chain through this unit is cut off.
FMOD_RESULT FMOD::DSP::release()
{
    DSPUnit* unit = Impl(this);
    SystemImpl* system = unit->m_System;
    KIT_LOCK(system);
    // Fader and channel units belong to their group or channel and cannot be released from
    // outside.
    if (unit->m_Kind != DSPUnit::Kind::kCustom && unit->m_Kind != DSPUnit::Kind::kBuiltin)
        return FMOD_ERR_INVALID_PARAM;
    // The channel playing the unit is stopped first, while the unit and its connections still
    // exist.
    if (unit->m_PlayedBy != nullptr)
        unit->m_PlayedBy->Stop(true);
    ForgetAsHead(*unit);
    unit->DisconnectAll(true, true);
    // The callback runs once the unit is out of the network but before its state is destroyed by
    // the erase below. Its result is ignored.
    if (unit->m_Kind == DSPUnit::Kind::kCustom && unit->m_Description.release != nullptr)
        unit->m_Description.release(&unit->m_State);
    auto& units = system->m_Units;
    units.erase(std::remove_if(units.begin(), units.end(), [unit](const std::unique_ptr<DSPUnit>& u) { return u.get() == unit; }), units.end());
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getSystemObject(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->m_System;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::addInput(FMOD::DSP* target, FMOD::DSPConnection** connection)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    // This also refuses a unit as its own input, since Reaches is true for the unit itself.
    if (target == nullptr || Impl(target)->Reaches(unit))
        return FMOD_ERR_INVALID_PARAM;
    Connection* made = unit->Connect(*Impl(target));
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

// Looks among the inputs first, then the outputs, and removes one connection per call; a pair
// joined twice needs two calls. A target that is not joined, or null, gives an error.
FMOD_RESULT FMOD::DSP::disconnectFrom(FMOD::DSP* target)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    for (Connection* connection : unit->m_Inputs)
        if (connection->m_Input == target)
        {
            // Returning at once is required, because Disconnect has just changed the vector being
            // walked.
            Disconnect(connection);
            return FMOD_OK;
        }
    for (Connection* connection : unit->m_Outputs)
        if (connection->m_Output == target)
        {
            Disconnect(connection);
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::DSP::disconnectAll(bool inputs, bool outputs)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    unit->DisconnectAll(inputs, outputs);
    return FMOD_OK;
}

// Takes the unit out of its chain but keeps it alive, so it can be added elsewhere. Its inputs are
// joined directly to its outputs: two inputs and three outputs give six new connections.
FMOD_RESULT FMOD::DSP::remove()
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    for (Connection* output : unit->m_Outputs)
        for (Connection* input : unit->m_Inputs)
            output->m_Output->Connect(*input->m_Input)->m_Mix = output->m_Mix * input->m_Mix;
    ForgetAsHead(*unit);
    unit->DisconnectAll(true, true);
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getNumInputs(int* numinputs)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (numinputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numinputs = int(unit->m_Inputs.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getNumOutputs(int* numoutputs)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (numoutputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numoutputs = int(unit->m_Outputs.size());
    return FMOD_OK;
}

// Either result pointer may be null when only the other is wanted. The index follows the order of
// connecting and shifts down when an earlier input is disconnected.
FMOD_RESULT FMOD::DSP::getInput(int index, FMOD::DSP** input, FMOD::DSPConnection** inputconnection)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (index < 0 || size_t(index) >= unit->m_Inputs.size())
        return FMOD_ERR_INVALID_PARAM;
    if (input != nullptr)
        *input = unit->m_Inputs[size_t(index)]->m_Input;
    if (inputconnection != nullptr)
        *inputconnection = unit->m_Inputs[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getOutput(int index, FMOD::DSP** output, FMOD::DSPConnection** outputconnection)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (index < 0 || size_t(index) >= unit->m_Outputs.size())
        return FMOD_ERR_INVALID_PARAM;
    if (output != nullptr)
        *output = unit->m_Outputs[size_t(index)]->m_Output;
    if (outputconnection != nullptr)
        *outputconnection = unit->m_Outputs[size_t(index)];
    return FMOD_OK;
}

// Inactive means silence and unread inputs, whereas bypass lets the input through unprocessed.
FMOD_RESULT FMOD::DSP::setActive(bool active)
{
    return SetLocked(*Impl(this), &DSPUnit::m_Active, active);
}

FMOD_RESULT FMOD::DSP::getActive(bool* active)
{
    return GetLocked(*Impl(this), &DSPUnit::m_Active, active);
}

FMOD_RESULT FMOD::DSP::setBypass(bool bypass)
{
    RecordMixCall("setBypass(%d)", int(bypass));
    return SetLocked(*Impl(this), &DSPUnit::m_Bypass, bypass);
}

FMOD_RESULT FMOD::DSP::getBypass(bool* bypass)
{
    return GetLocked(*Impl(this), &DSPUnit::m_Bypass, bypass);
}

FMOD_RESULT FMOD::DSP::setParameter(int index, float value)
{
    // Recorded before the checks, so refused calls appear in the recording as well.
    RecordMixCall("setParameter(%d, %g)", index, double(value));
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (unit->m_Kind == DSPUnit::Kind::kCustom)
    {
        if (index < 0 || index >= unit->m_Description.numparameters)
            return FMOD_ERR_INVALID_PARAM;
        // A custom unit receives the value as given; range limits are left to its callback.
        // Without a callback the call succeeds and does nothing.
        return unit->m_Description.setparameter != nullptr ? unit->m_Description.setparameter(&unit->m_State, index, value) : FMOD_OK;
    }
    // NaN is refused here because clamping would let it through, its comparisons being false.
    if (unit->m_Kind != DSPUnit::Kind::kBuiltin || index < 0 || index >= kBuiltinTypes[unit->m_Type].count || std::isnan(value))
        return FMOD_ERR_INVALID_PARAM;
    const BuiltinParameter& parameter = kBuiltinTypes[unit->m_Type].parameters[index];
    // Out-of-range values are pulled to the nearest limit and still succeed: a cutoff of 30000 is
    // stored as 22000.
    unit->m_Params[index] = std::clamp(value, parameter.min, parameter.max);
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (unit->m_Kind == DSPUnit::Kind::kCustom)
    {
        if (index < 0 || index >= unit->m_Description.numparameters)
            return FMOD_ERR_INVALID_PARAM;
        // The callback writes its text here and not into the caller's buffer, whose length it is
        // not told. The copy below then cuts the text to fit.
        char text[32] = {};
        float got = 0.0f;
        const FMOD_RESULT result =
            unit->m_Description.getparameter != nullptr ? unit->m_Description.getparameter(&unit->m_State, index, &got, text) : FMOD_OK;
        // Written even when the callback fails, so the caller must look at the result before using
        // it. Without a callback the value is 0.
        if (value != nullptr)
            *value = got;
        if (valuestr != nullptr && valuestrlen > 0)
            std::snprintf(valuestr, size_t(valuestrlen), "%s", text);
        return result;
    }
    if (unit->m_Kind != DSPUnit::Kind::kBuiltin || index < 0 || index >= kBuiltinTypes[unit->m_Type].count)
        return FMOD_ERR_INVALID_PARAM;
    if (value != nullptr)
        *value = unit->m_Params[index];
    // Two decimals, cut to valuestrlen including the terminator: a resonance of 0.707 reads as
    // 0.71.
    if (valuestr != nullptr && valuestrlen > 0)
        std::snprintf(valuestr, size_t(valuestrlen), "%.2f", double(unit->m_Params[index]));
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getNumParameters(int* numparams)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (numparams == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numparams = unit->m_Description.numparameters;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (name != nullptr)
        std::memcpy(name, unit->m_Description.name, sizeof(unit->m_Description.name));
    if (version != nullptr)
        *version = unit->m_Description.version;
    if (channels != nullptr)
        *channels = unit->m_Description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getType(FMOD_DSP_TYPE* type)
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = unit->m_Type;
    return FMOD_OK;
}

// Clears history, not settings: a built-in unit loses its filter memory and echo line but keeps
// its parameters. A custom unit decides for itself in its callback.
FMOD_RESULT FMOD::DSP::reset()
{
    DSPUnit* unit = Impl(this);
    KIT_LOCK(unit->m_System);
    if (unit->m_Kind == DSPUnit::Kind::kCustom)
        return unit->m_Description.reset != nullptr ? unit->m_Description.reset(&unit->m_State) : FMOD_OK;
    unit->m_Builtin = BuiltinState();
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setUserData(void* userdata)
{
    return SetLocked(*Impl(this), &DSPUnit::m_UserData, userdata);
}

FMOD_RESULT FMOD::DSP::getUserData(void** userdata)
{
    return GetLocked(*Impl(this), &DSPUnit::m_UserData, userdata);
}

FMOD_RESULT FMOD::DSPConnection::getInput(FMOD::DSP** input)
{
    // The lock is reached through the connection's output, so the connection must still exist.
    // Disconnecting or releasing a unit at either end deletes it.
    Connection* connection = static_cast<Connection*>(this);
    KIT_LOCK(connection->m_Output->m_System);
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *input = connection->m_Input;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSPConnection::getOutput(FMOD::DSP** output)
{
    Connection* connection = static_cast<Connection*>(this);
    KIT_LOCK(connection->m_Output->m_System);
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = connection->m_Output;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSPConnection::setMix(float volume)
{
    RecordMixCall("setMix(%g)", double(volume));
    Connection* connection = static_cast<Connection*>(this);
    KIT_LOCK(connection->m_Output->m_System);
    // NaN would spread through the sum of the unit above. Negative values are accepted and invert
    // the input.
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    connection->m_Mix = volume;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSPConnection::getMix(float* volume)
{
    Connection* connection = static_cast<Connection*>(this);
    KIT_LOCK(connection->m_Output->m_System);
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = connection->m_Mix;
    return FMOD_OK;
}

// ---- Channel groups ---------------------------------------------------------------------

ChannelGroupImpl::ChannelGroupImpl(SystemImpl& system, const char* name)
    : m_System(&system)
    , m_Name(name != nullptr ? name : "")
    , m_Fader(std::make_unique<DSPUnit>(system, DSPUnit::Kind::kFader))
{
    m_Fader->m_FaderOf = this;
    std::snprintf(m_Fader->m_Description.name, sizeof(m_Fader->m_Description.name), "%s", "ChannelGroup");
    m_Head = m_Fader.get();
}

// Multiplies the pitches from this group up to the top: 0.5 inside a parent at 1.5 gives 0.75.
// Volume needs no such walk, because the sound passes through each parent's fader in turn.
float ChannelGroupImpl::EffectivePitch() const
{
    float pitch = 1.0f;
    for (const ChannelGroupImpl* group = this; group != nullptr; group = group->m_Parent)
        pitch *= group->m_Pitch;
    return pitch;
}

// One paused group on the way up is enough, while the group's own flag stays as set, so resuming a
// parent does not resume a child paused by itself.
bool ChannelGroupImpl::EffectivePaused() const
{
    for (const ChannelGroupImpl* group = this; group != nullptr; group = group->m_Parent)
        if (group->m_Paused)
            return true;
    return false;
}

namespace
{
// Joins child under parent: its head feeds the parent's fader.
void Attach(ChannelGroupImpl& parent, ChannelGroupImpl& child)
{
    if (child.m_Parent != nullptr)
    {
        auto& siblings = child.m_Parent->m_Groups;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &child), siblings.end());
        // Only the join to the old parent's fader is cut, since the head may also feed other
        // units. The break is needed because Disconnect changes the list being walked.
        for (Connection* connection : child.m_Head->m_Outputs)
            if (connection->m_Output == child.m_Parent->m_Fader.get())
            {
                Disconnect(connection);
                break;
            }
    }
    child.m_Parent = &parent;
    parent.m_Groups.push_back(&child);
    parent.m_Fader->Connect(*child.m_Head);
}

void StopAll(ChannelGroupImpl& group)
{
    // Works on a copy so that the loop stays valid if stopping a channel changes the group's list.
    const std::vector<ChannelImpl*> channels = group.m_Channels;
    for (ChannelImpl* channel : channels)
        if (channel->Live())
            channel->Stop(true);
    for (ChannelGroupImpl* child : group.m_Groups)
        StopAll(*child);
}
}

// Destroys the group and its fader but not the units added to it, which stay with the system,
// unlinked from one another. Channels and child groups move to the master group and so lose this
// group's volume, pitch and effects.
FMOD_RESULT FMOD::ChannelGroup::release()
{
    ChannelGroupImpl* group = Impl(this);
    SystemImpl* system = group->m_System;
    KIT_LOCK(system);
    if (group == system->m_Master)
        return FMOD_ERR_INVALID_PARAM;
    // What played into the group plays into the master group from now on.
    const std::vector<ChannelImpl*> channels = group->m_Channels;
    for (ChannelImpl* channel : channels)
        channel->SetGroup(*system->m_Master);
    // A copy, because Attach removes each child from the group's own list.
    const std::vector<ChannelGroupImpl*> children = group->m_Groups;
    for (ChannelGroupImpl* child : children)
        Attach(*system->m_Master, *child);
    if (group->m_Parent != nullptr)
    {
        auto& siblings = group->m_Parent->m_Groups;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    // Walks from the head down the first inputs and cuts each unit's outputs, which also separates
    // the group from its parent. It stops at the fader, whose inputs are not part of the group's
    // chain.
    for (DSPUnit* unit = group->m_Head; unit != nullptr;)
    {
        DSPUnit* below = unit == group->m_Fader.get() || unit->m_Inputs.empty() ? nullptr : unit->m_Inputs[0]->m_Input;
        unit->DisconnectAll(false, true);
        unit = below;
    }
    // The connections hold plain pointers, so none may be left on the fader when the erase below
    // destroys it.
    group->m_Fader->DisconnectAll(true, true);
    auto& groups = system->m_Groups;
    groups.erase(std::remove_if(groups.begin(), groups.end(), [group](const std::unique_ptr<ChannelGroupImpl>& g) { return g.get() == group; }),
                 groups.end());
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::addGroup(FMOD::ChannelGroup* child)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (child == nullptr || child == group->m_System->m_Master)
        return FMOD_ERR_INVALID_PARAM;
    // Starts at the group itself, so adding a group to itself or to one of its descendants is
    // refused. Otherwise the walks up m_Parent would not end.
    for (const ChannelGroupImpl* above = group; above != nullptr; above = above->m_Parent)
        if (above == child)
            return FMOD_ERR_INVALID_PARAM;
    Attach(*group, *Impl(child));
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::addDSP(FMOD::DSP* dsp, FMOD::DSPConnection** connection)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    // Both directions are tested: the first refuses a unit already fed by this chain, the second
    // one already inside it.
    if (dsp == nullptr || Impl(dsp)->Reaches(group->m_Head) || group->m_Head->Reaches(Impl(dsp)))
        return FMOD_ERR_INVALID_PARAM;
    // The new unit goes on top, so units process in the order they were added: fader, first unit,
    // second unit, then the parent's fader. The returned connection joins the old head to the new
    // unit.
    Connection* made = InsertAbove(*group->m_Head, *Impl(dsp));
    group->m_Head = Impl(dsp);
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getDSPHead(FMOD::DSP** dsp)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = group->m_Head;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getParentGroup(FMOD::ChannelGroup** parent)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (parent == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *parent = group->m_Parent;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setVolume(float volume)
{
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    // Negative volumes become 0, but there is no upper limit, so values above 1 amplify. The fader
    // picks the value up when the next block is mixed.
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_Volume, std::max(volume, 0.0f));
}

FMOD_RESULT FMOD::ChannelGroup::getVolume(float* volume)
{
    return GetLocked(*Impl(this), &ChannelGroupImpl::m_Volume, volume);
}

FMOD_RESULT FMOD::ChannelGroup::setPitch(float pitch)
{
    RecordMixCall("setPitch(%g)", double(pitch));
    // Written as a negated comparison so that NaN fails along with negative values. Zero is
    // allowed.
    if (!(pitch >= 0.0f) || std::isinf(pitch))
        return FMOD_ERR_INVALID_PARAM;
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_Pitch, pitch);
}

FMOD_RESULT FMOD::ChannelGroup::getPitch(float* pitch)
{
    return GetLocked(*Impl(this), &ChannelGroupImpl::m_Pitch, pitch);
}

FMOD_RESULT FMOD::ChannelGroup::setMute(bool mute)
{
    // Kept apart from the volume, so unmuting brings back the volume last set, even one set while
    // muted.
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_Mute, mute);
}

FMOD_RESULT FMOD::ChannelGroup::getMute(bool* mute)
{
    return GetLocked(*Impl(this), &ChannelGroupImpl::m_Mute, mute);
}

FMOD_RESULT FMOD::ChannelGroup::setPaused(bool paused)
{
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_Paused, paused);
}

FMOD_RESULT FMOD::ChannelGroup::getPaused(bool* paused)
{
    // Reports the group's own flag only; a pause inherited from a parent does not show here.
    return GetLocked(*Impl(this), &ChannelGroupImpl::m_Paused, paused);
}

FMOD_RESULT FMOD::ChannelGroup::setAudibilityFactor(float factor)
{
    RecordMixCall("setAudibilityFactor(%g)", double(factor));
    if (std::isnan(factor))
        return FMOD_ERR_INVALID_PARAM;
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_Audibility, std::clamp(factor, 0.0f, 1.0f));
}

FMOD_RESULT FMOD::ChannelGroup::setUserData(void* userdata)
{
    return SetLocked(*Impl(this), &ChannelGroupImpl::m_UserData, userdata);
}

FMOD_RESULT FMOD::ChannelGroup::getUserData(void** userdata)
{
    return GetLocked(*Impl(this), &ChannelGroupImpl::m_UserData, userdata);
}

FMOD_RESULT FMOD::ChannelGroup::getNumGroups(int* numgroups)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (numgroups == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numgroups = int(group->m_Groups.size());
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getGroup(int index, FMOD::ChannelGroup** child)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (child == nullptr || index < 0 || size_t(index) >= group->m_Groups.size())
        return FMOD_ERR_INVALID_PARAM;
    *child = group->m_Groups[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getNumChannels(int* numchannels)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (numchannels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numchannels = int(std::count_if(group->m_Channels.begin(), group->m_Channels.end(), [](const ChannelImpl* c) { return c->Live(); }));
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getChannel(int index, FMOD::Channel** channel)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (channel == nullptr || index < 0)
        return FMOD_ERR_INVALID_PARAM;
    for (ChannelImpl* c : group->m_Channels)
        if (c->Live() && index-- == 0)
        {
            *channel = c;
            return FMOD_OK;
        }
    return FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT FMOD::ChannelGroup::getName(char* name, int namelen)
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // A name too long for the buffer is cut and still terminated: a length of 4 leaves three
    // characters.
    std::snprintf(name, size_t(namelen), "%s", group->m_Name.c_str());
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::stop()
{
    ChannelGroupImpl* group = Impl(this);
    KIT_LOCK(group->m_System);
    // Reaches the child groups too, at whatever depth. The groups and their connections stay in
    // place.
    StopAll(*group);
    return FMOD_OK;
}
