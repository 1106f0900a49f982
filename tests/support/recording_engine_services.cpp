/*
 * Answers the engine's two value-returning requests: dialogs from the test's queue in order, then
 * 6 when waiting and 4242 otherwise; the language from the test, else the preselected one.
 */
#include "tests/support/recording_engine_services.h"

namespace tarn::setup {

qintptr RecordingServices::ShowDialog(const QString& key, QString* customText, bool wait)
{
    shownDialogs.append(key);
    if (customText)
        customText->clear();
    if (dialogResults.isEmpty())
        return wait ? 6 : 4242;
    return dialogResults.takeFirst();
}

std::optional<QString> RecordingServices::ChooseLanguage(const QStringList& languages, const QString& preselected)
{
    offeredLanguages = languages;
    return languageAnswerSet ? languageAnswer : std::optional<QString>(preselected);
}

} // namespace tarn::setup
