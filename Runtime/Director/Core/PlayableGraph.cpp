/*
 * Runs a playable graph: keeps its list of playables and outputs, walks from each output's source
 * down through the inputs on a prepare pass, and frees playables in batches. PrepareFrame goes
 * output by output through PrepareOutput, then Traverse, VisitNode and TraverseInput call each
 * other down the tree, sharing one frame record that is rewritten for each child. Two counters tie
 * the passes together: m_FrameId stamps the nodes already visited, and m_ChangeCount invalidates
 * the settled marks that let a later pass skip work. Destruction has two steps, since scheduling
 * only cuts links and sets a flag while ProcessPendingDestroys frees the memory. Evaluate is the
 * complete manual sequence: pass, cycle check, output callbacks, notifications, destruction.
 */
#include "Runtime/Director/Core/PlayableGraph.h"
#include <utility>
#include <algorithm>
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The input a passthrough playable reached through port passes on: the one of that index, else 0.
int32_t PassthroughInput(const Playable& playable, int32_t port)
{
    // With two inputs, port 1 gives input 1 while ports 2 and -1 give input 0. With no inputs the
    // result is still 0, so callers check the input count before using it.
    return port >= 0 && port < playable.GetInputCount() ? port : 0;
}

// The path is a stack of the (playable, port) pairs above the current one; it is short (the
// graph's depth) and kept between searches, so a search allocates nothing once it has grown.
bool SearchCycle(PlayableGraph::CyclePath& path, Playable* playable, int32_t port)
{
    // The port is part of the key because a passthrough playable leads to a different input for
    // each port; meeting it again through another port is not yet a cycle.
    const PlayableGraph::CyclePath::value_type key(playable, port);
    if (std::find(path.begin(), path.end(), key) != path.end())
        return true;
    path.push_back(key);
    bool found = false;
    if (playable->HasFlag(kPlayablePassthrough))
    {
        if (playable->GetInputCount() > 0)
        {
            const PlayableInput& input = playable->GetInput(PassthroughInput(*playable, port));
            found = input.source != nullptr && SearchCycle(path, input.source, input.sourcePort);
        }
    }
    else
    {
        for (int32_t i = 0; i < playable->GetInputCount() && !found; ++i)
        {
            const PlayableInput& input = playable->GetInput(i);
            found = input.source != nullptr && SearchCycle(path, input.source, input.sourcePort);
        }
    }
    // A finished branch removes its own entry, so two branches sharing a playable are not mistaken
    // for a cycle. On success the entries stay behind, and HasCycle clears the path before its
    // next search.
    if (!found)
        path.pop_back();
    return found;
}

// The effective state of a node reached in parent state s: delayed while the node's own delay
// runs, else the node's own state under a playing parent.
int32_t EffectiveStateUnder(int32_t parentState, const Playable& node)
{
    // The order of the tests matters: a delayed parent wins over everything, and a running delay
    // shows as delayed even under a paused parent. Only a node with neither reaches the playing
    // test.
    if (parentState == kPlayStateDelayed)
        return kPlayStateDelayed;
    if (node.m_Delay > 0.0)
        return kPlayStateDelayed;
    if (parentState == kPlayStatePlaying && node.m_PlayState != kPlayStatePaused)
        return kPlayStatePlaying;
    return kPlayStatePaused;
}
}

void* AllocateDirectorRecord(size_t size)
{
    return GetDirectorManager().AllocateRecord(size);
}

// Returns the raw block only; the destructor must already have run, as DeleteDirectorRecord sees
// to.
void FreeDirectorRecord(void* memory)
{
    GetDirectorManager().FreeRecord(memory);
}

PlayableGraph::PlayableGraph(const char* name)
    : ListNode<PlayableGraph>(this)
    , m_PendingDestroy(kMemDirector)
    , m_CyclePath(kMemDirector)
    , m_Name(name != nullptr ? name : "", kMemDirector)
{
}

PlayableGraph::~PlayableGraph()
{
    // This body destroys no playables or outputs; that is the work of DestroyContents.
    RemoveFromList();
    if (m_HandleNode != nullptr)
        GetDirectorManager().ReleaseGraphNode(m_HandleNode);
    m_ScriptObject.Release();
}

HPlayableGraph PlayableGraph::GetHandle()
{
    // The handle node is acquired on first use and then kept until the destructor, so repeated
    // calls hand out the same node.
    if (m_HandleNode == nullptr)
        m_HandleNode = GetDirectorManager().AcquireGraphNode();
    m_HandleNode->m_Target = this;
    return HPlayableGraph{m_HandleNode, m_HandleNode->m_Version};
}

void PlayableGraph::AddPlayable(Playable& playable)
{
    playable.m_Graph = this;
    m_Playables.push_back(playable);
    // The count must match the list: Traverse uses it as the limit on path depth and HasCycle as
    // the size to reserve. DestroyNow takes it down again.
    ++m_PlayableCount;
    MarkTopologyDirty();
}

void PlayableGraph::AddOutput(PlayableOutput& output)
{
    m_OutputList.push_back(output);
    MarkTopologyDirty();
}

void PlayableGraph::QueueCommand(int32_t command)
{
    // The command carries a versioned handle instead of a pointer to the graph.
    GetDirectorManager().QueueCommand(command, GetHandle());
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // The check can only confirm or clear the flag here: a graph already marked as not thread-safe
    // is left so when it starts.
    if (HasFlag(kGraphThreadSafe))
        RecomputeThreadSafety();
    // A manual graph is marked as playing without a play command being queued.
    if (m_UpdateMode != kUpdateManual)
        QueueCommand(kCommandPlay);
    m_GraphFlags |= kGraphPlaying;
}

void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    QueueCommand(kCommandStop);
    m_GraphFlags &= ~kGraphPlaying;
}

void PlayableGraph::SetUpdateMode(int32_t mode)
{
    // A playing graph is stopped on the switch to manual, and switching back to another mode does
    // not start it again.
    if (mode == kUpdateManual)
        Stop();
    m_UpdateMode = mode;
}

void PlayableGraph::SetStage(int32_t stage)
{
    if (!IsPlaying() && stage != m_Stage)
        m_Stage = stage;
}

void PlayableGraph::MarkNotThreadSafe()
{
    // The flag is tested before it is cleared, so a playing graph queues the command on the first
    // call and not on repeats.
    if (HasFlag(kGraphPlaying) && HasFlag(kGraphThreadSafe))
        QueueCommand(kCommandClearThreadSafety);
    m_GraphFlags &= ~kGraphThreadSafe;
}

void PlayableGraph::RequestThreadSafetyUpdate()
{
    if (IsPlaying())
        QueueCommand(kCommandUpdateThreadSafety);
}

void PlayableGraph::RecomputeThreadSafety()
{
    // A graph with no playables counts as thread-safe.
    bool threadSafe = true;
    for (const ListNode<Playable>* node = m_Playables.first(); node != nullptr; node = m_Playables.next(node))
        threadSafe = threadSafe && node->GetOwner()->IsEffectivelyThreadSafe();
    m_GraphFlags = threadSafe ? (m_GraphFlags | kGraphThreadSafe) : (m_GraphFlags & ~kGraphThreadSafe);
}

void PlayableGraph::DestroyPlayable(const HPlayable& handle)
{
    // One command serves a whole batch: it is queued when the pending list goes from empty to
    // filled, and further requests join that batch. A handle that resolves to nothing leaves the
    // list empty and queues nothing.
    const bool wasEmpty = m_PendingDestroy.empty();
    ScheduleDestroy(handle);
    if (wasEmpty && !m_PendingDestroy.empty())
        QueueCommand(kCommandProcessDestroys);
}

void PlayableGraph::DestroySubgraph(const HPlayable& handle)
{
    const bool wasEmpty = m_PendingDestroy.empty();
    Playable* playable = handle.Get();
    if (playable != nullptr && !playable->HasFlag(kPlayableDestroyed))
    {
        playable->DisconnectFromConsumers();
        ScheduleSubgraphDestroy(*playable);
        MarkTopologyDirty();
    }
    if (wasEmpty && !m_PendingDestroy.empty())
        QueueCommand(kCommandProcessDestroys);
}

void PlayableGraph::ScheduleSubgraphDestroy(Playable& playable)
{
    // Inputs are scheduled before their consumer. If A has inputs B and C, which both read D, the
    // order is D, B, C, A; the destroyed flag keeps D from being scheduled a second time through
    // C.
    for (int32_t i = 0; i < playable.GetInputCount(); ++i)
    {
        Playable* input = playable.GetInput(i).source;
        if (input != nullptr && !input->HasFlag(kPlayableDestroyed))
            ScheduleSubgraphDestroy(*input);
    }
    // The inputs' destruction cut this playable's input slots; it is scheduled last.
    if (!playable.HasFlag(kPlayableDestroyed))
        ScheduleDestroy(playable.GetHandle());
}

void PlayableGraph::ScheduleDestroy(const HPlayable& handle)
{
    Playable* playable = handle.Get();
    if (playable == nullptr)
        return;
    // The playable stays allocated and in the graph's list after this, so pointers held by a
    // running pass remain valid until ProcessPendingDestroys.
    playable->DisconnectAllInputs();
    playable->DisconnectFromConsumers();
    playable->SetFlag(kPlayableDestroyed, true);
    m_PendingDestroy.push_back(handle);
    MarkTopologyDirty();
}

void PlayableGraph::ClearStaleOutputSources()
{
    for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node))
        node->GetOwner()->ClearStaleSource();
}

void PlayableGraph::DestroyNow(Playable& playable)
{
    // Destroy runs while the playable is still linked and counted, and unlinking comes before the
    // record is freed because the list node is part of the playable itself.
    playable.Destroy();
    playable.RemoveFromList();
    --m_PlayableCount;
    DeleteDirectorRecord(&playable);
}

void PlayableGraph::ProcessPendingDestroys()
{
    // Outputs are gone through before anything is freed, while a scheduled source can still be
    // read.
    ClearStaleOutputSources();
    dynamic_array<HPlayable> pending(kMemTempAlloc);
    // Emptying the member first means that a destroy requested while the loop runs starts a new
    // batch with its own command, and does not alter the array being walked.
    pending.swap(m_PendingDestroy);
    // Handles queued later must not sit in temporary memory, so the member is put back on the
    // director label after the swap.
    m_PendingDestroy.set_memory_label(kMemDirector);
    for (const HPlayable& handle : pending)
        if (Playable* playable = handle.Get())
            DestroyNow(*playable);
}

void PlayableGraph::DestroyContents()
{
    // Every playable is scheduled and then destroyed in list order, as a pending list of all of
    // them would be, without building that list.
    for (ListNode<Playable>* node = m_Playables.first(); node != nullptr; node = m_Playables.next(node))
    {
        Playable& playable = *node->GetOwner();
        playable.DisconnectAllInputs();
        playable.DisconnectFromConsumers();
        playable.SetFlag(kPlayableDestroyed, true);
    }
    MarkTopologyDirty();
    // Playables that were already pending go first; they are still in the list, so the loop below
    // takes what remains.
    ProcessPendingDestroys();
    // The loop ends because DestroyNow unlinks the playable it is given; the first node is fetched
    // afresh each time.
    while (ListNode<Playable>* node = m_Playables.first())
        DestroyNow(*node->GetOwner());
    DestroyOutputs();
}

void PlayableGraph::DestroyOutputs()
{
    while (ListNode<PlayableOutput>* node = m_OutputList.first())
    {
        PlayableOutput& output = *node->GetOwner();
        output.Destroy();
        output.RemoveFromList();
        DeleteDirectorRecord(&output);
    }
}

// The frame id is used as it stands and not advanced here. The caller must change it between
// passes, or VisitNode would take every node for one already visited.
void PlayableGraph::PrepareFrame(int32_t evaluationType, uint64_t clockPosition, int32_t sampleRate, bool onWorker, double delta)
{
    if (m_IsEvaluating)
    {
        VZ_REPORT(kModeError, "A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    m_IsEvaluating = true;
    // Only frame passes keep settled marks: the other passes send notifications to every playable.
    if (evaluationType != kEvaluateFrame)
        NoteChange();
    PlayableFrameData frameData;
    frameData.m_FrameId = m_FrameId;
    frameData.m_DeltaTime = delta;
    frameData.m_ClockPosition = clockPosition;
    frameData.m_SampleRate = sampleRate;
    frameData.m_EvaluationType = evaluationType;
    frameData.m_OnWorker = onWorker ? 1 : 0;
    m_LastDeltaTime = delta;
    if (m_OutputList.empty())
        VZ_REPORT(kModeWarning, "PlayableGraph being evaluated with no outputs. Playables will not be updated");
    // A graph without outputs warns on every pass, so it never counts as settled.
    const uint64_t changeCount = m_ChangeCount;
    bool settled = evaluationType == kEvaluateFrame && !m_OutputList.empty();
    int32_t index = 0;
    for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node), ++index)
    {
        frameData.m_Output = node->GetOwner();
        // The call stands before the && so that every output is prepared even after one was found
        // unsettled.
        settled = PrepareOutput(*node->GetOwner(), frameData, index) && settled;
    }
    // The mark is kept only if the counter did not move during the pass; a change made midway may
    // affect outputs that were already done.
    m_FrameSettledChangeCount = settled && m_ChangeCount == changeCount ? changeCount : kNotSettled;
    m_IsEvaluating = false;
}

bool PlayableGraph::PrepareOutput(PlayableOutput& output, PlayableFrameData& frameData, int32_t index)
{
    Playable* source = output.GetSourcePlayable();
    output.OnPrepareFrame(frameData);
    if (source == nullptr)
        return true;
    // The descent overwrites weights, speeds and states, so each output gets a copy; otherwise the
    // next output would start from the last node's values of this one.
    PlayableFrameData copy = frameData;
    PlayableTraverser traverser;
    PlayableVisit visit = {&copy, source, nullptr, index, copy.m_DeltaTime, 1.0f, false};
    const bool settled = Traverse(traverser, visit);
    // On a worker the traversal has stopped at the first playable that is not thread-safe.
    // Clearing the flag also queues a command if the graph is playing.
    if (!traverser.m_AllThreadSafe && frameData.m_OnWorker != 0)
        MarkNotThreadSafe();
    // A change noted anywhere in the tree has been passed up to the root visit, so one test covers
    // the whole tree.
    if (visit.m_Changed)
    {
        output.m_Dirty = true;
        MarkTopologyDirty();
    }
    return settled && traverser.m_AllThreadSafe && !visit.m_Changed;
}

// A frame pass may skip the inputs of a node that is not playing when its last visit found every
// input subtree settled under the same effective state and nothing in the graph changed since. A
// settled playable was reached once, is thread-safe and has no script callbacks (so no
// notification is due), is not passthrough, and its visit changed neither its play state, its
// delay nor its last effective and reported states: under a node that is not playing nothing
// advances, so its next visit would do nothing either. A node reached twice in a pass counts as a
// change, since skipping the subtree that holds it would hand its visit to the other path.
bool PlayableGraph::Traverse(PlayableTraverser& traverser, PlayableVisit& visit)
{
    Playable& node = *visit.m_Node;
    PlayableFrameData& frame = *visit.m_FrameData;
    // TraverseInput fills these fields for every other node; the root has no parent, so it gets
    // neutral values here. Its parent state stays at the record's default of playing, which lets
    // its own delay count down.
    if (visit.m_Parent == nullptr)
    {
        frame.m_EffectiveWeight = visit.m_InputWeight;
        frame.m_Weight = visit.m_InputWeight;
        frame.m_EffectiveParentDelay = 0.0;
        frame.m_EffectiveParentSpeed = 1.0f;
        const int32_t incoming = frame.m_EffectiveState;
        if (incoming == kPlayStatePaused)
            frame.m_EffectiveState = node.m_Delay > 0.0 ? kPlayStateDelayed : kPlayStatePaused;
        else if (incoming == kPlayStatePlaying)
            frame.m_EffectiveState = EffectiveStateUnder(kPlayStatePlaying, node);
        frame.m_EffectiveSpeed = float(node.m_Speed);
    }
    // The traverser is shared by the whole tree, so on a worker one unsafe node also stops its
    // later siblings. The test comes before the visit, so such a node is neither run nor stamped.
    traverser.m_AllThreadSafe = traverser.m_AllThreadSafe && node.IsEffectivelyThreadSafe();
    if (!traverser.m_AllThreadSafe && frame.m_OnWorker != 0)
        return false;
    // These values are taken before VisitNode, which can change them and clears the changed flag;
    // comparing them afterwards shows whether the visit did anything.
    const uint64_t changeCount = m_ChangeCount;
    const int8_t lastEffective = node.m_LastEffectiveState;
    const int8_t lastReported = node.m_LastReportedState;
    const double lastDelay = node.m_Delay;
    const int32_t lastPlayState = node.m_PlayState;
    const bool wasChanged = node.HasFlag(kPlayableChanged);
    // False means the node was already visited in this pass. A passthrough node still goes on,
    // since this port may lead to an input not yet reached.
    if (!VisitNode(visit) && !node.HasFlag(kPlayablePassthrough))
    {
        NoteChange();
        return false;
    }
    // A path longer than the graph's playable count repeats a node: only a cycle of passthrough
    // playables, which the frame stamp does not stop, gets here. The cycle check reports it.
    if (traverser.m_Depth >= m_PlayableCount)
    {
        // Once a cycle is known no new check is requested, which keeps the warning from being
        // repeated on every pass.
        if (!HasFlag(kGraphHasCycle))
            m_GraphFlags |= kGraphCheckCycles;
        return false;
    }
    // Read after the visit, because a delay that ran out there has replaced the effective state.
    const int32_t state = frame.m_EffectiveState;
    const bool mayStaySettled = frame.m_EvaluationType == kEvaluateFrame && state != kPlayStatePlaying && !node.HasFlag(kPlayablePassthrough);
    const bool quiet = mayStaySettled && node.IsEffectivelyThreadSafe() && !wasChanged && lastEffective == node.m_LastEffectiveState &&
                       lastReported == node.m_LastReportedState && lastDelay == node.m_Delay && lastPlayState == node.m_PlayState;
    // The mark vouches for the inputs only, so the result is still whether this node's own visit
    // was quiet.
    if (mayStaySettled && node.m_SettledState == state && node.m_SettledChangeCount == changeCount)
        return quiet;
    // Locals are needed because each child overwrites the shared record. With weight 0.5 and
    // inputs weighted 0.4 and 0.6, the children get 0.2 and 0.3; reading the record again would
    // give the second one 0.12.
    const float speed = frame.m_EffectiveSpeed;
    const float weight = frame.m_EffectiveWeight;
    const double delay = frame.m_EffectiveParentDelay + node.m_Delay * speed;
    bool inputsSettled = mayStaySettled;
    ++traverser.m_Depth;
    if (node.HasFlag(kPlayablePassthrough))
    {
        if (node.GetInputCount() > 0)
        {
            const PlayableInput input = node.GetInput(PassthroughInput(node, visit.m_Port));
            if (input.source != nullptr)
                TraverseInput(traverser, visit, input, state, speed, weight, delay);
        }
    }
    else
    {
        for (int32_t i = 0; i < node.GetInputCount(); ++i)
        {
            // The input is copied, so the slot's values hold even if code run during the child's
            // visit rearranges this node's inputs.
            const PlayableInput input = node.GetInput(i);
            if (input.source != nullptr)
                inputsSettled = TraverseInput(traverser, visit, input, state, speed, weight, delay) && inputsSettled;
        }
    }
    --traverser.m_Depth;
    inputsSettled = inputsSettled && m_ChangeCount == changeCount;
    // No effective state equals -1, so an unsettled node is walked again next time. The count
    // stored below is the one from before the visit.
    node.m_SettledState = inputsSettled ? int8_t(state) : int8_t(-1);
    node.m_SettledChangeCount = changeCount;
    return quiet && inputsSettled;
}

bool PlayableGraph::TraverseInput(PlayableTraverser& traverser, PlayableVisit& parentVisit, const PlayableInput& input, int32_t state, float speed,
                                  float weight, double delay)
{
    // Copying the visit hands down the delta time as the parent's visit left it: zero while the
    // parent's delay is running, or just the remainder when that delay ended in this pass.
    PlayableVisit child = parentVisit;
    child.m_Node = input.source;
    child.m_Parent = parentVisit.m_Node;
    child.m_Port = input.sourcePort;
    child.m_InputWeight = input.weight;
    PlayableFrameData& frame = *parentVisit.m_FrameData;
    frame.m_EffectiveWeight = input.weight * weight;
    frame.m_Weight = input.weight;
    frame.m_EffectiveParentDelay = delay;
    frame.m_ParentState = state;
    frame.m_EffectiveParentSpeed = speed;
    frame.m_EffectiveState = EffectiveStateUnder(state, *input.source);
    // Speeds multiply down the path: an input of speed 2 under an effective speed of 0.5 runs at
    // 1.
    frame.m_EffectiveSpeed = float(input.source->m_Speed * double(speed));
    const bool settled = Traverse(traverser, child);
    parentVisit.m_Changed = parentVisit.m_Changed || child.m_Changed;
    return settled;
}

bool PlayableGraph::VisitNode(PlayableVisit& visit)
{
    Playable& node = *visit.m_Node;
    PlayableFrameData& frame = *visit.m_FrameData;
    if (node.m_LastVisitedFrame == frame.m_FrameId)
        return false;
    node.m_LastVisitedFrame = frame.m_FrameId;
    // Play, stop and destroy passes update the play state but advance no time, run down no delay
    // and leave the changed flag for a later frame or manual pass.
    if (frame.m_EvaluationType != kEvaluateFrame && frame.m_EvaluationType != kEvaluateManual)
    {
        node.UpdatePlayState(visit);
        return true;
    }
    if (frame.m_ParentState == kPlayStatePlaying && node.m_Delay > 0.0)
    {
        // The delay runs in the parent's time. With delay 0.5, delta 1 and parent speed 2,
        // remaining is -1.5, and dividing by the speed leaves a delta of 0.75 for the node to
        // play.
        const double remaining = node.m_Delay - visit.m_DeltaTime * frame.m_EffectiveParentSpeed;
        if (remaining > 0.0)
        {
            node.m_Delay = remaining;
            visit.m_DeltaTime = 0.0;
        }
        else
        {
            node.m_PlayState = kPlayStatePlaying;
            node.m_Delay = 0.0;
            // The division cannot meet a zero speed: remaining would then equal the positive delay
            // and the branch above would have been taken.
            visit.m_DeltaTime = -remaining / frame.m_EffectiveParentSpeed;
            frame.m_EffectiveState = frame.m_ParentState;
        }
    }
    if (frame.m_ParentState == kPlayStateDelayed || node.m_Delay > 0.0)
    {
        node.UpdatePlayState(visit);
        // With a lead of 1, a delay of 2 sends nothing yet and a delay of 0.8 does, on each pass
        // while the node is still delayed.
        if (node.m_Delay <= node.m_PrepareDataLead)
            node.SendPrepareData(visit);
    }
    else if (frame.m_EffectiveState != kPlayStatePlaying)
        node.UpdatePlayState(visit);
    else
    {
        // Time moves first, so PrepareFrame sees the node at its new position. The effective speed
        // already includes the parents' speeds, which is why the delta is handed down unscaled.
        node.AdvanceTime(visit.m_DeltaTime * frame.m_EffectiveSpeed);
        node.UpdatePlayState(visit);
        node.PrepareFrame(visit);
    }
    if (node.HasFlag(kPlayableChanged))
    {
        // The flag is consumed here and travels up through the visits to PrepareOutput, which
        // marks the output dirty.
        visit.m_Changed = true;
        node.SetFlag(kPlayableChanged, false);
    }
    return true;
}

void PlayableGraph::Evaluate(uint64_t clockPosition, int32_t sampleRate, double delta)
{
    // Checked here as well as in PrepareFrame: carrying on would reach ProcessPendingDestroys and
    // free playables that the outer pass is still walking.
    if (m_IsEvaluating)
    {
        VZ_REPORT(kModeError, "A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    ++m_FrameId;
    PrepareFrame(kEvaluateManual, clockPosition, sampleRate, false, delta);
    // Comes after the pass, which can itself request a check. If there is a cycle, flushing and
    // callbacks are skipped, but notifications and pending destroys still go ahead.
    CheckCycles();
    if (!HasFlag(kGraphHasCycle))
    {
        FlushDirtyOutputs();
        dynamic_array<PlayableOutputCallback> callbacks(kMemTempAlloc);
        // Runs parallel to callbacks: owners[i] is the output that supplied callbacks[i].
        dynamic_array<PlayableOutput*> owners(kMemTempAlloc);
        for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node))
        {
            const size_t before = callbacks.size();
            node->GetOwner()->GetProcessCallbacks(callbacks);
            for (size_t i = before; i < callbacks.size(); ++i)
                owners.push_back(node->GetOwner());
        }
        dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
        for (int32_t stage = 0; stage < kStageCount; ++stage)
            for (size_t i = 0; i < callbacks.size(); ++i)
            {
                if (callbacks[i].stage != stage)
                    continue;
                // Each distinct callback runs once per stage with all its outputs. If X supplies
                // F, and Y supplies F and G, all at one stage, F gets X and Y, the second F is
                // skipped, and G gets Y.
                bool called = false;
                for (size_t j = 0; j < i && !called; ++j)
                    called = callbacks[j].stage == stage && callbacks[j].callback == callbacks[i].callback;
                if (called)
                    continue;
                outputs.clear();
                for (size_t j = i; j < callbacks.size(); ++j)
                    if (callbacks[j].stage == stage && callbacks[j].callback == callbacks[i].callback)
                        outputs.push_back(owners[j]);
                callbacks[i].callback(outputs);
            }
    }
    DeliverNotifications();
    m_GraphFlags &= ~kGraphEvaluateRequested;
    ProcessPendingDestroys();
    // Advanced again so that a later pass using the id as it stands does not find its nodes
    // already stamped.
    ++m_FrameId;
}

void PlayableGraph::CheckCycles()
{
    // The result is remembered in kGraphHasCycle, so the search runs again only after a topology
    // change or a request from Traverse.
    if (!HasFlag(kGraphCheckCycles))
        return;
    const bool cycle = HasCycle();
    m_GraphFlags = cycle ? (m_GraphFlags | kGraphHasCycle) : (m_GraphFlags & ~kGraphHasCycle);
    m_GraphFlags &= ~kGraphCheckCycles;
    if (cycle)
        VZ_REPORT(kModeWarning, "A cycle has been detected in an unnamed PlayableGraph; cycles are not supported.");
}

bool PlayableGraph::HasCycle()
{
    CyclePath& path = m_CyclePath;
    // Needed because a search that found a cycle leaves its path filled.
    path.clear();
    path.reserve(size_t(m_PlayableCount));
    for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node))
    {
        PlayableOutput& output = *node->GetOwner();
        Playable* source = output.GetSourcePlayable();
        if (source != nullptr && SearchCycle(path, source, output.m_SourcePort))
            return true;
    }
    return false;
}

void PlayableGraph::FlushDirtyOutputs()
{
    // Cleared first: an output marked again by another's source-changed hook keeps the flag, so
    // the next stage flushes it.
    m_GraphFlags &= ~kGraphOutputsDirty;
    for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node))
        node->GetOwner()->FlushDirty();
}

void PlayableGraph::DeliverNotifications()
{
    // Evaluate gets here after its pass has ended, so the recursion check no longer applies while
    // notifications are delivered.
    if (!HasFlag(kGraphNotificationsPending))
        return;
    for (ListNode<PlayableOutput>* node = m_OutputList.first(); node != nullptr; node = m_OutputList.next(node))
        node->GetOwner()->DeliverNotifications();
    m_GraphFlags &= ~kGraphNotificationsPending;
}
