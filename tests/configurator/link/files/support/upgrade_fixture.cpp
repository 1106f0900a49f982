/*
 * Builds a program under test for each test, with its state and parts made the way a fresh start
 * makes them. The Communications dialog is scripted, and the contexts wire the state, port,
 * exchange and recording windows together. SetUp points TARN_ROOT at a temporary directory, scales
 * time and calls restartProgram. The contexts hold references into ProgramParts, so restartProgram
 * and TearDown reset them before the parts. The simulator runs on the same root, and its port
 * number is copied into the dialogs whenever either one is created.
 */
#include "tests/configurator/link/files/support/upgrade_fixture.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/connection/access_level.h"
#include "configurator/link/defaults/settings_defaults.h"
#include "configurator/link/files/upgrade_backup_file.h"

namespace tarn::link::test {

ProgramParts::ProgramParts()
{
    ApplyDefaultSettings(state.UnitSettings);
    state.ReplyTimeoutMs = tarn::timing().ReplyTimeoutMs;
    // The upgrade keeps whatever line settings the port has; the fastest line keeps the
    // many exchanges of a backup short.
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(UpgradeTest::Baud));
}

// Counts each showing and requires upgrade mode. It drives a real CommunicationsController through
// a view that does nothing, choosing entry port - 1, so port 1 picks the first entry, then
// pressing Cancel or Initialize.
void ScriptedUpgradeDialogs::ShowCommunicationsDialog()
{
    ++portDialogs;
    EXPECT_TRUE(context_.connection.UpgradeMode);
    NullCommunicationsView view;
    CommunicationsController controller(context_, view);
    controller.Load();
    controller.ChoosePort(port - 1);
    if (cancel)
        controller.Cancel();
    else
        controller.Initialize();
}

QString LinkConnection::QueryAccessLevel()
{
    return tarn::link::QueryAccessLevel(parts_.exchange, parts_.state);
}

// The old TARN_ROOT is kept so that TearDown can put it back for later tests.
void UpgradeTest::SetUp()
{
    ASSERT_TRUE(root.isValid());
    previousRoot = qgetenv("TARN_ROOT");
    qputenv("TARN_ROOT", root.path().toLocal8Bit());
    // Short enough for quick runs of time-outs, long enough for 4800 baud replies.
    tarn::setTimeScale(0.4);
    restartProgram();
}

// The contexts go first because they refer to the transfer, connection, dialogs and parts. The
// time scale is reset, and TARN_ROOT is restored, or removed when the saved value is null.
void UpgradeTest::TearDown()
{
    context_.reset();
    filesContext_.reset();
    transfer.reset();
    connection.reset();
    dialogs.reset();
    parts.reset();
    sim.reset();
    tarn::setTimeScale(1.0);
    if (previousRoot.isNull())
        qunsetenv("TARN_ROOT");
    else
        qputenv("TARN_ROOT", previousRoot);
}

void UpgradeTest::startSim(const QStringList& faults)
{
    tarn::test::RegSimOptions options;
    options.faults = faults;
    startSimWith(options);
}

void UpgradeTest::startSimAs(const QString& model, const QString& version)
{
    tarn::test::RegSimOptions options;
    options.model = model;
    options.version = version;
    startSimWith(options);
}

// The previous simulator is stopped before a new one starts on the same root; the port and baud
// are always the fixture's. The ASSERT only returns from this helper, so callers carry on after a
// failed start.
void UpgradeTest::startSimWith(tarn::test::RegSimOptions options)
{
    sim.reset();
    options.port = 4;
    options.baud = Baud;
    options.root = root.path();
    sim = std::make_unique<tarn::test::RegSim>(options);
    ASSERT_TRUE(sim->isRunning()) << sim->errorText().toStdString();
    if (dialogs)
        dialogs->port = sim->port();
}

// Resets in the same order as TearDown, then rebuilds: the parts first, then the dialogs,
// connection and contexts that refer to them.
void UpgradeTest::restartProgram()
{
    context_.reset();
    filesContext_.reset();
    transfer.reset();
    connection.reset();
    dialogs.reset();
    parts = std::make_unique<ProgramParts>();
    dialogs = std::make_unique<ScriptedUpgradeDialogs>(parts->connectionContext);
    if (sim)
        dialogs->port = sim->port();
    connection = std::make_unique<LinkConnection>(*parts);
    transfer = std::make_unique<TransferContext>(TransferContext{parts->state, parts->holder, parts->exchange,
                                                                 parts->mainWindow, parts->waitBox, *connection});
    context_ = std::make_unique<UpgradeContext>(UpgradeContext{parts->state, parts->connection, parts->upgrade,
                                                               parts->holder, parts->exchange, parts->waitBox,
                                                               *dialogs, UpgradeBackupFilePath()});
    filesContext_ = std::make_unique<FilesContext>(FilesContext{*transfer, parts->files});
}

// Each entry is "word item=working/EEPROM", with -999999 where the simulator has no value.
QStringList UpgradeTest::simState()
{
    QStringList out;
    for (const settings::GroupSpec& group : settings::settingGroups()) {
        const QString word = QString::fromLatin1(group.word.data(), qsizetype(group.word.size()));
        for (int item = 1; item <= group.regulatorItems; ++item) {
            out << QStringLiteral("%1 %2=%3/%4")
                       .arg(word)
                       .arg(item)
                       .arg(sim->item(word, item).value_or(-999999))
                       .arg(sim->item(word, item, true).value_or(-999999));
        }
    }
    return out;
}

// Writes each default into the working copy and the EEPROM (true); the default is cast to qint32
// as the simulator stores it.
void UpgradeTest::factoryReset()
{
    for (const settings::GroupSpec& group : settings::settingGroups()) {
        const QString word = QString::fromLatin1(group.word.data(), qsizetype(group.word.size()));
        for (int item = 1; item <= group.regulatorItems; ++item)
            ASSERT_TRUE(sim->setItem(word, item, qint32(group.items[std::size_t(item - 1)].defaultValue), true));
    }
}

QStringList UpgradeTest::heardLines() const
{
    return sim->heardLines();
}

// Opens the port and sets the two flags a logon would leave, without running a logon exchange.
void UpgradeTest::connectLikeLogon()
{
    tarn::serial::SerialPort& port = parts->holder.port();
    port.setCommPort(sim->port());
    ASSERT_TRUE(port.setSettings(QStringLiteral("%1,N,8,1").arg(Baud)));
    ASSERT_EQ(port.open(), tarn::serial::OpenResult::Ok) << port.errorText().toStdString();
    parts->state.CommPortOpen = true;
    parts->state.EditsEnabled = true;
}

QString UpgradeTest::backupPath() const
{
    return context_->backupFilePath;
}

} // namespace tarn::link::test
