// A fresh machine root for one test: TARN_ROOT points at a temporary folder while the
// object lives, so the registry, the special folders and the ports are the test's own.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

class TemporaryRoot {
public:
    TemporaryRoot()
    {
        if (qEnvironmentVariableIsSet("TARN_ROOT"))
            previous_ = qgetenv("TARN_ROOT");
        qputenv("TARN_ROOT", dir_.path().toLocal8Bit());
    }
    ~TemporaryRoot()
    {
        if (previous_)
            qputenv("TARN_ROOT", *previous_);
        else
            qunsetenv("TARN_ROOT");
    }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    QString path() const { return dir_.path(); }
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> previous_;
};
