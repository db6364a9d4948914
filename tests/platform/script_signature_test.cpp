#include "platform/script_signature.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

const QString kFixtures = QStringLiteral(ZOVREK_FIXTURES "/signature/");
const QString kPublisher = QStringLiteral("Zovrek Test Publisher");

QString fixture(const char *name)
{
    return kFixtures + QString::fromUtf8(name);
}

QByteArray readFixture(const char *name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes a variant of a fixture into a temporary folder and checks it there.
class Mutated {
public:
    platform::ScriptSignature check(const QByteArray &bytes, const QString &signer = kPublisher)
    {
        const QString path = m_dir.filePath(QStringLiteral("installtest.ps1"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return { false, QStringLiteral("test could not write the script") };
        file.close();
        return platform::verifyScriptSignature(path, fixture("ca.crt"), signer);
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_dir;
};

struct Case {
    const char *what;
    const char *script;
    const char *caBundle;
    const char *signer;
    const char *reason; // empty: the signature must verify
};

TEST(VerifyScriptSignature, CommittedFixtures)
{
    const char *const publisher = "Zovrek Test Publisher";
    const Case cases[] = {
        { "good", "signed-exit-0.ps1", "ca.crt", publisher, "" },
        { "good, another script", "signed-exit-3.ps1", "ca.crt", publisher, "" },
        { "good, whole subject", "signed-exit-0.ps1", "ca.crt", "CN=Zovrek Test Publisher, O=Zovrek Test, C=DE", "" },
        { "good, SHA-1 digest", "signed-sha1.ps1", "ca.crt", publisher, "" },
        { "good, UTF-8 byte order mark", "signed-utf8-bom.ps1", "ca.crt", publisher, "" },
        { "good, UTF-16LE script", "signed-utf16le.ps1", "ca.crt", publisher, "" },
        { "good, CA among others", "signed-exit-0.ps1", "ca-bundle-both.crt", publisher, "" },
        { "foreign signer, its CA not trusted", "foreign-signed.ps1", "ca.crt", publisher,
            "signature does not verify" },
        { "foreign signer, its CA trusted", "foreign-signed.ps1", "ca-bundle-both.crt", publisher,
            "signed by Foreign Test Publisher, not by Zovrek Test Publisher" },
        { "one byte altered", "signed-altered-byte.ps1", "ca.crt", publisher, "script altered" },
        { "unsigned", "unsigned.ps1", "ca.crt", publisher, "no signature block" },
        { "error page", "error-page-404.ps1", "ca.crt", publisher, "no signature block" },
        { "missing", "no-such-script.ps1", "ca.crt", publisher, "file missing" },
        { "corrupted base64", "signed-corrupt-base64.ps1", "ca.crt", publisher, "signature block is not valid base64" },
        { "block without end line", "signed-truncated-block.ps1", "ca.crt", publisher,
            "signature block has no end line" },
        { "wrong expected signer", "signed-exit-0.ps1", "ca.crt", "Zovrek Publisher",
            "signed by Zovrek Test Publisher, not by Zovrek Publisher" },
        { "signer in other letter case", "signed-exit-0.ps1", "ca.crt", "zovrek test publisher",
            "signed by Zovrek Test Publisher, not by zovrek test publisher" },
        { "whole subject in other order", "signed-exit-0.ps1", "ca.crt",
            "C=DE, O=Zovrek Test, CN=Zovrek Test Publisher",
            "signed by CN=Zovrek Test Publisher, O=Zovrek Test, C=DE, not by C=DE" },
        { "no expected signer", "signed-exit-0.ps1", "ca.crt", "", "no expected signer is set" },
        { "wrong CA bundle", "signed-exit-0.ps1", "foreign-ca.crt", publisher, "signature does not verify" },
        { "leaf alone trusted", "signed-exit-0.ps1", "leaf.crt", publisher, "signature does not verify" },
        { "CA bundle missing", "signed-exit-0.ps1", "no-such-bundle.crt", publisher, "CA bundle cannot be read" },
        { "CA bundle not PEM", "signed-exit-0.ps1", "unsigned.ps1", publisher, "CA bundle cannot be read" },
        { "signer without code-signing usage", "signed-email-only-eku.ps1", "ca.crt", publisher,
            "signer certificate is not for code signing" },
    };
    using Verifier = platform::ScriptSignature (*)(const QString &, const QString &, const QString &);
    // In process, and through the signature module the program loads on first use.
    const std::pair<const char *, Verifier> verifiers[]
        = { { "in process", platform::verifyScriptSignature }, { "module", platform::checkScriptSignature } };
    for (const auto &[verifierName, verify] : verifiers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(verifierName) + ": " + c.what);
            const platform::ScriptSignature result
                = verify(fixture(c.script), fixture(c.caBundle), QString::fromUtf8(c.signer));
            const QString reason = QString::fromUtf8(c.reason);
            EXPECT_EQ(result.ok, reason.isEmpty()) << result.reason.toStdString();
            if (reason.isEmpty())
                EXPECT_TRUE(result.reason.isEmpty()) << result.reason.toStdString();
            else
                EXPECT_TRUE(result.reason.startsWith(reason)) << result.reason.toStdString();
            EXPECT_FALSE(result.reason.contains(u'\n'));
        }
    }
}

TEST(VerifyScriptSignature, BlockMustEndTheFileAndHoldOnlyComments)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    ASSERT_FALSE(good.isEmpty());
    const qsizetype blockLine = good.indexOf("\r\n# ", good.indexOf("# SIG # Begin signature block"));
    ASSERT_GT(blockLine, 0);
    struct Variant {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    const Variant variants[] = {
        { "code after the block", good + "Remove-Item -Recurse C:\\\r\n", "text after the signature block" },
        { "blank line after the block", good + "\r\n", "text after the signature block" },
        { "code inside the block", QByteArray(good).insert(blockLine + 2, "Remove-Item -Recurse C:\\\r\n"),
            "signature block holds a line that is not a comment" },
        { "code after a lone CR inside the block", QByteArray(good).insert(blockLine + 6, "\rwhoami"),
            "signature block is not valid base64" },
        { "begin line not at a line start", QByteArray(good).replace("\r\n# SIG # Begin", "; # SIG # Begin"),
            "no signature block" },
        { "empty block", "exit 0\r\n# SIG # Begin signature block\r\n# SIG # End signature block\r\n",
            "signature block is not valid base64" },
        { "block of well-formed base64 that is not DER",
            "exit 0\r\n# SIG # Begin signature block\r\n# aGVsbG8gd29ybGQ=\r\n# SIG # End signature block\r\n",
            "signature is not a PKCS#7 structure" },
    };
    Mutated mutated;
    for (const Variant &v : variants) {
        SCOPED_TRACE(v.what);
        const platform::ScriptSignature result = mutated.check(v.bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason.toStdString(), v.reason);
    }
    EXPECT_TRUE(mutated.check(good).ok) << "the unchanged copy must still verify";
    EXPECT_TRUE(mutated.check(good.chopped(2)).ok) << "the line break after the end line is optional";
}

// The same script as the committed good one with every line break a bare LF, as a checkout with
// line-end conversion would leave it: Windows hashes the text as it is, so this is an alteration.
TEST(VerifyScriptSignature, LineEndConversionCountsAsAlteration)
{
    QByteArray lf = readFixture("signed-exit-0.ps1");
    ASSERT_TRUE(lf.contains("\r\n"));
    lf.replace("\r\n", "\n");
    EXPECT_EQ(Mutated().check(lf).reason.toStdString(), "script altered");
}

TEST(VerifyScriptSignature, EveryChangedCharacterOfTheTextIsCaught)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    const qsizetype textEnd = good.indexOf("\r\n# SIG # Begin signature block");
    ASSERT_GT(textEnd, 0);
    Mutated mutated;
    for (qsizetype i = 0; i < textEnd; ++i) {
        QByteArray bytes = good;
        bytes[i] = bytes[i] == 'x' ? 'y' : 'x';
        const platform::ScriptSignature result = mutated.check(bytes);
        EXPECT_EQ(result.reason.toStdString(), "script altered") << "byte " << i;
    }
}

struct SignedParts {
    QByteArray text;
    QByteArray der;
};

SignedParts splitSigned(const QByteArray &script)
{
    const qsizetype begin = script.indexOf("\r\n# SIG # Begin signature block\r\n");
    const qsizetype end = script.indexOf("\r\n# SIG # End signature block");
    if (begin < 0 || end < begin)
        return {};
    QByteArray base64;
    for (const QByteArray &line : script.mid(begin, end - begin).split('\n').mid(2))
        base64 += line.mid(2).trimmed();
    return { script.left(begin), QByteArray::fromBase64(base64) };
}

// The layout the signing tool writes: the text, then the block in lines of 64 base64 characters.
QByteArray joinSigned(const SignedParts &parts)
{
    QByteArray script = parts.text + "\r\n# SIG # Begin signature block";
    const QByteArray base64 = parts.der.toBase64();
    for (qsizetype i = 0; i < base64.size(); i += 64)
        script += "\r\n# " + base64.mid(i, 64);
    return script + "\r\n# SIG # End signature block\r\n";
}

TEST(VerifyScriptSignature, CutBlocksFail)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    const qsizetype blockStart = good.indexOf("# SIG # Begin signature block");
    const qsizetype endLine = good.indexOf("# SIG # End signature block");
    ASSERT_GT(blockStart, 0);
    ASSERT_GT(endLine, blockStart);
    Mutated mutated;
    for (qsizetype length = blockStart; length < endLine + 27; ++length) {
        const platform::ScriptSignature result = mutated.check(good.left(length));
        EXPECT_FALSE(result.ok) << "cut at " << length;
        EXPECT_FALSE(result.reason.isEmpty()) << "cut at " << length;
    }
}

// Every byte counts except those of the algorithm identifiers (SHA-256, RSA): OpenSSL takes the
// signature algorithm from the key and skips their parameters, and the fixture's digest and
// signature fail on their own when they are changed.
TEST(VerifyScriptSignature, EveryChangedByteOfTheSignatureFails)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    const SignedParts parts = splitSigned(good);
    ASSERT_EQ(joinSigned(parts), good) << "the block must be rebuilt exactly as it was signed";
    const QByteArray algorithmIds[] = {
        QByteArray::fromHex("300d06096086480165030402010500"),
        QByteArray::fromHex("300d06092a864886f70d0101010500"),
    };
    QList<bool> skipped(parts.der.size(), false);
    for (const QByteArray &id : algorithmIds) {
        for (qsizetype at = parts.der.indexOf(id); at >= 0; at = parts.der.indexOf(id, at + 1))
            std::fill(skipped.begin() + at, skipped.begin() + at + id.size(), true);
    }
    ASSERT_LT(skipped.count(true), 100);
    Mutated mutated;
    for (qsizetype i = 0; i < parts.der.size(); ++i) {
        if (skipped[i])
            continue;
        SignedParts damaged = parts;
        damaged.der[i] = static_cast<char>(damaged.der[i] ^ 0x01);
        const platform::ScriptSignature result = mutated.check(joinSigned(damaged));
        EXPECT_FALSE(result.ok) << "DER byte " << i;
    }
}

TEST(VerifyScriptSignature, WhatIsNotAScriptFileFails)
{
    Mutated mutated;
    QFile huge(mutated.path("huge.ps1"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(17 * 1024 * 1024));
    huge.close();
    EXPECT_EQ(platform::verifyScriptSignature(huge.fileName(), fixture("ca.crt"), kPublisher).reason.toStdString(),
        "file too large");
    EXPECT_EQ(
        platform::verifyScriptSignature(kFixtures, fixture("ca.crt"), kPublisher).reason.toStdString(), "not a file");
    EXPECT_EQ(mutated.check({}).reason.toStdString(), "no signature block");
}

} // namespace
