// The language choice the script offers before it starts: a drop-down list of the
// languages its translations cover.
#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarn::setup {

class MessageTable;

class LanguageDialog : public QDialog {
public:
    LanguageDialog(const MessageTable& messages, const QStringList& languages, const QString& preselected);
    QString chosenLanguage() const;

private:
    QComboBox* m_languages;
};

// Shows the dialog modally; nullopt when the user cancelled.
std::optional<QString> ChooseSetupLanguage(const MessageTable& messages, const QStringList& languages,
                                           const QString& preselected);

} // namespace tarn::setup
