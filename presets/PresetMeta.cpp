#include "presets/PresetMeta.h"

#include "presets/PresetText.h"

namespace ovclap {

std::string presetTagsBlock(const std::vector<std::string>& tags) {
    if (tags.empty()) return "<Tags/>";
    std::string block = "<Tags>\n";
    for (const std::string& tag : tags)
        block += "    <Tag name=\"" + escapeXml(tag) + "\"/>\n";
    block += "  </Tags>";
    return block;
}

} // namespace ovclap
