#include "platform/installer/install_journal.h"

#include "platform/paths/paths.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarn::installer {

namespace {

const QString kFolderPrefix = QStringLiteral(".installer-rollback-");
const QString kJournalName = QStringLiteral("journal");
const QString kLockName = QStringLiteral("lock");
constexpr qint64 kCopyChunk = 1 << 20;

// Windows runs any file it is asked to; here an installed program or shared library
// only runs when it carries the execute bits.
bool isProgramImage(const QByteArray& head)
{
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

QByteArray encodeField(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

QString decodeField(const QByteArray& field)
{
    return QUrl::fromPercentEncoding(field);
}

// A registry value as one journal field; "none" for a value that did not exist, "tree"
// for a key that did not exist either.
QString encodeValue(const registry::Value& v)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(v.type) << v.text << v.strings << v.dword << v.qword << v.bytes;
    return QStringLiteral("v:") + QString::fromLatin1(bytes.toBase64());
}

std::optional<registry::Value> decodeValue(const QString& field)
{
    if (!field.startsWith(QLatin1String("v:")))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(field.mid(2).toLatin1());
    QDataStream in(bytes);
    registry::Value v;
    quint32 type = 0;
    in >> type >> v.text >> v.strings >> v.dword >> v.qword >> v.bytes;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    v.type = registry::ValueType(type);
    return v;
}

// Undoes the journal's entries, last first. A change the dead run noted but never made
// is undone harmlessly: its kept copy or its target is simply not there.
void replay(registry::Registry& reg, const QString& folder, const QVector<QStringList>& entries)
{
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QStringList& e = *it;
        const QString op = e.value(0);
        const QString target = paths::toNative(e.value(1));
        if ((op == QLatin1String("new") || op == QLatin1String("temp")) && !target.isEmpty()) {
            if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
                QFile::remove(target);
        } else if (op == QLatin1String("kept") && !target.isEmpty()) {
            const QString kept = QDir(folder).filePath(e.value(2));
            if (QFileInfo(kept).isFile() || QFileInfo(kept).isSymLink())
                ::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target).constData());
        } else if (op == QLatin1String("dir") && !target.isEmpty()) {
            QDir().rmdir(target);
        } else if (op == QLatin1String("rmdir") && !target.isEmpty()) {
            QDir().mkpath(target);
        } else if (op == QLatin1String("value")) {
            const std::optional<registry::Root> root = registry::rootFromName(e.value(1));
            if (!root)
                continue;
            const QString key = e.value(2), name = e.value(3), before = e.value(4);
            if (const std::optional<registry::Value> v = decodeValue(before))
                reg.setValue(*root, key, name, *v);
            else if (before == QLatin1String("tree"))
                reg.deleteTree(*root, key);
            else
                reg.deleteValue(*root, key, name);
        }
    }
}

QVector<QStringList> readJournal(const QString& folder, bool* committed)
{
    QVector<QStringList> entries;
    *committed = false;
    QFile in(QDir(folder).filePath(kJournalName));
    if (!in.open(QIODevice::ReadOnly))
        return entries;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (!line.endsWith('\n'))
            break; // the dead run's last, unfinished line: its change was never made
        QStringList fields;
        for (const QByteArray& f : line.chopped(1).split('\t'))
            fields.append(decodeField(f));
        if (fields.value(0) == QLatin1String("commit"))
            *committed = true;
        entries.append(fields);
    }
    return entries;
}

} // namespace

InstallJournal::InstallJournal(registry::Registry& reg) : reg_(reg)
{
    RecoverDeadRuns(reg_);
    QTemporaryDir made(paths::machineRoot() + QLatin1Char('/') + kFolderPrefix + QStringLiteral("XXXXXX"));
    if (!made.isValid()) {
        error_ = QStringLiteral("Cannot create the roll-back folder: %1").arg(made.errorString());
        return;
    }
    made.setAutoRemove(false);
    folder_ = made.path();
    lock_ = std::make_unique<QFile>(QDir(folder_).filePath(kLockName));
    log_ = std::make_unique<QFile>(QDir(folder_).filePath(kJournalName));
    // The lock tells the next run that this one is alive; the system drops it when the
    // process dies, however it dies.
    if (!lock_->open(QIODevice::WriteOnly) || ::flock(lock_->handle(), LOCK_EX | LOCK_NB) != 0
        || !log_->open(QIODevice::WriteOnly | QIODevice::Append)) {
        error_ = QStringLiteral("Cannot create the roll-back journal in %1").arg(folder_);
        QDir(folder_).removeRecursively();
        folder_.clear();
    }
}

InstallJournal::~InstallJournal()
{
    if (!done_)
        rollback();
}

bool InstallJournal::isReady() const
{
    return !folder_.isEmpty();
}

bool InstallJournal::note(const QStringList& fields)
{
    QByteArray line;
    for (const QString& f : fields) {
        if (!line.isEmpty())
            line += '\t';
        line += encodeField(f);
    }
    line += '\n';
    // Written through to the system before the change is made, so a kill at any point
    // leaves a journal that covers every change.
    if (!log_ || log_->write(line) != line.size() || !log_->flush()) {
        error_ = QStringLiteral("Cannot write the roll-back journal: %1").arg(log_ ? log_->errorString() : QString());
        return false;
    }
    entries_.append({fields});
    return true;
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
        if (!note({QStringLiteral("dir"), paths::toWindows(f)}))
            return false;
        if (!QDir().mkdir(f)) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(f);
            return false;
        }
    }
    if (!QFileInfo(folder).isDir()) {
        error_ = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    return true;
}

// Keeps the file for the roll-back: as a second link when it must stay in place until
// its replacement is renamed over it, else moved.
QString InstallJournal::keepAside(const QString& target, bool link)
{
    const QString name = QString::number(++asideCount_);
    const QString kept = QDir(folder_).filePath(name);
    if (!note({QStringLiteral("kept"), paths::toWindows(target), name}))
        return {};
    const QByteArray from = QFile::encodeName(target), to = QFile::encodeName(kept);
    if (link) {
        if (::link(from.constData(), to.constData()) == 0 || QFile::copy(target, kept))
            return kept;
        return {};
    }
    return ::rename(from.constData(), to.constData()) == 0 ? kept : QString();
}

bool InstallJournal::writeBeside(const QString& target, const std::function<bool(QFile&)>& fill, QString* temp)
{
    if (!makeFolder(QFileInfo(target).path()))
        return false;
    QTemporaryFile out(QFileInfo(target).path() + QStringLiteral("/.") + QFileInfo(target).fileName()
                       + QStringLiteral(".new-XXXXXX"));
    out.setAutoRemove(false);
    if (!out.open()) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    *temp = out.fileName();
    if (!note({QStringLiteral("temp"), paths::toWindows(*temp)}) || !fill(out) || !out.flush()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        out.close();
        QFile::remove(*temp);
        return false;
    }
    return true;
}

// The new file takes the target's name in one rename: the target is never missing.
bool InstallJournal::putInPlace(const QString& temp, const QString& target)
{
    QFile head(temp);
    if (head.open(QIODevice::ReadOnly) && isProgramImage(head.read(4)))
        QFile::setPermissions(temp, QFile::permissions(temp) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup
                                        | QFile::ExeOther);
    head.close();
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink()) {
        if (keepAside(target, true).isEmpty()) {
            error_ = QStringLiteral("Cannot replace %1").arg(target);
            QFile::remove(temp);
            return false;
        }
    } else if (!note({QStringLiteral("new"), paths::toWindows(target)})) {
        QFile::remove(temp);
        return false;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        error_ = QStringLiteral("Cannot replace %1").arg(target);
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool InstallJournal::placeBytes(const QByteArray& bytes, const QString& target)
{
    QString temp;
    const bool written = writeBeside(
        target, [&](QFile& out) { return out.write(bytes) == bytes.size(); }, &temp);
    return written && putInPlace(temp, target);
}

bool InstallJournal::placeFile(const QString& source, const QString& target)
{
    QString temp;
    // A file unpacked into the run's own folder is moved beside the target (the same
    // file system), else copied piece by piece: memory never holds a whole file.
    const bool own = source.startsWith(folder_ + QLatin1Char('/'));
    const bool written = writeBeside(
        target,
        [&](QFile& out) {
            if (own && ::rename(QFile::encodeName(source).constData(), QFile::encodeName(out.fileName()).constData()) == 0)
                return true;
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly)) {
                error_ = QStringLiteral("Cannot read %1").arg(source);
                return false;
            }
            // The system copies without the data passing through this process; where it
            // cannot (another file system kind, an old kernel), piece by piece.
            for (;;) {
                const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, kCopyChunk * 64, 0);
                if (n == 0)
                    return true;
                if (n < 0)
                    break;
            }
            if (!in.seek(0) || !out.resize(0) || !out.seek(0))
                return false;
            QByteArray chunk;
            while (!(chunk = in.read(kCopyChunk)).isEmpty())
                if (out.write(chunk) != chunk.size())
                    return false;
            return in.error() == QFile::NoError;
        },
        &temp);
    return written && putInPlace(temp, target);
}

bool InstallJournal::removeFile(const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (keepAside(target, false).isEmpty()) {
        error_ = QStringLiteral("Cannot remove %1").arg(target);
        return false;
    }
    return true;
}

void InstallJournal::removeEmptyFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() || !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return;
    if (note({QStringLiteral("rmdir"), paths::toWindows(folder)}))
        QDir().rmdir(folder);
}

bool InstallJournal::setValue(registry::Root root, const QString& key, const QString& name,
                              const registry::Value& value)
{
    const bool keyExisted = reg_.keyExists(root, key);
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    const QString state = before ? encodeValue(*before) : keyExisted ? QStringLiteral("none") : QStringLiteral("tree");
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, state}))
        return false;
    if (!reg_.setValue(root, key, name, value)) {
        error_ = QStringLiteral("Cannot write the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

bool InstallJournal::deleteValue(registry::Root root, const QString& key, const QString& name)
{
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    if (!before)
        return true;
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, encodeValue(*before)}))
        return false;
    if (!reg_.deleteValue(root, key, name)) {
        error_ = QStringLiteral("Cannot delete the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

void InstallJournal::commit()
{
    done_ = true;
    note({QStringLiteral("commit")});
    entries_.clear();
    log_.reset();
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    lock_.reset();
}

void InstallJournal::rollback()
{
    done_ = true;
    QVector<QStringList> entries;
    for (const Entry& e : entries_)
        entries.append(e.fields);
    replay(reg_, folder_, entries);
    entries_.clear();
    log_.reset();
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    lock_.reset();
}

void InstallJournal::RecoverDeadRuns(registry::Registry& reg)
{
    QDirIterator it(paths::machineRoot(), {kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    while (it.hasNext()) {
        const QString folder = it.next();
        QFile lock(QDir(folder).filePath(kLockName));
        // A live run holds its lock; a folder without one died before it took it.
        if (lock.open(QIODevice::ReadOnly) && ::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        bool committed = false;
        const QVector<QStringList> entries = readJournal(folder, &committed);
        if (!committed)
            replay(reg, folder, entries);
        QDir(folder).removeRecursively();
    }
}

} // namespace tarn::installer
