#include "core/CLocaleScope.h"

namespace zorvalinth {

CLocaleScope::CLocaleScope() noexcept {
    const locale_t current = uselocale(nullptr);
    const locale_t copy = duplocale(current);
    if (copy == nullptr) return;
    scoped_ = newlocale(LC_NUMERIC_MASK, "C", copy);
    if (scoped_ == nullptr) {
        freelocale(copy);
        return;
    }
    previous_ = uselocale(scoped_);
}

CLocaleScope::~CLocaleScope() {
    if (scoped_ == nullptr) return;
    uselocale(previous_);
    freelocale(scoped_);
}

} // namespace zorvalinth
