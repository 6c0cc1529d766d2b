#pragma once

#include <locale.h>

namespace zorvalinth {

// Makes this thread read and print numbers with a decimal point while it lives, whatever the
// user's locale, without touching other threads: a per-thread locale equal to the current one
// but with "C" numerics. Falls back to doing nothing when the locale cannot be made.
class CLocaleScope {
public:
    CLocaleScope() noexcept;
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t scoped_ = nullptr;
    locale_t previous_ = nullptr;
};

} // namespace zorvalinth
