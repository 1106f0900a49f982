/*
 * Turns what the searches read into property text: registry values into the installer's raw form,
 * a locator's Root number into a registry root, and an INI file's bytes into one key's value.
 */
#include "platform/installer/search_values.h"

#include "platform/text/ansi_code_page.h"
#include "platform/text/ini_lines.h"

namespace tarn::installer {

QString RawRegistryText(const registry::Value& v)
{
    switch (v.type) {
    case registry::ValueType::DWord:
        return QStringLiteral("#%1").arg(v.dword);
    case registry::ValueType::QWord:
        return QStringLiteral("#%1").arg(v.qword);
    case registry::ValueType::ExpandString:
        return QStringLiteral("#%") + v.text;
    case registry::ValueType::Binary:
        return QStringLiteral("#x") + QString::fromLatin1(v.bytes.toHex().toUpper());
    case registry::ValueType::MultiString:
        return v.strings.join(QChar(0));
    case registry::ValueType::String:
        break;
    }
    // A plain text starting with "#" gets a second "#", so the text "#5" becomes "##5" and is not
    // read as the number 5.
    return v.text.startsWith(QLatin1Char('#')) ? QLatin1Char('#') + v.text : v.text;
}

std::optional<registry::Root> LocatorRoot(int root)
{
    switch (root) {
    case 0:
        return registry::Root::ClassesRoot;
    case 1:
        return registry::Root::CurrentUser;
    case 2:
        return registry::Root::LocalMachine;
    case 3:
        return registry::Root::Users;
    default:
        return std::nullopt;
    }
}

std::optional<QString> IniEntryValue(const QByteArray& bytes, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : tarn::text::DecodeAnsiText(bytes).split(QLatin1Char('\n'))) {
        if (const auto name = tarn::text::IniSectionOf(line)) {
            // Each section header decides whether the keys after it count: a section of another
            // name ends the match, a repeat of the same name starts it again, and the first
            // matching key is returned.
            inSection = tarn::text::SameIniName(*name, section);
            continue;
        }
        const auto lineKey = tarn::text::IniKeyOf(line);
        if (inSection && lineKey && tarn::text::SameIniName(*lineKey, key))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace tarn::installer
