/*
 * Builds the certificate set with the openssl command line tool in a temporary folder: a private
 * config, two CA databases, two self-signed CAs, then one key and certificate for each kind,
 * signed by one of those CAs. Every openssl run goes through RunOpenSsl, which collects stdout and
 * stderr together through one pipe and returns the exit status. OpenSsl turns a nonzero status
 * into an exception carrying the command and that output. Each finished certificate is checked
 * with x509 -checkend, and its SHA-256 fingerprint is stored at its kind's index.
 */
#include "support/TestCertificates.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/SpawnProcess.h"

namespace {

using TKind = TTestCertificates::TKind;

// Each kind once; FFingerprints is indexed by the enum value, so it holds one slot per entry here.
constexpr TKind kKinds[] = {TKind::Good, TKind::Expired, TKind::WrongHost, TKind::OtherIssuer};

// The CAs span the expired certificate's years too, so that nothing but the
// server certificate's own dates is wrong with it.
constexpr const char* kCaStart = "20000101000000Z";
// Dates in the YYYYMMDDHHMMSSZ form that openssl ca's -startdate and -enddate take; the expired
// pair lies wholly in the past but still inside the CA span.
constexpr const char* kCaEnd = "20491231235959Z";
constexpr const char* kValidStart = "20200101000000Z";
constexpr const char* kValidEnd = "20491231235959Z";
constexpr const char* kExpiredStart = "20100101000000Z";
constexpr const char* kExpiredEnd = "20110101000000Z";

struct TRun {
  int Status;
  std::string Output;
};

// Runs openssl with its output caught, so that a passing run prints nothing and
// a failing one can tell why.
TRun RunOpenSsl(const std::vector<std::string>& args) {
  int out[2];
  // Close-on-exec keeps the pipe out of other children; this child still gets the write end,
  // because the dup2 copies onto 1 and 2 do not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = -1;
  try {
    pid = SpawnProcess(argv, {.NullInput = true,
                              .Dups = {{.ChildFd = STDOUT_FILENO, .From = out[1]},
                                       {.ChildFd = STDERR_FILENO, .From = out[1]}},
                              .SearchPath = true});
  } catch (...) {
    ::close(out[0]);
    ::close(out[1]);
    // Both ends are closed before rethrowing, so a failed start leaks no descriptor.
    throw;
  }
  ::close(out[1]);
  // With the parent's write end closed, read returns 0 once every holder of the write end has
  // exited. Status stays -1 unless the child exits normally, for example when it is killed by a
  // signal.
  TRun run{-1, {}};
  char buffer[4096];
  // A read interrupted by a signal is retried; any other error stops reading and keeps what was
  // gathered.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) {
      run.Output.append(buffer, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  // Retried on EINTR so that the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  return run;
}

// For messages only: the arguments are joined by spaces, with no quoting.
std::string Command(const std::vector<std::string>& args) {
  std::string command = "openssl";
  for (const auto& a : args) command += " " + a;
  return command;
}

void OpenSsl(const std::vector<std::string>& args) {
  const TRun run = RunOpenSsl(args);
  if (run.Status != 0) throw std::runtime_error(Command(args) + " failed:\n" + run.Output);
}

// One openssl ca section per CA, each with its own database folder so that their index and serial
// files stay apart; copy_extensions = none leaves only the section named by -extensions in effect.
std::string CaSection(const std::string& name, const std::string& db) {
  return "[" + name + "]\ndir = " + db +
         "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
         "default_md = sha256\npolicy = policy_any\nunique_subject = no\n"
         "copy_extensions = none\n\n";
}

// A minimal configuration of our own: the system's openssl.cnf may differ from
// machine to machine.
std::string Config(const TTempDir& folder) {
  return CaSection("ca_test", folder.File("ca-db")) +
         CaSection("ca_other", folder.File("other-db")) +
         "[policy_any]\ncommonName = supplied\n\n"
         "[req]\ndistinguished_name = req_dn\nprompt = no\n[req_dn]\n\n"
         "[ext_ca]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
         "subjectKeyIdentifier = hash\n\n"
         "[ext_server]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
         "extendedKeyUsage = serverAuth\nsubjectKeyIdentifier = hash\n"
         "authorityKeyIdentifier = keyid\nsubjectAltName = IP:127.0.0.1,IP:::1,DNS:localhost\n\n"
         "[ext_wrong_host]\nbasicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
         "extendedKeyUsage = serverAuth\nsubjectKeyIdentifier = hash\n"
         "authorityKeyIdentifier = keyid\nsubjectAltName = DNS:other.example\n";
}

// openssl ca needs an index file, which may be empty, and a serial file; "01" makes the first
// certificate in each database serial 1.
void NewDatabase(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/index.txt");
  std::ofstream(folder + "/serial") << "01\n";
}

// A new EC key and a signing request for it.
void NewKeyAndRequest(const std::string& config, const std::string& key, const std::string& subject,
                      const std::string& request) {
  OpenSsl({"req", "-new", "-config", config, "-newkey", "ec", "-pkeyopt",
           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-subj", subject, "-out",
           request});
}

// "openssl ca" rather than "x509 -req": it alone takes a start date, which the
// expired certificate needs in the past.
void Sign(const std::string& config, const std::string& ca, const std::string& caCert,
          const std::string& caKey, const std::string& request, const std::string& extensions,
          const char* start, const char* end, const std::string& path) {
  // -batch answers openssl's confirmation prompts; -notext leaves only the PEM block in the output
  // file.
  std::vector<std::string> args{
      "ca",       "-batch", "-config", config,        "-name",    ca,           "-keyfile",
      caKey,      "-in",    request,   "-extensions", extensions, "-startdate", start,
      "-enddate", end,      "-notext", "-out",        path};
  // An empty caCert means the request is signed with its own key, which gives a self-signed CA.
  if (caCert.empty()) {
    args.push_back("-selfsign");
  } else {
    args.push_back("-cert");
    args.push_back(caCert);
  }
  OpenSsl(args);
}

}  // namespace

const char* TTestCertificates::Name(TKind kind) {
  switch (kind) {
    case TKind::Good:
      return "good";
    case TKind::Expired:
      return "expired";
    case TKind::WrongHost:
      return "wrong-host";
    case TKind::OtherIssuer:
      return "other-issuer";
  }
  // Reached only for a value outside the enum.
  return "?";
}

std::string TTestCertificates::Cert(TKind kind) const {
  return FFolder.File(std::string(Name(kind)) + ".crt");
}

std::string TTestCertificates::Key(TKind kind) const {
  return FFolder.File(std::string(Name(kind)) + ".key");
}

const std::string& TTestCertificates::Fingerprint(TKind kind) const {
  return FFingerprints[static_cast<int>(kind)];
}

// The config and both databases must exist before any signing, and each CA certificate before the
// server certificates signed with it.
TTestCertificates::TTestCertificates() {
  const std::string config = FFolder.File("openssl.cnf");
  std::ofstream(config) << Config(FFolder);
  NewDatabase(FFolder.File("ca-db"));
  NewDatabase(FFolder.File("other-db"));

  struct TCa {
    std::string Section, Name, Subject;
  };
  // The key, request and certificate files are named after Name, e.g. "ca.key" and "other-ca.crt",
  // which the server loop below looks up again.
  for (const TCa& ca : {TCa{"ca_test", "ca", "/CN=Zelvar test CA"},
                        TCa{"ca_other", "other-ca", "/CN=Zelvar unknown CA"}}) {
    const std::string key = FFolder.File(ca.Name + ".key");
    const std::string request = FFolder.File(ca.Name + ".csr");
    NewKeyAndRequest(config, key, ca.Subject, request);
    Sign(config, ca.Section, "", key, request, "ext_ca", kCaStart, kCaEnd,
         FFolder.File(ca.Name + ".crt"));
  }

  for (const TKind kind : kKinds) {
    const bool other = kind == TKind::OtherIssuer;
    const bool expired = kind == TKind::Expired;
    const bool wrongHost = kind == TKind::WrongHost;
    const std::string request = FFolder.File(std::string(Name(kind)) + ".csr");
    // The WrongHost subject CN is other.example as well, so nothing in that certificate names
    // localhost.
    NewKeyAndRequest(config, Key(kind), wrongHost ? "/CN=other.example" : "/CN=localhost", request);
    const std::string ca = other ? "other-ca" : "ca";
    Sign(config, other ? "ca_other" : "ca_test", FFolder.File(ca + ".crt"),
         FFolder.File(ca + ".key"), request, wrongHost ? "ext_wrong_host" : "ext_server",
         expired ? kExpiredStart : kValidStart, expired ? kExpiredEnd : kValidEnd, Cert(kind));

    // -checkend 0 fails for a certificate that is no longer valid: the expired
    // one must, the others must not.
    const std::vector<std::string> check{"x509",      "-noout", "-fingerprint", "-sha256",
                                         "-checkend", "0",      "-in",          Cert(kind)};
    const TRun run = RunOpenSsl(check);
    // openssl exits with 1 when -checkend finds the certificate no longer valid, so Expired must
    // give 1 and every other kind 0.
    if (run.Status != (expired ? 1 : 0)) {
      throw std::runtime_error(std::string(Name(kind)) + " certificate: " + Command(check) +
                               " said:\n" + run.Output);
    }
    // "sha256 Fingerprint=AB:...:EF" on the first line.
    const auto equals = run.Output.find('=');
    // For "sha256 Fingerprint=AB:CD\n", equals is 18 and end is 24, so substr(19, 5) gives
    // "AB:CD".
    const auto end = run.Output.find('\n');
    if (equals == std::string::npos || end == std::string::npos || end <= equals) {
      throw std::runtime_error("unexpected fingerprint output: " + run.Output);
    }
    FFingerprints[static_cast<int>(kind)] = run.Output.substr(equals + 1, end - equals - 1);
  }
}

const TTestCertificates& TTestCertificates::Shared() {
  // A function-local static is built once on the first call, and the language makes that
  // thread-safe; if the constructor throws, the next call tries again.
  static const TTestCertificates certificates;
  return certificates;
}
