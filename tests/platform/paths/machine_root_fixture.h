// Points the machine root (and the environment it is derived from) at a fresh temporary
// folder for one test, and puts back what was there before.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// Readable failure messages for the path texts the tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class MachineRootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        savedCurrent = QDir::currentPath();
        for (const char* name : {"TARN_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            std::optional<QByteArray> value;
            if (qEnvironmentVariableIsSet(name))
                value = qgetenv(name);
            saved.emplace_back(name, value);
        }
        root = QDir(temp.path()).filePath("root");
        qputenv("TARN_ROOT", root.toLocal8Bit());
    }

    void TearDown() override
    {
        QDir::setCurrent(savedCurrent);
        for (const auto& [name, value] : saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // Creates a file (and its folders) below the machine root.
    void makeFile(const QString& relative)
    {
        const QString path = root + '/' + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    void makeDir(const QString& relative) { ASSERT_TRUE(QDir().mkpath(root + '/' + relative)); }

    QTemporaryDir temp;
    QString root;

private:
    QString savedCurrent;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};
