#include "installer/ui/InstallerFonts.h"

#include "installer/ui/InstallerResources.h"

namespace ovinstaller {

kit::Font regularFont(float size, float dpiScale) {
    const auto& file = resources::SourceSansPro_Regular_ttf;
    return {size, file.data, file.size, dpiScale};
}

kit::Font boldFont(float size, float dpiScale) {
    const auto& file = resources::SourceSansPro_Bold_ttf;
    return {size, file.data, file.size, dpiScale};
}

kit::Justification justificationOf(int code) {
    unsigned bits = 0;
    if (code & 1) bits |= unsigned(kit::Justification::Left);
    if (code & 2) bits |= unsigned(kit::Justification::Right);
    if (code & 16) bits |= unsigned(kit::Justification::Top);
    if (code & 32) bits |= unsigned(kit::Justification::Bottom);
    return kit::Justification(bits);
}

IconData iconForKind(int kind) {
    using namespace resources;
    static const zorvalinth::EmbeddedFile* const kIcons[] = {
        &icon_select_all_svg, &icon_install_svg, &icon_eula_svg,     &icon_manual_svg,
        &link_web_svg,        &icon_support_svg, &icon_settings_svg, &icon_changes_svg,
        &link_discord_svg,    &link_email_svg,
    };
    const zorvalinth::EmbeddedFile& file =
        kind >= 0 && kind < int(std::size(kIcons)) ? *kIcons[kind] : icon_browse_svg;
    return {file.data, file.size};
}

} // namespace ovinstaller
