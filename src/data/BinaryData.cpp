/*
 * Encodes the content of a binary data file. A builder starts with a 16-byte header carrying the
 * SNV and sequence bytes, then appends little-endian value records, each closed by a zero status
 * byte. Finish writes the data length into the header.
 */
#include "data/BinaryData.h"

#include <bit>
#include <stdexcept>

#include "platform/AsciiCase.h"
#include "platform/NumberText.h"

namespace {
constexpr std::size_t kHeaderSize = 16;
constexpr int kTypeSizes[] = {1, 2, 4, 4, 8};

}  // namespace

// Codes outside 0 ... 4 have no table entry, so they give 0 rather than reading past the table.
int ValueSize(int typeCode) { return typeCode >= 0 && typeCode <= 4 ? kTypeSizes[typeCode] : 0; }

std::optional<int> TypeCodeOfName(std::string_view name) {
  for (int code = 0; code <= 4; ++code) {
    if (SameIgnoringAsciiCase(name, kStorageTypeNames[static_cast<std::size_t>(code)])) return code;
  }
  return std::nullopt;
}

TBinaryDataBuilder::TBinaryDataBuilder(std::uint8_t snv, std::uint8_t sequence)
    : FContent(kHeaderSize, '\0') {
  FContent[0] = static_cast<char>(snv);
  FContent[1] = static_cast<char>(sequence);
}

void TBinaryDataBuilder::AddBytes(std::uint64_t bits, int size) {
  // Low byte first: bits 0x012C with size 2 append 0x2C, then 0x01.
  for (int i = 0; i < size; ++i) FContent += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void TBinaryDataBuilder::AddValue(int typeCode, double value) {
  switch (typeCode) {
    case 0:
    case 1:
    case kTypeINT4:
      AddBytes(static_cast<std::uint64_t>(RoundHalfEven(value)), ValueSize(typeCode));
      break;
    case 3:
      AddBytes(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
      break;
    case 4:
      AddBytes(std::bit_cast<std::uint64_t>(value), 8);
      break;
    default:
      break;  // the record is its status byte alone
  }
  FContent += '\0';
}

void TBinaryDataBuilder::AddOperatingTime(std::int32_t seconds) {
  AddBytes(static_cast<std::uint32_t>(seconds), 4);
  FContent += '\0';
}

std::string TBinaryDataBuilder::Finish() {
  const std::size_t length = FContent.size() - kHeaderSize;
  if (length > 0xFFFF) {
    throw std::length_error("The data file would hold " + std::to_string(length) +
                            " data bytes; its length field holds at most 65535");
  }
  // Bytes 2 and 3 hold the length low byte first; 300 data bytes give 0x2C, then 0x01.
  FContent[2] = static_cast<char>(length & 0xFF);
  FContent[3] = static_cast<char>(length >> 8);
  return FContent;
}
