// The Qt faces of the retry forms: white, dialog-bordered, a picture at the top left
// and a small one beside the closing note. Each holds no rule of its own: it shows its
// form's texts, writes the choices back and closes with the form's modal results.
#pragma once

#include "setup/media/retry_forms.h"

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QRadioButton;

namespace tarn::setup {

// The texts around a timed retry form's choices.
struct TimedFormTexts {
    QString caption;
    QString question;
    QString note;
    QString okText;
    QString cancelText;
};

// A retry form that answers by itself when its timer runs out while it is on view.
class TimedRetryDialog : public QDialog {
protected:
    TimedRetryDialog(int timerMs, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Lays the form out around its choices with OK and Cancel, which end it by finish().
    void finishLayout(const TimedFormTexts& texts, QWidget* body);
    // Writes the choices back to the form and closes with `result`.
    virtual void finish(int result) = 0;

    QTimer m_timer;
};

class ExtractRetryDialog : public TimedRetryDialog {
public:
    ExtractRetryDialog(ExtractRetryForm& form, int timerMs, QWidget* parent = nullptr);
    QRadioButton* downloadButton() const { return m_download; }
    QRadioButton* extractButton() const { return m_extract; }
    void reject() override { finish(kResultCancel); }

private:
    void finish(int result) override;

    ExtractRetryForm& m_form;
    QRadioButton* m_download;
    QRadioButton* m_extract;
};

class ProxyRetryDialog : public QDialog {
public:
    ProxyRetryDialog(ProxyRetryForm& form, QWidget* parent = nullptr);
    QLineEdit* serverEdit() const { return m_server; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    void reject() override { finish(kResultNo); }

private:
    void finish(int result);

    ProxyRetryForm& m_form;
    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

} // namespace tarn::setup
