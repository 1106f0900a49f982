// The "Comm Port" dialog: the user picks the PC's port and presses Initialize, which
// opens it, finds the regulator's speed, checks its model and firmware version and
// switches the main window to the connected state. In upgrade mode it only hands the
// chosen port over.
#pragma once

#include "configurator/link/connection/connection_context.h"
#include "configurator/link/connection/connection_routines.h"

#include <QString>
#include <QStringList>

namespace tarn::link {

class CommunicationsView {
public:
    virtual ~CommunicationsView() = default;
    // -1: none of the entries (a stored port above the list's last).
    virtual void SelectPortEntry(int index) = 0;
    virtual void ShowSettings(const QString& baud, const QString& parity, const QString& dataBits,
                              const QString& stopBits) = 0;
    virtual void ShowBaud(const QString& baud) = 0;
    virtual void Hide() = 0;
    virtual void Unload() = 0;
};

class CommunicationsController {
public:
    CommunicationsController(ConnectionContext context, CommunicationsView& view);

    static constexpr int PortEntryCount = 99;
    static QStringList PortEntries(); // "COM1" to "COM99"
    static QString PortInUseText();
    static QString ForeignModelText();

    void Load();
    void ChoosePort(int entryIndex);
    void Initialize();
    void Cancel();

    int selectedPort() const { return selectedPort_; }

private:
    void InitializeNormal();
    void ShowConnectionLook();

    ConnectionContext c_;
    CommunicationsView& view_;
    ConnectionRoutines routines_;
    int selectedPort_ = 1;
};

} // namespace tarn::link
