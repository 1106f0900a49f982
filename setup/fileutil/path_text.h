// Text rules for the Windows-style paths the setup engine works with: trailing
// backslashes, the parts of a path, quotes. Pure text; nothing here touches the disk.
#pragma once

#include <QString>

namespace tarn::setup {

// Appends "\" unless the text already ends in one; an empty text stays empty.
QString AddTrailingBackslash(const QString& path);
// Removes one final "\" when present.
QString RemoveTrailingBackslash(const QString& path);

// The folder part up to and including the last "\" or ":" ("C:\a\b.txt" -> "C:\a\").
QString ExtractFilePath(const QString& path);
// The part after the last "\" or ":".
QString ExtractFileName(const QString& path);
// The extension of the file-name part with its dot; empty without one.
QString ExtractFileExt(const QString& path);
// The extension of the file-name part without its dot.
QString ExtractFileExtNoDot(const QString& path);
// The file-name part without its final extension ("a.txt.bak.txt" -> "a.txt.bak").
QString ExtractBaseName(const QString& path);
// "C:" for a drive path, "\\server\share" for a network path, else empty.
QString ExtractFileDrive(const QString& path);

// Every double quote removed.
QString RemoveQuotes(const QString& text);
// RemoveQuotes, then one final "\" removed.
QString StripQuotesAndTrailingBackslash(const QString& text);

QString Int64ToText(qint64 number);

// True when the file-name part (behind the last "\" or ":") holds none of / * ? " < > |.
bool IsValidFileName(const QString& name);

} // namespace tarn::setup
