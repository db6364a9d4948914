/*
 * Gives a records test a data folder of its own and a clock that stands still. SetUp points
 * PROGRAMDATA at a temporary folder, makes the data folder inside it, empties the shared logs and
 * sets the time; TearDown puts the variable back and empties the logs again, because both outlive
 * a single test. The static helpers read, write and identify files, so that a test can compare
 * exact bytes and notice a rewrite.
 */
#pragma once

#include "records/data_logger.h"
#include "records/logger.h"
#include "records/timestamp.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

// A data folder of its own under a temporary PROGRAMDATA, empty logs, and a clock that
// reads 2026-12-13 23:54:56.123 local time until a test moves it.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programData.isValid());
        m_savedProgramData = qgetenv("PROGRAMDATA");
        // An unset variable and an empty one both read back as an empty array, so the difference
        // is kept here for TearDown, which unsets the one and restores the other.
        m_hadProgramData = qEnvironmentVariableIsSet("PROGRAMDATA");
        qputenv("PROGRAMDATA", m_programData.path().toUtf8());
        ASSERT_TRUE(QDir().mkpath(folder()));
        records::DataLogger::clearMessages();
        records::Logger::clearForTesting();
        setClock(QTime(23, 54, 56, 123), 0);
    }

    void TearDown() override
    {
        records::setClock({});
        records::DataLogger::clearMessages();
        records::Logger::clearForTesting();
        if (m_hadProgramData)
            qputenv("PROGRAMDATA", m_savedProgramData);
        else
            qunsetenv("PROGRAMDATA");
    }

    static std::chrono::system_clock::time_point localTime(QTime time, int microseconds)
    {
        const qint64 millis = QDateTime(QDate(2026, 12, 13), time, Qt::LocalTime).toMSecsSinceEpoch();
        // QTime stops at milliseconds, so the rest is added here: 23:55:00.500 with 250 becomes
        // 23:55:00.500250.
        return std::chrono::system_clock::time_point(std::chrono::microseconds(millis * 1000 + microseconds));
    }

    static void setClock(QTime time, int microseconds)
    {
        const auto instant = localTime(time, microseconds);
        // The instant is captured by value, so repeated readings agree until the next call.
        records::setClock([instant] { return instant; });
    }

    QString folder() const { return m_programData.path() + QStringLiteral("/Zovrek"); }
    QString file(const char *name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        // WriteOnly empties an existing file first. A failed assertion leaves this helper but not
        // the calling test.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    static std::optional<QByteArray> readBytes(const QString &path)
    {
        QFile in(path);
        // A file that cannot be opened gives nullopt, which keeps it apart from an empty one.
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        return in.readAll();
    }

    // An atomic replace gives the file a new inode, so an unchanged inode and
    // modification time show that the file was left alone.
    struct FileIdentity {
        ino_t inode = 0;
        timespec modified {};
        friend bool operator==(const FileIdentity &a, const FileIdentity &b)
        {
            return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec
                && a.modified.tv_nsec == b.modified.tv_nsec;
        }
    };
    static FileIdentity identity(const QString &path)
    {
        // Zeroed first, so a failed stat reports the failure and returns a zero identity instead
        // of stray values.
        struct stat info { };
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return { info.st_ino, info.st_mtim };
    }

    QTemporaryDir m_programData;
    QByteArray m_savedProgramData;
    bool m_hadProgramData = false;
};
