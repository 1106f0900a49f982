// Expected exchange results for the link's tests, and how GoogleTest prints one.
#pragma once

#include "configurator/link/exchange_result.h"

#include <ostream>

namespace tarn::link {

inline void PrintTo(const ExchangeReply& reply, std::ostream* out)
{
    static const char* const names[] = {"Reply", "ErrorAnswer", "TimedOut", "ConnectionLost"};
    *out << names[int(reply.result)] << " \"" << reply.text.toStdString() << '"';
}

namespace expect {

inline ExchangeReply Reply(const QString& text)
{
    return {ExchangeResult::Reply, text};
}

inline ExchangeReply Refused()
{
    return {ExchangeResult::ErrorAnswer, QStringLiteral("ERROR")};
}

inline ExchangeReply TimedOut()
{
    return {ExchangeResult::TimedOut, QStringLiteral("TIMEOUT")};
}

inline ExchangeReply NoConnection()
{
    return {ExchangeResult::ConnectionLost, QString()};
}

} // namespace expect
} // namespace tarn::link
