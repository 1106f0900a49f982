// File > Open and File > Save: what reaches the model, the regulator and the disk, and
// what the user is asked and told on the way.
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/settings_file_format.h"
#include "configurator/link/files/settings_files.h"
#include "configurator/link/link_state.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/files/support/settings_compare.h"
#include "platform/files/whole_file.h"
#include "tests/configurator/link/files/support/upgrade_fixture.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarn::link;
using tarn::link::test::DistinctSettings;
using tarn::link::test::ItemsOf;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Runs the real open and save paths against the fixture's port, simulator and recording main
// window, with ScriptedAnswerer standing in for the message boxes.
class SettingsFiles : public tarn::link::test::UpgradeTest {
protected:
    // EXPECT rather than ASSERT lets a failed write go on, so the test then fails on what is read
    // back; the path is always inside the temporary root.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = root.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString fileOf(const UnitSettings& settings)
    {
        return writeFile(QStringLiteral("site.tarn"), FormatSettingsFile(settings, parts->mainWindow.buildInfo));
    }
    // The fake open dialog returns `path`, and then OpenSettingsFile runs as the File > Open menu
    // would.
    void openFile(const QString& path)
    {
        parts->mainWindow.openDialogAnswer = path;
        OpenSettingsFile(files());
    }
    UnitSettings& model() { return parts->state.UnitSettings; }
    // These are the lines the simulator heard that begin with "Edit ", which these tests take as
    // settings sent to the regulator; an empty list means nothing was sent.
    QStringList editsHeard() const { return heardLines().filter(QRegularExpression(QStringLiteral("^Edit "))); }
};

// With the connection open, the open asks two questions in turn, send and then save to EEPROM, and
// both are answered Yes.
TEST_F(SettingsFiles, AnOpenedFileGoesToTheRegulatorAndItsEeprom)
{
    startSim();
    connectLikeLogon();
    UnitSettings site = DistinctSettings();
    site.CnfValues[10] = 4150;
    const QString path = fileOf(site);
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SendQuestion, file_text::ProgramTitle, Answer::Yes);
        boxes.expect(file_text::EepromQuestion, file_text::EepromTitle, Answer::Yes);
        openFile(path);
        EXPECT_EQ(boxes.shown().front().icon, tarn::ui::Icon::Question);
    }
    EXPECT_TRUE(parts->files.SettingsFileLoaded);
    EXPECT_EQ(model().CnfValues[10], 4150);
    struct Expect {
        const char* group;
        int item;
        qint32 value;
    };
    // The third argument true reads the simulator's EEPROM copy, so each value proves the item was
    // both sent and saved.
    for (const Expect& e : {Expect{"cnf", 11, 4150}, {"sys", 8, -5}, {"cnt", 16, 2550}, {"lim", 2, 6400},
                            {"reg", 5, 199999}, {"prt", 12, 106}, {"vpf", 9, 99999}}) {
        EXPECT_EQ(sim->item(QString::fromLatin1(e.group), e.item, true), e.value) << e.group << " " << e.item;
    }
    // After the open, screen 0 is shown and the wait box is hidden again.
    EXPECT_TRUE(parts->mainWindow.calls.contains(QStringLiteral("ShowScreen(0)")));
    EXPECT_FALSE(parts->waitBox.visible);
}

TEST_F(SettingsFiles, ARefusedFileChangesNothingAndSendsNothing)
{
    startSim();
    connectLikeLogon();
    QByteArray bytes = FormatSettingsFile(DistinctSettings(), parts->mainWindow.buildInfo);
    bytes.replace("\r\n4150\r\n", "\r\n41;50\r\n");
    const QString path = writeFile(QStringLiteral("broken.tarn"), bytes);
    // A snapshot taken before the open; a refused file must leave every item as it was.
    const QStringList before = ItemsOf(model());
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::DamagedFile.arg(QStringLiteral("line 13 is not a number for cnf item 11")),
                     file_text::DataFormatErrorTitle);
        openFile(path);
    }
    EXPECT_FALSE(parts->files.SettingsFileLoaded);
    EXPECT_EQ(ItemsOf(model()), before);
    EXPECT_TRUE(editsHeard().isEmpty());
    EXPECT_TRUE(parts->mainWindow.calls.contains(QStringLiteral("ShowScreen(0)")));
}

// Answering No to sending gives a NotSent notice, but the model keeps the file's values.
TEST_F(SettingsFiles, NoToTheSendQuestionChangesOnlyTheModel)
{
    startSim();
    connectLikeLogon();
    const QString path = fileOf(DistinctSettings());
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SendQuestion, file_text::ProgramTitle, Answer::No);
        boxes.expect(file_text::NotSent, file_text::ProgramTitle);
        openFile(path);
    }
    EXPECT_EQ(model().CnfValues[10], 4150);
    EXPECT_TRUE(editsHeard().isEmpty());
}

// When the Analysis screen is current, an open must end by starting its step-response metering
// again, which is why it is the last call recorded.
TEST_F(SettingsFiles, TheAnalysisScreenStartsItsMeteringAgainAfterAnOpen)
{
    startSim();
    connectLikeLogon();
    parts->mainWindow.currentScreenIndex = Screen::Analysis;
    const QString path = fileOf(DistinctSettings());
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SendQuestion, file_text::ProgramTitle, Answer::No);
        boxes.expect(file_text::NotSent, file_text::ProgramTitle);
        openFile(path);
    }
    EXPECT_TRUE(parts->state.StepResponseRunning);
    EXPECT_EQ(parts->mainWindow.calls.last(), QStringLiteral("RunStepResponseMetering"));
}

// With no port open, no box may appear; the answerer has nothing scripted, and the recorded calls
// show the open dialog, screen 0 and the current screen in that order.
TEST_F(SettingsFiles, WithoutAConnectionAFileIsLoadedWithoutAQuestion)
{
    const QString path = fileOf(DistinctSettings());
    {
        ScriptedAnswerer boxes;
        openFile(path);
    }
    EXPECT_TRUE(parts->files.SettingsFileLoaded);
    EXPECT_EQ(model().RegValues[4], 199999);
    EXPECT_EQ(parts->mainWindow.calls, (QStringList{"ShowOpenDialog(Open)", "ShowScreen(0)", "ShowCurrentScreen"}));
    EXPECT_EQ(parts->mainWindow.lastDialogRequest.filter, file_text::OpenFilter);
}

TEST_F(SettingsFiles, RefusedFilesAreExplainedAndLeaveTheModel)
{
    // split leaves an empty last entry, so join puts the final CRLF back; the truncated case drops
    // it, and the reader still counts 60 lines.
    const QStringList body = QString::fromLatin1(FormatSettingsFile(DistinctSettings(), parts->mainWindow.buildInfo))
                                 .split(QStringLiteral("\r\n"));
    const auto withVersion = [&](const char* version) {
        QStringList lines = body;
        lines[0] = QString::fromLatin1(version);
        return lines.join(QStringLiteral("\r\n")).toLatin1();
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        QString title;
    };
    const QList<Case> cases{
        {"newer layout", withVersion("\"1.00.00.03.03\""), file_text::NewerLayout, file_text::ProgramTitle},
        {"old version", withVersion("\"1.02.00.03.02\""), file_text::DataFormatError, file_text::DataFormatErrorTitle},
        {"empty", QByteArray(), file_text::DataFormatError, file_text::DataFormatErrorTitle},
        {"truncated", body.mid(0, 60).join(QStringLiteral("\r\n")).toLatin1(),
         file_text::DamagedFile.arg(QStringLiteral("it has 60 lines instead of 124")), file_text::DataFormatErrorTitle},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QStringLiteral("refused.tarn"), c.bytes);
        const QStringList before = ItemsOf(model());
        {
            ScriptedAnswerer boxes;
            boxes.expect(c.text, c.title);
            openFile(path);
        }
        EXPECT_FALSE(parts->files.SettingsFileLoaded) << c.name;
        EXPECT_EQ(ItemsOf(model()), before) << c.name;
    }
    // A probe opens the same missing path to get the platform's own error text, so the expected
    // message does not depend on its wording.
    const QString missing = root.filePath(QStringLiteral("missing.tarn"));
    QFile probe(missing);
    EXPECT_FALSE(probe.open(QIODevice::ReadOnly));
    ScriptedAnswerer boxes;
    boxes.expect(file_text::UnreadableFile.arg(QDir::toNativeSeparators(missing), probe.errorString()),
                 file_text::ProgramTitle);
    openFile(missing);
}

// A full round trip: the save question is answered Yes, the model is reset to the defaults, and
// the reopen must restore every item.
TEST_F(SettingsFiles, SaveThenOpenGivesTheSameModel)
{
    model() = DistinctSettings();
    const QStringList saved = ItemsOf(model());
    const QString path = root.filePath(QStringLiteral("round.tarn"));
    parts->mainWindow.saveDialogAnswer = path;
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SaveQuestion, file_text::ProgramTitle, Answer::Yes);
        EXPECT_TRUE(SaveSettingsFile(files()));
    }
    EXPECT_EQ(parts->mainWindow.lastDialogRequest.filter, file_text::SaveFilter);
    // The Save As dialog is offered no file name.
    EXPECT_TRUE(parts->mainWindow.lastDialogRequest.fileName.isEmpty());
    // After saving, the wait box shows its resting caption again.
    EXPECT_EQ(parts->waitBox.caption, WaitBoxRestingCaption);

    ApplyDefaultSettings(model());
    {
        ScriptedAnswerer boxes;
        openFile(path);
    }
    EXPECT_EQ(ItemsOf(model()), saved);
}

TEST_F(SettingsFiles, NothingIsWrittenUnlessTheUserAsksForIt)
{
    const QString path = root.filePath(QStringLiteral("never.tarn"));
    parts->mainWindow.saveDialogAnswer = path;
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SaveQuestion, file_text::ProgramTitle, Answer::No);
        EXPECT_FALSE(SaveSettingsFile(files()));
    }
    // No recorded calls means the question comes before the Save As dialog, so a No never opens
    // it.
    EXPECT_TRUE(parts->mainWindow.calls.isEmpty());
    parts->mainWindow.saveDialogAnswer.reset(); // the Save As dialog cancelled
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SaveQuestion, file_text::ProgramTitle, Answer::Yes);
        EXPECT_FALSE(SaveSettingsFile(files()));
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFiles, AFailedWriteIsReported)
{
    // The folder does not exist; a QSaveFile probe on the same path gives the expected error text.
    const QString path = root.filePath(QStringLiteral("no-such-folder/site.tarn"));
    QSaveFile probe(path);
    EXPECT_FALSE(probe.open(QIODevice::WriteOnly));
    parts->mainWindow.saveDialogAnswer = path;
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SaveQuestion, file_text::ProgramTitle, Answer::Yes);
        boxes.expect(file_text::SaveFailed.arg(QDir::toNativeSeparators(path), probe.errorString()),
                     file_text::ProgramTitle);
        EXPECT_FALSE(SaveSettingsFile(files()));
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFiles, ASaveOnAFullDiskKeepsTheOldFileAndIsReported)
{
    // A 256 KiB file system that the test fills; where it cannot be mounted the test is skipped
    // with the reason.
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("site.tarn"));
    const QByteArray old = FormatSettingsFile(DistinctSettings(), parts->mainWindow.buildInfo);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    ASSERT_TRUE(disk.fill());
    parts->mainWindow.saveDialogAnswer = path;
    {
        ScriptedAnswerer boxes;
        boxes.expect(file_text::SaveQuestion, file_text::ProgramTitle, Answer::Yes);
        // The expected reason is the C library's text for ENOSPC, the full-disk error.
        boxes.expect(file_text::SaveFailed.arg(path, QString::fromLocal8Bit(strerror(ENOSPC))),
                     file_text::ProgramTitle);
        EXPECT_FALSE(SaveSettingsFile(files()));
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    // Listing hidden files as well shows that only the filler and the old file remain, so the
    // failed save left no temporary file.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "site.tarn"}))
        << "no temporary file is left behind";
}

// The checks must come before any read: /dev/zero is a device, the fifo is a pipe, and the huge
// file is 3 << 30 = 3,221,225,472 bytes, over SettingsFileSizeLimit.
TEST_F(SettingsFiles, WhatIsNoSettingsFileIsRefusedBeforeItIsRead)
{
    // A pipe would hang the reader, a device or a huge file would fill its memory.
    const QString pipe = root.filePath(QStringLiteral("pipe.tarn"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = root.filePath(QStringLiteral("huge.tarn"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(3) << 30)); // sparse: takes no room on the disk
    }
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("/dev/zero"), tarn::files::NotARegularFileText()},
        {pipe, tarn::files::NotARegularFileText()},
        {huge, tarn::files::FileTooLargeText(SettingsFileSizeLimit)},
    };
    // One snapshot serves all three cases, since none of them may touch the model.
    const UnitSettings before = model();
    for (const auto& c : cases) {
        {
            ScriptedAnswerer boxes;
            boxes.expect(file_text::UnreadableFile.arg(QDir::toNativeSeparators(c.path), c.reason),
                         file_text::ProgramTitle);
            openFile(c.path);
        }
        EXPECT_FALSE(parts->files.SettingsFileLoaded) << c.path.toStdString();
        EXPECT_EQ(ItemsOf(model()), ItemsOf(before)) << c.path.toStdString();
    }
}

} // namespace
