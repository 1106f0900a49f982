#include "platform/process/desktop_entry_programs.h"

#include "platform/files/whole_file.h"
#include "platform/process/desktop_exec.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarn::process {

namespace {

// Far above any entry, translated names included.
constexpr qint64 kDesktopEntrySizeLimit = 1024 * 1024;

bool refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// The raw values of Exec and TryExec in the group [Desktop Entry]; a key given twice,
// or the group given twice, is refused: which one the desktop takes is its own choice.
struct EntryKeys {
    std::optional<QString> exec;
    std::optional<QString> tryExec;
};

bool readEntryKeys(const QString& text, EntryKeys& keys, QString* why)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            if (inEntryGroup && sawEntryGroup)
                return refuse(why, QStringLiteral("the group [Desktop Entry] is given twice"));
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            return refuse(why, QStringLiteral("line %1 is neither a group, a key nor a comment").arg(n + 1));
        if (!inEntryGroup)
            continue;
        const QString key = line.left(equals).trimmed();
        std::optional<QString>* value = key == QLatin1String("Exec")      ? &keys.exec
                                        : key == QLatin1String("TryExec") ? &keys.tryExec
                                                                          : nullptr;
        if (!value)
            continue;
        if (value->has_value())
            return refuse(why, QStringLiteral("the key %1 is given twice").arg(key));
        *value = line.mid(equals + 1).trimmed();
    }
    return true;
}

// The program a word names, as the desktop (or env) finds it.
std::optional<QString> programPath(const DesktopExecWord& word, QString* why)
{
    if (word.hasFieldCode) {
        refuse(why, QStringLiteral("its program is a field code (%1), filled in when it is opened").arg(word.text));
        return std::nullopt;
    }
    if (word.text.isEmpty()) {
        refuse(why, QStringLiteral("its program has an empty name"));
        return std::nullopt;
    }
    if (!word.text.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(word.text);
        if (found.isEmpty()) {
            refuse(why, QStringLiteral("its program %1 is not found in PATH").arg(word.text));
            return std::nullopt;
        }
        return QDir::cleanPath(QFileInfo(found).absoluteFilePath());
    }
    if (!QDir::isAbsolutePath(word.text)) {
        refuse(why, QStringLiteral("its program %1 is not named by an absolute path").arg(word.text));
        return std::nullopt;
    }
    return word.text;
}

bool isEnv(const QString& program)
{
    return QFileInfo(program).fileName() == QLatin1String("env");
}

// A shell runs what its arguments say (a command line after -c, a script it reads),
// which no check of files can judge.
bool isShell(const QString& program)
{
    static const QStringList shells{"sh", "bash", "dash", "ash", "zsh", "ksh", "mksh", "yash", "posh",
                                    "csh", "tcsh", "fish", "busybox"};
    return shells.contains(QFileInfo(program).fileName());
}

// Exec's program, and the programs env starts in turn: env's variables ("NAME=value")
// come before its program, and are added to `environment`; "--" may end its options,
// any other option is refused, as one may change where the program is found or what it
// is. A shell given anything to run is refused.
bool addExecPrograms(const QList<DesktopExecWord>& words, QStringList& programs, QStringList& environment,
                     QString* why)
{
    qsizetype at = 0;
    bool pathChanged = false;
    while (at < words.size()) {
        const DesktopExecWord& word = words[at];
        if (pathChanged && !word.text.contains(QLatin1Char('/')))
            return refuse(why, QStringLiteral("its program %1 is looked up in a PATH the entry sets").arg(word.text));
        const std::optional<QString> program = programPath(word, why);
        if (!program)
            return false;
        programs.append(*program);
        if (isShell(*program) && at + 1 < words.size())
            return refuse(why, QStringLiteral("it starts the shell %1 with a command line (%2), whose commands cannot "
                                              "be judged").arg(*program, words[at + 1].text));
        if (!isEnv(*program))
            return true;
        ++at;
        if (at < words.size() && words[at].text == QLatin1String("--") && !words[at].hasFieldCode)
            ++at;
        for (; at < words.size() && words[at].text.contains(QLatin1Char('=')); ++at) {
            if (words[at].hasFieldCode)
                return refuse(why, QStringLiteral("it gives env the variable %1, filled in when it is opened")
                                       .arg(words[at].text));
            pathChanged = pathChanged || words[at].text.startsWith(QLatin1String("PATH="));
            environment.append(words[at].text);
        }
        if (at < words.size() && words[at].text.startsWith(QLatin1Char('-')))
            return refuse(why, QStringLiteral("it gives env the option %1").arg(words[at].text));
    }
    return true;
}

} // namespace

std::optional<QStringList> ProgramsDesktopEntryStarts(int entryFd, QString* why, QStringList* environment)
{
    QStringList set;
    QString reason;
    const std::optional<QByteArray> bytes = files::ReadWholeOpenFile(entryFd, kDesktopEntrySizeLimit, &reason);
    if (!bytes) {
        refuse(why, reason);
        return std::nullopt;
    }
    EntryKeys keys;
    if (!readEntryKeys(QString::fromUtf8(*bytes), keys, why))
        return std::nullopt;
    QStringList programs;
    if (keys.exec) {
        const std::optional<QList<DesktopExecWord>> words = DesktopExecArguments(*keys.exec, &reason);
        if (!words) {
            refuse(why, QStringLiteral("its Exec value cannot be read: ") + reason);
            return std::nullopt;
        }
        if (words->isEmpty()) {
            refuse(why, QStringLiteral("its Exec value names no program"));
            return std::nullopt;
        }
        if (!addExecPrograms(*words, programs, set, why))
            return std::nullopt;
    }
    if (keys.tryExec) {
        // A string value, not quoted as Exec is: the string escapes alone.
        const std::optional<QString> name = DesktopEntryStringValue(*keys.tryExec, &reason);
        if (!name) {
            refuse(why, QStringLiteral("its TryExec value cannot be read: ") + reason);
            return std::nullopt;
        }
        const std::optional<QString> program = programPath(DesktopExecWord{*name}, why);
        if (!program)
            return std::nullopt;
        programs.append(*program);
    }
    if (environment)
        *environment = set;
    return programs;
}

} // namespace tarn::process
