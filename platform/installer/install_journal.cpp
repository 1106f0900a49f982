#include "platform/installer/install_journal.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarn::installer {

namespace {

// Windows runs any file it is asked to; here an installed program or shared library
// only runs when it carries the execute bits.
bool isProgramImage(const QByteArray& bytes)
{
    return bytes.startsWith("\x7f" "ELF") || bytes.startsWith("#!");
}

} // namespace

InstallJournal::InstallJournal(registry::Registry& reg) : reg_(reg)
{
    // Beside the installed files, so that keeping a file aside is a rename.
    const QString base = paths::machineRoot() + QStringLiteral("/.installer-rollback-XXXXXX");
    aside_ = std::make_unique<QTemporaryDir>(base);
    if (!aside_->isValid())
        error_ = QStringLiteral("Cannot create the roll-back folder: %1").arg(aside_->errorString());
}

InstallJournal::~InstallJournal()
{
    if (!done_)
        rollback();
}

bool InstallJournal::isReady() const
{
    return aside_ && aside_->isValid();
}

bool InstallJournal::makeFolder(const QString& folder)
{
    QStringList missing;
    QString probe = QDir::cleanPath(folder);
    while (!probe.isEmpty() && !QFileInfo(probe).exists()) {
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    for (const QString& f : missing) {
        if (!QDir().mkdir(f)) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(f);
            return false;
        }
        noteUndo([f] { QDir().rmdir(f); });
    }
    if (!QFileInfo(folder).isDir()) {
        error_ = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    return true;
}

QString InstallJournal::keepAside(const QString& target)
{
    const QString kept = aside_->filePath(QString::number(++asideCount_));
    if (!QFile::rename(target, kept))
        return {};
    noteUndo([target, kept] {
        QFile::remove(target);
        QFile::rename(kept, target);
    });
    return kept;
}

bool InstallJournal::placeBytes(const QByteArray& bytes, const QString& target)
{
    if (!makeFolder(QFileInfo(target).path()))
        return false;
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    // A full disk shows only when the buffer is flushed: checked before anything is
    // set aside or renamed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (keepAside(target).isEmpty()) {
            error_ = QStringLiteral("Cannot replace %1").arg(target);
            return false;
        }
    } else {
        noteUndo([target] { QFile::remove(target); });
    }
    if (!out.commit()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    if (isProgramImage(bytes))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup
                                          | QFile::ExeOther);
    return true;
}

bool InstallJournal::placeFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot read %1").arg(source);
        return false;
    }
    return placeBytes(in.readAll(), target);
}

bool InstallJournal::removeFile(const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (keepAside(target).isEmpty()) {
        error_ = QStringLiteral("Cannot remove %1").arg(target);
        return false;
    }
    return true;
}

void InstallJournal::removeEmptyFolder(const QString& folder)
{
    if (QDir().rmdir(folder))
        noteUndo([folder] { QDir().mkpath(folder); });
}

bool InstallJournal::setValue(registry::Root root, const QString& key, const QString& name,
                              const registry::Value& value)
{
    const bool keyExisted = reg_.keyExists(root, key);
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    if (!reg_.setValue(root, key, name, value)) {
        error_ = QStringLiteral("Cannot write the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    registry::Registry& reg = reg_;
    noteUndo([&reg, root, key, name, before, keyExisted] {
        if (before)
            reg.setValue(root, key, name, *before);
        else if (!keyExisted)
            reg.deleteTree(root, key);
        else
            reg.deleteValue(root, key, name);
    });
    return true;
}

bool InstallJournal::deleteValue(registry::Root root, const QString& key, const QString& name)
{
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    if (!before)
        return true;
    if (!reg_.deleteValue(root, key, name)) {
        error_ = QStringLiteral("Cannot delete the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    registry::Registry& reg = reg_;
    noteUndo([&reg, root, key, name, before] { reg.setValue(root, key, name, *before); });
    return true;
}

void InstallJournal::commit()
{
    done_ = true;
    undo_.clear();
    aside_.reset();
}

void InstallJournal::rollback()
{
    done_ = true;
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        (*it)();
    undo_.clear();
    aside_.reset();
}

} // namespace tarn::installer
