/*
 * Builds the notice shown when the regulator asks for newer PC software: fixed text lines, an
 * indented contact block, the regulator's firmware version in its own label and an OK button that
 * accepts the dialog.
 */
#include "configurator/link/connection/new_version_found_dialog.h"
#include "platform/ui/form_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::link {

NewVersionFoundDialog::NewVersionFoundDialog(const QString& firmwareVersion, QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setWindowTitle(QStringLiteral("Tarn Q750 New Version Found"));
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);
    // Each text line becomes a label of its own, read as Latin-1.
    for (const char* line : {"The device indicates that there is a new version of PC software available. ",
                             "To communicate with the device you need to get the new PC Software.",
                             "For information, please contact:"})
        layout->addWidget(new QLabel(QLatin1String(line), this));
    auto* contact = new QLabel(QStringLiteral("Tallis\nthe supplier named in the regulator's documentation"), this);
    contact->setIndent(24);
    layout->addWidget(contact);
    layout->addWidget(new QLabel(QStringLiteral("with the following information."), this));
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Current Tarn Q750 firmware version:"), this));
    version_ = new QLabel(firmwareVersion, this);
    // The object names let a caller or test find the version label and the OK button by name;
    // versionLabel also hands out the label directly.
    version_->setObjectName(QStringLiteral("lblOrva"));
    versionRow->addWidget(version_);
    layout->addLayout(versionRow);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Unlike the logon dialog, this one takes the main window's top-left position instead of
    // PlaceByMainWindowSize; with no main window its position is left as Qt chooses.
    if (mainWindow)
        move(mainWindow->pos());
}

} // namespace tarn::link
