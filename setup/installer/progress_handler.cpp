/*
 * Answers the installer's messages by kind and keeps the run's progress. It parses progress
 * records into a total, a position, a direction and a per-action step. It shows a box for errors,
 * warnings and questions unless the run is silent, and remembers the last error text. After each
 * message, the action text and the progress go to `store`, whose false answer cancels the run.
 */
#include "setup/installer/progress_handler.h"

#include "platform/installer/installer.h"

namespace tarn::setup {

namespace {

constexpr unsigned kStopIcon = 0x10;
constexpr unsigned kQuestionIcon = 0x20;
constexpr unsigned kExclamationIcon = 0x30;
constexpr unsigned kRmFilesInUse = 0x19000000;

} // namespace

// Each field is read after a colon and one more character, up to the next blank. For "1: 2 2: 1000
// 3: 0" the result is {2, 1000, 0, 0}. Any field that is not a number makes the whole result zero,
// which progressRecord treats as a master reset.
std::array<qint64, 4> InstallerProgressHandler::ParseProgressFields(const QString& text)
{
    std::array<qint64, 4> fields{0, 0, 0, 0};
    QString rest = text;
    for (int k = 0; k < 4; ++k) {
        const int colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        rest = rest.mid(colon + 2);
        const int blank = rest.indexOf(QLatin1Char(' '));
        bool ok = false;
        const qint32 value = (blank < 0 ? rest : rest.left(blank)).toInt(&ok);
        if (!ok)
            return {0, 0, 0, 0};
        fields[size_t(k)] = qint64(value);
    }
    return fields;
}

void InstallerProgressHandler::progressRecord(const QString& text)
{
    if (text.isEmpty())
        return;
    const std::array<qint64, 4> f = ParseProgressFields(text);
    switch (f[0]) {
    case 0: // master reset
        minimum = 0;
        // A zero field keeps the total it had, and a negative total is taken by its size.
        if (f[1] != 0)
            total = f[1] < 0 ? -f[1] : f[1];
        position = 0;
        if (f[2] == 0)
            direction = 1;
        else if (f[2] == 1)
            direction = -1;
        break;
    case 1: // action information
        // The step is used only while field 2 is 1. Each ActionData message then moves the
        // position by field 1.
        if (f[2] == 0)
            step = 0;
        else if (f[2] == 1)
            step = qint32(f[1]);
        break;
    case 2: // progress report
        // With direction -1 the position counts down from zero.
        position += direction * f[1];
        break;
    case 3: // progress addition
        total += f[1] < 0 ? -f[1] : f[1];
        break;
    default:
        break;
    }
}

int InstallerProgressHandler::handle(unsigned type, const QString& text, const ShowBox& box, const StoreProgress& store)
{
    namespace msg = tarn::installer::message;
    // The top byte picks the message kind. The low 24 bits are the box style, to which the icon is
    // added.
    const unsigned kind = type & 0xFF000000u;
    const unsigned style = type & 0x00FFFFFFu;
    // The silent answer is 0 for a fatal exit and 1 for every other box.
    auto shown = [&](const QString& heading, unsigned icon, int silentAnswer) {
        if (silent)
            return silentAnswer;
        const QString boxText = heading.isEmpty() ? text : heading + QStringLiteral("\r\r") + text;
        return box(boxText, caption, style | icon);
    };
    int answer = 0;
    switch (kind) {
    case msg::FatalExit:
        answer = shown(headings.fatalError, kStopIcon, 0);
        // Only errors and fatal exits set lastInstallerError, which keeps the latest one.
        lastInstallerError = text;
        break;
    case msg::Error:
        answer = shown(headings.error, kStopIcon, 1);
        lastInstallerError = text;
        break;
    case msg::Warning:
        answer = shown(headings.warning, kExclamationIcon, 1);
        break;
    case msg::User:
        answer = shown(QString(), kQuestionIcon, 1);
        break;
    case msg::Info:
        answer = 1;
        break;
    case msg::FilesInUse:
    case kRmFilesInUse:
        answer = shown(headings.filesInUse, kExclamationIcon, 1);
        break;
    case msg::ResolveSource:
        answer = 0;
        break;
    case msg::OutOfDiskSpace:
        answer = shown(headings.outOfDiskSpace, kStopIcon, 1);
        break;
    case msg::ActionStart: {
        // The text after the first full stop and the character that follows it: "A. B" becomes
        // "B".
        const int stop = text.indexOf(QLatin1Char('.'));
        actionText = stop < 0 ? text : text.mid(stop + 2);
        answer = 1;
        break;
    }
    case msg::ActionData:
        actionText = text;
        position += step;
        answer = 1;
        break;
    case msg::Progress:
        progressRecord(text);
        answer = 1;
        break;
    case msg::CommonData:
    case msg::Initialize:
    case msg::Terminate:
    case msg::ShowDialog:
        answer = 1;
        break;
    default:
        answer = 0;
        break;
    }
    // `store` is called after every message, unknown kinds included. A false from it turns any
    // answer into a cancel.
    if (!store(actionText, position, total, minimum))
        answer = tarn::installer::IdCancel;
    return answer;
}

} // namespace tarn::setup
