// All state of one setup-program run that the engine and its commands share: the
// script lists, variables, message table, run state from the start-up routine, the
// services of the shell and the state of the command loop. Tests make a fresh one.
#pragma once

#include "setup/engine/command_table.h"
#include "setup/engine/engine_services.h"
#include "setup/engine/flow_state.h"
#include "setup/engine/message_table.h"
#include "setup/engine/run_state.h"
#include "setup/engine/script_lists.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/translations.h"

#include <QFile>
#include <QIODevice>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <memory>

namespace tarn::setup {

// The small random generator of "Mathematics": kept for the whole run.
struct MathGenerator {
    qint32 multiplier = 0;
    qint32 increment = 0;
    qint32 state = 0;
};

// State of the command loop of one ExecuteScript call.
struct ExecutionState {
    int position = 0;          // commands consumed; the current one is position - 1
    FlowState flow;
    QHash<QString, int> ScriptLabels; // upper-case label -> index of its Label command
    bool finished = false;     // Terminate Install, Terminate with Exit Code, reboots
    QString previousLanguage = QStringLiteral("ZILCH");
    QString shownProgressText;
    qint32 shownProgress = 0;
    int nextPumpPosition = 0;
};

// DATE and TIME as the command loop last wrote them, and the second they show.
struct ClockTexts {
    qint64 second = -1; // since the epoch; -1 before the first refresh
    QString date;
    QString time;
};

// The installer back-end's state that lasts from one installer run to the next (its
// progress handler, the new-instance state); made by the first command that needs it.
struct InstallerBackEnd;
// The web media state that lasts for the whole run (mirrors, proxy, resume flag, ...);
// made by the first command that needs it.
struct WebMediaBackEnd;
// The web server's configuration that the IIS commands change; null: this machine's.
class WebServerNamespace;

struct EngineContext {
    explicit EngineContext(EngineServices* services = nullptr);
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    EngineServices& services() { return *m_services; }
    void setServices(EngineServices* services);

    ScriptLists lists;
    MessageTable messages;
    tarn::setup::ScriptVariables ScriptVariables{&messages};
    RunState run;
    CommandTable commands = CommandTable::builtIn();
    Translations translations;

    ExecutionState exec;
    qintptr CurrentDialogWindow = 0;
    QString wizardTitle;
    bool wizardTitleOnly = false;
    ClockTexts clockTexts;
    QString mode64 = QStringLiteral("Win32");
    bool allowMissingMediaId = false;
    bool engineCacheRemoved = false;
    bool firstInstallationFailed = false; // the last "Apply Changes" of a first installation
    bool writeInstanceDataAnew = false;
    std::atomic<bool> busy{false}; // raised while the interpreter waits for a worker
    MathGenerator generator;
    int exitCode = 0;
    QString packagePath;

    // Installer-backed commands queue their properties here (name, value, ...) and
    // record the same pairs, one text per line, in the command record list.
    QStringList installerPropertyQueue;
    QStringList commandRecords;
    // What "Apply Changes" writes into the package besides the properties: per
    // shortcut (property name, name, description) and per advertised file type (file
    // type as written, translated file type, translated description), three texts each.
    QStringList shortcutTranslations;
    QStringList fileTypeTranslations;
    std::shared_ptr<InstallerBackEnd> installerBackEnd;
    std::shared_ptr<WebMediaBackEnd> webMedia;
    std::shared_ptr<WebServerNamespace> webServer;

    // The text file "Read from Text File" keeps open between commands: its Windows
    // name (empty when none) and its contents, read whole within the text files' size
    // limit. FinishScript closes it.
    QString textReaderName;
    std::unique_ptr<QIODevice> textReaderFile;

    // 64-bit mode state of the system helpers: the registry view flag or-ed into
    // registry access, and whether the file-system redirection is switched off.
    qint32 registryView = 0;
    bool wow64RedirectionOff = false;

    // The report of the last script error ("Runtime error in setup script: ...") or of
    // the failed check, kept also in silent runs where nothing is shown.
    QString lastScriptError;

private:
    EngineServices m_nullServices;
    EngineServices* m_services;
};

// Raises the context's busy flag for its lifetime and puts back what was there, so
// nested waits (a fetch running several workers) keep it raised throughout.
class EngineBusyScope {
public:
    explicit EngineBusyScope(EngineContext& ctx) : ctx_(ctx), before_(ctx.busy.load()) { ctx_.busy = true; }
    ~EngineBusyScope() { ctx_.busy = before_; }
    EngineBusyScope(const EngineBusyScope&) = delete;
    EngineBusyScope& operator=(const EngineBusyScope&) = delete;

private:
    EngineContext& ctx_;
    bool before_;
};

} // namespace tarn::setup
