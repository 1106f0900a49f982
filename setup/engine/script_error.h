// The one exception type of the setup engine: a script command, a variable access or
// the reader raises it with the text that the error report shows after "Line N: ".
#pragma once

#include <QString>

#include <stdexcept>

namespace tarn::setup {

class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tarn::setup
