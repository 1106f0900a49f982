/*
 * Carries out the installer's public calls. Installs and patches share one run, which opens the
 * log if one was enabled and wraps the UI handler in a Messenger that fills both log and handler.
 * It brackets the session with Initialize and Terminate messages. Queries first finish any
 * interrupted runs from their journals, then read the product's stored record, so they never see a
 * half-done run.
 */
#include "platform/installer/installer.h"

#include "platform/installer/install_session.h"
#include "platform/installer/journal_replay.h"
#include "platform/installer/product_store.h"
#include "platform/registry/registry.h"

#include <QDateTime>
#include <QFile>

namespace tarn::installer {

void Installer::setExternalUi(UiHandler handler, unsigned mask)
{
    handler_ = std::move(handler);
    mask_ = mask;
}

void Installer::enableLog(const QString& nativePath)
{
    logPath_ = nativePath;
}

unsigned Installer::installProduct(const QString& packagePath, const PropertyList& properties)
{
    return run(packagePath, properties, false);
}

unsigned Installer::applyPatch(const QString& patchPath, const PropertyList& properties)
{
    return run(patchPath, properties, true);
}

unsigned Installer::run(const QString& packagePath, const PropertyList& properties, bool patch)
{
    // The log opens only when a path was enabled; if opening fails, `write` quietly does nothing.
    QFile log(logPath_);
    if (!logPath_.isEmpty())
        log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    auto write = [&](const QString& line) {
        if (log.isOpen()) {
            log.write(line.toUtf8() + '\n');
            log.flush();
        }
    };
    write(QStringLiteral("=== Logging started: %1 ===")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"))));
    const Messenger send = [&](unsigned type, const QString& text) {
        // Only the top byte picks the message kind, so its low bits never change where the message
        // goes. Progress and the other kinds stay out of the log.
        const unsigned kind = type & 0xFF000000u;
        if (kind == message::Error || kind == message::FatalExit || kind == message::Warning
            || kind == message::ActionStart || kind == message::Info)
            write(text);
        // The handler sees a kind only when its bit is in the mask given to setExternalUi;
        // otherwise the answer is 0, which `tell` never reads as a cancel.
        if (handler_ && (mask_ & message::maskBit(kind)))
            return handler_(type, text);
        return 0;
    };
    send(message::Initialize, QString());
    const unsigned code = runInstallSession(packagePath, properties, patch, send);
    send(message::Terminate, QString());
    write(QStringLiteral("Installation ended with result %1.").arg(code));
    return code;
}

QStringList Installer::finishInterruptedRuns()
{
    registry::Registry reg;
    return RecoverJournals(reg);
}

int Installer::queryProductState(const QString& productCode)
{
    // A braced GUID is 38 characters; anything else is Unknown without touching the registry.
    if (productCode.size() != 38 || !productCode.startsWith(QLatin1Char('{')))
        return state::Unknown;
    finishInterruptedRuns();
    registry::Registry reg;
    const std::optional<InstalledProduct> p = readInstalledProduct(reg, productCode);
    return p ? p->state : state::Unknown;
}

QString Installer::productInfo(const QString& productCode, const QString& attribute)
{
    finishInterruptedRuns();
    registry::Registry reg;
    const std::optional<InstalledProduct> p = readInstalledProduct(reg, productCode);
    if (!p)
        return {};
    if (attribute == QLatin1String("ProductName"))
        return p->productName;
    if (attribute == QLatin1String("VersionString"))
        return p->version;
    if (attribute == QLatin1String("PackageCode"))
        return p->packageCode;
    if (attribute == QLatin1String("InstallLocation"))
        return p->installLocation;
    if (attribute == QLatin1String("LocalPackage"))
        return p->localPackage;
    if (attribute == QLatin1String("Publisher"))
        return p->manufacturer;
    // Unknown attributes, like an absent product, give an empty string.
    return {};
}

} // namespace tarn::installer
