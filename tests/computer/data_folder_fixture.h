/*
 * Points PROGRAMDATA at a temporary directory before platform::dataFolder() is asked for, so tests
 * and the code they call work in the same private folder. The variable and the logger are shared
 * by the whole process, which is why TearDown resets both.
 */
#pragma once

#include "platform/platform.h"
#include "records/logger.h"
#include "test_application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each test gets its own data folder ($PROGRAMDATA/Zovrek, made) and an empty error log.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_TRUE(m_base.isValid());
        qputenv("PROGRAMDATA", m_base.path().toUtf8());
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        records::Logger::clearForTesting();
    }
    void TearDown() override
    {
        qunsetenv("PROGRAMDATA");
        records::Logger::clearForTesting();
    }

    static QString dataFolder() { return platform::dataFolder(); }
    static QString inData(const QString &name) { return dataFolder() + QLatin1Char('/') + name; }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, the same as an existing empty one.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Deleted with the fixture object, after TearDown has run.
    QTemporaryDir m_base;
};
