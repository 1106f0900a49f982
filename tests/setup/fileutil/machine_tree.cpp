/*
 * Points TARN_ROOT at a fresh temporary folder for the lifetime of one MachineTree, and restores
 * the earlier value on destruction. The helpers take Windows paths, turn them into native ones
 * with tarn::paths::toNative and create any missing parent folders. They report failures as gtest
 * assertions that end only the helper call.
 */
#include "tests/setup/fileutil/machine_tree.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

MachineTree::MachineTree()
    : m_previousRoot(qgetenv("TARN_ROOT"))
{
    qputenv("TARN_ROOT", QFile::encodeName(m_dir.path()));
}

MachineTree::~MachineTree()
{
    // An empty earlier value is treated like an unset variable, so the variable is removed instead
    // of being set to empty.
    if (m_previousRoot.isEmpty())
        qunsetenv("TARN_ROOT");
    else
        qputenv("TARN_ROOT", m_previousRoot);
}

void MachineTree::file(const QString& windowsPath, const QByteArray& contents)
{
    const QString native = tarn::paths::toNative(windowsPath);
    ASSERT_FALSE(native.isEmpty()) << windowsPath.toStdString();
    QDir().mkpath(QFileInfo(native).path());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << native.toStdString();
    ASSERT_EQ(f.write(contents), contents.size());
}

void MachineTree::folder(const QString& windowsPath)
{
    ASSERT_TRUE(QDir().mkpath(tarn::paths::toNative(windowsPath))) << windowsPath.toStdString();
}

void MachineTree::link(const QString& windowsPath, const QString& nativeTarget)
{
    const QString native = tarn::paths::toNative(windowsPath);
    QDir().mkpath(QFileInfo(native).path());
    ASSERT_TRUE(QFile::link(nativeTarget, native)) << native.toStdString();
}

bool MachineTree::exists(const QString& windowsPath) const
{
    const QFileInfo info(tarn::paths::toNative(windowsPath));
    // isSymLink is checked as well, because exists() follows links and would say false for a link
    // whose target is gone.
    return info.exists() || info.isSymLink();
}

QByteArray MachineTree::read(const QString& windowsPath) const
{
    QFile f(tarn::paths::toNative(windowsPath));
    // An unreadable or missing file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace tarn::setup::testing
