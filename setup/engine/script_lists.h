// Everything read from an install script: the per-command lists (one entry per
// command, same order), the parameter blocks, the header lines and the look-up lists.
#pragma once

#include "setup/engine/parameter_blocks.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarn::setup {

struct ScriptLists {
    // One entry per command, index = command index.
    QStringList ScriptCommands;
    QStringList ScriptCommandBlockIds;
    QStringList ScriptCommandFlags;  // "C" for a disabled command
    QStringList ScriptCommandMedia;  // "", "OFFLINE\" or a web media block name + "\"
    ParameterBlocks ScriptParameterBlocks;

    QStringList PluginCommandNames;
    QStringList MediaPasswords;      // block name, stored password, ...
    QStringList ComponentSizes;      // component name, size in bytes, ...
    QStringList MediaFileList;       // block name, path inside the block, target folder, ...
    QStringList CommandMediaIds;     // media folder id, command index, ...
    QStringList CompilerVariables;   // name, value, ...

    // Header lines.
    QString productCode;
    QString title;
    QString publisher;
    QString supportContact;
    QString helpLink;
    QString updateLink;
    QString comments;
    QString version;
    int cacheMode = 1;
    QString revisionCode;
    QString languageChoice;          // "TRUE" offers the language selection
    QString defaultLanguage;

    int commandCount() const { return static_cast<int>(ScriptCommands.size()); }
    bool isDisabled(int index) const;
    QString blockId(int index) const;
    QString parameter(int index, int k) const;

    // Rebuilds the look-up indexes; the reader calls it, code that edits the lists
    // by hand must call it again.
    void buildIndexes();

    // Command index (decimal text) -> media folder id; only the index positions of
    // CommandMediaIds are searched.
    QHash<QString, QString> mediaIdByCommand;
};

// The media folder id of a command. A command without one raises "Unable to obtain
// command headers. Please rebuild your project." unless allowMissing is set, which
// gives an empty text instead.
QString GetCommandMediaId(const ScriptLists& lists, int commandIndex, bool allowMissing = false);

// The stored password of a web media block ("" when none); block names compare
// without regard to case.
QString LookupMediaPassword(const ScriptLists& lists, const QString& blockName);

// Stored form -> archive password: xor each code with its position (mod 256), then
// read pairs of hexadecimal digits, low digit first.
QString UnscrambleMediaPassword(const QString& stored);

} // namespace tarn::setup
