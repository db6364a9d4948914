/*
 * Checks the verification of signed scripts, first on committed fixtures with a table of expected
 * reasons, then on damaged copies of them. The copies come from editing the script's bytes
 * directly, or from splitting it into text and DER signature, changing the signature and joining
 * the two again; they are then written to a temporary folder, because the verifier reads from a
 * path. The tests on the DER bytes only mean something if splitting and joining give back the same
 * script, so that is asserted before any damage is done.
 */
#include "platform/script_signature.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <string>
#include <utility>

namespace {

const QString kFixtures = QStringLiteral(ZOVREK_FIXTURES "/signature/");
const QString kPublisher = QStringLiteral("Zovrek Test Publisher");

QString fixture(const char *name)
{
    return kFixtures + QString::fromUtf8(name);
}

// A fixture that cannot be opened gives an empty array and no error of its own, so check the bytes
// or an offset found in them before building variants from them.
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
    // The same file name is truncated and rewritten on each call, so one object can serve
    // thousands of variants one after another. The CA bundle is fixed to ca.crt; a test that needs
    // another one has to write its own file.
    platform::ScriptSignature check(const QByteArray &bytes, const QString &signer = kPublisher)
    {
        const QString path = m_dir.filePath(QStringLiteral("installtest.ps1"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return { false, QStringLiteral("test could not write the script") };
        // Closing flushes the buffered bytes; the verifier opens the file by its path and would
        // otherwise find it incomplete.
        file.close();
        return platform::verifyScriptSignature(path, fixture("ca.crt"), signer);
    }
    // Only forms a path inside the temporary folder; creating the file is up to the caller.
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private:
    QTemporaryDir m_dir;
};

// One row of the fixture table. A non-empty `reason` is compared as the beginning of the
// verifier's message, so a row may leave out details that follow it.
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
    // Most failing rows differ from a good one in a single input, so the reason can be traced to
    // it. The expected signer may be the common name or the whole subject and must match exactly:
    // other letter case, another order of the parts or a shortened name is refused. Rows whose
    // certificate has expired show that only a valid timestamp from a trusted authority, made
    // before the expiry, keeps a signature good.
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
        // Signed in 2022 with a certificate that expired at the end of 2022.
        { "expired since, timestamped (RFC 3161) while valid", "signed-expired-rfc3161-timestamp.ps1",
            "timestamp-ca.crt", publisher, "" },
        { "expired since, timestamped (Authenticode) while valid", "signed-expired-authenticode-timestamp.ps1",
            "timestamp-ca.crt", publisher, "" },
        { "expired since, without a timestamp", "signed-expired-no-timestamp.ps1", "timestamp-ca.crt", publisher,
            "signature does not verify (certificate has expired)" },
        { "timestamped after the certificate expired", "signed-expired-timestamp-after-expiry.ps1", "timestamp-ca.crt",
            publisher, "signature does not verify (certificate has expired)" },
        { "timestamped by an authority not trusted", "signed-expired-untrusted-timestamp.ps1", "timestamp-ca.crt",
            publisher, "the timestamp does not verify" },
        { "timestamped, certificate still valid", "signed-rfc3161-timestamp.ps1", "timestamp-ca.crt", publisher, "" },
        { "timestamped, neither signer nor authority trusted", "signed-rfc3161-timestamp.ps1", "ca.crt", publisher,
            "the timestamp does not verify" },
    };
    using Verifier = platform::ScriptSignature (*)(const QString &, const QString &, const QString &);
    // In process, and through the signature module the program loads on first use.
    const std::pair<const char *, Verifier> verifiers[]
        = { { "in process", platform::verifyScriptSignature }, { "module", platform::checkScriptSignature } };
    // Each row goes through both entry points with the same expectations, so a difference between
    // the direct call and the module shows up under the verifier's name in the trace.
    for (const auto &[verifierName, verify] : verifiers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(verifierName) + ": " + c.what);
            const platform::ScriptSignature result
                = verify(fixture(c.script), fixture(c.caBundle), QString::fromUtf8(c.signer));
            const QString reason = QString::fromUtf8(c.reason);
            EXPECT_EQ(result.ok, reason.isEmpty()) << result.reason.toStdString();
            if (reason.isEmpty()) {
                EXPECT_TRUE(result.reason.isEmpty()) << result.reason.toStdString();
            } else {
                // A prefix is enough because some messages go on with a detail, as in "signature
                // does not verify (certificate has expired)".
                EXPECT_TRUE(result.reason.startsWith(reason)) << result.reason.toStdString();
            }
            // Holds for good and bad rows alike: a reason has to fit on one line wherever it is
            // printed.
            EXPECT_FALSE(result.reason.contains(u'\n'));
        }
    }
}

TEST(VerifyScriptSignature, BlockMustEndTheFileAndHoldOnlyComments)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    ASSERT_FALSE(good.isEmpty());
    // Offset of the line break that ends the begin line: the inner search finds that line, the
    // outer one the next "\r\n# " after it. Adding 2 gives the start of the first base64 line,
    // where a whole line can be put in. Adding 6 also passes the "# " and two base64 characters,
    // which is inside the data.
    const qsizetype blockLine = good.indexOf("\r\n# ", good.indexOf("# SIG # Begin signature block"));
    ASSERT_GT(blockLine, 0);
    struct Variant {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    // The inserts work on copies, so `good` stays unchanged for the checks after the loop. Code
    // put in as a line of its own is caught by the comment rule; code after a lone CR stays on a
    // line that starts with "#", so the base64 check has to refuse it.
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
        // The whole message is compared here, not just its beginning, so each variant must fail
        // for its own reason and not for a later one.
        EXPECT_EQ(result.reason.toStdString(), v.reason);
    }
    // The control for the loop above: it shows that the refusals come from the edits and not from
    // copying the script into another folder.
    EXPECT_TRUE(mutated.check(good).ok) << "the unchanged copy must still verify";
    EXPECT_TRUE(mutated.check(good.chopped(2)).ok) << "the line break after the end line is optional";
}

// The same script as the committed good one with every line break a bare LF, as a checkout with
// line-end conversion would leave it: Windows hashes the text as it is, so this is an alteration.
TEST(VerifyScriptSignature, LineEndConversionCountsAsAlteration)
{
    QByteArray lf = readFixture("signed-exit-0.ps1");
    // Makes sure there are CRLF pairs to convert; without them the replacement would change
    // nothing.
    ASSERT_TRUE(lf.contains("\r\n"));
    lf.replace("\r\n", "\n");
    EXPECT_EQ(Mutated().check(lf).reason.toStdString(), "script altered");
}

TEST(VerifyScriptSignature, EveryChangedCharacterOfTheTextIsCaught)
{
    const QByteArray good = readFixture("signed-exit-0.ps1");
    // The text ends before the line break that leads into the begin line. That line break is
    // counted with the block, as splitSigned does too.
    const qsizetype textEnd = good.indexOf("\r\n# SIG # Begin signature block");
    ASSERT_GT(textEnd, 0);
    Mutated mutated;
    for (qsizetype i = 0; i < textEnd; ++i) {
        QByteArray bytes = good;
        // A byte that is already 'x' becomes 'y', so the copy differs from the original in exactly
        // one byte at every position, line breaks included.
        bytes[i] = bytes[i] == 'x' ? 'y' : 'x';
        const platform::ScriptSignature result = mutated.check(bytes);
        EXPECT_EQ(result.reason.toStdString(), "script altered") << "byte " << i;
    }
}

// A signed script taken apart: the text before the line break that leads into the block, and the
// decoded signature. Both are empty when the block was not found.
struct SignedParts {
    QByteArray text;
    QByteArray der;
};

SignedParts splitSigned(const QByteArray &script)
{
    const qsizetype begin = script.indexOf("\r\n# SIG # Begin signature block\r\n");
    const qsizetype end = script.indexOf("\r\n# SIG # End signature block");
    // A missing end line gives -1, which is below any valid `begin`, so the second test covers
    // that case as well as an end line that comes too early.
    if (begin < 0 || end < begin)
        return {};
    QByteArray base64;
    // The slice starts with the line break before the begin line, so splitting at '\n' gives "\r",
    // then the begin line, then the data; mid(2) on the list drops the first two. On each data
    // line mid(2) cuts off "# " and trimmed() removes the CR that the split left behind.
    for (const QByteArray &line : script.mid(begin, end - begin).split('\n').mid(2))
        base64 += line.mid(2).trimmed();
    return { script.left(begin), QByteArray::fromBase64(base64) };
}

// The layout the signing tool writes: the text, then the block in lines of 64 base64 characters.
QByteArray joinSigned(const SignedParts &parts)
{
    QByteArray script = parts.text + "\r\n# SIG # Begin signature block";
    const QByteArray base64 = parts.der.toBase64();
    // Each line brings its line break in front, so no blank line appears before the end line. The
    // last one may be shorter: 132 characters give lines of 64, 64 and 4.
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
    // The first cut leaves the text with no block at all. The end line is 27 characters long, so
    // the last cut lacks just its final letter; one more character would give the complete block
    // without its optional line break, which verifies.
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
    // If joining changed the layout, every damaged copy below would fail for that reason and the
    // loop would prove nothing about the changed byte.
    ASSERT_EQ(joinSigned(parts), good) << "the block must be rebuilt exactly as it was signed";
    const QByteArray algorithmIds[] = {
        QByteArray::fromHex("300d06096086480165030402010500"),
        QByteArray::fromHex("300d06092a864886f70d0101010500"),
    };
    QList<bool> skipped(parts.der.size(), false);
    for (const QByteArray &id : algorithmIds) {
        // Searching on from `at + 1` finds each occurrence, since the same identifier can appear
        // more than once in a signature.
        for (qsizetype at = parts.der.indexOf(id); at >= 0; at = parts.der.indexOf(id, at + 1))
            std::fill(skipped.begin() + at, skipped.begin() + at + id.size(), true);
    }
    // Keeps the exception small. Each identifier is 15 bytes long, so six occurrences mark 90
    // bytes and a seventh would stop the test.
    ASSERT_LT(skipped.count(true), 100);
    Mutated mutated;
    for (qsizetype i = 0; i < parts.der.size(); ++i) {
        if (skipped[i])
            continue;
        SignedParts damaged = parts;
        // Flipping the lowest bit changes every possible byte value and keeps the length. The
        // signature is then encoded again, so the block itself stays well formed and the refusal
        // has to come from the DER content.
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
    // resize gives the file its length without writing 17 MB of data; its size alone has to be
    // enough for the refusal.
    ASSERT_TRUE(huge.resize(17 * 1024 * 1024));
    huge.close();
    EXPECT_EQ(platform::verifyScriptSignature(huge.fileName(), fixture("ca.crt"), kPublisher).reason.toStdString(),
        "file too large");
    // kFixtures names a folder, which exists but is not a file and so needs a reason other than
    // "file missing".
    EXPECT_EQ(
        platform::verifyScriptSignature(kFixtures, fixture("ca.crt"), kPublisher).reason.toStdString(), "not a file");
    EXPECT_EQ(mutated.check({}).reason.toStdString(), "no signature block");
}

} // namespace

namespace {

// Turns a C free function into a deleter type. The function is part of the type, so a unique_ptr
// needs no function pointer handed to it when it is made.
template <auto Free> struct Freer {
    template <typename T> void operator()(T *p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Freer<PKCS7_free>>;

// d2i_PKCS7 moves the pointer it is given past the bytes it has read, hence the local `data`.
// Bytes that cannot be parsed give a null pointer, which the caller has to test.
Pkcs7Ptr parsePkcs7(const QByteArray &der)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &data, static_cast<long>(der.size())));
}

QByteArray encodePkcs7(PKCS7 *p7)
{
    // With a null `out` OpenSSL allocates the buffer itself. The QByteArray copies the bytes,
    // after which the buffer must be released with OPENSSL_free.
    unsigned char *out = nullptr;
    const int length = i2d_PKCS7(p7, &out);
    QByteArray der(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return der;
}

// Returns the first signer without checking that there are no others. The pointer still belongs to
// `p7` and must not be freed or kept longer than it.
PKCS7_SIGNER_INFO *onlySigner(PKCS7 *p7)
{
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
}

// `script` with the unsigned attributes (the timestamps) of `donor`'s signature in place of its
// own, or beside them, and the donor's certificates added, as an attacker could rearrange them.
QByteArray withTimestampsOf(const QByteArray &script, const QByteArray &donor, bool keepOwn)
{
    const SignedParts target = splitSigned(script);
    const Pkcs7Ptr to = parsePkcs7(target.der);
    const Pkcs7Ptr from = parsePkcs7(splitSigned(donor).der);
    // The empty result is turned into a test failure by the caller, which asserts that its script
    // is not empty.
    if (!to || !from)
        return {};
    PKCS7_SIGNER_INFO *signer = onlySigner(to.get());
    if (!keepOwn) {
        // Frees the list together with its attributes. The field must then be cleared, or the loop
        // below would push into freed memory and the structure would free the list again.
        sk_X509_ATTRIBUTE_pop_free(signer->unauth_attr, X509_ATTRIBUTE_free);
        signer->unauth_attr = nullptr;
    }
    const STACK_OF(X509_ATTRIBUTE) *moved = onlySigner(from.get())->unauth_attr;
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(moved); ++i) {
        // The list is created only when there is an attribute to add. A donor without any gives a
        // count of -1, the loop does not run, and the field stays null.
        if (!signer->unauth_attr)
            signer->unauth_attr = sk_X509_ATTRIBUTE_new_null();
        // A copy is needed because the donor still owns its attribute and frees it when `from`
        // goes out of scope.
        sk_X509_ATTRIBUTE_push(signer->unauth_attr, X509_ATTRIBUTE_dup(sk_X509_ATTRIBUTE_value(moved, i)));
    }
    const STACK_OF(X509) *certificates = from->d.sign->cert;
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509 *certificate = sk_X509_value(certificates, i);
        // Issuer and serial number identify a certificate, so one that both signatures carry is
        // not added twice. PKCS7_add_certificate takes a reference of its own, which lets both
        // structures release the certificate independently.
        if (X509_find_by_issuer_and_serial(
                to->d.sign->cert, X509_get_issuer_name(certificate), X509_get_serialNumber(certificate))
            == nullptr)
            PKCS7_add_certificate(to.get(), certificate);
    }
    // The signer's signature covers neither the unsigned attributes nor the certificate list, so
    // it still fits the text, and only the moved timestamp decides the outcome.
    return joinSigned({ target.text, encodePkcs7(to.get()) });
}

} // namespace

// A timestamp vouches for one signature only: moved onto another (here the same signer's
// signature of another script), it no longer covers what it is attached to.
TEST(VerifyScriptSignature, ATimestampCoversOnlyTheSignatureItCameWith)
{
    const QByteArray unstamped = readFixture("signed-expired-no-timestamp.ps1");
    // Unlike joinSigned alone, the cases below also pass the signature through OpenSSL's
    // structures. If writing it out again changed a byte, a refusal could come from that and not
    // from the timestamp.
    ASSERT_EQ(encodePkcs7(parsePkcs7(splitSigned(unstamped).der).get()), splitSigned(unstamped).der)
        << "the signature must survive being read and written again";
    // The first row is the control: a timestamp taken from the same signature must still verify
    // after the move. The next two give an unstamped script a foreign timestamp of either kind.
    // The last keeps its own and adds a second, which is refused for the number alone.
    const struct {
        const char *what;
        QByteArray script;
        const char *reason;
    } cases[] = {
        { "its own timestamp, moved out and back",
            withTimestampsOf(readFixture("signed-expired-rfc3161-timestamp.ps1"),
                readFixture("signed-expired-rfc3161-timestamp.ps1"), false),
            "" },
        { "RFC 3161 token of another signature",
            withTimestampsOf(unstamped, readFixture("signed-exit-3-expired-rfc3161-timestamp.ps1"), false),
            "the timestamp does not verify" },
        { "Authenticode countersignature of another signature",
            withTimestampsOf(unstamped, readFixture("signed-exit-3-expired-authenticode-timestamp.ps1"), false),
            "the countersignature does not verify" },
        { "two timestamps",
            withTimestampsOf(readFixture("signed-expired-rfc3161-timestamp.ps1"),
                readFixture("signed-expired-authenticode-timestamp.ps1"), true),
            "the signature has more than one timestamp" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.script.isEmpty());
        // Writes the file itself instead of using Mutated, because these signatures have to be
        // checked against timestamp-ca.crt.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("installtest.ps1"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.script);
        file.close();
        const platform::ScriptSignature result
            = platform::verifyScriptSignature(path, fixture("timestamp-ca.crt"), kPublisher);
        const QString reason = QString::fromUtf8(c.reason);
        EXPECT_EQ(result.ok, reason.isEmpty()) << result.reason.toStdString();
        if (reason.isEmpty()) {
            EXPECT_TRUE(result.reason.isEmpty()) << result.reason.toStdString();
        } else {
            EXPECT_TRUE(result.reason.startsWith(reason)) << result.reason.toStdString();
        }
    }
}

// Without a bundle of its own the check trusts the system's authorities, which know nothing of
// the test authority.
TEST(VerifyScriptSignature, TheEmptyBundleIsTheSystemsOwnStore)
{
    // The same script and signer pass with ca.crt in the fixture table, so the choice of
    // authorities is the only thing that can make this fail.
    const platform::ScriptSignature result
        = platform::verifyScriptSignature(fixture("signed-exit-0.ps1"), QString(), kPublisher);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.reason.startsWith(QStringLiteral("signature does not verify"))) << result.reason.toStdString();
}
