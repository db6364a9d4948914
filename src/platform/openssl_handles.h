#pragma once

#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pkcs7.h>

namespace platform {

// OpenSSL objects owned by a unique_ptr that frees them with their own free function.
template <auto Free> struct OpenSslFreer {
    template <typename T> void operator()(T *p) const { Free(p); }
};
template <typename T, auto Free> using OpenSslPtr = std::unique_ptr<T, OpenSslFreer<Free>>;

using Pkcs7Ptr = OpenSslPtr<PKCS7, PKCS7_free>;
using BioPtr = OpenSslPtr<BIO, BIO_free_all>;
using ObjectPtr = OpenSslPtr<ASN1_OBJECT, ASN1_OBJECT_free>;

} // namespace platform
