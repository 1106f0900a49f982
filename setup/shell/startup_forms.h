// The two forms the setup program shows while it prepares the wizard: the splash
// with the product's picture and the preparation box with its progress bar.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarn::setup {

class MessageTable;

// Borderless; sized to its picture.
class SetupSplash : public QWidget {
public:
    SetupSplash();
    // False when the file holds no picture.
    bool loadPicture(const QString& nativeFile);

private:
    QLabel* m_image;
};

// Caption "Kestrel Wizard", the preparing text, a progress bar. A run started to remove
// the product says so instead of announcing an installation.
class SetupInit : public QDialog {
public:
    explicit SetupInit(const MessageTable& messages, bool removal = false);
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
    QProgressBar* m_progress;
};

// Where the preparation box goes below a splash: right of the splash's middle by 50,
// 25 below it, then pulled back to end at least 45 above the screen's bottom and 25
// left of its right edge.
QPoint PlaceInitBelowSplash(const QRect& splash, const QSize& init, const QRect& screen);

} // namespace tarn::setup
