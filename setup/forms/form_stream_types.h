// The value types and object flags of the binary component stream, shared by the
// reader and the form writer.
#pragma once

#include <QByteArray>

namespace tarn::setup::forms {

enum : unsigned char {
    kValueNull = 0,
    kValueList = 1,
    kValueInt8 = 2,
    kValueInt16 = 3,
    kValueInt32 = 4,
    kValueExtended = 5,
    kValueString = 6,
    kValueIdent = 7,
    kValueFalse = 8,
    kValueTrue = 9,
    kValueBinary = 10,
    kValueSet = 11,
    kValueLString = 12,
    kValueNil = 13,
    kValueCollection = 14,
    kValueSingle = 15,
    kValueCurrency = 16,
    kValueDate = 17,
    kValueWString = 18,
    kValueInt64 = 19,
    kValueUtf8String = 20,
    kValueDouble = 21,
};

enum : int {
    kFlagInherited = 1,
    kFlagChildPosition = 2,
    kFlagInline = 4,
};

// The 80-bit extended float of the stream as a double.
double ExtendedToDouble(const QByteArray& tenBytes);
// A double as the 80-bit extended float.
QByteArray DoubleToExtended(double value);

} // namespace tarn::setup::forms
