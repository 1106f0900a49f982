/*
 * Moves a run's component model and script variables to and from the instance data file. fromRun
 * and setPersistedPairs build an InstanceData from the run, SerializeInstanceData turns it into
 * lines, and ParseInstanceData reads them back. ReadInstanceData parses the whole file before it
 * touches the model or the variables. WriteInstanceData either builds everything anew or re-reads
 * the old file and replaces only its persisted pairs, then writes the result in one piece.
 */
#include "setup/shell/instance_data.h"

#include "platform/paths/native_files.h"
#include "setup/engine/text_lines.h"

#include "setup/engine/engine_context.h"
#include "setup/engine/script_error.h"
#include "setup/engine/secret_names.h"


namespace tarn::setup {

namespace {

// Closes each of the six lists; an item that equals it is written as an empty line so it cannot
// end its list early.
const QString kListEnd = QStringLiteral("$");
const QString kLoadContext = QStringLiteral("LoadComponents");


// Absent variables give an empty line, so the four single lines are always written.
QString storedValue(const ScriptVariables& variables, const QString& name)
{
    return variables.VariableExists(name) ? variables.GetVariableValue(name) : QString();
}

// The pairs are left empty here; setPersistedPairs fills them afterwards.
InstanceData fromRun(const EngineContext& ctx, const ComponentModel& model, bool omitDataFolder)
{
    const ScriptVariables& v = ctx.ScriptVariables;
    InstanceData data;
    data.componentNames = model.ComponentNames;
    data.componentSelected = model.ComponentSelected;
    data.deletedComponents = model.DeletedComponents;
    data.hiddenComponents = model.HiddenComponents;
    data.lockedComponents = model.LockedComponents;
    data.componentSizes = model.ComponentSizes;
    data.targetDir = storedValue(v, QStringLiteral("TARGETDIR"));
    data.allUsers = storedValue(v, QStringLiteral("ALLUSERS"));
    data.startMenu = storedValue(v, QStringLiteral("STARTMENU"));
    data.dataFolder = omitDataFolder ? QString() : storedValue(v, QStringLiteral("DATADIR"));
    return data;
}

// A name with a line break would not read back as the same name, so it is skipped. The mode name
// is skipped too, so exactly one mode pair is written, always last: persistent {FOO, QOPF64WOW}
// with FOO = "x" gives FOO, x, QOPF64WOW, mode64.
void setPersistedPairs(InstanceData& data, const EngineContext& ctx, const QString& mode64)
{
    data.pairs.clear();
    for (const QString& name : ctx.ScriptVariables.PersistentVariables()) {
        if (name.contains(u'\n') || name.contains(u'\r') || name.compare(kMode64Name, Qt::CaseInsensitive) == 0)
            continue;
        data.pairs << name << storedValue(ctx.ScriptVariables, name);
    }
    data.pairs << kMode64Name << mode64;
}

// The first mode pair wins, matched by exact case; the result is empty when there is none, which
// lets WriteInstanceData fall back to the run's mode.
QString modeOf(const InstanceData& data)
{
    for (qsizetype i = 0; i + 1 < data.pairs.size(); i += 2)
        if (data.pairs.at(i) == kMode64Name)
            return data.pairs.at(i + 1);
    return {};
}

// A kept variable that holds a secret leaves the file readable by its owner alone. The
// file and its folders are reached from the machine root's handle when they lie below it.
void writeWhole(const QString& nativeFile, const QByteArray& bytes, bool holdsSecret)
{
    // The missing folders are made; a failed write becomes a ScriptError that carries the path and
    // the reason.
    QString error;
    if (!tarn::paths::WriteWholeFileAt(nativeFile, bytes, &error,
                                       holdsSecret ? tarn::files::FileAccess::OwnerOnly : tarn::files::FileAccess::Usual,
                                       tarn::files::MissingFolders::Make))
        throw ScriptError(QStringLiteral("Unable to write the instance data file ") + nativeFile + QStringLiteral(": ")
                          + error);
}

// Returns only a set value: an unreadable file and a damaged file both raise.
std::optional<InstanceData> readFile(const QString& nativeFile)
{
    QString error;
    const std::optional<QByteArray> bytes = tarn::paths::ReadWholeFileAt(nativeFile, kInstanceDataSizeLimit, &error);
    if (!bytes)
        throw ScriptError(QStringLiteral("Unable to read the instance data file ") + nativeFile + QStringLiteral(": ")
                          + error);
    auto data = ParseInstanceData(*bytes);
    if (!data)
        throw ScriptError(QStringLiteral("The instance data file ") + nativeFile + QStringLiteral(" is damaged"));
    return data;
}

} // namespace

// Each list takes lines up to its "$" marker. "A\r\n$\r\n" alone fills the first list, then runs
// out while reading the second and is rejected.
std::optional<InstanceData> ParseInstanceData(const QByteArray& bytes)
{
    const QStringList lines = SplitTextLines(bytes, TextEncoding::Utf8);
    InstanceData data;
    QStringList* lists[] = {&data.componentNames,  &data.componentSelected, &data.deletedComponents,
                            &data.hiddenComponents, &data.lockedComponents,  &data.componentSizes};
    qsizetype at = 0;
    for (QStringList* list : lists) {
        while (at < lines.size() && lines.at(at) != kListEnd)
            list->append(lines.at(at++));
        if (at >= lines.size())
            return std::nullopt;
        ++at;
    }
    // The target folder, ALLUSERS, start menu and data folder lines must all be present.
    QString* singles[] = {&data.targetDir, &data.allUsers, &data.startMenu, &data.dataFolder};
    for (QString* single : singles) {
        if (at >= lines.size())
            return std::nullopt;
        *single = lines.at(at++);
    }
    // The remaining lines must pair up: three leftover lines reject the file, while none is fine.
    const qsizetype rest = lines.size() - at;
    if (rest % 2 != 0)
        return std::nullopt;
    data.pairs = lines.mid(at);
    return data;
}

QString ValueToInstanceLine(const QString& value)
{
    QString line = TextToNewlineTokens(value);
    // Any CR or LF left after the token step becomes a token too, so a value never spans two
    // lines.
    line.replace(u'\n', QStringLiteral("$NEWLINE$"));
    line.replace(u'\r', QStringLiteral("$NEWLINE$"));
    return line;
}

// Follows ParseInstanceData's order; every line, the "$" markers included, goes through
// ValueToInstanceLine and ends with CR LF.
QByteArray SerializeInstanceData(const InstanceData& data)
{
    QByteArray bytes;
    auto add = [&](const QString& line) { bytes += ValueToInstanceLine(line).toUtf8() + "\r\n"; };
    for (const QStringList* list : {&data.componentNames, &data.componentSelected, &data.deletedComponents,
                                    &data.hiddenComponents, &data.lockedComponents, &data.componentSizes}) {
        for (const QString& item : *list)
            add(item == kListEnd ? QString() : item);
        add(kListEnd);
    }
    for (const QString* single : {&data.targetDir, &data.allUsers, &data.startMenu, &data.dataFolder})
        add(*single);
    for (const QString& item : data.pairs)
        add(item);
    return bytes;
}

void ReadInstanceData(EngineContext& ctx, ComponentModel& model, const QString& nativeFile, bool merge, bool keepSizes)
{
    // A missing file is not an error; the run keeps what it has.
    if (!tarn::paths::EntryAt(nativeFile))
        return;
    // Parsed in full first, so a ScriptError leaves the model and the variables untouched.
    const InstanceData data = *readFile(nativeFile);

    // Example: the file has A and B with TRUE and FALSE, and the model now has only B, so B
    // becomes FALSE and A is dropped.
    if (merge) {
        for (qsizetype i = 0; i < data.componentNames.size() && i < data.componentSelected.size(); ++i) {
            const int now = model.indexOf(data.componentNames.at(i));
            // Guards against a model whose selection list is shorter than its name list.
            if (now >= 0 && now < model.ComponentSelected.size())
                model.ComponentSelected[now] = data.componentSelected.at(i);
        }
    } else {
        model.ComponentNames = data.componentNames;
        model.ComponentSelected = data.componentSelected;
    }
    model.DeletedComponents = data.deletedComponents;
    model.HiddenComponents = data.hiddenComponents;
    model.LockedComponents = data.lockedComponents;
    if (!merge && !keepSizes)
        model.ComponentSizes = data.componentSizes;

    ScriptVariables& v = ctx.ScriptVariables;
    v.AssignVariable(QStringLiteral("TARGETDIR"), data.targetDir, kLoadContext);
    v.AssignVariable(QStringLiteral("ALLUSERS"), data.allUsers, kLoadContext);
    v.AssignVariable(QStringLiteral("STARTMENU"), data.startMenu, kLoadContext);
    // The mode pair sets ctx.mode64 instead of a variable. Every other named pair is registered as
    // persistent, so the next write keeps it.
    for (qsizetype i = 0; i + 1 < data.pairs.size(); i += 2) {
        const QString& name = data.pairs.at(i);
        if (name == kMode64Name) {
            ctx.mode64 = data.pairs.at(i + 1);
            continue;
        }
        if (name.isEmpty())
            continue;
        v.AddPersistentVariable(name);
        v.AssignVariable(name, data.pairs.at(i + 1), kLoadContext);
    }
}

void WriteInstanceData(EngineContext& ctx, const ComponentModel& model, const QString& nativeFile, bool omitDataFolder,
                       bool anew)
{
    InstanceData data;
    // When the old file is kept, its lists and single lines stay; only the pairs are rebuilt, and
    // the old mode wins when it had one (old "1" over the run's "0").
    if (anew || !tarn::paths::EntryAt(nativeFile)) {
        data = fromRun(ctx, model, omitDataFolder);
        setPersistedPairs(data, ctx, ctx.mode64);
    } else {
        data = *readFile(nativeFile);
        const QString oldMode = modeOf(data);
        setPersistedPairs(data, ctx, oldMode.isEmpty() ? ctx.mode64 : oldMode);
    }
    // Owner-only access when HoldsSecretValue finds a secret among the pairs.
    writeWhole(nativeFile, SerializeInstanceData(data), HoldsSecretValue(data.pairs));
}

} // namespace tarn::setup
