#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Storage types of values in binary data files: 0 INT1, 1 INT2, 2 INT4, 3 FLT4,
// 4 DBL8. Any other code stores no value bytes.
inline constexpr int kTypeINT4 = 2;
// The names of the codes, in code order.
inline constexpr std::array<std::string_view, 5> kStorageTypeNames{"INT1", "INT2", "INT4", "FLT4",
                                                                   "DBL8"};

// Value bytes of a type code; 0 for a code outside 0 ... 4.
int ValueSize(int typeCode);

// "INT1" ... "DBL8" (ignoring case) to its code; nothing for any other text.
std::optional<int> TypeCodeOfName(std::string_view name);

// The whole content of a binary data file: the 16-byte header, then value
// records, each value followed by its status byte 0.
class TBinaryDataBuilder {
 public:
  TBinaryDataBuilder(std::uint8_t snv, std::uint8_t sequence);

  // The value in the type's encoding: integers rounded halves to even and cut
  // to their low bytes, floats as IEEE single or double. Throws EConvertError
  // when an integer type meets a value no 64-bit integer holds.
  void AddValue(int typeCode, double value);
  void AddOperatingTime(std::int32_t seconds);

  // The data length written into the header. Throws std::length_error when
  // the data outgrow the header's 16-bit length field.
  std::string Finish();

 private:
  void AddBytes(std::uint64_t bits, int size);
  std::string FContent;
};
