/*
 * Stores a group's settings and broadcasts when their effect may have changed, while
 * ComputeCanvasGroupAlpha combines the alphas on demand by walking up the transforms. No product
 * is cached here, so receivers of the message have to ask again.
 */
#include "Modules/UI/CanvasGroup.h"
#include <cmath>
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(UI::CanvasGroup)
VZ_IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasGroup)

MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kSendToScripts);

namespace
{
// NaN becomes 0, since fmax returns its other argument; 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float value)
{
    return std::fmin(std::fmax(value, 0.0f), 1.0f);
}
}

namespace UI
{
CanvasGroup::CanvasGroup(MemLabelId label)
    : Behaviour(label)
    , m_Alpha(1.0f)
    , m_Interactable(true)
    , m_BlocksRaycasts(true)
    , m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CanvasGroup>(row, false));
}

void CanvasGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // 5 is bits 0 and 2 together: modes 5 and 7 stay silent, while 1 or 4 alone still notifies.
    if ((mode & 5) != 5)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    if (GetEnabled())
        NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    MessageData data;
    if (Transform* transform = m_GameObject->QueryTransform())
        transform->SendMessageRecursive(kOnCanvasGroupChanged, data);
    else
        m_GameObject->SendMessage(kOnCanvasGroupChanged, data);
}

float ComputeCanvasGroupAlpha(Transform* start, const Transform* stop, float inherited)
{
    if (start == nullptr)
        return inherited;
    float product = 1.0f;
    for (Transform* transform = start; transform != nullptr; transform = transform->GetParent())
    {
        if (GameObject* gameObject = transform->GetGameObject())
        {
            for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Vuzad::Component& component = gameObject->GetComponentAtIndex(i);
                if (!component.Is<CanvasGroup>() || !component.GetEnabled())
                    continue;
                const CanvasGroup& group = static_cast<const CanvasGroup&>(component);
                product *= group.GetAlpha();
                // Returns without inherited: a 0.5 group that ignores its parents, met first,
                // gives 0.5 whatever lies above.
                if (group.GetIgnoreParentGroups())
                    return product;
            }
        }
        // Tested after the object's groups are counted, so stop's own alpha is included; a null
        // stop walks to the top. Alphas 0.5 and 0.8 with inherited 0.5 give 0.2.
        if (transform == stop)
            break;
    }
    return product * inherited;
}
}
