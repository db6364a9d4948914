/*
 * Decides whether a signature carries a timestamp that holds, and for what time. The entry point
 * at the end picks the one timestamp attribute, unwraps its DER and hands it to one of two checks,
 * chosen by the attribute's type. Both read the claimed time first, check the authority's
 * certificate as of that time against the same store, and require that the timestamp covers the
 * signer's signature value. Failures come back as a reason, and OpenSSL objects sit in owning
 * pointers so that early returns release them.
 */
#include "script_timestamp.h"

#include <QByteArray>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <optional>

namespace platform {
namespace {

constexpr char kRfc3161Timestamp[] = "1.3.6.1.4.1.311.3.3.1";

template <auto Free> struct Freer {
    template <typename T> void operator()(T *p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Freer<PKCS7_free>>;
using SignerInfoPtr = std::unique_ptr<PKCS7_SIGNER_INFO, Freer<PKCS7_SIGNER_INFO_free>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, Freer<TS_TST_INFO_free>>;
using VerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, Freer<TS_VERIFY_CTX_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Freer<X509_STORE_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO_free_all>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, Freer<ASN1_OBJECT_free>>;
using TimePtr = std::unique_ptr<ASN1_TIME, Freer<ASN1_TIME_free>>;

SignatureTimestamp failed(const QString &reason)
{
    return { SignatureTimestamp::Kind::Failed, 0, reason };
}

SignatureTimestamp verified(std::time_t time)
{
    return { SignatureTimestamp::Kind::Verified, time, {} };
}

// ASN1_TIME holds text, so the number is had as the distance from an ASN1_TIME set to 0. One hour
// into 2 January 1970 UTC gives 1 day and 3600 seconds, so 86400 + 3600 = 90000. A null or
// unreadable time gives nothing.
std::optional<std::time_t> secondsSinceEpoch(const ASN1_TIME *time)
{
    const TimePtr epoch(ASN1_TIME_set(nullptr, 0));
    int days = 0;
    int seconds = 0;
    if (!time || !epoch || ASN1_TIME_diff(&days, &seconds, epoch.get(), time) != 1)
        return std::nullopt;
    return static_cast<std::time_t>(days) * 86400 + seconds;
}

// The DER of an attribute's one value, which must be a SEQUENCE.
std::optional<QByteArray> sequenceValue(X509_ATTRIBUTE *attribute)
{
    if (X509_ATTRIBUTE_count(attribute) != 1)
        return std::nullopt;
    const ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(attribute, 0);
    if (!value || value->type != V_ASN1_SEQUENCE || !value->value.sequence)
        return std::nullopt;
    // For a SEQUENCE, OpenSSL keeps the whole encoding, tag and length included, so these bytes
    // can go straight to a d2i function. They are copied because the string still belongs to the
    // attribute.
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value->value.sequence)),
        ASN1_STRING_length(value->value.sequence));
}

QByteArray signatureValue(PKCS7_SIGNER_INFO *signer)
{
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(signer->enc_digest)),
        ASN1_STRING_length(signer->enc_digest));
}

// Sets the verification time of `store` for as long as it lives.
class CheckTime {
public:
    // The parameters belong to the store, which must outlive this object. Setting the time also
    // raises X509_V_FLAG_USE_CHECK_TIME.
    CheckTime(X509_STORE *store, std::time_t time)
        : m_param(X509_STORE_get0_param(store))
    {
        X509_VERIFY_PARAM_set_time(m_param, time);
    }
    // With the flag cleared OpenSSL goes by the current time again; the time value left in the
    // parameters is then ignored.
    ~CheckTime() { X509_VERIFY_PARAM_clear_flags(m_param, X509_V_FLAG_USE_CHECK_TIME); }
    // The end of a copy would clear the flag while the first object still needs it.
    CheckTime(const CheckTime &) = delete;
    CheckTime &operator=(const CheckTime &) = delete;

private:
    X509_VERIFY_PARAM *m_param;
};

// RFC 3161: a SignedData over a TSTInfo whose message imprint is the digest of the signature value.
SignatureTimestamp verifyRfc3161(const QByteArray &der, PKCS7_SIGNER_INFO *signer, X509_STORE *trusted)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *cursor = data;
    const Pkcs7Ptr token(d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size())));
    // d2i_PKCS7 moves the cursor past what it parsed, so bytes after the structure are refused:
    // with 100 bytes of DER and 4 more behind them it stops at 100, not 104.
    if (!token || cursor != data + der.size())
        return failed(QStringLiteral("the timestamp is not a PKCS#7 structure"));
    const TstInfoPtr info(PKCS7_to_TS_TST_INFO(token.get()));
    if (!info)
        return failed(QStringLiteral("the timestamp is not a time-stamp token"));
    // So far the time is only the token's claim; it is returned only once the token has verified.
    const std::optional<std::time_t> genTime = secondsSinceEpoch(TS_TST_INFO_get_time(info.get()));
    if (!genTime)
        return failed(QStringLiteral("the timestamp's time cannot be read"));

    // The authority's certificate is checked at the time it vouches for.
    const CheckTime at(trusted, *genTime);
    const VerifyCtxPtr context(TS_VERIFY_CTX_new());
    const QByteArray value = signatureValue(signer);
    // The BIO reads the bytes of `value` in place, so `value` must stay alive and unchanged until
    // the token is verified.
    BIO *covered = BIO_new_mem_buf(value.constData(), static_cast<int>(value.size()));
    // The store's reference is taken last, so when anything here fails only the BIO is left to
    // free by hand.
    if (!context || !covered || X509_STORE_up_ref(trusted) != 1) {
        BIO_free(covered);
        return failed(QStringLiteral("the timestamp cannot be checked"));
    }
    // The context owns what it is given, so the store is shared with it.
    TS_VERIFY_CTX_set_store(context.get(), trusted);
    TS_VERIFY_CTX_set_data(context.get(), covered);
    // These flags ask for the token's signature with the authority's chain, the TSTInfo version,
    // and the imprint, which is recomputed from the covered bytes.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_SIGNATURE | TS_VFY_VERSION | TS_VFY_DATA);
    if (TS_RESP_verify_token(context.get(), token.get()) != 1)
        return failed(QStringLiteral("the timestamp does not verify"));
    return verified(*genTime);
}

// The older Authenticode countersignature: a SignerInfo whose signed attributes hold the
// digest of the signature value and the signing time, made by a certificate the signature
// itself carries.
SignatureTimestamp verifyCountersignature(
    const QByteArray &der, PKCS7 *signature, PKCS7_SIGNER_INFO *signer, X509_STORE *trusted)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *cursor = data;
    const SignerInfoPtr counter(d2i_PKCS7_SIGNER_INFO(nullptr, &cursor, static_cast<long>(der.size())));
    // The signed attributes must be present, as the time and the digest are read from them.
    // OpenSSL counts an absent list as -1, hence the test for <= 0.
    if (!counter || cursor != data + der.size() || sk_X509_ATTRIBUTE_num(counter->auth_attr) <= 0)
        return failed(QStringLiteral("the countersignature cannot be read"));
    const ASN1_TYPE *signingTime = PKCS7_get_signed_attribute(counter.get(), NID_pkcs9_signingTime);
    // The type is tested before the union is read. Both time types share one string structure, so
    // `utctime` serves for a GENERALIZEDTIME too.
    const std::optional<std::time_t> time
        = signingTime && (signingTime->type == V_ASN1_UTCTIME || signingTime->type == V_ASN1_GENERALIZEDTIME)
        ? secondsSinceEpoch(signingTime->value.utctime)
        : std::nullopt;
    if (!time)
        return failed(QStringLiteral("the countersignature has no signing time"));

    // The certificate found still belongs to `signature` and is not freed here. `signature` must
    // be a SignedData, since `d.sign` is read without a test.
    X509 *authority = X509_find_by_issuer_and_serial(
        signature->d.sign->cert, counter->issuer_and_serial->issuer, counter->issuer_and_serial->serial);
    if (!authority)
        return failed(QStringLiteral("the countersignature's certificate is missing"));
    const StoreCtxPtr chain(X509_STORE_CTX_new());
    // The certificates carried by the signature only help to build the chain; it must still end in
    // `trusted`.
    if (!chain || X509_STORE_CTX_init(chain.get(), trusted, authority, signature->d.sign->cert) != 1)
        return failed(QStringLiteral("the countersignature cannot be checked"));
    // The time is set on this context's own parameters, so the shared store stays untouched. The
    // RFC 3161 check needs CheckTime because OpenSSL makes the context itself there.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(chain.get()), *time);
    if (X509_verify_cert(chain.get()) != 1)
        return failed(
            QStringLiteral("the countersignature's certificate does not verify (%1)")
                .arg(QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(chain.get())))));
    // Without the extension, X509_get_extended_key_usage returns all bits set, so the flag must be
    // tested first or a certificate with no stated usage would pass.
    if (!(X509_get_extension_flags(authority) & EXFLAG_XKUSAGE)
        || !(X509_get_extended_key_usage(authority) & XKU_TIMESTAMP))
        return failed(QStringLiteral("the countersignature's certificate is not for time stamping"));

    // PKCS7_signatureVerify compares the digest of what runs through the digest BIO with the
    // countersignature's messageDigest, then checks its signature over the signed attributes.
    const EVP_MD *digest = EVP_get_digestbyobj(counter->digest_alg->algorithm);
    const QByteArray value = signatureValue(signer);
    BioPtr hashing(BIO_new(BIO_f_md()));
    if (!digest || !hashing || BIO_set_md(hashing.get(), digest) != 1)
        return failed(QStringLiteral("the countersignature's digest is not supported"));
    BIO *source = BIO_new_mem_buf(value.constData(), static_cast<int>(value.size()));
    if (!source)
        return failed(QStringLiteral("the countersignature cannot be checked"));
    // From here `hashing` frees `source` as well, since BIO_free_all releases the whole chain.
    BIO_push(hashing.get(), source);
    char buffer[256];
    // The bytes read are dropped; reading to the end is what feeds them all to the digest.
    while (BIO_read(hashing.get(), buffer, sizeof buffer) > 0) { }
    if (PKCS7_signatureVerify(hashing.get(), signature, counter.get(), authority) != 1)
        return failed(QStringLiteral("the countersignature does not verify"));
    return verified(*time);
}

} // namespace

SignatureTimestamp verifySignatureTimestamp(PKCS7 *signature, PKCS7_SIGNER_INFO *signer, X509_STORE *trusted)
{
    const ObjectPtr rfc3161(OBJ_txt2obj(kRfc3161Timestamp, 1));
    X509_ATTRIBUTE *found = nullptr;
    bool isRfc3161 = false;
    // The loop goes on after a match so that a second timestamp of either type is noticed. An
    // absent list counts as -1, so the loop is skipped and the result is Kind::None.
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(signer->unauth_attr); ++i) {
        X509_ATTRIBUTE *attribute = sk_X509_ATTRIBUTE_value(signer->unauth_attr, i);
        const ASN1_OBJECT *type = X509_ATTRIBUTE_get0_object(attribute);
        const bool token = OBJ_cmp(type, rfc3161.get()) == 0;
        if (!token && OBJ_obj2nid(type) != NID_pkcs9_countersignature)
            continue;
        if (found)
            return failed(QStringLiteral("the signature has more than one timestamp"));
        found = attribute;
        isRfc3161 = token;
    }
    if (!found)
        return {};
    const std::optional<QByteArray> der = sequenceValue(found);
    if (!der)
        return failed(QStringLiteral("the timestamp cannot be read"));
    return isRfc3161 ? verifyRfc3161(*der, signer, trusted) : verifyCountersignature(*der, signature, signer, trusted);
}

} // namespace platform
