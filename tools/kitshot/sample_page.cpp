/*
 * Builds the sample page as a fixed frame tree. Parts holds every child frame by value behind one
 * pointer. The constructor hangs the controls, fields, drawings and media under four cards and
 * puts the logo and tooltip straight on the page; draw paints only the background and heading, and
 * resized places every frame. Frames are linked into the tree by raw pointers into Parts, so Parts
 * has to outlive the tree they form.
 */
#include "tools/kitshot/sample_page.h"

#include "platform/gui/ui/svg_frame.h"
#include "platform/gui/ui/text_editor.h"
#include "tools/kitshot/kitshot_resources.h"
#include "tools/kitshot/sample_controls.h"

#include <array>

namespace kitshot {

struct SamplePage::Parts {
    Card controls{"CONTROLS"};
    Card text{"TEXT"};
    Card drawing{"DRAWING"};
    Card media{"MEDIA"};
    std::array<ArcKnob, 4> knobs{ArcKnob("Cutoff", 0.7f), ArcKnob("Reso", 0.35f),
                                 ArcKnob("Drive", 0.0f), ArcKnob("Mix", 1.0f)};
    std::array<PushButton, 4> buttons{PushButton("Load", false), PushButton("Save", false),
                                      PushButton("Random", false), PushButton("Sync", true)};
    LedMeter meter{0.9f, 0.6f};
    kit::TextEditor name{"name"};
    kit::TextEditor notes{"notes"};
    ShapeGallery shapes;
    kit::SvgFrame logo{resources::sample_logo_svg.data, resources::sample_logo_svg.size, "logo"};
    ImageView banner{
        kit::Image(resources::sample_banner_png.data, resources::sample_banner_png.size)};
    PlasmaView plasma;
    ScrollList list{30};
    Tooltip tooltip{"Tooltips ignore the mouse, so the controls below stay reachable."};
};

SamplePage::SamplePage() : Frame("sample_page"), parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    for (Card* card : {&p.controls, &p.text, &p.drawing, &p.media})
        addChild(card);
    for (ArcKnob& knob : p.knobs)
        p.controls.addChild(&knob);
    for (PushButton& button : p.buttons)
        p.controls.addChild(&button);
    p.controls.addChild(&p.meter);

    p.name.setPlaceholder("Preset name");
    p.name.setFont(kit::Font(14));
    p.notes.setMultiLine(true);
    p.notes.setFont(kit::Font(13));
    p.notes.setText("Multi-line fields wrap their words at the field's width and scroll when "
                    "the text grows past the bottom.\nA new paragraph starts here.");
    p.text.addChild(&p.name);
    p.text.addChild(&p.notes);

    p.drawing.addChild(&p.shapes);
    p.logo.setStrokeTint(kit::Color(0xffffc44du));
    p.logo.setCurrentColor(kit::Color(0xff2a7b7cu));
    p.logo.setIgnoresMouseEvents(true, false);
    addChild(&p.logo);
    p.media.addChild(&p.banner);
    p.media.addChild(&p.plasma);
    p.media.addChild(&p.list);
    // Added after the cards, as the page's last child; its box at x 250 to 460, y 262 to 310
    // overlaps the lower part of the controls card (16 to 466, 56 to 316).
    addChild(&p.tooltip);
}

// Defined here, where Parts is a complete type, because the unique_ptr's deleter needs the full
// type and the header only declares it.
SamplePage::~SamplePage() = default;

void SamplePage::draw(kit::Canvas& canvas) {
    canvas.setColor(0xff0d0d07u);
    canvas.fill();
    canvas.setColor(0xffdcdcdcu);
    canvas.text("Zorvalinth kit sample", kit::Font(20), kit::Justification::Left, 16, 8, 400, 36);
}

void SamplePage::resized() {
    Parts& p = *parts_;
    // Kept 16 units from the right edge: at the 960 width the logo spans 824 to 944, the same
    // right edge as the text and media cards (482 + 462).
    p.logo.setBounds(width() - 136, 10, 120, 32);
    p.controls.setBounds(16, 56, 450, 260);
    p.text.setBounds(482, 56, 462, 260);
    p.drawing.setBounds(16, 332, 450, 252);
    p.media.setBounds(482, 332, 462, 252);

    for (std::size_t i = 0; i < p.knobs.size(); ++i)
        p.knobs[i].setBounds(16 + float(i) * 88, 36, 72, 88);
    for (std::size_t i = 0; i < p.buttons.size(); ++i)
        p.buttons[i].setBounds(16 + float(i) * 88, 148, 76, 26);
    p.meter.setBounds(400, 36, 30, 138);

    p.name.setBounds(16, 36, 430, 30);
    p.notes.setBounds(16, 80, 430, 164);

    p.shapes.setBounds(16, 30, 418, 210);

    p.banner.setBounds(16, 36, 200, 50);
    p.plasma.setBounds(16, 96, 200, 140);
    p.list.setBounds(232, 36, 214, 200);
    p.tooltip.setBounds(250, 262, 210, 48);
}

} // namespace kitshot
