#include "editor/TopBar.h"

#include "controls/EditorTheme.h"
#include "editor/KeyboardToggle.h"
#include "editor/PanelIcon.h"
#include "editor/PresetDisplay.h"
#include "resources/images/embedded_images.h"

namespace zorvalinth {
namespace {

constexpr std::uint32_t kMakerLogo = 0xff6e6e6e;

constexpr HelpEntry kPageHelp[kPanelCount] = {
    {"Genetics", "Breeds variations on the current sound, and holds the PERFORM surface for "
                 "playing it by hand."},
    {"Synthesizer", "The instrument proper, and where you will probably spend most of your "
                    "time."},
    {"Effects", "The effects rack: six effects in series after the synthesizer, in whatever "
                "order you drag them into."},
    {"Settings", "Preferences that belong to the instrument rather than to a preset."},
    {"Info", "The version and the credits, with links to our website, our Discord server and "
             "email support."},
};

} // namespace

TopBar::TopBar()
    : ScaledFrame("top_bar"), logo_(resources::logo_svg.data, resources::logo_svg.size, "logo"),
      makerLogo_(resources::logo_ostrova_svg.data, resources::logo_ostrova_svg.size, "maker_logo") {
    logo_.setIgnoresMouseEvents(true, false);
    logo_.setStrokeTint(kit::Color(theme::kAccent));
    addChild(&logo_);
    makerLogo_.setIgnoresMouseEvents(true, false);
    makerLogo_.setFillTint(kit::Color(kMakerLogo));
    addChild(&makerLogo_);

    for (int i = 0; i < kPanelCount; ++i) {
        auto icon = std::make_unique<PanelIcon>(PanelId(i));
        icon->help = kPageHelp[i];
        icon->onClick = [this](PanelId id) {
            if (onPanelSelected) onPanelSelected(id);
        };
        addChild(icon.get());
        icons_[std::size_t(i)] = std::move(icon);
    }

    display_ = std::make_unique<PresetDisplay>();
    display_->onNameClicked = [this] {
        if (onPresetClicked) onPresetClicked();
    };
    display_->onStep = [this](int direction) {
        if (onPresetStep) onPresetStep(direction);
    };
    display_->onFavoriteClicked = [this] {
        if (onFavoriteToggle) onFavoriteToggle();
    };
    addChild(display_.get());
}

TopBar::~TopBar() {
    setKeyboardToggleVisible(false);
    removeChild(display_.get());
    for (auto& icon : icons_)
        removeChild(icon.get());
    removeChild(&makerLogo_);
    removeChild(&logo_);
}

void TopBar::setActivePanel(int page) {
    activePanel_ = page;
    for (int i = 0; i < kPanelCount; ++i)
        icons_[std::size_t(i)]->setActive(i == page);
}

void TopBar::animate() {
    for (auto& icon : icons_)
        icon->animate();
}

void TopBar::setPresetName(std::string name) {
    display_->setName(std::move(name));
}

void TopBar::setFavoriteState(bool favorite, bool available) {
    display_->setFavorite(favorite, available);
}

void TopBar::showTouched(const std::string& name, const std::string& value) {
    display_->showTouched(name, value);
}

void TopBar::showFailure(ovclap::FailureLines lines) {
    display_->showFailure(std::move(lines));
}

void TopBar::clearTouched() {
    display_->clearTouched();
}

const std::string& TopBar::presetName() const {
    return display_->name();
}

bool TopBar::favoriteFilled() const {
    return display_->favorite();
}

bool TopBar::favoriteAvailable() const {
    return display_->favoriteAvailable();
}

bool TopBar::isShowingTouched() const {
    return display_->touchedShown();
}

bool TopBar::isShowingFailure() const {
    return display_->failureShown();
}

std::string TopBar::failureText() const {
    return display_->failureText();
}

const std::string& TopBar::touchedName() const {
    return display_->touchedName();
}

const std::string& TopBar::touchedValue() const {
    return display_->touchedValue();
}

void TopBar::setKeyboardToggleVisible(bool show) {
    if (show == (keyboard_ != nullptr)) return;
    if (!show) {
        removeChild(keyboard_.get());
        keyboard_.reset();
        return;
    }
    keyboard_ = std::make_unique<KeyboardToggle>();
    keyboard_->onToggle = [this](bool on) {
        if (onKeyboardToggle) onKeyboardToggle(on);
    };
    addChild(keyboard_.get());
    keyboard_->setScale(scale());
    resized();
}

void TopBar::setKeyboardToggleOn(bool on) {
    if (keyboard_) keyboard_->setOn(on);
}

void TopBar::resized() {
    const float s = scale();
    const float h = height();
    const auto centred = [&](kit::Frame& frame, float x, float w, float itemHeight) {
        frame.setBounds(x * s, (h - itemHeight * s) / 2, w * s, itemHeight * s);
    };
    centred(logo_, 14, 179, 37.5f);
    for (int i = 0; i < kPanelCount; ++i)
        centred(*icons_[std::size_t(i)], 215 + 38 * float(i), 30, 30);
    centred(*display_, 419, 260, 30);
    if (keyboard_) centred(*keyboard_, 695, 30, 30);
    centred(makerLogo_, width() / s - 146, 132, 17);
}

void TopBar::draw(kit::Canvas& canvas) {
    const float line = scale();
    canvas.setColor(kit::Color(theme::kTopBarLine));
    canvas.fillRect(0, height() - line, width(), line);
}

} // namespace zorvalinth
