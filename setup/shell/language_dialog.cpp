/*
 * Asks the user for the setup language in a small fixed-size dialog: a question icon, a prompt, a
 * drop-down list of the given languages, and OK and Cancel buttons, with all texts taken from the
 * message table. ChooseSetupLanguage builds the dialog, runs it modally and returns the selected
 * entry's text when OK closes it, or nothing otherwise.
 */
#include "setup/shell/language_dialog.h"

#include "setup/engine/message_table.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace tarn::setup {

LanguageDialog::LanguageDialog(const MessageTable& messages, const QStringList& languages, const QString& preselected)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_languages(new QComboBox(this))
{
    setObjectName(QStringLiteral("TSetLanguage"));
    setFixedSize(241, 127);
    setWindowTitle(messages.text(Message::SelectSetupLanguage));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(16, 16, 32, 32);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* label = new QLabel(messages.text(Message::SelectLanguagePrompt), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    label->setGeometry(56, 16, 169, 33);
    m_languages->setObjectName(QStringLiteral("LangCombo"));
    // Only the width is fixed; the height follows the combo box's own size hint.
    m_languages->setGeometry(56, 56, 169, m_languages->sizeHint().height());
    m_languages->addItems(languages);
    const qsizetype at = languages.indexOf(preselected);
    // A preselected name missing from the list selects the first entry: with the list
    // {"English","Deutsch"} and "Français", indexOf gives -1, so index 0 is chosen.
    m_languages->setCurrentIndex(at >= 0 ? static_cast<int>(at) : 0);
    auto* ok = new QPushButton(messages.text(Message::Ok), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setGeometry(72, 88, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(messages.text(Message::Cancel), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setGeometry(152, 88, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString LanguageDialog::chosenLanguage() const
{
    return m_languages->currentText();
}

std::optional<QString> ChooseSetupLanguage(const MessageTable& messages, const QStringList& languages,
                                           const QString& preselected)
{
    LanguageDialog dialog(messages, languages, preselected);
    // Cancel, like closing the dialog with Escape, rejects it and yields nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenLanguage();
}

} // namespace tarn::setup
