#pragma once

#include <string>

#include "support/TempDir.h"

// Throw-away certificates for the FTPS tests, made with the openssl command
// line tool in a folder of their own: a test CA and four server certificates,
// each with its own EC (prime256v1) key.
//   Good        signed by the test CA, valid now, for IP 127.0.0.1 and ::1 and "localhost"
//   Expired     as Good, but its validity ended years ago
//   WrongHost   signed by the test CA, valid now, only for DNS "other.example"
//   OtherIssuer as Good, but signed by a second CA that no test trusts
class TTestCertificates {
 public:
  enum class TKind { Good, Expired, WrongHost, OtherIssuer };

  // Makes them all; throws std::runtime_error with openssl's output if a step fails.
  TTestCertificates();
  TTestCertificates(const TTestCertificates&) = delete;
  TTestCertificates& operator=(const TTestCertificates&) = delete;

  // One set per test program, made on first use: key generation and signing
  // are not free, and no test changes the files.
  static const TTestCertificates& Shared();

  // PEM files.
  std::string CaCert() const { return FFolder.File("ca.crt"); }
  std::string Cert(TKind kind) const;
  std::string Key(TKind kind) const;
  // SHA-256 of the DER certificate as openssl prints it without its prefix:
  // uppercase hex pairs joined by ":".
  const std::string& Fingerprint(TKind kind) const;

  static const char* Name(TKind kind);

 private:
  TTempDir FFolder;
  std::string FFingerprints[4];
};
