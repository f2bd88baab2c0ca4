/*
 * Writes a receiver's delivery settings as one "&"-joined line and reads such a line back into a
 * job of plain string fields. Every field is encoded so that a value containing "&" never splits
 * the line.
 */
#include "transfer/JobLine.h"

#include "data/GetField.h"

namespace {

// Escapes "%" before "&" within the same pass, so "p&s%" becomes "p%26s%25" and never gains a
// second level of escaping.
std::string Encode(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '%') {
      out += "%25";
    } else if (c == '&') {
      out += "%26";
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes only the two escapes Encode writes, e.g. "a%26b%25" becomes "a&b%"; any other "%"
// sequence, such as a trailing "%2", is copied unchanged.
std::string Decode(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && field.compare(i, 3, "%25") == 0) {
      out += '%';
      i += 2;
    } else if (field[i] == '%' && field.compare(i, 3, "%26") == 0) {
      out += '&';
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::string MakeJobLine(const TRecieverRec& rec, int n) {
  const TRecieverSet& t = rec.Transfer;
  // The source is written only when both of its parts are set; otherwise both fields hold a single
  // blank, which Decode returns as it is.
  const bool source = !t.SourcePathName.empty() && !t.SourceFileName.empty();
  return Encode(t.EntryName) + "&" + std::to_string(n) + "&" +
         (source ? Encode(t.SourcePathName) : " ") + "&" +
         (source ? Encode(t.SourceFileName) : " ") + "&" + Encode(t.PathName) + "&" +
         Encode(t.FileName) + "&" + (rec.FTPEnabled ? "1" : "0") + "&" + Encode(rec.FTP.Host) +
         "&" + Encode(rec.FTP.User) + "&" + Encode(rec.FTP.Pswd) + "&" +
         (rec.FTP.Passive ? "1" : "0") + "&" + (rec.FTP.TempName ? "1" : "0") + "&" +
         (rec.FTP.Security == 1 ? "1" : "0") + "&" + Encode(rec.FTP.CAFile) + "&" +
         Encode(rec.FTP.Fingerprint);
}

// Each field is split on the raw "&" first and decoded afterwards, which is why encoded "&"
// survives the split.
TJob ParseJobLine(const std::string& line) {
  const auto field = [&line](int k) { return Decode(GetField(line, k, "&")); };
  TJob job{field(0), field(1), field(2), field(3), field(4),
           field(5), field(6), field(7), field(8), field(9)};
  job.Passive = field(10) == "1";
  // Passive and TLS need an explicit "1", while the temporary name stays on unless the field is
  // exactly "0", so an empty field gives active mode, plain FTP and a temporary name.
  job.TempName = field(11) != "0";
  job.Security = field(12) == "1" ? 1 : 0;
  job.CAFile = field(13);
  job.Fingerprint = field(14);
  return job;
}
