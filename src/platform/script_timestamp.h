#pragma once

#include <QString>
#include <ctime>
#include <openssl/pkcs7.h>
#include <openssl/x509_vfy.h>

namespace platform {

// The timestamp on an Authenticode signature: a time-stamping authority's word that the
// signature existed at a given time. A signature so stamped is checked at that time, so it
// stays valid after its certificate has expired, as on Windows.
struct SignatureTimestamp {
    enum class Kind {
        None, // the signature carries no timestamp
        Verified, // `time` is vouched for
        Failed, // `reason` says why the timestamp does not hold
    };
    Kind kind = Kind::None;
    std::time_t time = 0;
    QString reason;
};

// Finds and checks the timestamp among the unsigned attributes of `signer`, the one signer
// of `signature`: an RFC 3161 token (1.3.6.1.4.1.311.3.3.1) or the older Authenticode
// countersignature (1.2.840.113549.1.9.6). Either must be signed by an authority whose chain
// ends in `trusted` and which may stamp time, checked at the time it vouches for, and must
// cover this signature: its digest is that of the signer's signature value. More than one
// timestamp fails. Leaves the verification time and purpose of `trusted` as they were.
SignatureTimestamp verifySignatureTimestamp(PKCS7 *signature, PKCS7_SIGNER_INFO *signer, X509_STORE *trusted);

} // namespace platform
