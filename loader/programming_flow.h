#pragma once
// The identity and programming flows, run with the port open. A port failure
// inside them escapes as LinkFailure to the command that opened the port.
#include "loader/loader_context.h"
#include "loader/loader_exchange.h"
#include "loader/loader_view.h"

#include <functional>

namespace tarn::loader {

class ProgrammingFlow {
public:
    using FileSelector = std::function<QString()>;   // the firmware image, empty when cancelled

    ProgrammingFlow(LoaderContext& context, LoaderView& view, FileSelector selectFirmware);

    void GetDeviceInformation();
    void ProgramUnit();

private:
    void ShowStatus(const QString& text);
    void list(const QList<InfoLine>& lines);
    bool probe();
    void enterBootLoader();
    // Streams the checked records; sets TransferFailed when the unit reported an error.
    void TransferFirmwareFile(const QList<QByteArray>& lines);
    void readNewIdentity();

    LoaderContext& context_;
    LoaderView& view_;
    LoaderExchange exchange_;
    FileSelector selectFirmware_;
};

} // namespace tarn::loader
