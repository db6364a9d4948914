#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

// The machine key: made once, kept in ZovrekWkey.txt in the data folder and copied into
// the profile. It is never the Windows product key itself, only its SHA-256 digest.
class ComputerInfoGetter {
public:
    // The program's standard output as UTF-8, or "could not run" when it cannot start or
    // its output is not UTF-8. The exit code is not looked at.
    static QCoro::Task<QString> runcmd(QString command, QStringList arguments);

    // The network test against the ping host: false only for a name that cannot be
    // resolved; time-outs and a test that cannot run count as reachable.
    static QCoro::Task<bool> ping();

    // The product-key query's raw output: the heading "OA3xOriginalProductKey" and the
    // firmware's key, if any (or "could not run"). Never log or store it.
    static QCoro::Task<QString> uniquID();

    // The machine key of an earlier installation: from logs/Zovrek.txt (after "wkey",
    // up to the comma, "=" removed, trimmed), else the key file's whole content, else
    // "no data".
    static QCoro::Task<QString> getoldData();

    // Settles the machine key and writes the key file: a found key (the digest of the
    // product key when the found text, less a byte-order mark and white space at both ends,
    // is one), else the product key's digest, else a random key. Throws only
    // when even a random key cannot be written.
    static QCoro::Task<QString> newOrOldWKey();

    // `length` characters drawn uniformly from the 62 letters and digits.
    static QString generateRandomString(int length);

    // Five groups of five capital letters or digits joined by hyphens, nothing else.
    static bool isProductKeyForm(const QString &text);
    // `text` without white space and byte-order marks at its start and white space at its end.
    static QString withoutBomAndWhiteSpace(const QString &text);
    // 64 lower-case hexadecimal characters.
    static QString sha256Hex(const QString &text);

    static QString keyFilePath();
    static QString earlierLogPath();
};
