/*
 * Decides whether a typed logon text is accepted, reading the password file on every check and
 * taking the master suffix from the machine's registry store. The master form is the stored
 * password followed by the suffix; an accepted master logon also hands back the typed text with
 * the suffix cut off.
 */
#include "configurator/link/connection/password_check.h"

#include "configurator/link/common/cls_registry.h"

namespace tarn::link {

PasswordSettings PasswordSettings::FromMachine()
{
    PasswordSettings settings;
    settings.filePath = PasswordFilePath();
    const QVariant value = clsRegistry().LoadValue(QStringLiteral("Software\\Tallis\\TarnQ750"),
                                                   QStringLiteral("MasterSuffix"), QVariant(),
                                                   QStringLiteral("HKEY_LOCAL_MACHINE"));
    // A value that is not a string, or a string ValidMasterSuffix refuses, leaves masterSuffix
    // empty and the master form off.
    if (value.typeId() == QMetaType::QString)
        settings.masterSuffix = ValidMasterSuffix(value.toString());
    return settings;
}

std::optional<QString> ValidMasterSuffix(const QString& text)
{
    if (text.size() != 4)
        return std::nullopt;
    // Only the 26 unaccented capitals pass; lower case, digits and any other character make the
    // text no suffix.
    for (QChar c : text) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return std::nullopt;
    }
    return text;
}

PasswordCheck CheckUserPassword(const QString& typed, const PasswordSettings& settings)
{
    PasswordCheck check;
    check.boxText = typed;
    const QString upper = typed.toUpper();
    const PasswordFileRead file = ReadPasswordFile(settings.filePath);
    const std::optional<QString>& suffix = settings.masterSuffix;

    switch (file.status) {
    case PasswordFileRead::Status::Unusable:
        check.fileUnusable = true;
        check.unusableReason = file.error;
        return check;
    case PasswordFileRead::Status::Missing:
        // With no file, the suffix by itself is the only accepted text, as a master logon;
        // chopping its four characters leaves the box text empty.
        if (suffix && upper == *suffix) {
            check.accepted = check.master = true;
            check.boxText.chop(4);
        }
        return check;
    case PasswordFileRead::Status::Ok:
        break;
    }
    // The upper-cased text is compared, so letter case never matters; a plain match is accepted
    // before the master form is tried.
    if (file.stored.Matches(upper)) {
        check.accepted = true;
        return check;
    }
    // Example with suffix WXYZ: typed abcwxyz upper-cases to ABCWXYZ, ends with WXYZ, and ABC is
    // checked against the file; the box text kept is abc.
    if (suffix && upper.endsWith(*suffix) && file.stored.Matches(upper.chopped(suffix->size()))) {
        check.accepted = check.master = true;
        check.boxText.chop(suffix->size());
    }
    return check;
}

} // namespace tarn::link
