#include "genetics/MoveBuilder.h"

#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"

namespace zorvalinth::genetics::detail {

Move Builder::makeMove(Category category, double weight, std::vector<uint32_t> ids,
                       std::string label, bool flag, MoveGroup group) {
    Move m;
    m.category = category;
    m.weight = weight;
    m.flag = flag;
    m.group = group;
    m.ids = std::move(ids);
    m.label = std::move(label);
    return m;
}

void Builder::push(Move&& move) {
    if (move.weight > 0.0) out_.push_back(std::move(move));
}

void Builder::addEffectStep(double weight, uint32_t id, const std::string& label, double a,
                            double b, double lo, double hi) {
    if (isIdle(genome_, roles_, id)) return;
    param(Effects, weight, id, label, stepAdd(a, b, scales_.stepScale, lo, hi), kFlagged,
          kGroupNone);
}

void Builder::addEffectRatioStep(double weight, uint32_t id, const std::string& label, double a,
                                 double b, double lo, double hi) {
    if (isIdle(genome_, roles_, id)) return;
    param(Effects, weight, id, label, stepRatio(a, b, scales_.stepScale, lo, hi), kFlagged,
          kGroupNone);
}

} // namespace zorvalinth::genetics::detail
