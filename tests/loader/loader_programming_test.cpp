// Whole programming runs against the simulator: what goes over the wire, what the
// unit holds afterwards, and how each kind of trouble ends.
#include "loader/srecord_check.h"
#include "tests/support/scripted_answerer.h"
#include "tests/loader/loader_regsim_fixture.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tarn::loader;
using tarn::loader::test::LoaderOnRegsim;
using tarn::loader::test::simOptions;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// ScriptedAnswerer compares box text character for character, so these constants must match the
// loader's messages exactly, CR LF pairs included.
const QString kQuestion = QStringLiteral(
    "It is recommended that you have a settings file available for the device that is going to be programmed.  "
    "This process may load defaults and erase all or part of the user settings when the process is complete."
    "\r\n\r\nDo you want to continue?");
const QString kProgrammingError = QStringLiteral(
    "There was an error received from the Unit during transmission.  Cycle power to the Unit and wait for the "
    "front panel to say 'READY TO PROGRAM' or 'FATAL ERROR APPLICATION CODE' and then try again.");
const QString kNoAnswerAfterTransfer = QStringLiteral(
    "The Unit did not answer after the transfer and may not have been programmed.  Cycle power to the Unit, "
    "select [Get Device Information] and try again if it does not show the new firmware.");
const QString kUnrecognisedAfterTransfer = QStringLiteral(
    "The Unit's answer after the transfer was not recognised, so it may not have been programmed and its default "
    "settings were not loaded.  Cycle power to the Unit, select [Get Device Information] and try again if it does "
    "not show the new firmware.");
const QString kLogonError =
    QStringLiteral("Could not establish communication with Unit.  Check the comm port and baud rate settings.");

// A rig with an objcopy image chosen in the file dialog and the question answered.
class ProgrammingRun {
public:
    // Builds an objcopy image with imageBytes of data in the simulator's root, parses it, and
    // queues its path as the file chooser's answer. The default of 600 is the dataBytes value the
    // runs check later.
    explicit ProgrammingRun(tarn::test::RegSimOptions options = {}, int imageBytes = 600)
        : rig(options)
    {
        imagePath = tarn::loader::test::objcopyImage(rig.sim->root(), imageBytes);
        image = readSRecordFile(imagePath);
        rig.view.chooserAnswers = {imagePath};
    }

    // Every record with CR LF appended, the form records must take on the wire whatever line ends
    // the file had.
    QByteArray records() const
    {
        QByteArray out;
        for (const QByteArray& line : image.lines)
            out += line + "\r\n";
        return out;
    }

    qint64 dataBytes() const
    {
        qint64 bytes = 0;
        for (const QByteArray& line : image.lines) {
            if (line.at(1) >= '1' && line.at(1) <= '3')
                bytes += line.size() / 2 - 1 - 1 - (line.at(1) - '0' + 1);
        }
        return bytes;
    }

    // The tests read results as soon as this returns, so the whole flow, including message boxes,
    // finishes inside startTransfer.
    void start() { rig.controller->startTransfer(); }

    // The boot loader part of the simulator's JSON state dump, holding imagesProgrammed, dataBytes
    // and applicationValid.
    QJsonObject bootLoaderState() { return rig.sim->dumpState().value("bootLoader").toObject(); }

    // Every way a flow ends must leave these five controls enabled, the port closed and
    // flowRunning false.
    void expectControlsBack() const
    {
        for (LoaderControl control : {LoaderControl::GetInfo, LoaderControl::StartTransfer, LoaderControl::MenuStart,
                                      LoaderControl::MenuExit, LoaderControl::MenuCommConfig})
            EXPECT_TRUE(rig.view.enabled.value(control)) << int(control);
        EXPECT_FALSE(rig.context.SerialLink.isOpen());
        EXPECT_FALSE(rig.context.flowRunning);
    }

    // Declared first so the rig, and its simulator root, exist before the image is made there.
    LoaderOnRegsim rig;
    QString imagePath;
    SRecordImage image;
};

} // namespace

TEST(LoaderProgramming, WholeRunFromTheApplication)
{
    ProgrammingRun run;
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    ASSERT_TRUE(run.image.ok) << run.image.error.toStdString();
    {
        // The answerer lives only for the block around start(), so it sees exactly the boxes this
        // run shows.
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        run.start();
        EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::None);
    }
    // The full wire trace: two probe CRs, VER for the old identity, FLASH, E for erase, then a
    // bare P and every record. After the transfer come VER for the new identity, Default all and
    // Save all.
    EXPECT_EQ(run.rig.heard(), "\r\rVER\rFLASH\rE\rP" + run.records() + "VER\rDefault all\rSave all\r");
    EXPECT_EQ(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    EXPECT_FALSE(run.rig.context.TransferFailed);

    const QJsonObject loader = run.bootLoaderState();
    EXPECT_EQ(loader.value("imagesProgrammed").toInt(), 1);
    // 600 data bytes, matching the constructor's default imageBytes.
    EXPECT_EQ(loader.value("dataBytes").toInteger(), 600);
    EXPECT_TRUE(loader.value("applicationValid").toBool());
    EXPECT_EQ(run.rig.sim->dumpState().value("mode").toString(), QStringLiteral("application"));

    // Old identity as one line (read with ">"), new identity line by line.
    ASSERT_EQ(run.rig.view.current.size(), 1);
    // The old identity is one joined line, so it starts with the echoed "VER".
    EXPECT_TRUE(run.rig.view.current.at(0).startsWith(QLatin1String("VERModel: Tarn Q750")));
    ASSERT_FALSE(run.rig.view.fresh.isEmpty());
    // The new identity is split into lines and its first line has no echo.
    EXPECT_EQ(run.rig.view.fresh.at(0), QStringLiteral("Model: Tarn Q750"));

    EXPECT_EQ(run.rig.view.progress.fileName, run.imagePath);
    // The progress length is the file size in bytes, the maximum is the record count, and one
    // value is reported per record.
    EXPECT_EQ(run.rig.view.progress.length, QFileInfo(run.imagePath).size());
    EXPECT_EQ(run.rig.view.progress.maximum, run.image.lines.size());
    EXPECT_EQ(run.rig.view.progress.values.size(), run.image.lines.size());
    EXPECT_FALSE(run.rig.view.progress.open);
    // Exit and the port dialog were held while the flow ran.
    ASSERT_FALSE(run.rig.view.enabledWhileChoosing.isEmpty());
    // value() defaults to true here, so a missing snapshot entry also fails the check.
    EXPECT_FALSE(run.rig.view.enabledWhileChoosing.at(0).value(LoaderControl::MenuExit, true));
    EXPECT_FALSE(run.rig.view.enabledWhileChoosing.at(0).value(LoaderControl::MenuCommConfig, true));
    run.expectControlsBack();
}

TEST(LoaderProgramming, LowerCaseRecordsGoOutAsTheyStandAndTrailingBlankLinesStayBehind)
{
    const struct {
        const char* name;
        const char* lineEnd;
    } rows[] = {{"CR LF", "\r\n"}, {"LF", "\n"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgrammingRun run;
        ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
        ASSERT_TRUE(run.image.ok) << run.image.error.toStdString();
        QByteArray file;
        QByteArray sent;
        for (const QByteArray& line : run.image.lines) {
            // The file uses the row's line end and lower case; the wire is expected to carry the
            // same lower-case text, always ending in CR LF.
            file += line.toLower() + row.lineEnd;
            sent += line.toLower() + "\r\n";
        }
        // Two blank lines close the file; the expected wire bytes contain none of them.
        file += QByteArray(row.lineEnd) + row.lineEnd;
        run.rig.view.chooserAnswers = {run.rig.writeFile(QStringLiteral("lower.s19"), file)};
        {
            ScriptedAnswerer boxes;
            boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
            run.start();
        }
        EXPECT_EQ(run.rig.heard(), "\r\rVER\rFLASH\rE\rP" + sent + "VER\rDefault all\rSave all\r");
        const QJsonObject loader = run.bootLoaderState();
        EXPECT_EQ(loader.value("imagesProgrammed").toInt(), 1);
        EXPECT_EQ(loader.value("dataBytes").toInteger(), 600);
        // The progress maximum equals the original record count, so the trailing blank lines are
        // not counted as records.
        EXPECT_EQ(run.rig.view.progress.maximum, run.image.lines.size());
        EXPECT_EQ(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    }
}

TEST(LoaderProgramming, BootLoaderAlreadyWaiting)
{
    // Starting at the boot loader, the flow skips VER, FLASH, E and P: after the probe, only
    // records go out.
    ProgrammingRun run(simOptions(true));
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        run.start();
    }
    EXPECT_EQ(run.rig.heard(), "\r\r" + run.records() + "VER\rDefault all\rSave all\r");
    EXPECT_EQ(run.bootLoaderState().value("imagesProgrammed").toInt(), 1);
    EXPECT_EQ(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    run.expectControlsBack();
}

TEST(LoaderProgramming, RefusedIdentityGoesStraightToErase)
{
    // The first VER is refused once, so FLASH is never sent and the flow goes from VER straight to
    // E.
    ProgrammingRun run(simOptions(false, {QStringLiteral("mode=reject;count=1;match=VER")}));
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        run.start();
    }
    const QByteArray heard = run.rig.heard();
    EXPECT_TRUE(heard.startsWith("\r\rVER\rE\rP" + run.records())) << heard.left(40).toStdString();
    EXPECT_FALSE(heard.contains("FLASH"));
    run.expectControlsBack();
}

TEST(LoaderProgramming, ErrorInTheStreamStopsThereAndLoadsNothing)
{
    const struct {
        const char* name;
        const char* fault;
        bool lastLine;
    } rows[] = {
        {"error on a middle record", "mode=reply;count=1;text=ERROR bad record\\r\\n;match=S1130100*", false},
        {"error answering the last record", "mode=reply;count=1;text=ERROR bad record\\r\\n;match=S9*", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgrammingRun run(simOptions(false, {QString::fromLatin1(row.fault)}));
        ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
        {
            ScriptedAnswerer boxes;
            boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
            boxes.expect(kProgrammingError, QStringLiteral("Programming Error"));
            run.start();
        }
        const QByteArray heard = run.rig.heard();
        EXPECT_TRUE(run.rig.context.TransferFailed);
        EXPECT_FALSE(heard.contains("Default all"));
        EXPECT_FALSE(heard.contains("Save all"));
        EXPECT_NE(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
        EXPECT_TRUE(run.rig.view.statuses.contains(QStringLiteral("Error occurred during transfer!")));
        // Only the middle-record case can show that the stream stopped early; in the last-record
        // case every line was already sent.
        if (!row.lastLine) {
            // The stream ends soon after the bad record instead of running on to the end.
            EXPECT_FALSE(heard.contains(run.image.lines.back())) << "records went on after the error";
        }
        // After the failure the live port is back at 4800,N,8,1.
        EXPECT_EQ(run.rig.context.SerialLink.settings(), QStringLiteral("4800,N,8,1"));
        run.expectControlsBack();
    }
}

TEST(LoaderProgramming, UnitThatRebootsAtHigherSpeed)
{
    ProgrammingRun run;
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    // When the loader starts waiting for the reboot, the unit comes back at 19200.
    bool switched = false;
    // When the reboot wait begins, the simulator switches to 19200. The switched flag keeps this
    // to the first time that status appears.
    run.rig.view.onStatus = [&](const QString& text) {
        if (!switched && text == QStringLiteral("Waiting for Device to Reboot, Please Wait..."))
            switched = run.rig.sim->setBaud(19200);
    };
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        run.start();
    }
    ASSERT_TRUE(switched);
    bool droppedVer = false;
    QByteArray at19200;
    // Among received entries, a VER sent at the old speed is dropped, and the bytes heard at 19200
    // must be exactly the three post-transfer commands.
    for (const tarn::test::WireEntry& entry : run.rig.sim->wireLog()) {
        if (entry.dir != QLatin1String("rx"))
            continue;
        if (entry.dropped && entry.text.contains("VER"))
            droppedVer = true;
        if (!entry.dropped && entry.baud == 19200)
            at19200 += entry.text;
    }
    EXPECT_TRUE(droppedVer);
    EXPECT_EQ(at19200, QByteArray("VER\rDefault all\rSave all\r"));
    EXPECT_EQ(run.rig.view.fresh.value(0), QStringLiteral("Model: Tarn Q750"));
    EXPECT_EQ(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    // Only the live port changed; the stored settings stay.
    EXPECT_EQ(run.rig.context.SerialLink.settings(), QStringLiteral("19200,N,8,1"));
    EXPECT_EQ(LoadCommSetting(QStringLiteral("Settings")), QStringLiteral("4800,N,8,1"));
    run.expectControlsBack();
}

TEST(LoaderProgramming, NoIdentityAfterTheRebootLoadsNoDefaults)
{
    // Every VER is silenced, both before programming and after the reboot.
    ProgrammingRun run(simOptions(false, {QStringLiteral("mode=silent;match=VER")}));
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        boxes.expect(kNoAnswerAfterTransfer, QStringLiteral("Programming Error"));
        run.start();
        EXPECT_EQ(boxes.shown().at(1).icon, tarn::ui::Icon::Critical);
    }
    const QByteArray heard = run.rig.heard();
    // The identity read before programming timed out and the flow went on.
    EXPECT_TRUE(heard.startsWith("\r\rVER\rFLASH\rE\rP"));
    // The timed-out old identity shows the literal "TIMEOUT" that SendLoaderCommand returns.
    EXPECT_EQ(run.rig.view.current.value(0), QStringLiteral("TIMEOUT"));
    EXPECT_EQ(run.rig.view.fresh, QStringList{QStringLiteral("Unable to retreive")});
    EXPECT_FALSE(heard.contains("Default all"));
    EXPECT_NE(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    // The image was still programmed; only the identity after the reboot is missing.
    EXPECT_EQ(run.bootLoaderState().value("imagesProgrammed").toInt(), 1);
    run.expectControlsBack();
}

TEST(LoaderProgramming, UnitSilentFromTheMiddleOfTheStreamIsReportedNotProgrammed)
{
    // The boot loader hears the first records, then nothing more.
    ProgrammingRun run(simOptions(false, {QStringLiteral("mode=silentafter;lines=10;match=*")}));
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        boxes.expect(kNoAnswerAfterTransfer, QStringLiteral("Programming Error"));
        run.start();
    }
    // With the unit silent after 10 lines, the simulator holds no programmed image.
    EXPECT_EQ(run.bootLoaderState().value("imagesProgrammed").toInt(), 0);
    EXPECT_EQ(run.rig.view.fresh, QStringList{QStringLiteral("Unable to retreive")});
    EXPECT_FALSE(run.rig.heard().contains("Default all"));
    EXPECT_NE(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
    run.expectControlsBack();
}

TEST(LoaderProgramming, UnrecognisedIdentityLoadsNoDefaults)
{
    const struct {
        const char* name;
        QStringList faults;
    } rows[] = {
        {"noise", {QStringLiteral("mode=reply;count=1;text=#*#\\r\\n;match=VER"),
                   QStringLiteral("mode=reply;count=1;text=\\x15\\x07 ~~~ \\r\\n;match=VER")}},
        // The identity before programming is the unit's own; the one after it is "ERROR".
        {"ERROR", {QStringLiteral("mode=delay;ms=1;count=1;match=VER"),
                   QStringLiteral("mode=reply;text=ERROR\\r\\n>;match=VER")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgrammingRun run(simOptions(false, row.faults));
        ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
        {
            ScriptedAnswerer boxes;
            boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
            boxes.expect(kUnrecognisedAfterTransfer, QStringLiteral("Programming Error"));
            run.start();
            EXPECT_EQ(boxes.shown().at(1).icon, tarn::ui::Icon::Critical);
        }
        // Both an unreadable reply and "ERROR" give the same three lines in the new-identity list.
        EXPECT_EQ(run.rig.view.fresh, (QStringList{"Received Invalid String", "", "Select [Get Device Information]"}));
        EXPECT_FALSE(run.rig.heard().contains("Default all"));
        EXPECT_NE(run.rig.view.status(), QStringLiteral("Transfer Complete!"));
        run.expectControlsBack();
    }
}

TEST(LoaderProgramming, UnitThatNeverAnswers)
{
    ProgrammingRun run(simOptions(false, {QStringLiteral("mode=silent;match=*")}));
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        boxes.expect(kLogonError, QStringLiteral("Logon Error"));
        run.start();
    }
    // With everything silent, only the two probe CRs go out before the logon error.
    EXPECT_EQ(run.rig.heard(), QByteArray("\r\r"));
    EXPECT_EQ(run.rig.view.status(), QStringLiteral("Communication Failed"));
    // After a failed transfer logon, no port dialog is opened; device information below opens one
    // in the same case.
    EXPECT_EQ(run.rig.view.portDialogs, 0);
    run.expectControlsBack();
}

TEST(LoaderProgramming, BadOrEmptyFileNeverReachesTheUnit)
{
    const struct {
        const char* name;
        QByteArray content;
    } rows[] = {
        {"empty file", QByteArray()},
        {"cut short", tarn::loader::test::sRecordImage(4).left(60)},
        {"checksum wrong", [] {
             QByteArray image = tarn::loader::test::sRecordImage(4);
             const qsizetype end = image.indexOf('\n', image.indexOf("S1"));
             // The last character before the first S1 line's newline is forced to change: a '0'
             // becomes '1', anything else becomes '0'.
             image[end - 1] = image[end - 1] == '0' ? '1' : '0';
             return image;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgrammingRun run;
        ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
        const QString path = run.rig.writeFile(QStringLiteral("bad.S19"), row.content);
        run.rig.view.chooserAnswers = {path};
        {
            ScriptedAnswerer boxes;
            boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
            // The expected text takes the parser's own error for the file, so the reader's wording
            // is not written into the test.
            boxes.expect(QStringLiteral("The file %1 cannot be sent to the unit.\r\n\r\n%2")
                             .arg(path, readSRecordFile(path).error),
                         QStringLiteral("Firmware File Error"));
            run.start();
        }
        // Nothing at all is heard, not even the probe, so the file is rejected before anything is
        // sent to the unit.
        EXPECT_EQ(run.rig.heard(), QByteArray());
        EXPECT_EQ(run.bootLoaderState().value("imagesProgrammed").toInt(), 0);
        run.expectControlsBack();
    }
}

TEST(LoaderProgramming, AnsweringNoOrCancellingSendsNothing)
{
    ProgrammingRun run;
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::No);
        run.start();
    }
    // Answering No ends the flow before the file chooser is opened.
    EXPECT_TRUE(run.rig.view.chooserFolders.isEmpty());
    // An empty chooser answer stands for cancelling the dialog.
    run.rig.view.chooserAnswers = {QString()};
    {
        ScriptedAnswerer boxes;
        boxes.expect(kQuestion, QStringLiteral("Settings File Saved?"), Answer::Yes);
        run.start();
    }
    EXPECT_EQ(run.rig.heard(), QByteArray());
    run.expectControlsBack();
}

TEST(LoaderProgramming, PortLostMidStreamIsReportedAndTheWindowRecovers)
{
    // A 3000-byte image gives enough records for the simulator to be stopped at record 5,
    // mid-stream.
    ProgrammingRun run(simOptions(), 3000);
    ASSERT_TRUE(run.rig.running()) << run.rig.sim->errorText().toStdString();
    bool stopped = false;
    run.rig.view.onProgress = [&](int line) {
        if (!stopped && line == 5) {
            stopped = true;
            run.rig.sim->stop();
        }
    };
    // The port's own words for the failure are not known beforehand: record the
    // boxes instead of scripting them.
    struct Recorder : tarn::ui::BoxAnswerer {
        std::vector<std::pair<QString, QString>> boxes;
        std::vector<tarn::ui::Icon> icons;
        // Records every box and answers Yes to each, which the settings question needs for the
        // flow to reach the stream.
        Answer answerMessage(const QString& text, const QString& title, tarn::ui::Icon icon, tarn::ui::Buttons,
                             Answer) override
        {
            boxes.emplace_back(text, title);
            icons.push_back(icon);
            return Answer::Yes;
        }
    } recorder;
    // installAnswerer returns the answerer it replaced, which is put back right after the run.
    tarn::ui::BoxAnswerer* previous = tarn::ui::installAnswerer(&recorder);
    run.start();
    tarn::ui::installAnswerer(previous);
    // Exactly two boxes: the settings question and the port error.
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes.at(0).second, QStringLiteral("Settings File Saved?"));
    EXPECT_EQ(recorder.boxes.at(1).second, QStringLiteral("Com Port Error"));
    EXPECT_EQ(recorder.icons.at(1), tarn::ui::Icon::Critical);
    EXPECT_TRUE(recorder.boxes.at(1).first.startsWith(QLatin1String("The serial port failed: ")))
        << recorder.boxes.at(1).first.toStdString();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(run.rig.view.status(), QStringLiteral("Communication Failed!"));
    EXPECT_FALSE(run.rig.view.progress.open);
    run.expectControlsBack();
}

TEST(LoaderDeviceInformation, ListsTheIdentityOrProgramMode)
{
    {
        LoaderOnRegsim rig;
        ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
        rig.controller->getDeviceInformationClicked();
        // Device information sends only the probe and one VER.
        EXPECT_EQ(rig.heard(), QByteArray("\r\rVER\r"));
        EXPECT_EQ(rig.view.current.value(0), QStringLiteral("Model: Tarn Q750"));
        EXPECT_TRUE(rig.view.current.contains(QStringLiteral("Boot VER 1.00")));
        // The identity is listed line by line without the echoed "VER".
        EXPECT_FALSE(rig.view.current.contains(QStringLiteral("VER")));
        EXPECT_EQ(rig.view.status(), QString());
        EXPECT_FALSE(rig.context.SerialLink.isOpen());
    }
    {
        LoaderOnRegsim rig(simOptions(true));
        ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
        rig.controller->getDeviceInformationClicked();
        // A unit already at the boot loader gives no identity, only these two lines.
        EXPECT_EQ(rig.view.current, (QStringList{"N/A", "Unit is in Program Mode"}));
    }
    {
        LoaderOnRegsim rig(simOptions(false, {QStringLiteral("mode=silent;match=*")}));
        ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
        ScriptedAnswerer boxes;
        boxes.expect(kLogonError, QStringLiteral("Logon Error"));
        rig.controller->getDeviceInformationClicked();
        // After a logon error here, one port dialog is opened.
        EXPECT_EQ(rig.view.portDialogs, 1);
    }
}
