/*
 * Checks a metrics writer against real temporary folders, looking at the file's content, its
 * permissions and what else is left behind. One test writes twice into the same folder; the other
 * gives two unusable folders to both the folder check and the writer, and then a usable one to the
 * check. Both functions return an empty optional on success and a reason as text on failure.
 */
#include "metrics/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Textfile, ReplacesTheFileWholeAndReadableByAll)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("zovrek.prom"));
    // Even under a strict umask: node_exporter reads the file as a user of its own.
    const mode_t oldMask = umask(077);
    const std::optional<QString> first = metrics::writeTextfile(folder.path(), "zovrek_collect_success 1\n");
    const std::optional<QString> second = metrics::writeTextfile(folder.path(), "zovrek_collect_success 0\n");
    // The umask belongs to the whole process and a failing ASSERT returns at once, so it is
    // restored before the first check.
    umask(oldMask);
    ASSERT_FALSE(first.has_value()) << first->toStdString();
    ASSERT_FALSE(second.has_value()) << second->toStdString();
    EXPECT_EQ(readAll(path), QByteArray("zovrek_collect_success 0\n"));
    struct stat status { };
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    // Under umask 077 a plain create with 0666 would give 0600, so 0644 has to be set explicitly.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "zovrek.prom" })
        << "no temporary file left";
}

TEST(Textfile, AFolderThatCannotTakeItIsOneReasonAndLeavesNothing)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QFile plainFile(base.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const struct {
        QString folder;
        const char *reason;
    } cases[] = {
        { base.filePath(QStringLiteral("missing")), "does not exist" },
        { plainFile.fileName(), "is not a folder" },
    };
    for (const auto &c : cases) {
        const std::optional<QString> problem = metrics::textfileFolderProblem(c.folder);
        ASSERT_TRUE(problem.has_value()) << c.reason;
        EXPECT_TRUE(problem->contains(QLatin1String(c.reason))) << problem->toStdString();
        EXPECT_FALSE(problem->contains(QLatin1Char('\n')));
        const std::optional<QString> failure = metrics::writeTextfile(c.folder, "x 1\n");
        ASSERT_TRUE(failure.has_value()) << c.reason;
        EXPECT_TRUE(failure->contains(QLatin1String("zovrek.prom"))) << failure->toStdString();
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show
    // up.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "not-a-folder" });
    EXPECT_FALSE(metrics::textfileFolderProblem(base.path()).has_value());
}

} // namespace
