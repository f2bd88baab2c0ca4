/*
 * Writes a receiver's binary data files: the SDKU file from one report request, or a catalogue
 * file from the request lines of one defined type. Both fetch the station's manual data first, for
 * the pressures that manual values need. Both fill a TBinaryDataBuilder under a TSequenceStep, add
 * the manual records and pass the finished content to SaveStaged.
 */
#include <stdexcept>

#include "data/BinaryData.h"
#include "data/DataFileWriter.h"
#include "data/GetField.h"
#include "data/ManualValues.h"
#include "data/ReportData.h"
#include "platform/NumberText.h"
#include "platform/TextLines.h"

namespace {

// Advances the receiver's sequence byte however the write ends, once begun;
// files carry 0 ... 254, never 255.
class TSequenceStep {
 public:
  explicit TSequenceStep(std::uint8_t& sequence) : FSequence(sequence) {}
  // This runs in the destructor, so an exception from a conversion or from Finish still advances
  // the sequence; 253 becomes 254, and 254 wraps to 0.
  ~TSequenceStep() { FSequence = FSequence >= 254 ? 0 : static_cast<std::uint8_t>(FSequence + 1); }
  TSequenceStep(const TSequenceStep&) = delete;
  TSequenceStep& operator=(const TSequenceStep&) = delete;

 private:
  std::uint8_t& FSequence;
};

const std::string& LineAt(const std::vector<std::string>& lines, std::size_t index,
                          const std::string& key) {
  if (index >= lines.size()) {
    throw std::out_of_range("The report block \"" + key + "\" ends before line " +
                            std::to_string(index) + " of the reply");
  }
  return lines[index];
}

void AddReportValue(TBinaryDataBuilder& data, int param, int paramType, const std::string& text) {
  // The operating time is written as a 4-byte integer, and parameters below it in the receiver's
  // storage type; any other number, such as a negative one, adds nothing.
  if (param == kOperatingTime) {
    data.AddOperatingTime(StrToInt(text));
  } else if (param >= 0 && param < kOperatingTime) {
    data.AddValue(paramType, StrToFloat(text));
  }
}

void AddBlocks(TBinaryDataBuilder& data, const std::vector<std::string>& lines,
               const TReportBlocks& blocks, const std::string& code, const TRecieverRec& rec) {
  const TRecieverSet& set = rec.Transfer;
  // Pages are counted from 0 until the report has no block for this code, section and page;
  // keyText names the block in the error raised for a short reply.
  for (int page = 0;; ++page) {
    const auto key = blocks.Find(code, set.DataRazdel, page);
    if (!key) break;
    const std::string& keyText = lines[*key];
    const auto param = [&](int k) {
      const std::size_t offset = k == kOperatingTime ? kBlockOperatingTime : kBlockFirstParam + k;
      AddReportValue(data, k, rec.ParamType, LineAt(lines, *key + offset, keyText));
    };
    // A value of -1 takes every parameter and the operating time, a single number in range takes
    // only that one, and any other value takes nothing.
    if (set.DataParam == -1) {
      for (int k = 0; k <= kOperatingTime; ++k) param(k);
    } else if (set.DataParam >= 0 && set.DataParam <= kOperatingTime) {
      param(set.DataParam);
    }
  }
}

void AddManualRecords(TBinaryDataBuilder& data, const TDataFileContext& ctx,
                      const TStationPressures& pressures) {
  if (!ctx.Reciever.HndEnabled) return;
  for (const auto& line : ctx.LBHnd) {
    const auto record = ManualRecordOf(line);
    if (record) data.AddValue(record->TypeCode, ManualValue(record->Value, pressures, ctx.Now));
  }
}

}  // namespace

void TDataFileWriter::RequestStationData(const TDataFileContext& ctx) {
  // FRepData must start empty, since WriteCatalogueFile appends replies to it and reads them back
  // from index 0.
  FRepData.clear();
  FMgnData.clear();
  FMgnData = SplitLines(ctx.Request("GetAllMgnData"));
}

bool TDataFileWriter::WriteSDKUFile(const TDataFileContext& ctx, const std::string& path) {
  RequestStationData(ctx);
  const TStationPressures pressures = StationPressures(FMgnData);
  const TReport report = RequestReport(ctx.Reciever.Transfer, ctx.Request);
  if (report.Text.empty()) return false;  // an earlier file stays

  std::string content;
  {
    // The builder takes the current FileSeq, and the step advances it when this block ends, after
    // Finish, whether or not the save below succeeds; an empty report returns earlier and leaves
    // the sequence unchanged.
    TSequenceStep step(ctx.FileSeq);
    TBinaryDataBuilder data(ctx.SNV, ctx.FileSeq);
    FRepData = SplitLines(report.Text);
    const TRecieverSet& set = ctx.Reciever.Transfer;
    const TReportBlocks blocks(FRepData);
    for (std::size_t i = 0; i < report.Codes.size(); ++i) {
      if (IsBlockMode(set)) {
        AddBlocks(data, FRepData, blocks, report.Codes[i], ctx.Reciever);
      } else {
        // Each code's value is the first line of its own reply.
        const std::size_t line = report.FirstLine[i];
        AddReportValue(data, set.DataParam, ctx.Reciever.ParamType,
                       LineAt(FRepData, line, report.Codes[i]));
      }
    }
    AddManualRecords(data, ctx, pressures);
    content = data.Finish();
  }
  return SaveStaged(ctx, path, content);
}

bool TDataFileWriter::WriteCatalogueFile(const TDataFileContext& ctx, int index,
                                         const std::string& path) {
  if (index < 0 || static_cast<std::size_t>(index) >= ctx.FFileTypeDefs.size()) {
    // The message names the type number rather than the index: index 1 with base 2 is reported as
    // type 3.
    throw std::out_of_range("Data file type " + std::to_string(index + ctx.FBaseFileTypes) +
                            " is not defined in DataTyp.ini");
  }
  RequestStationData(ctx);
  const TStationPressures pressures = StationPressures(FMgnData);
  // Empty lines of a type send no request; each reply stays paired with the
  // line that asked for it.
  for (const auto& line : ctx.FFileTypeDefs[static_cast<std::size_t>(index)]) {
    if (line.empty()) continue;
    FRepData.push_back(ctx.Request("GetRepData " + GetField(line, 0, ";") + " " +
                                   GetField(line, 1, ";") + " " + GetField(line, 2, ";") + " " +
                                   GetField(line, 3, ";")));
  }

  std::string content;
  {
    TSequenceStep step(ctx.FileSeq);
    TBinaryDataBuilder data(ctx.SNV, ctx.FileSeq);
    std::size_t j = 0;
    for (const auto& line : ctx.FFileTypeDefs[static_cast<std::size_t>(index)]) {
      if (line.empty()) continue;
      const int param = StrToInt(GetField(line, 3, ";"));
      // j counts only the non-empty lines, the same ones that sent a request, so each reply is
      // paired with the parameter of its own line.
      AddReportValue(data, param, ctx.Reciever.ParamType, FRepData[j++]);
    }
    AddManualRecords(data, ctx, pressures);
    content = data.Finish();
  }
  return SaveStaged(ctx, path, content);
}
