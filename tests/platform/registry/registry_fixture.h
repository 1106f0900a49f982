// A registry in a fresh database file of its own.
#pragma once

#include "platform/registry/registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets GoogleTest print a QString in quotes in failure messages, instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints a list as its entries joined with ", " inside braces.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(", ").toStdString() << '}';
}

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        dbPath = QDir(temp.path()).filePath("registry.db");
        registry = std::make_unique<tarn::registry::Registry>(dbPath);
        ASSERT_TRUE(registry->isOpen()) << registry->lastError().toStdString();
    }

    // Declared before registry, so members are destroyed in reverse order and the registry closes
    // before the temporary folder and its database are removed.
    QTemporaryDir temp;
    QString dbPath;
    std::unique_ptr<tarn::registry::Registry> registry;
};
