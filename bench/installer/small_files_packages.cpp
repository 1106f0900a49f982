#include "bench/installer/small_files_packages.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QProcess>
#include <QStringList>
#include <QUuid>
#include <QVector>

// GIO's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace tarn::bench {

namespace {

// A cabinet counts its files in 16 bits: wixl puts a larger package's files into one
// cabinet all the same, which then holds only some of them. Such a package gets
// cabinets of at most this many files instead, written here.
constexpr int FilesPerCabinet = 60000;

// Runs a tool in `folder`; its standard output in `output`.
bool runTool(const QString& folder, const QString& program, const QStringList& arguments,
             QByteArray* output = nullptr)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    const bool ran = tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ran) {
        std::fprintf(stderr, "%s %s failed: %s %s\n", qPrintable(program), qPrintable(arguments.join(u' ')),
                     qPrintable(tool.errorString()), tool.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

// A table of the package as msiinfo exports it: three lines of heading (names, types,
// table and keys), then a row a line, its fields apart by tabs.
struct ExportedTable {
    QList<QByteArray> heading;
    QVector<QList<QByteArray>> rows;
};

bool exportTable(const QString& folder, const QString& package, const char* table, ExportedTable* out)
{
    QByteArray text;
    if (!runTool(folder, QStringLiteral("msiinfo"), {QStringLiteral("export"), package, QString::fromLatin1(table)},
                 &text))
        return false;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i < 3)
            out->heading.append(line);
        else if (!line.isEmpty())
            out->rows.append(line.split('\t'));
    }
    return out->heading.size() == 3;
}

bool writeTable(const QString& path, const ExportedTable& table)
{
    QByteArray text;
    for (const QByteArray& line : table.heading)
        text += line + "\r\n";
    for (const QList<QByteArray>& row : table.rows)
        text += row.join('\t') + "\r\n";
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.flush();
}

// How deep the folders go: real packages nest their folders up to about thirty deep.
constexpr int ChainDepth = 30;

// A folder's Directory element with its component and files (and a shortcut to each in
// the start menu's folder of the package when asked), and the next folder of its chain:
// the folders form chains of ChainDepth, each one inside the one before, so that a
// package of a few thousand files already reaches as deep as real ones.
void writeFolder(QByteArray& wxs, const QString& sources, int folder, int folders, int perFolder, int depth,
                 bool shortcuts)
{
    const QByteArray indent(2 * std::min(depth, 40), ' ');
    const QByteArray n = QByteArray::number(folder);
    wxs += indent + "<Directory Id=\"D" + n + "\" Name=\"folder" + n + "\">\n";
    wxs += indent + "  <Component Id=\"C" + n + "\" Guid=\"*\">\n";
    for (int k = 0; k < perFolder; ++k) {
        const QByteArray file = QByteArray::number(folder * perFolder + k);
        QFile source(sources + QStringLiteral("/f") + QString::fromLatin1(file));
        if (source.open(QIODevice::WriteOnly))
            source.write(QByteArray("small file " + file + "\n").repeated(16));
        wxs += indent + "    <File Id=\"F" + file + "\" Name=\"file" + file + ".txt\" Source=\"src/f" + file + "\""
               + (k == 0 ? " KeyPath=\"yes\"" : "") + "/>\n";
        if (shortcuts)
            wxs += indent + "    <Shortcut Id=\"S" + file + "\" Directory=\"ShortcutMenu\" Name=\"Shortcut " + file
                   + "\" Target=\"[#F" + file + "]\"/>\n";
    }
    wxs += indent + "  </Component>\n";
    if ((folder + 1) % ChainDepth != 0 && folder + 1 < folders)
        writeFolder(wxs, sources, folder + 1, folders, perFolder, depth + 1, shortcuts);
    wxs += indent + "</Directory>\n";
}

bool buildWithWixl(const QString& folder, int files, int folders, const QString& package, bool shortcuts)
{
    const QString sources = folder + QStringLiteral("/src");
    if (!QDir().mkpath(sources))
        return false;
    const int perFolder = files / folders;
    QByteArray wxs = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Small files" Language="1033" Version="1.0.0" Manufacturer="Bench"
           UpgradeCode="{35B0E1A2-0000-4000-8000-000000000062}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="small.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
)";
    if (shortcuts)
        wxs += "      <Directory Id=\"ProgramMenuFolder\"><Directory Id=\"ShortcutMenu\" Name=\"Small files\"/></Directory>\n";
    wxs += R"(      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Small files">
)";
    for (int head = 0; head < folders; head += ChainDepth)
        writeFolder(wxs, sources, head, folders, perFolder, 5, shortcuts);
    wxs += "        </Directory>\n      </Directory>\n    </Directory>\n    <Feature Id=\"Main\" Level=\"1\">";
    for (int i = 0; i < folders; ++i)
        wxs += "<ComponentRef Id=\"C" + QByteArray::number(i) + "\"/>";
    wxs += "</Feature>\n  </Product>\n</Wix>\n";
    QFile out(folder + (shortcuts ? QStringLiteral("/small-shortcuts.wxs") : QStringLiteral("/small.wxs")));
    if (!out.open(QIODevice::WriteOnly) || out.write(wxs) != wxs.size())
        return false;
    out.close();
    return runTool(folder, QStringLiteral("wixl"), {QStringLiteral("-o"), package, out.fileName()});
}

// One cabinet of the files given (by their File keys, whose sources are src/f<number>).
bool writeCabinet(const QString& folder, const QList<QByteArray>& keys, const QString& path)
{
    GCabCabinet* cabinet = gcab_cabinet_new();
    GCabFolder* files = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    for (const QByteArray& key : keys) {
        const QByteArray source = QFile::encodeName(folder + QStringLiteral("/src/f") + QString::fromLatin1(key.mid(1)));
        GFile* file = g_file_new_for_path(source.constData());
        GCabFile* entry = gcab_file_new_with_file(key.constData(), file);
        gcab_folder_add_file(files, entry, FALSE, nullptr, nullptr);
        g_object_unref(entry);
        g_object_unref(file);
    }
    GError* error = nullptr;
    bool written = gcab_cabinet_add_folder(cabinet, files, &error);
    GFile* target = g_file_new_for_path(QFile::encodeName(path).constData());
    GFileOutputStream* stream =
        written ? g_file_replace(target, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error) : nullptr;
    written = stream
              && gcab_cabinet_write_simple(cabinet, G_OUTPUT_STREAM(stream), nullptr, nullptr, nullptr, &error)
              && g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, &error);
    if (!written)
        std::fprintf(stderr, "cannot write the cabinet %s: %s\n", qPrintable(path), error ? error->message : "");
    if (error)
        g_error_free(error);
    if (stream)
        g_object_unref(stream);
    g_object_unref(target);
    g_object_unref(files);
    g_object_unref(cabinet);
    return written;
}

// Puts the package's files into cabinets of at most FilesPerCabinet files, in the
// order of their sequence numbers, one Media row each; the first takes the place of
// wixl's cabinet.
bool splitCabinets(const QString& folder, const QString& package)
{
    ExportedTable files, media;
    if (!exportTable(folder, package, "File", &files) || !exportTable(folder, package, "Media", &media))
        return false;
    constexpr int SequenceColumn = 7;
    std::sort(files.rows.begin(), files.rows.end(), [](const QList<QByteArray>& a, const QList<QByteArray>& b) {
        return a.value(SequenceColumn).toInt() < b.value(SequenceColumn).toInt();
    });
    QStringList arguments = {package};
    media.rows.clear();
    for (qsizetype first = 0, disk = 1; first < files.rows.size(); first += FilesPerCabinet, ++disk) {
        const qsizetype end = std::min<qsizetype>(first + FilesPerCabinet, files.rows.size());
        QList<QByteArray> keys;
        for (qsizetype i = first; i < end; ++i)
            keys.append(files.rows[i].value(0));
        const QByteArray stream = disk == 1 ? QByteArray("small.cab") : "small" + QByteArray::number(disk) + ".cab";
        const QString cabinetPath = folder + QLatin1Char('/') + QString::fromLatin1(stream);
        if (!writeCabinet(folder, keys, cabinetPath))
            return false;
        arguments << QStringLiteral("-a") << QString::fromLatin1(stream) << cabinetPath;
        media.rows.append({QByteArray::number(disk), files.rows[end - 1].value(SequenceColumn), "", "#" + stream, "", ""});
    }
    const QString mediaTable = folder + QStringLiteral("/Media.idt");
    if (!writeTable(mediaTable, media))
        return false;
    arguments << QStringLiteral("-i") << mediaTable;
    return runTool(folder, QStringLiteral("msibuild"), arguments);
}

// The same package with a component of its own for each file, in its file's folder,
// the file its key path, in the features of the file's component before.
bool componentPerFile(const QString& folder, const QString& from, const QString& to, bool shortcuts)
{
    ExportedTable files, components, featureComponents, shortcutRows;
    if (!exportTable(folder, from, "File", &files) || !exportTable(folder, from, "Component", &components)
        || !exportTable(folder, from, "FeatureComponents", &featureComponents)
        || (shortcuts && !exportTable(folder, from, "Shortcut", &shortcutRows)))
        return false;
    // Each shortcut goes with its target's component: its Target is "[#<file key>]".
    for (QList<QByteArray>& row : shortcutRows.rows)
        row[3] = "C" + row.value(4).mid(2).chopped(1);
    QHash<QByteArray, QByteArray> folderOf; // component -> its Directory_
    for (const QList<QByteArray>& row : components.rows)
        folderOf.insert(row.value(0), row.value(2));
    QMultiHash<QByteArray, QByteArray> featuresOf; // component -> a feature of it
    for (const QList<QByteArray>& row : featureComponents.rows)
        featuresOf.insert(row.value(1), row.value(0));
    components.rows.clear();
    featureComponents.rows.clear();
    for (QList<QByteArray>& file : files.rows) {
        const QByteArray before = file.value(1);
        const QByteArray component = "C" + file.value(0);
        const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithBraces).toUpper();
        components.rows.append({component, id, folderOf.value(before), "0", "", file.value(0)});
        for (auto it = featuresOf.constFind(before); it != featuresOf.cend() && it.key() == before; ++it)
            featureComponents.rows.append({*it, component});
        file[1] = component;
    }
    QStringList arguments = {to};
    std::vector<std::pair<const char*, ExportedTable*>> tables = {
        {"File", &files}, {"Component", &components}, {"FeatureComponents", &featureComponents}};
    if (shortcuts)
        tables.emplace_back("Shortcut", &shortcutRows);
    for (const auto& [name, table] : tables) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".idt");
        if (!writeTable(path, *table))
            return false;
        arguments << QStringLiteral("-i") << path;
    }
    QFile::remove(to);
    return QFile::copy(from, to) && runTool(folder, QStringLiteral("msibuild"), arguments);
}

} // namespace

bool BuildSmallFilesPackages(const QString& folder, int files, int folders, const QString& perFilePackage,
                             const QString& perFileShortcutsPackage)
{
    for (const bool shortcuts : {false, true}) {
        const QString& perFile = shortcuts ? perFileShortcutsPackage : perFilePackage;
        if (perFile.isEmpty())
            continue; // not asked for
        const QString perFolder = folder + (shortcuts ? QStringLiteral("/per-folder-shortcuts.msi")
                                                      : QStringLiteral("/per-folder.msi"));
        if (!buildWithWixl(folder, files, folders, perFolder, shortcuts)
            || (files > FilesPerCabinet && !splitCabinets(folder, perFolder))
            || !componentPerFile(folder, perFolder, perFile, shortcuts))
            return false;
    }
    return true;
}

} // namespace tarn::bench
