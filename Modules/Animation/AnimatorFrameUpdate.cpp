#include "Modules/Animation/AnimatorFrameUpdate.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationPasses.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/zezazor/AvatarPasses.h"
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"
#include "Modules/Animation/zezazor/SkeletonMatrixPose.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPose.h"

namespace za = zezazor::animation;

namespace
{
constexpr int32_t kMaxJobRanges = 16;
// The state machine messages the evaluation dispatches: enter, exit and update.
constexpr int32_t kStateUpdateMessages = za::kMessageEnter | za::kMessageExit | za::kMessageUpdate;

// Per job: what the workspace asks of the IK solve and the write-back in this call.
struct JobFlags
{
    bool firstSolve = false;
    bool solve = false;
    bool posePendingWrite = false;
};

// One call's jobs.
struct AnimatorUpdate
{
    explicit AnimatorUpdate(size_t outputCount)
        : jobs(kMemTempJobAlloc)
        , firstInputs(kMemTempJobAlloc)
        , flags(kMemTempJobAlloc)
        , fireEvents(kMemTempJobAlloc)
        , hasBehaviours(kMemTempJobAlloc)
        , ikJobs(kMemTempJobAlloc)
    {
        // One job per output at most: the jobs never move while they are built.
        jobs.reserve(outputCount);
        firstInputs.reserve(outputCount);
        flags.reserve(outputCount);
        ikJobs.reserve(outputCount);
    }

    dynamic_array<AnimatorJob> jobs;
    // Each job's first input, which its input list refers to until a further output of the same
    // Animator adds one (the list then moves into memory of its own): no allocation per job.
    dynamic_array<AnimatorJobInput> firstInputs;
    dynamic_array<JobFlags> flags;
    dynamic_array<uint8_t> fireEvents;
    dynamic_array<uint8_t> hasBehaviours;
    // Indices of the jobs of Animators with a human avatar.
    dynamic_array<int32_t> ikJobs;
};

AnimationPlayableOutput& AsAnimationOutput(PlayableOutput* output)
{
    return *static_cast<AnimationPlayableOutput*>(output);
}

Animator* TargetAnimatorOf(PlayableOutput* output)
{
    if (output == nullptr || output->m_Kind != kPlayableKindAnimation)
        return nullptr;
    AnimationPlayableOutput& animation = AsAnimationOutput(output);
    return animation.m_TargetObject != nullptr && animation.m_TargetObject->Is<Animator>() ? static_cast<Animator*>(animation.m_TargetObject)
                                                                                           : nullptr;
}

bool IsHumanAvatar(const Animator& animator)
{
    const zezazor::human::AvatarConstant* constant = animator.GetAvatarDataSet().m_AvatarConstant;
    return constant != nullptr && constant->IsHuman();
}

void AddInput(AnimatorJob& job, const AnimationPlayableOutput& output, Playable& source, const Animator& animator)
{
    AnimatorJobInput input;
    input.weight = output.GetWeight();
    input.source = source.GetHandle();
    if (&source == animator.GetControllerPlayable() && !job.inputs.empty())
        job.inputs.insert(job.inputs.begin(), input);
    else
        job.inputs.push_back(input);
}

void CollectAnimatorJobs(const AnimationOutputList& outputs, bool evaluate, bool force, AnimatorUpdate& update)
{
    for (PlayableOutput* entry : outputs)
    {
        Animator* animator = TargetAnimatorOf(entry);
        if (animator == nullptr)
            continue;
        AnimationPlayableOutput& output = AsAnimationOutput(entry);
        Playable* source = output.GetSourcePlayable() != nullptr ? output.GetAnimationSource() : nullptr;
        if (source == nullptr)
            continue;
        if (!animator->GetEnabled() && !force)
            continue;
        if (!animator->EnsureBound())
            continue;
        if (evaluate)
        {
            if (!animator->GetAvatarDataSet().m_MustEvaluate && animator->IsCulledEntirely())
                continue;
        }
        else if (!animator->IsVisible())
            continue;

        // A further output of an Animator that already has a job in this call is one more input of it.
        AnimatorJob* existing = nullptr;
        if (animator->GetBoundOutputCount() > 1)
            for (AnimatorJob& job : update.jobs)
                if (job.animator == animator)
                    existing = &job;
        if (existing != nullptr)
        {
            AddInput(*existing, output, *source, *animator);
            continue;
        }

        AnimatorJob& job = update.jobs.emplace_back();
        job.animator = animator;
        job.transform = animator->GetGameObject()->QueryTransform()->GetTransformAccess();
        animator->GetStreamHandles().RefreshTransformAccess();
        job.avatarDataSet = &animator->GetAvatarDataSetForUpdate();
        job.sceneBinding = &animator->GetSceneBinding();
        job.constant = &animator->GetEvaluationConstant();
        AnimatorJobInput& first = update.firstInputs.emplace_back();
        first.weight = output.GetWeight();
        first.source = source->GetHandle();
        job.inputs.assign_external(&first, &first + 1);
        update.flags.emplace_back();
        if (evaluate)
        {
            update.fireEvents.push_back(animator->HasEvents() ? 1 : 0);
            update.hasBehaviours.push_back(animator->HasStateMachineBehaviours() ? 1 : 0);
        }
        if (!evaluate && IsHumanAvatar(*animator))
        {
            update.ikJobs.push_back(int32_t(update.jobs.size() - 1));
            update.flags.back().firstSolve = true;
            update.flags.back().solve = true;
        }
    }
}

// A parallel job over ranges of items, the range rule applied; inline without a job system. Each
// job takes the items of its own range, then those left in the others, so that a range whose
// thread starts late (or is slowed down) is finished by the threads that are done.
struct ParallelItems
{
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    void (*body)(void* context, int32_t item) = nullptr;
    void* context = nullptr;
};

void RunRange(void* userData, unsigned rangeIndex)
{
    ParallelItems& work = *static_cast<ParallelItems*>(userData);
    for (int32_t k = 0; k < work.rangeCount; ++k)
    {
        JobRange& range = work.ranges[(int32_t(rangeIndex) + k) % work.rangeCount];
        for (int64_t item = TakeFromJobRange(range); item >= 0; item = TakeFromJobRange(range))
            work.body(work.context, int32_t(item));
    }
}

void RunInParallel(int32_t itemCount, void (*body)(void*, int32_t), void* context)
{
    if (itemCount <= 0)
        return;
    if (!JobSystemExists())
    {
        for (int32_t i = 0; i < itemCount; ++i)
            body(context, i);
        return;
    }
    ParallelItems work;
    work.body = body;
    work.context = context;
    work.rangeCount = SplitWorkIntoJobRanges(work.ranges, itemCount, AnimatorJobsPerRange(itemCount));
    JobFence fence;
    ScheduleParallelForJob(fence, &RunRange, &work, work.rangeCount, nullptr);
    CompleteJobFence(fence);
}

// The world pose of the Animator's own Transform into the avatar's root transform.
void ReadRootWorldPose(AnimatorJob& job)
{
    if (job.transform.hierarchy == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(*job.transform.hierarchy, int32_t(job.transform.index), position, rotation);
    const Vector3f scale = CalculateLossyScale(*job.transform.hierarchy, int32_t(job.transform.index));
    zezazor::math::xform& root = job.avatarDataSet->m_RootX;
    root.t = zezazor::math::float3(position.x, position.y, position.z);
    root.q = zezazor::math::float4(rotation.x, rotation.y, rotation.z, rotation.w);
    root.s = zezazor::math::float3(scale.x, scale.y, scale.z);
}

void EvaluateAnimatorJob(void* context, int32_t index)
{
    AnimatorJob& job = static_cast<AnimatorUpdate*>(context)->jobs[size_t(index)];
    if (!job.IsValid())
        return;
    // A left-out pass reads nothing of the root: the animation pass reads its pose again.
    if (BeginRootMotionPass(*job.animator, job))
    {
        ReadRootWorldPose(job);
        EvaluateRootMotion(*job.animator, job);
    }
    if ((job.animator->GetCallbackFlags() & Animator::kInEvents) != 0 || !job.animator->HasEvents())
        return;
    for (const AnimatorJobInput& input : job.inputs)
        if (Playable* source = input.source.Get())
            if (source->m_Kind == kPlayableKindAnimation)
                static_cast<AnimationPlayable*>(source)->CollectAnimationEvents(job.events, 1.0f);
}

void ProcessAnimatorJob(void* context, int32_t index)
{
    AnimatorUpdate& update = *static_cast<AnimatorUpdate*>(context);
    AnimatorJob& job = update.jobs[size_t(index)];
    if (!job.IsValid())
        return;
    // Of this pass's work only the write of an Animator without a transform hierarchy reads the
    // root's pose (the root-motion steps read it themselves before they use it).
    if (!job.animator->GetHasTransformHierarchy())
        ReadRootWorldPose(job);
    ProcessAnimatorAnimationPass(*job.animator, job);
}

za::AvatarEvaluationContext AvatarContextOf(AnimatorJob& job)
{
    AvatarDataSet& set = *job.avatarDataSet;
    za::AvatarEvaluationContext context;
    context.m_Constant = set.m_AvatarConstant;
    context.m_Input = set.m_Input;
    context.m_Output = set.m_Output;
    context.m_Memory = set.m_Memory;
    context.m_Workspace = set.m_Workspace;
    return context;
}

void PrepareHumanPoseJob(void* context, int32_t item)
{
    AnimatorUpdate& update = *static_cast<AnimatorUpdate*>(context);
    AnimatorJob& job = update.jobs[size_t(update.ikJobs[size_t(item)])];
    if (!job.IsValid())
        return;
    za::PrepareIKGoals(AvatarContextOf(job), false);
}

void SolveIKJob(void* context, int32_t item)
{
    AnimatorUpdate& update = *static_cast<AnimatorUpdate*>(context);
    const size_t index = size_t(update.ikJobs[size_t(item)]);
    AnimatorJob& job = update.jobs[index];
    JobFlags& flags = update.flags[index];
    if (!job.IsValid() || !flags.solve)
        return;
    const za::AvatarEvaluationContext avatar = AvatarContextOf(job);
    za::ApplyIK(avatar, flags.firstSolve);
    za::WriteHumanPoseToSkeletonPose(avatar);
}

// An Animator without a transform hierarchy: the skeleton pose lives in its avatar output. The
// local pose is built from the evaluated values (a human avatar's bones and root node as the
// retargeting left them, other nodes over the avatar's skeleton pose; a generic avatar's root
// node at the root's world pose), its global form kept in the node matrices for skinning, and
// the exposed transforms written relative to the root node's pose.
void WriteOptimizedHierarchy(const Animator& animator, AvatarDataSet& set, const AnimatorBindingConstant& binding, uint64_t changeMask)
{
    za::AvatarOutput* output = set.m_Output;
    const zezazor::human::AvatarConstant* avatar = set.m_AvatarConstant;
    if (output == nullptr || output->m_Values == nullptr || output->m_LocalPose == nullptr || avatar == nullptr ||
        avatar->m_AvatarSkeleton.IsNull() || avatar->m_AvatarSkeletonPose.IsNull() || binding.m_ValueSet == nullptr)
        return;
    const zezazor::skeleton::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    zezazor::skeleton::SkeletonPose& local = *output->m_LocalPose;
    const uint32_t count =
        std::min({skeleton.m_Count, local.m_Count, avatar->m_AvatarSkeletonPose->m_Count, uint32_t(binding.m_ValueSet->m_NodeCount)});
    const bool human = IsHumanAvatar(animator);
    za::SkeletonPoseFromValueArray(count,
                                   *avatar->m_AvatarSkeletonPose,
                                   *output->m_Values,
                                   binding.m_ValueSet->m_NodeIndices,
                                   local,
                                   human ? avatar->m_HumanSkeletonReverseIndexArray.data() : nullptr,
                                   human ? 1u : 0u);
    if (!human && count > 0)
        local.m_X[0] = set.m_RootX;
    if (output->m_NodeMatrices != nullptr)
    {
        const uint32_t matrices = std::min(output->m_NodeMatrixCount, local.m_Count);
        zezazor::skeleton::SkeletonPoseToMatrices(local, output->m_NodeMatrices, matrices);
        zezazor::skeleton::ComputeSkeletonGlobalMatrices(skeleton, output->m_NodeMatrices, output->m_NodeMatrices);
    }
    // The root node holds the root pose: the root's world pose for a generic avatar, the avatar's
    // root transform for a human one.
    if (set.m_SkeletonBindings != nullptr && count > 0)
        WriteExposedTransformValues(*set.m_SkeletonBindings, skeleton, local, local.m_X[0], changeMask);
    // The skin matrices take this pose while the flag stands.
    set.m_WrittenThisFrame = true;
}

void WriteTransformsJob(AnimatorUpdate& update, size_t index)
{
    AnimatorJob& job = update.jobs[index];
    JobFlags& flags = update.flags[index];
    if (!flags.posePendingWrite)
        return;
    flags.posePendingWrite = false;
    if (!job.IsValid())
        return;
    Animator& animator = *job.animator;
    AvatarDataSet& set = *job.avatarDataSet;
    const AnimatorBindingConstant& binding = *job.sceneBinding->m_Constant;
    if (animator.GetHasTransformHierarchy())
    {
        // The root's own curves are the root-motion step's.
        Transform* root = GetTransformFromAccess(job.transform);
        if (IsHumanAvatar(animator) && set.m_SkeletonBindings != nullptr && set.m_Output != nullptr && set.m_Output->m_LocalPose != nullptr)
            WriteSkeletonPoseValues(*set.m_SkeletonBindings, *set.m_Output->m_LocalPose, 1, job.changeMask);
        if (set.m_Output != nullptr && set.m_Output->m_Values != nullptr)
            WriteTransformBindingValues(binding, *set.m_Output->m_Values, root, job.changeMask);
        return;
    }
    WriteOptimizedHierarchy(animator, set, binding, job.changeMask);
}

// Groups of jobs that share one Transform hierarchy: each group is written by one job, in order.
struct WriteBatches
{
    explicit WriteBatches(AnimatorUpdate& owner)
        : update(owner)
        , order(kMemTempJobAlloc)
        , starts(kMemTempJobAlloc)
    {
    }

    AnimatorUpdate& update;
    dynamic_array<int32_t> order;
    dynamic_array<int32_t> starts;
};

void GroupJobsByHierarchy(AnimatorUpdate& update, const int32_t* indices, size_t count, WriteBatches& batches)
{
    batches.order.assign(indices, indices + count);
    std::stable_sort(batches.order.begin(), batches.order.end(), [&](int32_t a, int32_t b) {
        return update.jobs[size_t(a)].transform.hierarchy < update.jobs[size_t(b)].transform.hierarchy;
    });
    batches.starts.clear();
    for (size_t i = 0; i < batches.order.size(); ++i)
        if (i == 0 || update.jobs[size_t(batches.order[i])].transform.hierarchy != update.jobs[size_t(batches.order[i - 1])].transform.hierarchy)
            batches.starts.push_back(int32_t(i));
    batches.starts.push_back(int32_t(batches.order.size()));
}

void WriteBatchJob(void* context, int32_t batch)
{
    WriteBatches& batches = *static_cast<WriteBatches*>(context);
    for (int32_t i = batches.starts[size_t(batch)]; i < batches.starts[size_t(batch) + 1]; ++i)
        WriteTransformsJob(batches.update, size_t(batches.order[size_t(i)]));
}

// The batches as parallel items: each batch is written by one thread, its jobs in order.
void RunWriteBatches(WriteBatches& batches)
{
    RunInParallel(int32_t(batches.starts.size()) - 1, &WriteBatchJob, &batches);
}

float AnimatorDeltaTime(const Animator& animator, float dt, float udt)
{
    return animator.GetUpdateMode() == Animator::kUpdateUnscaled && IsWorldPlaying() ? udt : dt;
}

void PrepareAnimatorJob(AnimatorJob& job, float deltaTime)
{
    AvatarDataSet& set = *job.avatarDataSet;
    if (set.m_Input != nullptr)
    {
        set.m_Input->m_DeltaTime = deltaTime;
        set.m_Input->m_LinearVelocityBlending = job.animator->GetLinearVelocityBlending();
    }
    job.animator->GetStreamHandles().ReadPropertyValues();
    set.m_WrittenThisFrame = false;
}

void EvaluatePart(const AnimationOutputList& outputs, bool force, float dt, float udt)
{
    // Outputs without a source still bind their target.
    for (PlayableOutput* entry : outputs)
        if (Animator* animator = TargetAnimatorOf(entry))
            if (entry->GetSourcePlayable() == nullptr || AsAnimationOutput(entry).GetAnimationSource() == nullptr)
                animator->EnsureBound();

    AnimatorUpdate update(outputs.size());
    CollectAnimatorJobs(outputs, true, force, update);
    if (update.jobs.empty())
        return;
    for (AnimatorJob& job : update.jobs)
        PrepareAnimatorJob(job, AnimatorDeltaTime(*job.animator, dt, udt));

    RunInParallel(int32_t(update.jobs.size()), &EvaluateAnimatorJob, &update);

    {
        NoImmediateDestructionScope noDestruction;
        for (size_t i = 0; i < update.jobs.size(); ++i)
        {
            AnimatorJob& job = update.jobs[i];
            if (update.fireEvents[i] != 0 && job.IsValid())
                FireAnimationEvents(*job.animator, job);
            if (update.hasBehaviours[i] != 0 && job.IsValid())
                DispatchStateMachineBehaviours(*job.animator, kStateUpdateMessages, job, -1);
        }
    }

    for (AnimatorJob& job : update.jobs)
    {
        Animator& animator = *job.animator;
        for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
            if (playable != nullptr && playable->IsValid())
                playable->EndFirstUpdate();
        if (!job.IsValid())
            continue;
        animator.ApplyRootMotion(job);
        if (!animator.IsVisible() && dt != 0.0f)
            job.avatarDataSet->m_MustEvaluate = false;
    }
}

bool AsksForBaseLayerIK(const AnimatorJob& job)
{
    const za::AvatarInput* input = job.avatarDataSet->m_Input;
    return input != nullptr && input->m_BeforeIKFlag;
}

bool LayerHasIKPass(const Animator& animator, int32_t layer)
{
    for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
    {
        if (playable == nullptr || !playable->IsValid() || layer >= playable->GetLayerCount())
            continue;
        if (playable->GetControllerConstant()->m_LayerArray[uint32_t(layer)]->m_IKPass)
            return true;
    }
    return false;
}

void WritePart(const AnimationOutputList& outputs, float dt)
{
    AnimatorUpdate update(outputs.size());
    CollectAnimatorJobs(outputs, false, false, update);
    if (update.jobs.empty())
        return;
    dynamic_array<int32_t> all(update.jobs.size(), 0, kMemTempJobAlloc);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int32_t(i);
    WriteBatches allBatches(update);
    GroupJobsByHierarchy(update, all.data(), all.size(), allBatches);
    WriteBatches ikBatches(update);
    GroupJobsByHierarchy(update, update.ikJobs.data(), update.ikJobs.size(), ikBatches);

    RunInParallel(int32_t(update.jobs.size()), &ProcessAnimatorJob, &update);
    int32_t passes = 0;
    for (size_t i = 0; i < update.jobs.size(); ++i)
    {
        const AnimatorJob& job = update.jobs[i];
        const int32_t count = job.animator->GetIKPassCount();
        passes = std::max(passes, count != 0 ? count : (job.avatarDataSet->m_Input != nullptr && AsksForBaseLayerIK(job) ? 1 : 0));
        update.flags[i].posePendingWrite = true;
    }

    if (!update.ikJobs.empty())
    {
        RunInParallel(int32_t(update.ikJobs.size()), &PrepareHumanPoseJob, &update);
        RunInParallel(int32_t(update.ikJobs.size()), &SolveIKJob, &update);
        RunWriteBatches(ikBatches);
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            for (int32_t index : update.ikJobs)
            {
                AnimatorJob& job = update.jobs[size_t(index)];
                if (!job.IsValid())
                    continue;
                const bool active = (pass == 0 && AsksForBaseLayerIK(job)) || LayerHasIKPass(*job.animator, pass);
                if (active)
                    RunIKPass(*job.animator, pass, job);
                if (job.IsValid())
                    update.flags[size_t(index)] = JobFlags{false, active, active};
            }
            RunInParallel(int32_t(update.ikJobs.size()), &SolveIKJob, &update);
            RunWriteBatches(ikBatches);
        }
    }

    RunWriteBatches(allBatches);

    NoImmediateDestructionScope noDestruction;
    for (AnimatorJob& job : update.jobs)
        FinishAnimatorFrame(*job.animator, dt);
}

}

NoImmediateDestructionScope::NoImmediateDestructionScope()
    : m_Previous(SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction))
{
}

NoImmediateDestructionScope::~NoImmediateDestructionScope()
{
    SetDisallowedOperations(m_Previous);
}

AnimatorJob::AnimatorJob()
    : inputs(kMemTempJobAlloc)
    , events(kMemTempJobAlloc)
{
}

bool AnimatorJob::IsValid() const
{
    return animator != nullptr && animator->HasEvaluationData();
}

int32_t AnimatorJobsPerRange(int32_t jobCount)
{
    return std::max(int32_t(std::ceil(std::sqrt(double(std::max(jobCount, 0))))), 1);
}

void PrepareStageCallback(const AnimationOutputList& outputs)
{
    UpdateAnimators(outputs, true, false, false);
}

void ProcessStageCallback(const AnimationOutputList& outputs)
{
    UpdateAnimators(outputs, false, true, false);
}

void UpdateAnimators(const AnimationOutputList& outputs, bool evaluate, bool write, bool force)
{
    float dt = 0.0f;
    if (!outputs.empty() && outputs[0] != nullptr && outputs[0]->m_Graph != nullptr)
        dt = float(outputs[0]->m_Graph->m_LastDeltaTime);
    const TimeManager* time = GetTimeManagerPtr();
    const float udt = time != nullptr ? time->GetFrameClock().unscaledDelta : 0.0f;
    if (evaluate)
        EvaluatePart(outputs, force, dt, udt);
    if (write)
        WritePart(outputs, dt);
}

void FireAnimationEvents(Animator& animator, AnimatorJob& job)
{
    if ((animator.GetCallbackFlags() & Animator::kInEvents) != 0)
        return;
    animator.SetCallbackFlag(Animator::kInEvents, true);
    for (const AnimationPlayableEvent& record : job.events)
    {
        if (!job.IsValid() || record.m_Clip == nullptr || !record.m_Fire)
            continue;
        // The state's values and int are the nine words of its state information.
        AnimatorStateInfo stateInfo;
        static_assert(sizeof(record.m_StateValues) + sizeof(record.m_StateInt) == sizeof(AnimatorStateInfo), "nine words");
        std::memcpy(static_cast<void*>(&stateInfo), record.m_StateValues, sizeof(record.m_StateValues));
        stateInfo.m_Loop = record.m_StateInt;
        const AnimatorClipInfo clipInfo{record.m_ClipInstanceID, record.m_Weight};
        AnimationClipEventRange range;
        range.time = record.m_Time;
        range.previousTime = record.m_PreviousTime;
        range.stateInfo = &stateInfo;
        range.clipInfo = &clipInfo;
        range.speed = record.m_Speed;
        record.m_Clip->FireEventsInRange(range, &animator, &FireAnimatorAnimationEvent, nullptr);
    }
    job.events.clear();
    animator.SetCallbackFlag(Animator::kInEvents, false);
}

bool DispatchStateMachineBehaviours(Animator& animator, int32_t messageMask, AnimatorJob& job, int32_t layerFilter)
{
    if (!animator.HasStateMachineBehaviours())
        return false;
    // A behaviour may change the Animator's controller playables: walk a copy.
    dynamic_array<AnimatorControllerPlayable*> playables(animator.GetControllerPlayables(), kMemTempAlloc);
    bool handled = false;
    for (AnimatorControllerPlayable* playable : playables)
    {
        if (playable == nullptr || playable->GetControllerConstant() == nullptr || !playable->HasBehaviours() || !playable->IsValid())
            continue;
        const HPlayable handle = playable->GetHandle();
        const za::ControllerConstant& constant = *playable->GetControllerConstant();
        for (int32_t layer = 0; layer < playable->GetLayerCount(); ++layer)
        {
            if (!handle.IsValid() || !job.IsValid() || playable->GetControllerWorkspace() == nullptr)
                break;
            if (layerFilter != -1 && layer != layerFilter)
                continue;
            const uint32_t machine = constant.m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
            const za::ControllerWorkspace& workspace = *playable->GetControllerWorkspace();
            if (machine >= workspace.m_StateMachineCount)
                continue;
            const za::StateMachineOutput& output = *workspace.m_StateMachineOutputs[machine];
            const struct
            {
                int32_t messages;
                int32_t slot;
            } reports[] = {
                {output.m_CurrentMessages, kStateInfoCurrent},
                {output.m_NextMessages, kStateInfoNext},
                {output.m_PreviousMessages, output.m_Interrupted ? kStateInfoInterrupted : kStateInfoPrevious},
            };
            for (const auto& report : reports)
            {
                const int32_t message = report.messages & messageMask;
                AnimatorStateInfo info;
                if (message == 0 || report.messages == za::kMessageNone || !playable->GetAnimatorStateInfo(layer, report.slot, info))
                    continue;
                // The player takes one message id at a time: each bit of the intersection in turn.
                for (int32_t bit = 1; bit <= message && handle.IsValid() && job.IsValid(); bit <<= 1)
                    if ((message & bit) != 0)
                        handled |= FireStateBehaviourMessage(playable->GetBehaviourPlayer(), info, layer, bit);
                if (!handle.IsValid() || !job.IsValid())
                    break;
            }
        }
    }
    return handled;
}

void RunIKPass(Animator& animator, int32_t layer, AnimatorJob& job)
{
    GameObject* gameObject = animator.GetGameObject();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kOnAnimatorIK.GetSupportedMessageMask()) != 0)
    {
        MessageData data(kOnAnimatorIK.parameterType, layer);
        gameObject->SendMessage(kOnAnimatorIK, data);
    }
    NoImmediateDestructionScope noDestruction;
    DispatchStateMachineBehaviours(animator, za::kMessageIK, job, layer);
}

void FinishAnimatorFrame(Animator& animator, float deltaTime)
{
    GameObject* gameObject = animator.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || !animator.HasEvaluationData())
        return;
    animator.SetCallbackFlag(Animator::kInApply, true);
    const AvatarDataSet& set = animator.GetAvatarDataSet();
    const AnimatorBindingConstant* binding = animator.GetSceneBinding().m_Constant;
    if (set.m_Output != nullptr && set.m_Output->m_Values != nullptr)
    {
        const za::ValueArray& values = *set.m_Output->m_Values;
        WriteFloatBindings(*binding, values);
        if (animator.HasEvaluationData())
        {
            binding = animator.GetSceneBinding().m_Constant;
            WriteIntegerBindings(*binding, values);
            WriteObjectBindings(*binding, values);
            if (Transform* transform = gameObject->QueryTransform())
                transform->QueueTransformChanges();
            if (deltaTime != 0.0f)
                animator.GetAvatarDataSetForUpdate().m_MustEvaluate = false;
        }
    }
    animator.SetCallbackFlag(Animator::kInApply, false);
}
