/*
 * Turns the regsim command line into SimulatorOptions, starting from the struct's defaults and
 * overwriting them option by option. It also supplies the usage text that lists the same options.
 * Each argument is a flag, an option whose value follows '=' or comes in the next argument, or an
 * error. The first error ends the parse: nothing is returned and the reason goes into error.
 */
#include "tools/regsim/simulator_options.h"

#include "tools/regsim/application_commands.h"

namespace tarn::regsim {
namespace {

// The highest COM number --port accepts; the lowest is 1.
constexpr int kMaxPort = 255;

// Nothing when the text is not a decimal integer that fits an int, so "3x" gives nothing rather
// than a partial number.
std::optional<int> intValue(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// True only when each character lies in 0x20 to 0x7E, the blank through the tilde; an empty text
// passes, so the caller rejects it separately.
bool isPrintableAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

// The option names, the baud list and the port range shown here match the checks in
// parseSimulatorArguments, so a change to one belongs in the other.
QString simulatorUsage()
{
    return QStringLiteral(
        "usage: regsim [--port N] [--baud B] [--model TEXT] [--version TEXT] [--boot-loader]\n"
        "              [--metering-prompt-only] [--fault SPEC]...\n"
        "  --port N       play COMN: <root>/dosdevices/comN (default 1)\n"
        "  --baud B       the regulator's line speed: 1200, 2400, 4800, 9600 or 19200 (default 4800)\n"
        "  --model TEXT   the model the identity names (default \"Tarn Q750\")\n"
        "  --version TEXT the text behind \"VER \" on the firmware line (default \"1.06.02 PC.01\")\n"
        "  --boot-loader  start in the boot loader, with no application in the flash\n"
        "  --metering-prompt-only\n"
        "                 end the metering records (PCMT, PCET) with \">\" alone, without the blank,\n"
        "                 LF and CR of the prompt line\n"
        "  --fault SPEC   play a fault, e.g. \"mode=delay;ms=800;count=2;match=Read sys*\"\n"
        "                 modes: silent reject delay split late noise banner silentafter reply\n"
        "The machine root is $TARN_ROOT (default ~/.local/share/tarnq750-suite).\n");
}

// error and helpRequested are written through without a null check, so both must point somewhere.
std::optional<SimulatorOptions> parseSimulatorArguments(const QStringList& arguments, QString* error,
                                                        bool* helpRequested)
{
    // Options that are not named keep the struct defaults; a repeated --port, --baud, --model or
    // --version keeps its last value, while each --fault adds one rule.
    SimulatorOptions options;
    *helpRequested = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString name = arg;
        QString value;
        bool inlineValue = false;
        // Only an argument beginning with "--" splits, and only at its first '=':
        // "--fault=mode=delay;ms=800" gives the name "--fault" and the value "mode=delay;ms=800".
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            name = arg.left(arg.indexOf(QLatin1Char('=')));
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            inlineValue = true;
        }
        // Help ends the parse at once with the options read so far, and no argument after it is
        // checked.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            *helpRequested = true;
            return options;
        }
        if (name == QLatin1String("--boot-loader")) {
            options.startInBootLoader = true;
            continue;
        }
        if (name == QLatin1String("--metering-prompt-only")) {
            options.meteringPromptOnly = true;
            continue;
        }
        // Anything not named above or here is an unknown option, including a bare value or a
        // single-dash option other than -h.
        const bool takesValue = name == QLatin1String("--port") || name == QLatin1String("--baud") ||
                                name == QLatin1String("--model") || name == QLatin1String("--version") ||
                                name == QLatin1String("--fault");
        if (!takesValue) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like: "--port --baud" makes
        // "--baud" the port, which then fails the range check.
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(name);
                return std::nullopt;
            }
            value = arguments[++i];
        }
        if (name == QLatin1String("--port")) {
            const auto port = intValue(value);
            if (!port || *port < 1 || *port > kMaxPort) {
                *error = QStringLiteral("--port takes 1 to %1, not %2").arg(kMaxPort).arg(value);
                return std::nullopt;
            }
            options.port = *port;
        } else if (name == QLatin1String("--baud")) {
            const auto baud = intValue(value);
            // A number outside the speeds isSupportedBaud accepts fails just like text that is not
            // a number.
            if (!baud || !isSupportedBaud(*baud)) {
                *error = QStringLiteral("--baud takes 1200, 2400, 4800, 9600 or 19200, not %1").arg(value);
                return std::nullopt;
            }
            options.baud = *baud;
        } else if (name == QLatin1String("--model") || name == QLatin1String("--version")) {
            // These go out on the line: no line ends or other control characters.
            if (value.isEmpty() || value.size() > 64 || !isPrintableAscii(value)) {
                *error = QStringLiteral("%1 takes 1 to 64 printable ASCII characters").arg(name);
                return std::nullopt;
            }
            (name == QLatin1String("--model") ? options.identity.model : options.identity.version) = value.toLatin1();
        } else {
            QString why;
            // A spec that parseFaultSpec rejects fails the whole command line, with its reason
            // quoted after the spec; accepted rules keep their command-line order.
            const auto rule = parseFaultSpec(value, &why);
            if (!rule) {
                *error = QStringLiteral("--fault %1: %2").arg(value, why);
                return std::nullopt;
            }
            options.faults.push_back(*rule);
        }
    }
    return options;
}

} // namespace tarn::regsim
