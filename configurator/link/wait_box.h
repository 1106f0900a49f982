// The modeless busy box shown while the program talks to the regulator. Callers set
// its caption and progress; it can only be hidden, never closed by the user.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace tarn::link {

// What callers use of the wait box; tests substitute a recording one.
class WaitBoxService {
public:
    virtual ~WaitBoxService() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual QString Caption() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetProgress(int value) = 0; // 0 to 140
    virtual bool IsVisible() const = 0;
    // The progress bar shows only for work that counts its steps.
    virtual void SetProgressVisible(bool visible) = 0;
    virtual bool IsProgressVisible() const = 0;
};

inline const QString WaitBoxRestingCaption = QStringLiteral("Reading from TarnQ750");

class WaitBox : public QDialog, public WaitBoxService {
    Q_OBJECT
public:
    static constexpr int ProgressMaximum = 140;

    explicit WaitBox(QWidget* parent = nullptr);

    void SetCaption(const QString& caption) override;
    QString Caption() const override { return windowTitle(); }
    void Show() override;
    void Hide() override { hide(); }
    void SetProgress(int value) override;
    bool IsVisible() const override { return isVisible(); }
    void SetProgressVisible(bool visible) override;
    bool IsProgressVisible() const override;
    int progress() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override {} // Escape does not close it either

private:
    QLabel* label_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};

} // namespace tarn::link
