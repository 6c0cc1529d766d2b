// Placing the tag cloud: candidates, rings, the overflow ring, the rebuild transition, and the
// chip flow of edit mode.
#include "platform/gui/graphics/clock.h"
#include "presets/TagCloudPage.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace ovclap {
namespace {

// Lays out the tag cloud in two modes. In browse mode, rebuildCloud gathers tag and author counts
// and narrows them by the selection and the filter. It stacks the selected entries at the centre
// and packs the rest onto tilted rings with fillRing, shrinking the fonts until they fit and
// spilling the leftovers onto one overflow ring. startTransition then carries each entry's
// on-screen state over from the previous layout. ringPoint projects a ring angle through the
// camera for drawing. In edit mode, layoutEditChips flows tags into rows of chips instead.
constexpr float kLayoutTwoPi = 6.28318530718f;
constexpr float kRingTilts[5] = {0.34f, 0.48f, 0.27f, 0.55f, 0.4f};
constexpr float kRingRotations[5] = {0.1f, -0.17f, 0.23f, -0.08f, 0.19f};
constexpr const char* kNewTagLabel = "+ new tag";

bool holdsPath(const std::vector<PresetEntry>& list, const std::filesystem::path& path) {
    return std::any_of(list.begin(), list.end(),
                       [&](const PresetEntry& entry) { return entry.path == path; });
}

template <typename T> void sortByCountDescending(std::vector<T>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.count > b.count; });
}

} // namespace

RingPoint ringPoint(const CloudRing& ring, float angle, const CloudCamera& camera) {
    // An overflow ring's radius moves with edge focus: at 0 it is 1.18 times the ring radius, and
    // at 1 it is 0.96 times.
    const float r = ring.ringRadius * (ring.overflow ? 1.18f - 0.22f * camera.edgeFocus : 1.0f);
    const float p = r * std::sin(angle);
    const float q = r * std::cos(angle);
    const float e = std::sin(ring.tilt) * p;
    const float f = std::cos(ring.tilt) * p;
    const float u = std::cos(ring.rotation) * q - std::sin(ring.rotation) * e;
    const float v = std::cos(ring.rotation) * e + std::sin(ring.rotation) * q;
    const float w = std::cos(camera.yaw) * f - std::sin(camera.yaw) * u;
    const float depth0 = std::cos(camera.pitch) * w - std::sin(camera.pitch) * v;
    const float d = camera.distance;
    // Perspective factor; the denominator is held at 0.2·d or more, so k never exceeds 5 even for
    // points at or past the camera.
    const float k = d / std::max(d - depth0, 0.2f * d);
    RingPoint point;
    point.x = (std::cos(camera.yaw) * u + std::sin(camera.yaw) * f) * k;
    point.y = (std::sin(camera.pitch) * w + std::cos(camera.pitch) * v) * k;
    point.scale = k;
    // Depth is normalised by the camera radius, so points beyond one radius in front or behind
    // read as ±1.
    point.depth = std::clamp(depth0 / camera.radius, -1.0f, 1.0f);
    return point;
}

float TagCloudPage::cloudWidth() const {
    // In browse mode the results list takes resultsWidthRatio of the width on the right.
    return editMode_ ? width() : width() - width() * style_.resultsWidthRatio;
}

CloudCamera TagCloudPage::camera() const {
    CloudCamera c;
    c.yaw = yaw_;
    c.pitch = pitch_;
    c.radius = radius_;
    // The perspective is floored at 0.05, so the camera sits at most 20 radii away.
    c.distance = radius_ / std::max(style_.cloudPerspective, 0.05f);
    c.edgeFocus = edgeFocus_;
    return c;
}

// Chips are cleared in both modes, so a browse-mode layout never leaves stale chips behind for
// chipAt.
void TagCloudPage::relayout() {
    editChips_.clear();
    if (editMode_)
        layoutEditChips();
    else
        rebuildCloud();
}

std::vector<TagCloudPage::Candidate> TagCloudPage::candidates() const {
    std::vector<Candidate> all;
    if (!tree_) return all;
    for (const TagCount& tag : tree_->tagCounts)
        all.push_back({tag.name, 0, tag.count});
    for (const TagCount& author : tree_->authorCounts)
        all.push_back({author.name, 1, author.count});
    // The sort is stable, so on equal counts tags stay ahead of authors and each keeps the tree's
    // order.
    sortByCountDescending(all);
    return all;
}

std::vector<PresetEntry> TagCloudPage::presetsFor(const CloudKey& key) const {
    if (!tree_) return {};
    return key.kind == 0 ? tree_->presetsWithTag(key.name) : tree_->presetsByAuthor(key.name);
}

std::vector<TagCloudPage::Candidate>
TagCloudPage::shownCandidates(const std::vector<Candidate>& all) {
    // Selected keys that no longer exist in the tree are dropped here; rebuildCloud relies on this
    // when it looks each remaining key up in `all`.
    std::erase_if(selection_, [&](const CloudKey& key) {
        return std::none_of(all.begin(), all.end(), [&](const Candidate& c) {
            return c.kind == key.kind && c.name == key.name;
        });
    });
    std::vector<Candidate> shown;
    if (selection_.empty()) {
        shown = all;
    } else {
        // The results are the presets that carry every selected key, matched by path. With nothing
        // selected, they stay as the caller cleared them.
        results_ = presetsFor(selection_.front());
        for (std::size_t i = 1; i < selection_.size(); ++i) {
            const std::vector<PresetEntry> also = presetsFor(selection_[i]);
            std::erase_if(results_,
                          [&](const PresetEntry& entry) { return !holdsPath(also, entry.path); });
        }
        // Each unselected candidate's count becomes the number of current results it shares.
        // Candidates sharing none are hidden, so the cloud offers only refinements that keep
        // results.
        for (const Candidate& candidate : all) {
            const CloudKey key{candidate.name, candidate.kind};
            if (std::find(selection_.begin(), selection_.end(), key) != selection_.end()) continue;
            const std::vector<PresetEntry> presets = presetsFor(key);
            const auto shared = std::count_if(results_.begin(), results_.end(), [&](auto& entry) {
                return holdsPath(presets, entry.path);
            });
            if (shared > 0) shown.push_back({candidate.name, candidate.kind, int(shared)});
        }
        sortByCountDescending(shown);
    }
    // The filter is an ASCII case-insensitive substring match on shown candidates only; pinned
    // selected entries are not filtered.
    if (!filter_.empty()) {
        const std::string needle = lowerAscii(filter_);
        std::erase_if(shown, [&](const Candidate& c) {
            return lowerAscii(c.name).find(needle) == std::string::npos;
        });
    }
    return shown;
}

CloudEntry TagCloudPage::measuredEntry(const std::string& name, std::uint8_t kind, int count,
                                       float fontSize) const {
    CloudEntry entry;
    entry.name = name;
    entry.kind = kind;
    entry.count = count;
    entry.fontSize = fontSize;
    entry.textWidth = styleFont(style_, FontWeight::Regular, fontSize).stringWidth(name);
    // An author's width includes a lighter "by " prefix at 0.62 of the font size. byWidth is kept
    // so drawing can offset the name.
    if (kind == 1) {
        entry.byWidth = styleFont(style_, FontWeight::Light, 0.62f * fontSize).stringWidth("by ");
        entry.textWidth += entry.byWidth;
    }
    entry.height = 1.3f * fontSize * scale();
    return entry;
}

// `x` is the font scale tried by rebuildCloud (1 down to metrics.minScale). It scales the font
// range and the ring spacing `c` together.
TagCloudPage::RingLayout TagCloudPage::buildRings(float x, const std::vector<Candidate>& shown,
                                                  const CloudMetrics& metrics) const {
    RingLayout out;
    if (shown.empty()) return out;
    const float s = scale();
    const float m = margin();
    const float maxFont = 0.75f * style_.cloudMaxFontSize * x;
    const float minFont = std::max(metrics.minScale, x) * style_.cloudMinFontSize;
    const float c = style_.cloudMaxFontSize * s * 1.25f * x;
    const float range = std::max(0.0f, maxFont - minFont);
    const float distance = camera().distance;
    // Font size grows with the square root of the count. For example, a count of 25 with a
    // maxCount of 100 gets minFont plus half the range.
    const auto fontSizeOf = [&](const Candidate& candidate) {
        return std::sqrt(float(candidate.count) / metrics.maxCount) * range + minFont;
    };

    // Each ring that passes the size checks takes at least one candidate (see fillRing), so the
    // loop ends either when all are placed or when a ring no longer fits.
    for (int g = 0; out.placed < shown.size(); ++g) {
        CloudRing ring;
        ring.ringRadius = c * metrics.aspect * float(g + 1) + metrics.innerRadius;
        ring.tilt = kRingTilts[g % 5];
        ring.rotation = kRingRotations[g % 5];
        // The speed halves roughly every two rings and alternates direction. For example, g=0
        // gives 0.09 and g=1 gives −0.05625.
        ring.speed = 0.09f / (1 + 0.6f * float(g)) * (g % 2 != 0 ? -1.0f : 1.0f);
        const float rr = ring.ringRadius;
        // The ring must stay 0.3·c inside the horizontal half-width.
        if (rr > centreX_ - 0.3f * c) break;
        // The projected vertical extent of the tilted, rotated ring at the camera distance. The
        // ring must stay 0.4·c inside the vertical half-height.
        const float reach =
            (std::abs(std::sin(ring.rotation)) + std::sin(ring.tilt) * std::cos(ring.rotation)) *
            rr * distance / std::max(1.0f, distance - std::cos(ring.tilt) * rr);
        if (reach + 0.4f * c > centreY_) break;

        // Only 92% of the circumference is usable. The angle offset of 0.9 rad per ring staggers
        // where each ring's labels start.
        fillRing(out, ring, shown, fontSizeOf, 1.5f * m * x, 0.92f * kLayoutTwoPi * rr, 0,
                 0.9f * float(g));
    }
    return out;
}

void TagCloudPage::placeOverflow(RingLayout& layout, const std::vector<Candidate>& shown,
                                 const CloudMetrics& metrics) const {
    // The overflow ring sits at the cloud's half-width with a fixed tilt and a slow reverse orbit.
    // Its radius is further scaled by edge focus in ringPoint.
    const CloudRing ring{centreX_, 0.22f, 0, -0.05f, true};
    const float fontSize = metrics.minScale * style_.cloudMinFontSize;
    // All overflow labels use the smallest font. Only one ring's worth is placed; the rest are
    // counted in overflowCount_ by the caller.
    fillRing(
        layout, ring, shown, [fontSize](const Candidate&) { return fontSize; }, margin(),
        0.95f * (kLayoutTwoPi * centreX_ * 0.96f), 1, 0);
}

void TagCloudPage::fillRing(RingLayout& layout, const CloudRing& ring,
                            const std::vector<Candidate>& shown,
                            const std::function<float(const Candidate&)>& fontSizeOf,
                            float slotPadding, float room, float minSpan, float angleOffset) const {
    // Entries of this ring start at `first`. Their ring index is rings.size() before this ring is
    // appended at the end, so the index matches.
    const std::size_t first = layout.entries.size();
    float total = 0;
    std::vector<float> slots;
    while (layout.placed < shown.size()) {
        const Candidate& candidate = shown[layout.placed];
        CloudEntry entry =
            measuredEntry(candidate.name, candidate.kind, candidate.count, fontSizeOf(candidate));
        const float slot = slotPadding + entry.textWidth;
        // The first candidate is taken even when its slot alone exceeds room, so every call
        // advances `placed`.
        if (!slots.empty() && total + slot > room) break; // full; every ring takes one
        entry.ring = int(layout.rings.size());
        layout.entries.push_back(std::move(entry));
        slots.push_back(slot);
        total += slot;
        ++layout.placed;
    }
    // When the labels fill less than minSpan, they spread over minSpan and leave a gap instead of
    // stretching round the whole ring.
    const float span = std::max(total, minSpan);
    float before = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Each label sits at the middle of its slot as a fraction of the span. For example, slots
        // of 10 and 30 give shares of 0.125 and 0.625 of a turn.
        const float share = span > 0 ? (slots[i] / 2 + before) / span : 0;
        layout.entries[first + i].angle = share * kLayoutTwoPi + angleOffset;
        before += slots[i];
    }
    layout.rings.push_back(ring);
}

void TagCloudPage::rebuildCloud() {
    const float s = scale();
    const float wc = cloudWidth();
    // The centre and reference radius come from the cloud area less the margin. The radius is at
    // least 1, so the camera and depth divisions stay finite.
    centreX_ = std::max(0.0f, wc - margin()) / 2;
    centreY_ = height() / 2;
    radius_ = std::max(1.0f, 0.95f * centreX_);
    // The previous entries are kept only to animate from in startTransition.
    std::vector<CloudEntry> old = std::move(entries_);
    entries_.clear();
    rings_.clear();
    drawOrder_.clear();
    overflowCount_ = 0;
    results_.clear();

    const std::vector<Candidate> all = candidates();
    // This must run before the pinned loop: it prunes the selection to keys present in `all`, so
    // each find_if below finds its candidate.
    const std::vector<Candidate> shown = shownCandidates(all);

    // The selected entries, stacked at the centre in the order they were picked.
    std::vector<CloudEntry> pinned;
    float stackHeight = 0;
    float widest = 0;
    for (const CloudKey& key : selection_) {
        const auto candidate = std::find_if(all.begin(), all.end(), [&](const Candidate& c) {
            return c.kind == key.kind && c.name == key.name;
        });
        CloudEntry entry =
            measuredEntry(key.name, key.kind, candidate->count, 0.8f * style_.cloudMaxFontSize);
        entry.pinned = true;
        stackHeight += entry.height;
        widest = std::max(widest, entry.textWidth);
        pinned.push_back(std::move(entry));
    }
    // For pinned entries, `angle` holds a vertical offset. For example, heights 20 and 30 give a
    // stack of 50 and offsets −15 and 10 about the centre.
    float offset = -stackHeight / 2;
    for (CloudEntry& entry : pinned) {
        entry.angle = offset + entry.height / 2;
        offset += entry.height;
    }

    CloudMetrics metrics;
    for (const Candidate& candidate : shown)
        metrics.maxCount = std::max(metrics.maxCount, float(candidate.count));
    metrics.aspect = centreY_ > 0 ? std::clamp(centreX_ / centreY_, 1.0f, 2.2f) : 1.0f;
    // The first ring must clear both a large label and half the widest pinned label plus padding.
    metrics.innerRadius = std::max(style_.cloudMaxFontSize * s * metrics.aspect * 0.5f,
                                   style_.chipPadding * s + widest / 2);
    // The smallest scale keeps minimum fonts at 9 or more. For example, cloudMinFontSize 12 gives
    // 0.75.
    metrics.minScale = std::min(1.0f, 9.0f / std::max(1.0f, style_.cloudMinFontSize));

    // Shrink the fonts step by step until everything fits or the smallest scale is reached.
    float fontScale = 1.0f;
    RingLayout layout = buildRings(fontScale, shown, metrics);
    // Steps of 0.06 down to minScale. For example, from 1 to 0.75 the loop tries 0.94, 0.88, 0.82,
    // 0.76 and then 0.75.
    while (layout.placed < shown.size() && fontScale > metrics.minScale) {
        fontScale = std::max(fontScale - 0.06f, metrics.minScale);
        layout = buildRings(fontScale, shown, metrics);
    }
    if (layout.placed < shown.size()) placeOverflow(layout, shown, metrics);
    overflowCount_ = int(shown.size() - layout.placed);

    // The pinned entries come first in entries_, followed by the ring entries in placement order.
    entries_ = std::move(pinned);
    std::move(layout.entries.begin(), layout.entries.end(), std::back_inserter(entries_));
    rings_ = std::move(layout.rings);
    transitionStart_ = kit::steadyUs();
    startTransition(std::move(old));
}

void TagCloudPage::startTransition(std::vector<CloudEntry> old) {
    // Twins match by kind and name, and entries already leaving are skipped, so a fading copy
    // never seeds a new entry.
    const auto twinOf = [](const std::vector<CloudEntry>& list, const CloudEntry& entry) {
        return std::find_if(list.begin(), list.end(), [&](const CloudEntry& other) {
            return !other.leaving && other.kind == entry.kind && other.name == entry.name;
        });
    };
    // Surviving entries start from where they were drawn last. New ones grow from the centre,
    // invisible at 0.4 scale.
    for (CloudEntry& entry : entries_) {
        const auto twin = twinOf(old, entry);
        if (twin != old.end()) {
            entry.x = entry.startX = twin->x;
            entry.y = entry.startY = twin->y;
            entry.alpha = entry.startAlpha = twin->alpha;
            entry.scale = entry.startScale = twin->scale;
            entry.depth = twin->depth;
        } else {
            entry.x = entry.startX = centreX_;
            entry.y = entry.startY = centreY_;
            entry.alpha = entry.startAlpha = 0;
            entry.scale = entry.startScale = 0.4f;
        }
    }
    for (CloudEntry& entry : old) {
        // Entries already fading or nearly invisible are dropped rather than faded again.
        if (entry.leaving || entry.alpha <= 0.01f) continue;
        if (twinOf(entries_, entry) != entries_.end()) continue;
        entry.leaving = true;
        entry.ring = -1; // the old rings are gone
        entry.startX = entry.x;
        entry.startY = entry.y;
        entry.startAlpha = entry.alpha;
        entry.startScale = entry.scale;
        entries_.push_back(std::move(entry));
    }
    redraw();
}

void TagCloudPage::layoutEditChips() {
    const float s = scale();
    const float gap = margin();
    const float inset = style_.chipPadding * s;
    const float size = style_.chipFontSize;
    const kit::Font font = styleFont(style_, FontWeight::Regular, size);
    float x = 0, y = 0, rowHeight = 0;
    // Flows chips left to right, wrapping when a chip would pass the right edge. A chip wider than
    // the page still gets a row to itself because of `x > 0`. Returns false once a chip would fall
    // below the bottom.
    const auto place = [&](const std::string& text, bool isNewTag) {
        const float chipWidth = font.stringWidth(text) + 2 * inset;
        if (x > 0 && x + chipWidth > width()) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        const float chipHeight = 1.4f * size * s + inset;
        if (y + chipHeight > height()) return false;
        editChips_.push_back({text, x, y, chipWidth, chipHeight, size, isNewTag});
        x += chipWidth + gap;
        rowHeight = std::max(rowHeight, chipHeight);
        return true;
    };

    // Looked up by hash: a preset may carry as many tags as the library has.
    std::vector<std::string> texts;
    // The views point into the tree's tag names, which outlive this function. Tags the preset has
    // but the library lacks are appended after the library tags.
    std::unordered_set<std::string_view> libraryTags;
    if (tree_)
        for (const TagCount& tag : tree_->tagCounts) {
            texts.push_back(tag.name);
            libraryTags.insert(tag.name);
        }
    for (const std::string& tag : presetTags_)
        if (!libraryTags.count(tag)) texts.push_back(tag);
    // all_of stops at the first chip that does not fit. The "+ new tag" chip is added only when
    // every tag was placed.
    const bool allPlaced = std::all_of(texts.begin(), texts.end(),
                                       [&](const std::string& text) { return place(text, false); });
    if (allPlaced) place(kNewTagLabel, true);

    if (newTagField_.isVisible() && !editChips_.empty()) {
        const EditChip& last = editChips_.back();
        // The field covers the last chip and starts its own inset in. Its width is at least 40% of
        // the page or the chip's width, capped by what is left of the row.
        const float fieldWidth =
            std::min(std::max(width() - last.x, 0.0f), std::max(0.4f * width(), last.width));
        newTagField_.setBounds(last.x + inset, last.y, fieldWidth - inset, last.height);
    }
    redraw();
}

} // namespace ovclap
