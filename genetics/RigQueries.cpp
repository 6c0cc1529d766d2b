#include "genetics/RigQueries.h"

#include "core/ParameterRig.h"

namespace zorvalinth::genetics {

const ParameterDescriptor* descriptorOf(const ParameterRig* rig, uint32_t id) {
    const ParameterState* s = rig ? rig->find(id) : nullptr;
    return s ? s->descriptor : nullptr;
}

double clampFor(const ParameterRig* rig, uint32_t id, double x) {
    const ParameterDescriptor* d = descriptorOf(rig, id);
    return d ? d->clamp(x) : x;
}

double normalizedOf(const ParameterRig* rig, uint32_t id, double x) {
    const ParameterDescriptor* d = descriptorOf(rig, id);
    return d ? d->toNormalized(x) : 0.0;
}

double valueAt(const ParameterRig* rig, uint32_t id, double n) {
    const ParameterDescriptor* d = descriptorOf(rig, id);
    return d ? d->fromNormalized(n) : 0.0;
}

} // namespace zorvalinth::genetics
