#pragma once

#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/frame.h"

#include <cstdint>
#include <string>

namespace ovinstaller {

// A short notice on a rounded plate, centred in its bounds: shown at full strength for a few
// seconds, then faded out and hidden. Transparent to the mouse. UI thread only.
class Toast : public kit::Frame, private kit::EventTimer {
public:
    static constexpr double kShowSeconds = 5.0;
    static constexpr double kFadeSeconds = 0.6;

    Toast();

    // Shows `text` from now, replacing what the toast showed.
    void show(std::string text);
    void setFontSize(float size);
    [[nodiscard]] const std::string& text() const { return text_; }
    // 1 while shown, falling to 0 over the fade; 0 once faded.
    [[nodiscard]] float opacity() const;

    void draw(kit::Canvas& canvas) override;

private:
    void timerCallback() override;

    std::string text_;
    float fontSize_ = 12;
    std::int64_t shownAtNs_ = 0;
};

} // namespace ovinstaller
