// The retry forms: their texts from the message table, the unattended close of the two
// with a timer, and the proxy details they hand back.
#include "setup/media/retry_dialogs.h"
#include "setup/media/retry_forms.h"

#include "setup/engine/message_table.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarn::setup;

namespace {

QPushButton* buttonNamed(QDialog& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

TEST(RetryForms, TakeTheirTextsFromTheMessageTable)
{
    MessageTable messages;
    ExtractRetryForm extract(messages);
    EXPECT_EQ(extract.caption, "Retry Extraction?");
    EXPECT_EQ(extract.downloadText, "&Download a fresh copy of the installation data.");
    EXPECT_TRUE(extract.downloadSelected);
    ProxyRetryForm proxy(messages, {});
    EXPECT_EQ(proxy.caption, "Retry Download?");
    EXPECT_EQ(proxy.groupTitle, " Proxy Information (optional) ");
    EXPECT_EQ(proxy.passwordLabel, "Proxy Pass&word:");
    EXPECT_EQ(proxy.yesText, "&Yes");
}

TEST(RetryForms, TheExtractionFormClosesItselfWithAFreshDownload)
{
    MessageTable messages;
    ExtractRetryForm form(messages);
    ExtractRetryDialog dialog(form, 50);
    dialog.extractButton()->setChecked(true); // the user's choice is overridden
    EXPECT_EQ(dialog.exec(), kResultOk);
    EXPECT_EQ(form.choice(kResultOk), ExtractRetryChoice::DownloadAfresh);
    EXPECT_EQ(form.choice(kResultCancel), ExtractRetryChoice::Cancel);
}

TEST(RetryForms, TheProxyFormHandsBackWhatWasEntered)
{
    MessageTable messages;
    ProxySettings before;
    before.host = "old.example";
    before.port = 3128;
    ProxyRetryForm form(messages, before);
    ProxyRetryDialog dialog(form);
    EXPECT_EQ(dialog.serverEdit()->text(), "old.example");
    EXPECT_EQ(dialog.portEdit()->text(), "3128");
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    dialog.serverEdit()->setText(" proxy.local ");
    dialog.portEdit()->setText("not a port");
    dialog.userEdit()->setText("field");
    dialog.passwordEdit()->setText("s3cret");
    QTimer::singleShot(0, &dialog, [&] { buttonNamed(dialog, "&Yes")->click(); });
    const int result = dialog.exec();
    ASSERT_EQ(result, kResultYes);
    const std::optional<ProxySettings> answer = form.answer(result);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->host, "proxy.local");
    EXPECT_EQ(answer->port, 3128) << "a port that is no number keeps the one before";
    EXPECT_EQ(answer->user, "field");
    EXPECT_EQ(answer->password, "s3cret");

    QTimer::singleShot(0, &dialog, [&] { buttonNamed(dialog, "&No")->click(); });
    EXPECT_FALSE(form.answer(dialog.exec()));
}

} // namespace
