// Archive calls speak UTF-8 whatever the process's locale. libarchive turns
// entry names into the current locale's character set, and under the plain "C"
// locale it cannot turn "é" into anything; so each archive operation runs its
// thread in a UTF-8 locale and then gives the thread its own locale back.
#pragma once

#include <locale.h>

namespace tarn::archive {

class Utf8LocaleScope {
public:
    Utf8LocaleScope();
    ~Utf8LocaleScope();
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    locale_t previous_ = nullptr;
};

} // namespace tarn::archive
