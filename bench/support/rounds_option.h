// The one option of the setup benchmarks: "--rounds N" (at least 1).
#pragma once

#include <QStringList>

#include <algorithm>

namespace tarn::bench {

inline int RoundsOption(const QStringList& arguments, int fallback)
{
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--rounds"))
        return std::max(1, arguments[2].toInt());
    return fallback;
}

} // namespace tarn::bench
