#include "Platform/AVKit/AVKit.h"

const char kAVLayerVideoGravityResizeAspect[] = "AVLayerVideoGravityResizeAspect";
const char kAVLayerVideoGravityResizeAspectFill[] = "AVLayerVideoGravityResizeAspectFill";
const char kAVLayerVideoGravityResize[] = "AVLayerVideoGravityResize";

namespace
{
// The controller's view: a touch that begins on it goes to the controller's handlers.
class PlayerContentView : public UIView
{
public:
    explicit PlayerContentView(AVPlayerViewController* controller)
        : m_Controller(controller)
    {
    }
    void Detach() { m_Controller = nullptr; }
    void TouchesBegan(const UITouchSet&, const UIEvent&) override
    {
        // A handler may drop the controller and with it this view.
        const std::shared_ptr<UIView> keep = shared_from_this();
        if (m_Controller != nullptr)
            m_Controller->TouchDown();
    }

private:
    AVPlayerViewController* m_Controller;
};
}

AVPlayerViewController::AVPlayerViewController()
{
    SetView(std::make_shared<PlayerContentView>(this));
}

AVPlayerViewController::~AVPlayerViewController()
{
    // The view may outlive its controller in a view tree.
    if (auto* view = dynamic_cast<PlayerContentView*>(GetView()))
        view->Detach();
}

void AVPlayerViewController::AddTouchDownHandler(std::function<void()> handler)
{
    if (handler)
        m_TouchDownHandlers.push_back(std::move(handler));
}

void AVPlayerViewController::TouchDown()
{
    // A handler may end the playback and drop handlers: run over a copy.
    const std::vector<std::function<void()>> handlers = m_TouchDownHandlers;
    for (const std::function<void()>& handler : handlers)
        handler();
}
