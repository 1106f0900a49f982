// Test helper: a setup folder built the way a product ships one. The packer puts a
// script description behind a copy of vaqstub; beside it lie the archive library, the
// resource archive and the installer database. The machine root is a fresh folder.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tarn::setup::testing {

struct Built {
    bool resources = true;          // setup.res beside the program
    bool brokenResources = false;   // setup.res holds no archive
    bool database = true;           // setup.msi beside the program
    QString databaseFile;           // a real package copied as setup.msi, when given
    QMap<QString, QByteArray> resourceFiles{{QStringLiteral("readme.txt"), "resources\r\n"}};
    QByteArray languageFile;        // appended to the archive library when not empty
};

class SetupFolder {
public:
    SetupFolder();
    ~SetupFolder();

    // Packs the description behind vaqstub as <setup>/setup and lays out the rest.
    void build(const QString& description, const Built& built = Built());
    // Runs the setup program as its own process; its exit status.
    int run(const QStringList& arguments);

    QString setupDir() const { return m_dir.path() + QStringLiteral("/setup"); }
    QString program() const { return setupDir() + QStringLiteral("/setup"); }
    QString machineRoot() const { return m_dir.path() + QStringLiteral("/machine"); }
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    QString temporaryFolder() const; // the machine's temporary folder
    QStringList supportFolders() const; // what is left of support folders in it
    QString output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRoot;
    QString m_output;
};

// The lines of a UTF-8 text file with CR LF line ends; a line that lacks its CR fails
// the running test.
QStringList ReadCrLfLines(const QString& path);
// A zip archive with the given files.
void WriteZip(const QString& path, const QMap<QString, QByteArray>& files);
QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& data);

} // namespace tarn::setup::testing
