/*
 * Makes a self-signed CA and a server certificate signed with its key, and writes both
 * certificates and the server's key as PEM. NewCertificate builds either kind: a null issuer means
 * a CA, so the CA has to exist before the server certificate. The CA's private key is not written
 * to disk. Check turns a failed step into an exception, and the smart pointers free the OpenSSL
 * objects on that way too.
 */
#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace Terrace::Testing {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

Cert NewCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial,
                   const std::string& altNames = {}) {
  Cert cert(X509_new());
  Check(cert != nullptr, "certificate");
  // Version numbers start at zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past tolerates a slightly slow clock; the end is 3600 * 24 = 86400 s,
  // a day, from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (!issuer) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The hash is taken from the public key, so the key must be set by now.
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, altNames.c_str());
  }
  // Signing covers the fields above, so it comes last. X509_sign returns the signature's length,
  // or 0 on failure.
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Writes the certificate if there is one, otherwise the key, unencrypted.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "opening the output file");
  const bool ok = cert ? PEM_write_X509(f, cert) == 1
                       : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closed before the check, which may throw and would leave the file open.
  std::fclose(f);
  Check(ok, "writing PEM");
}

}  // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& dir, const std::string& subjectAltNames) {
  std::filesystem::create_directories(dir);
  Key caKey = NewKey();
  Cert ca = NewCertificate("Terrace test CA", caKey.get(), nullptr, nullptr, 1);
  Key serverKey = NewKey();
  Cert server = NewCertificate("Terrace test server", serverKey.get(), ca.get(), caKey.get(), 2, subjectAltNames);

  TestCertificates out;
  out.caCertificate = dir / "test-ca.pem";
  out.server.certificate = dir / "server-cert.pem";
  out.server.privateKey = dir / "server-key.pem";
  WritePem(out.caCertificate, ca.get(), nullptr);
  WritePem(out.server.certificate, server.get(), nullptr);
  WritePem(out.server.privateKey, nullptr, serverKey.get());
  return out;
}

}  // namespace Terrace::Testing
