#include "script_signature.h"

#include "openssl_handles.h"
#include "script_timestamp.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <algorithm>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <optional>
#include <variant>

#ifdef Q_OS_WIN
// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#endif

namespace platform {
namespace {

// A maintenance script is a few kilobytes; the cap keeps a hostile download from being read
// into memory whole.
constexpr qint64 kMaxScriptBytes = 16 * 1024 * 1024;

constexpr QStringView kBeginLine = u"# SIG # Begin signature block";
constexpr QStringView kEndLine = u"# SIG # End signature block";
constexpr QStringView kLinePrefix = u"# ";
constexpr char kSpcIndirectDataContent[] = "1.3.6.1.4.1.311.2.1.4";

using StorePtr = OpenSslPtr<X509_STORE, X509_STORE_free>;
using DigestInfoPtr = OpenSslPtr<X509_SIG, X509_SIG_free>;
struct SignerStackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using SignerStackPtr = std::unique_ptr<STACK_OF(X509), SignerStackFree>;

ScriptSignature fail(QString reason)
{
    // Certificate names come from outside: no control character may split the log line.
    for (QChar &c : reason) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return { false, reason };
}

struct Block {
    qsizetype signedEnd = 0; // where the signed text ends: before the line break that precedes the block
    QByteArray base64;
};

bool isBase64(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/'
        || c == u'=';
}

QStringView withoutCarriageReturn(QStringView line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

// The block must run from its begin line to its end line with nothing but "# base64" lines
// between them, and nothing may follow it: text after the block would run without being signed.
std::variant<Block, QString> findBlock(QStringView text)
{
    qsizetype pos = 0;
    qsizetype begin = -1;
    while (pos < text.size()) {
        qsizetype next = text.indexOf(u'\n', pos);
        if (next < 0)
            next = text.size();
        if (withoutCarriageReturn(text.mid(pos, next - pos)) == kBeginLine) {
            begin = pos;
            pos = next + 1;
            break;
        }
        pos = next + 1;
    }
    if (begin < 0)
        return QStringLiteral("no signature block");

    Block block;
    block.signedEnd = begin;
    if (begin >= 1 && text[begin - 1] == u'\n')
        --block.signedEnd;
    if (block.signedEnd >= 1 && text[block.signedEnd - 1] == u'\r')
        --block.signedEnd;

    while (pos < text.size()) {
        qsizetype next = text.indexOf(u'\n', pos);
        if (next < 0)
            next = text.size();
        const QStringView line = withoutCarriageReturn(text.mid(pos, next - pos));
        if (line == kEndLine) {
            const QStringView rest = text.mid(qMin(next + 1, text.size()));
            if (!rest.isEmpty())
                return QStringLiteral("text after the signature block");
            return block;
        }
        if (!line.startsWith(kLinePrefix))
            return QStringLiteral("signature block holds a line that is not a comment");
        // PowerShell also ends a line at a lone CR: only the base64 alphabet keeps a line a comment.
        const QStringView base64 = line.mid(kLinePrefix.size());
        if (!std::all_of(base64.begin(), base64.end(), isBase64))
            return QStringLiteral("signature block is not valid base64");
        block.base64 += base64.toLatin1();
        pos = next + 1;
    }
    return QStringLiteral("signature block has no end line");
}

// A UTF-16LE script is hashed as it is and any other is read as UTF-8; either way its byte order
// mark is part of the hashed text (U+FEFF), so the decoder must keep it.
QString decodeScript(const QByteArray &bytes)
{
    const bool utf16 = bytes.startsWith("\xFF\xFE");
    QStringDecoder decoder(
        utf16 ? QStringConverter::Utf16LE : QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString opensslError()
{
    const char *data = nullptr;
    int flags = 0;
    const unsigned long code = ERR_peek_last_error_all(nullptr, nullptr, nullptr, &data, &flags);
    QString text;
    if ((flags & ERR_TXT_STRING) && data && *data)
        text = QString::fromUtf8(data).remove(QStringLiteral("Verify error:")).trimmed();
    else if (const char *reason = ERR_reason_error_string(code))
        text = QString::fromUtf8(reason);
    ERR_clear_error();
    return text;
}

QString utf8(const ASN1_STRING *value)
{
    unsigned char *out = nullptr;
    const int length = ASN1_STRING_to_UTF8(&out, value);
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return text;
}

QString commonName(const X509_NAME *name)
{
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return {};
    return utf8(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

// Most specific part first, ", " between parts, non-ASCII kept as UTF-8: the way Windows shows
// a subject, apart from escaping (a comma inside a value is written "\,").
QString oneLineSubject(const X509_NAME *name)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    const unsigned long flags = ((XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC) & ~ASN1_STRFLGS_ESC_MSB;
    if (!out || X509_NAME_print_ex(out.get(), name, 0, flags) < 0)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return QString::fromUtf8(data, length);
}

// The contents of the DER element at `data` (its tag and length cut off), or nothing when it is
// not a definite-length SEQUENCE that fits.
std::optional<QByteArrayView> sequenceContents(const unsigned char *&data, long available)
{
    const unsigned char *p = data;
    long length = 0;
    int tag = 0;
    int cls = 0;
    const int info = ASN1_get_object(&p, &length, &tag, &cls, available);
    if ((info & 0x80) || info != V_ASN1_CONSTRUCTED || tag != V_ASN1_SEQUENCE || cls != V_ASN1_UNIVERSAL)
        return std::nullopt;
    data = p + length;
    return QByteArrayView(p, length);
}

std::optional<QCryptographicHash::Algorithm> hashAlgorithm(int nid)
{
    switch (nid) {
    case NID_sha1:
        return QCryptographicHash::Sha1;
    case NID_sha256:
        return QCryptographicHash::Sha256;
    case NID_sha384:
        return QCryptographicHash::Sha384;
    case NID_sha512:
        return QCryptographicHash::Sha512;
    default:
        return std::nullopt;
    }
}

// The system's trusted root authorities: the Windows certificate store, elsewhere OpenSSL's
// default locations.
bool loadSystemAuthorities(X509_STORE *store)
{
#ifdef Q_OS_WIN
    const HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (!roots)
        return false;
    bool added = false;
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(roots, nullptr); certificate;
         certificate = CertEnumCertificatesInStore(roots, certificate)) {
        const unsigned char *der = certificate->pbCertEncoded;
        X509 *x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded));
        if (x509) {
            added = X509_STORE_add_cert(store, x509) == 1 || added;
            X509_free(x509);
        }
    }
    CertCloseStore(roots, 0);
    return added;
#else
    return X509_STORE_set_default_paths(store) == 1;
#endif
}

ScriptSignature verify(const QString &scriptPath, const QString &caBundlePath, const QString &expectedSigner)
{
    const QFileInfo info(scriptPath);
    if (!info.exists())
        return fail(QStringLiteral("file missing"));
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("file cannot be read"));
    // A buffer the size of the file, not of the limit: a read of the limit would take 16 MB for
    // a script of a few kB. One byte more tells a file that grew past the limit meanwhile.
    if (file.size() > kMaxScriptBytes)
        return fail(QStringLiteral("file too large"));
    const QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > kMaxScriptBytes)
        return fail(QStringLiteral("file too large"));

    const QString text = decodeScript(bytes);
    auto found = findBlock(text);
    if (auto *reason = std::get_if<QString>(&found))
        return fail(*reason);
    const Block &block = std::get<Block>(found);

    const auto decoded = QByteArray::fromBase64Encoding(block.base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return fail(QStringLiteral("signature block is not valid base64"));
    const QByteArray &der = decoded.decoded;
    const auto *derData = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *p = derData;
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!p7 || p != derData + der.size())
        return fail(QStringLiteral("signature is not a PKCS#7 structure"));

    const ObjectPtr indirectData(OBJ_txt2obj(kSpcIndirectDataContent, 1));
    if (!PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents || !p7->d.sign->contents->type
        || OBJ_cmp(p7->d.sign->contents->type, indirectData.get()) != 0)
        return fail(QStringLiteral("signature is not an Authenticode signature"));
    const ASN1_TYPE *content = p7->d.sign->contents->d.other;
    if (!content || content->type != V_ASN1_SEQUENCE || !content->value.sequence)
        return fail(QStringLiteral("signature carries no signed content"));

    // Authenticode signs the SpcIndirectDataContent without its own tag and length.
    const ASN1_STRING *sequence = content->value.sequence;
    const unsigned char *cursor = ASN1_STRING_get0_data(sequence);
    const auto signedBytes = sequenceContents(cursor, ASN1_STRING_length(sequence));
    if (!signedBytes)
        return fail(QStringLiteral("signature carries no signed content"));

    // SpcIndirectDataContent: the SIP information, then the DigestInfo of the script.
    const auto *inner = reinterpret_cast<const unsigned char *>(signedBytes->data());
    const unsigned char *const innerEnd = inner + signedBytes->size();
    if (!sequenceContents(inner, static_cast<long>(signedBytes->size())))
        return fail(QStringLiteral("signature carries no script digest"));
    const DigestInfoPtr digestInfo(d2i_X509_SIG(nullptr, &inner, static_cast<long>(innerEnd - inner)));
    if (!digestInfo || inner != innerEnd)
        return fail(QStringLiteral("signature carries no script digest"));

    const STACK_OF(PKCS7_SIGNER_INFO) *signerInfos = PKCS7_get_signer_info(p7.get());
    const int signerCount = sk_PKCS7_SIGNER_INFO_num(signerInfos);
    if (signerCount != 1)
        return fail(QStringLiteral("signature has %1 signers, not one").arg(signerCount));
    // Authenticode fixes both versions at 1; OpenSSL itself accepts any.
    if (ASN1_INTEGER_get(p7->d.sign->version) != 1
        || ASN1_INTEGER_get(sk_PKCS7_SIGNER_INFO_value(signerInfos, 0)->version) != 1)
        return fail(QStringLiteral("signature is not an Authenticode signature"));

    const StorePtr store(X509_STORE_new());
    if (caBundlePath.isEmpty()) {
        if (!store || !loadSystemAuthorities(store.get())) {
            ERR_clear_error();
            return fail(QStringLiteral("the system's certificate store cannot be read"));
        }
    } else if (!store || X509_STORE_load_file(store.get(), QFile::encodeName(caBundlePath).constData()) != 1) {
        ERR_clear_error();
        return fail(QStringLiteral("CA bundle cannot be read"));
    }
    // A timestamp from a trusted authority moves the check to the time it vouches for, so a
    // signature made while its certificate was valid stays valid after the certificate expires.
    // It is checked first: the authority's own usage must not be waived like the signer's below.
    PKCS7_SIGNER_INFO *signerInfo = sk_PKCS7_SIGNER_INFO_value(signerInfos, 0);
    const SignatureTimestamp timestamp = verifySignatureTimestamp(p7.get(), signerInfo, store.get());
    if (timestamp.kind == SignatureTimestamp::Kind::Failed) {
        const QString why = opensslError();
        return fail(why.isEmpty() ? timestamp.reason : QStringLiteral("%1 (%2)").arg(timestamp.reason, why));
    }
    if (timestamp.kind == SignatureTimestamp::Kind::Verified)
        X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), timestamp.time);
    // The default purpose of PKCS7_verify (S/MIME signing) rejects code-signing certificates;
    // the code-signing usage is checked below instead.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    const BioPtr signedData(BIO_new_mem_buf(signedBytes->data(), static_cast<int>(signedBytes->size())));
    if (!signedData || PKCS7_verify(p7.get(), nullptr, store.get(), signedData.get(), nullptr, PKCS7_BINARY) != 1) {
        const QString why = opensslError();
        return fail(why.isEmpty() ? QStringLiteral("signature does not verify")
                                  : QStringLiteral("signature does not verify (%1)").arg(why));
    }

    const SignerStackPtr signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
    X509 *signer = signers && sk_X509_num(signers.get()) == 1 ? sk_X509_value(signers.get(), 0) : nullptr;
    if (!signer)
        return fail(QStringLiteral("signer certificate not found"));
    // Without the extension a certificate would be good for every usage; code signing must be named.
    if (!(X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN))
        return fail(QStringLiteral("signer certificate is not for code signing"));

    if (expectedSigner.isEmpty())
        return fail(QStringLiteral("no expected signer is set"));
    const X509_NAME *subject = X509_get_subject_name(signer);
    const QString signedBy = expectedSigner.contains(u'=') ? oneLineSubject(subject) : commonName(subject);
    if (signedBy != expectedSigner)
        return fail(QStringLiteral("signed by %1, not by %2").arg(signedBy, expectedSigner));

    const X509_ALGOR *algorithm = nullptr;
    const ASN1_OCTET_STRING *digest = nullptr;
    X509_SIG_get0(digestInfo.get(), &algorithm, &digest);
    const ASN1_OBJECT *algorithmId = nullptr;
    X509_ALGOR_get0(&algorithmId, nullptr, nullptr, algorithm);
    const int nid = OBJ_obj2nid(algorithmId);
    const auto hash = hashAlgorithm(nid);
    if (!hash)
        return fail(QStringLiteral("unsupported hash algorithm %1")
                        .arg(nid == NID_undef ? QStringLiteral("unknown") : QString::fromLatin1(OBJ_nid2sn(nid))));

    const QByteArray signedText = QStringEncoder(QStringConverter::Utf16LE)(QStringView(text).first(block.signedEnd));
    const QByteArray actual = QCryptographicHash::hash(signedText, *hash);
    const QByteArrayView claimed(ASN1_STRING_get0_data(digest), ASN1_STRING_length(digest));
    if (claimed.size() != actual.size() || CRYPTO_memcmp(claimed.data(), actual.constData(), actual.size()) != 0)
        return fail(QStringLiteral("script altered"));
    return { true, {} };
}

} // namespace

ScriptSignature verifyScriptSignature(
    const QString &scriptPath, const QString &caBundlePath, const QString &expectedSigner)
{
    // OpenSSL's error queue belongs to the thread: start and leave it empty for other callers.
    ERR_clear_error();
    ScriptSignature result = verify(scriptPath, caBundlePath, expectedSigner);
    ERR_clear_error();
    return result;
}

} // namespace platform
