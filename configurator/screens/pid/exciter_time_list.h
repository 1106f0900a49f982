// The exciter time constants the window offers for a generator time constant T'do:
// from about T'do / 51 to T'do / 2 (never above 3.00 s) in steps of 0.01 s, with
// T'do / 6 proposed.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace tarn::screens::pid {

struct ExciterTimeList {
    // The T'do gives no list (it reads as 0, or its hundredths do not fit 16 bits).
    bool refused = false;
    QStringList entries;
    QString defaultText;
};

// `zeroEntries` (cnf item 3 = 1, main-field machines) turns every entry into "0.00".
ExciterTimeList BuildExciterTimeList(double tdo, bool zeroEntries, QChar decimalSeparator);

// Hundredths of a second written with two decimals, as the list writes its entries
// ("0.17", "1.50", "2.00"); whole seconds keep ".00" whatever the separator.
QString ListEntryText(int hundredths, QChar decimalSeparator);
// As the proposed value is written: below one second always with "0." in front.
QString DefaultEntryText(int hundredths, QChar decimalSeparator);

inline const QString TimeConstantsMessage = QStringLiteral("Please input Time constants T'do and Texc");

} // namespace tarn::screens::pid
