// One line of the PID list: a record number, the four gains, the time constants they
// came from and the generator's name, in fixed columns that the list's heading lines
// up with. The same text is the line of the PID list file.
#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace tarn::screens::pid {

struct PidRecordFields {
    int number = 1;
    std::array<QString, 4> gains;  // KP, KI, KD, Kg as the boxes show them
    QString tdoText;
    QString texcText;
    QString generatorName;
};

// The record as "Add to PID List" writes it; a record longer than 100 characters is
// cut to 105.
QString BuildPidRecord(const PidRecordFields& fields);

// The column parts, for tests and for the reader's counterpart.
QString RecordNumberField(int number);
QString GainColumn(const QString& gainText, int width);
QString TimeConstantsField(const QString& tdoText, const QString& texcText);
QString GeneratorNameField(const QString& name);

// What "Get from a List" takes back out of a record.
struct PidRecordReading {
    enum class Result {
        Applied,   // every field below holds the record's value
        Ignored,   // too short to be a record (the heading entry, for one)
        Broken,    // the fields that were read before the fault are set
    };
    Result result = Result::Ignored;
    std::optional<QString> kp, ki, kd;
    std::optional<qint32> kg;
    std::optional<QString> tdoText, texcText;
    std::optional<QString> generatorName; // nothing: the record names no generator
};

// Kg is read as a whole number, with either "." or the locale's separator.
PidRecordReading ReadPidRecord(const QString& record, QChar decimalSeparator);

// The list's separators written in the current locale's form: "," becomes "." where
// the locale writes ".", and the other way round. The generator's name is the user's
// own text and is never changed.
QString AdaptDecimalSeparator(const QString& line, QChar decimalSeparator);

} // namespace tarn::screens::pid
