// ODBC drivers and data sources, registered with unixODBC's odbcinst. What is
// registered goes to odbcinst as an ini template on its standard input; only fixed
// switches and a checked name ever reach its command line.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

struct OdbcDriver {
    QString name;       // as applications name the driver
    QString library;    // native path of the driver library
    QString setup;      // native path of its setup library; may be empty
    QStringList attributes; // NAME, VALUE, ...
};

struct OdbcDataSource {
    QString name;
    QString driver;     // the driver's name
    QString description;
    bool perUser = false; // else for the whole machine
    QStringList attributes; // NAME, VALUE, ...
};

// A driver or data source name odbcinst can take: not empty, at most 200 characters,
// no line break, "[", "]", "=" or ";", not beginning with "-" or a blank.
bool IsSafeOdbcName(const QString& name);

// unixODBC reads its ini files 999 bytes at a time: the rest of a longer line would
// be read as lines of their own (new entries, new sections). Each NAME=VALUE line,
// line end included, fits in that.
inline constexpr qsizetype kMaxOdbcLineBytes = 999;

// The ini template of a driver or a data source; nullopt, and *why, when a name,
// attribute or value cannot be written into one (a line break, or a line longer than
// unixODBC reads as one).
std::optional<QByteArray> OdbcDriverTemplate(const OdbcDriver& driver, QString* why);
std::optional<QByteArray> OdbcDataSourceTemplate(const OdbcDataSource& source, QString* why);

// odbcinst's exit code; -1 when it could not run, -2 for what cannot be registered
// (*why says why).
int InstallOdbcDriver(const OdbcDriver& driver, QString* why);
int InstallOdbcDataSource(const OdbcDataSource& source, QString* why);
int RemoveOdbcDriver(const QString& name);
int RemoveOdbcDataSource(const QString& name, bool perUser);

} // namespace tarn::setup
