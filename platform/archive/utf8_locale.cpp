#include "platform/archive/utf8_locale.h"

namespace tarn::archive {

namespace {

// Made once and kept for the life of the process, as threads may use it at any time.
locale_t utf8Locale()
{
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made;
    }();
    return locale;
}

} // namespace

Utf8LocaleScope::Utf8LocaleScope()
{
    if (const locale_t locale = utf8Locale())
        previous_ = uselocale(locale);
}

Utf8LocaleScope::~Utf8LocaleScope()
{
    if (previous_)
        uselocale(previous_);
}

} // namespace tarn::archive
