// Roll-back journals planted in the machine root: the installer replays only what its
// own runs made, leaves everything else where it is with the reason in the trace log,
// changes nothing outside the root and never hangs.
#include "platform/installer/installer.h"
#include "platform/installer/journal_format.h"
#include "platform/paths/paths.h"
#include "package_fixture.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {
namespace {

using tarn::testing::LocalUser;
using testing::buildPackage;
using testing::readAll;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How a planted journal folder is made.
struct Planted {
    QString name; // after the prefix
    enum Kind { Folder, LinkToFolder } kind = Folder;
    mode_t mode = 0700;
    enum File { Regular, Fifo, Link } lock = Regular, journal = Regular;
    QByteArray lines; // the journal's text
    QMap<QString, QByteArray> kept;
    QString reason; // in the trace log
};

class JournalRecoveryTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        demo = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(demo.isEmpty());
        victim = work.filePath(QStringLiteral("victim"));
        ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/untouched")));
        ASSERT_TRUE(writeFile(victim + QStringLiteral("/secret"), "only for root"));
        ASSERT_TRUE(writeFile(victim + QStringLiteral("/journal"), "new\tC:\\marker.txt\n"));
        ASSERT_TRUE(QFile::setPermissions(victim + QStringLiteral("/secret"), QFile::ReadOwner | QFile::WriteOwner));
        // A file inside the root that any replayed journal below would remove.
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("drive_c"))));
        ASSERT_TRUE(writeFile(marker(), "stays"));
    }

    QString marker() const { return root.filePath(QStringLiteral("drive_c/marker.txt")); }
    QString victimWindows(const char* name) const { return paths::toWindows(victim + QLatin1Char('/') + QLatin1String(name)); }
    QString folderOf(const Planted& p) const { return root.filePath(QStringLiteral(".installer-rollback-") + p.name); }

    // The journals an attacker would plant: deleting, replacing and moving a file
    // outside the root, making and removing folders there, a link to a folder, FIFOs
    // that would hold a run that opens them.
    QList<Planted> hostileJournals(const QString& reason) const
    {
        const QByteArray removeMarker = "new\tC:\\marker.txt\n";
        return {
            {QStringLiteral("delete"), Planted::Folder, 0700, Planted::Regular, Planted::Regular,
             "new\t" + victimWindows("secret").toUtf8() + "\nrmdir\t" + victimWindows("made").toUtf8() + "\ndir\t"
                 + victimWindows("untouched").toUtf8() + "\n",
             {}, reason.isEmpty() ? QStringLiteral("outside the machine root") : reason},
            {QStringLiteral("replace"), Planted::Folder, 0700, Planted::Regular, Planted::Regular,
             "kept\t" + victimWindows("secret").toUtf8() + "\t1\n", {{QStringLiteral("1"), "the attacker's"}},
             reason.isEmpty() ? QStringLiteral("outside the machine root") : reason},
            {QStringLiteral("move"), Planted::Folder, 0700, Planted::Regular, Planted::Regular,
             "kept\tC:\\stolen\t" + (victim + QStringLiteral("/secret")).toUtf8() + "\n", {},
             reason.isEmpty() ? QStringLiteral("keeps a copy outside the journal folder") : reason},
            {QStringLiteral("link"), Planted::LinkToFolder, 0700, Planted::Regular, Planted::Regular, {}, {},
             QStringLiteral("it is a link or not a folder")},
            {QStringLiteral("fifo-lock"), Planted::Folder, 0700, Planted::Fifo, Planted::Regular, removeMarker, {},
             reason.isEmpty() ? QStringLiteral("its lock is not a regular file") : reason},
            {QStringLiteral("fifo-journal"), Planted::Folder, 0700, Planted::Regular, Planted::Fifo, removeMarker, {},
             reason.isEmpty() ? QStringLiteral("its journal is not a regular file") : reason},
        };
    }

    void plant(const Planted& p)
    {
        const QString folder = folderOf(p);
        if (p.kind == Planted::LinkToFolder) {
            ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(folder).constData()), 0);
            return;
        }
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), p.mode), 0);
        auto make = [&](Planted::File kind, const QString& name, const QByteArray& text) {
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
            if (kind == Planted::Fifo)
                ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            else if (kind == Planted::Link)
                ASSERT_EQ(::symlink(QFile::encodeName(victim + QStringLiteral("/secret")).constData(), path.constData()), 0);
            else
                ASSERT_TRUE(writeFile(QFile::decodeName(path), text));
        };
        make(p.lock, QStringLiteral("lock"), {});
        make(p.journal, QStringLiteral("journal"), p.lines);
        for (auto it = p.kept.cbegin(); it != p.kept.cend(); ++it)
            ASSERT_TRUE(writeFile(folder + QLatin1Char('/') + it.key(), it.value()));
    }

    // Installs the demo product with every journal planted; the run goes on and each
    // journal stays where it was, named in the trace log with its reason.
    void installAndCheck(const QList<Planted>& planted)
    {
        const QMap<QString, QByteArray> outside = tarn::test::TestTreeEntries(victim);
        const QString trace = work.filePath(QStringLiteral("trace.log"));
        Installer installer;
        installer.enableLog(trace);
        EXPECT_EQ(installer.installProduct(demo, {}), result::Success);
        const QString log = QString::fromUtf8(readAll(trace));
        for (const Planted& p : planted) {
            SCOPED_TRACE(p.name.toStdString());
            EXPECT_TRUE(QFileInfo(folderOf(p)).isSymLink() || QFileInfo(folderOf(p)).isDir());
            const QString line = QStringLiteral("The roll-back journal %1 is left where it is: ").arg(folderOf(p));
            const qsizetype at = log.indexOf(line);
            ASSERT_GE(at, 0) << log.toStdString();
            EXPECT_TRUE(log.mid(at + line.size()).section(QLatin1Char('\n'), 0, 0).contains(p.reason))
                << log.toStdString();
        }
        EXPECT_EQ(tarn::test::TestTreeEntries(victim), outside);
        EXPECT_EQ(readAll(marker()), "stays");
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("drive_c/stolen"))));
    }

    QString demo, victim;
};

// Journals that only the checks inside the folder stop: this account's own folders
// holding FIFOs, links and paths out of the root, and a folder others may enter.
TEST_F(JournalRecoveryTest, OwnFoldersWithHostileContentsAreLeftAndNamed)
{
    QList<Planted> planted = hostileJournals(QString());
    planted.append({QStringLiteral("link-lock"), Planted::Folder, 0700, Planted::Link, Planted::Regular,
                    "new\tC:\\marker.txt\n", {}, QStringLiteral("its lock is a link")});
    planted.append({QStringLiteral("open"), Planted::Folder, 0755, Planted::Regular, Planted::Regular,
                    "new\tC:\\marker.txt\n", {}, QStringLiteral("its access mode is 755, not 700")});
    for (const Planted& p : planted)
        plant(p);
    // A journal of this installer's own form whose path leads through a link of another
    // account in the root: it is replayed, and the replay does not follow the link (the
    // running account's own links it follows, as the run that wrote the journal did).
    const Planted through{QStringLiteral("through"), Planted::Folder, 0700, Planted::Regular, Planted::Regular,
                          "new\tC:\\through\\secret\nrmdir\tC:\\through\\made\n", {}, {}};
    const QByteArray link = QFile::encodeName(root.filePath(QStringLiteral("drive_c/through")));
    const bool foreignLink = ::geteuid() == 0; // only root can give a link to another account
    if (foreignLink) {
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), link.constData()), 0);
        ASSERT_EQ(::lchown(link.constData(), 65534, 65534), 0); // nobody's
        plant(through);
    }
    installAndCheck(planted);
    if (foreignLink) {
        EXPECT_FALSE(QFileInfo::exists(folderOf(through)));
    }
}

// A dead run's "new" line names the file it made by device and inode: the recovery
// removes the name only while it stands for that file. A line of an older journal that
// names no file leaves it, and a line whose identity cannot be read leaves the journal.
TEST_F(JournalRecoveryTest, AFileADeadRunMadeGoesOnlyWhileItsNameStandsForThatFile)
{
    enum Named { ThisFile, AnotherFile, Nothing, Unreadable };
    struct Case {
        const char* name;
        Named named;
        bool removed;
        QString note; // in the trace log: %1 the file, %2 the journal folder
    };
    const QList<Case> cases = {
        {"same", ThisFile, true, {}},
        {"other", AnotherFile, false,
         QStringLiteral("The file %1 is left where it is: it is not the file the run made there")},
        {"older", Nothing, false,
         QStringLiteral("The file %1 is left where it is: the roll-back journal does not say which file")},
        {"unread", Unreadable, false,
         QStringLiteral("The roll-back journal %2 is left where it is: line 1 names no file by its device and inode")},
    };
    const auto pathOf = [&](const Case& c) { return root.filePath(QStringLiteral("drive_c/%1.txt").arg(QLatin1String(c.name))); };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(pathOf(c), "made"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(pathOf(c)).constData(), &st), 0);
        const QByteArray device = QByteArray::number(quint64(st.st_dev)) + ':';
        const QByteArray identity = c.named == ThisFile      ? "\t" + device + QByteArray::number(quint64(st.st_ino))
                                    : c.named == AnotherFile ? "\t" + device + QByteArray::number(quint64(st.st_ino) + 1)
                                    : c.named == Unreadable  ? QByteArray("\tx:y")
                                                             : QByteArray();
        plant({QString::fromLatin1(c.name), Planted::Folder, 0700, Planted::Regular, Planted::Regular,
               "new\tC:\\" + QByteArray(c.name) + ".txt" + identity + "\n", {}, {}});
    }
    const QString trace = work.filePath(QStringLiteral("trace.log"));
    Installer installer;
    installer.enableLog(trace);
    EXPECT_EQ(installer.installProduct(demo, {}), result::Success);
    const QString log = QString::fromUtf8(readAll(trace));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(pathOf(c)), !c.removed);
        const QString folder = root.filePath(QStringLiteral(".installer-rollback-") + QLatin1String(c.name));
        const QString note = c.note.isEmpty() ? QString()
                                              : QString(c.note).replace(QLatin1String("%1"), pathOf(c))
                                                    .replace(QLatin1String("%2"), folder);
        EXPECT_TRUE(note.isEmpty() ? !log.contains(pathOf(c)) : log.contains(note)) << log.toStdString();
    }
}

// A dead run's journal keeps a registry value's former state compressed, or, written
// before values were compressed, plain: either is put back, a long list as a product's
// record of its files is included, and texts that hardly compress, whose compressed form
// outgrows the pieces it is written in.
TEST_F(JournalRecoveryTest, ADeadRunsRegistryValuesGoBackInEitherFormOfItsJournal)
{
    QStringList files;
    for (int i = 0; i < 2000; ++i)
        files << QStringLiteral("Component%1\tC:\\Program Files\\Small\\d1\\d2\\d3\\file%1.txt").arg(i);
    QStringList scattered(100, QString(1500, Qt::Uninitialized));
    quint32 seed = 77;
    for (QString& text : scattered)
        for (QChar& c : text)
            c = QChar(char16_t(0x4E00 + ((seed = seed * 1664525u + 1013904223u) >> 20)));
    const registry::Value values[] = {registry::Value::fromMultiString(files), registry::Value::fromString("1.2.3"),
                                      registry::Value::fromDWord(42), registry::Value::fromMultiString(scattered)};
    const auto plain = [](const registry::Value& v) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(v.type) << v.text << v.strings << v.dword << v.qword << v.bytes;
        return QStringLiteral("v:") + QString::fromLatin1(bytes.toBase64());
    };
    const QString key = QStringLiteral("Software\\Kept");
    QByteArray lines;
    for (int i = 0; i < int(std::size(values)); ++i)
        for (const bool compressed : {false, true})
            lines += "value\t" + journal::encodeField(registry::rootName(registry::Root::LocalMachine)) + '\t'
                     + journal::encodeField(key) + '\t' + journal::encodeField(QStringLiteral("%1-%2").arg(i).arg(compressed))
                     + '\t' + journal::encodeField(compressed ? journal::encodeValue(values[i]) : plain(values[i])) + '\n';
    const Planted dead{QStringLiteral("values"), Planted::Folder, 0700, Planted::Regular, Planted::Regular, lines, {}, {}};
    plant(dead);
    Installer installer;
    EXPECT_EQ(installer.installProduct(demo, {}), result::Success);
    EXPECT_FALSE(QFileInfo::exists(folderOf(dead)));
    registry::Registry reg;
    for (int i = 0; i < int(std::size(values)); ++i)
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << i << (compressed ? " compressed" : " plain"));
            EXPECT_EQ(reg.value(registry::Root::LocalMachine, key, QStringLiteral("%1-%2").arg(i).arg(compressed)),
                      values[i]);
        }
}

// An administrator installs into a machine root only root can change, in which journals
// of another account lie (given to it, or left from a time the root was its own), and
// whose drive C: was opened to that account.
TEST_F(JournalRecoveryTest, JournalsOfAnotherAccountAreLeftAndNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing as root beside a second account's journals needs root";
    const LocalUser owner(QStringLiteral("j"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    ASSERT_EQ(::chown(QFile::encodeName(root.filePath(QStringLiteral("drive_c"))).constData(), owner.uid(), owner.gid()), 0);
    const QList<Planted> planted = hostileJournals(QStringLiteral("it belongs to another account"));
    for (const Planted& p : planted) {
        plant(p);
        // Handed over as that account would have made them.
        QStringList entries{folderOf(p)};
        for (QDirIterator it(p.kind == Planted::Folder ? folderOf(p) : QString(),
                             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
             it.hasNext();)
            entries.append(it.next());
        for (const QString& entry : entries)
            ASSERT_EQ(::lchown(QFile::encodeName(entry).constData(), owner.uid(), owner.gid()), 0) << entry.toStdString();
    }
    installAndCheck(planted);
}

// A journal line is fields between tabs: each field, whatever it holds, is written
// without a tab or line break, in the form journals of earlier runs were written in,
// and read back as it was.
TEST(JournalFields, EveryTextIsReadBackAsWritten)
{
    const QStringList texts = {
        QString(),
        QStringLiteral("C:\\Program Files\\Small files\\file1.txt"),
        QStringLiteral("tab\there, line\nbreak, return\r, 100% sure"),
        QStringLiteral("AZaz09-._~ !\"#$&'()*+,/:;<=>?@[]^`{|}"),
        QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c"),
        QString::fromUtf16(u"\xD83D\xDE00 outside the basic plane"),
    };
    for (const QString& text : texts) {
        const QByteArray field = journal::encodeField(text);
        EXPECT_EQ(field, QUrl::toPercentEncoding(text)) << text.toStdString();
        EXPECT_FALSE(field.contains('\t') || field.contains('\n') || field.contains('\r')) << field.constData();
        EXPECT_EQ(journal::decodeField(field), text) << field.constData();
    }
}

} // namespace
} // namespace tarn::installer
