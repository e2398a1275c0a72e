// The fax reader on raw coded data: whatever it accepts must be well formed (changes ascending
// and inside the row), a Group 4 strip gets the same verdict whether its first and last rows are
// asked for or not, and two Group 4 strips it accepts must join into a stream it accepts as the
// rows of both.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/fax_rows.h"
#include "fuzz_targets.h"

namespace tessconv::fuzz {

namespace {

void check_changes(const pdfw::fax::Changes& changes, std::uint32_t width, const char* which) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i] >= width || (i > 0 && changes[i] <= changes[i - 1])) {
      report_fault(std::string("fax reader: ") + which + " row's changes out of order or range");
    }
  }
}

}  // namespace

// The first five bytes choose the page: width (two bytes, 1 to 4096), rows of the first strip
// (1 to 64), rows of the second (0 to 63: 0 for a single strip), the kind (Group 4, Group 3
// 1-D, Group 3 2-D). The rest is the coded data; with two strips, split at its middle.
int fax_reader_target(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint32_t width = 1 + ((std::uint32_t{data[0]} << 8 | data[1]) % 4096);
  const std::uint32_t rows1 = 1 + data[2] % 64;
  const std::uint32_t rows2 = data[3] % 64;
  const int kind = data[4] % 3;
  const std::uint8_t* coded = data + 5;
  const std::size_t coded_size = size - 5;
  if (kind != 0) {
    pdfw::fax::read_g3(coded, coded_size, width, rows1, kind == 2);
    return 0;
  }
  if (rows2 == 0) {
    pdfw::fax::G4Strip strip;
    const bool accepted = pdfw::fax::read_g4(coded, coded_size, width, rows1, &strip);
    // The reading that only checks (the first row not taken apart) comes to the same verdict.
    if (pdfw::fax::read_g4(coded, coded_size, width, rows1) != accepted) {
      report_fault("fax reader: verdicts with and without the strip's rows differ");
    }
    if (accepted) {
      check_changes(strip.first_row, width, "first");
      check_changes(strip.last_row, width, "last");
      if (strip.first_row_end > strip.end || strip.end > std::uint64_t{coded_size} * 8) {
        report_fault("fax reader: row ends outside the data");
      }
    }
    return 0;
  }
  const std::size_t half = coded_size / 2;
  const std::vector<const std::uint8_t*> parts = {coded, coded + half};
  const std::vector<std::size_t> sizes = {half, coded_size - half};
  const std::vector<std::uint32_t> rows = {rows1, rows2};
  pdfw::ScratchBytes joined;
  if (pdfw::fax::join_g4_strips(parts, sizes, rows, width, &joined) &&
      !pdfw::fax::read_g4(joined.data(), joined.size(), width, rows1 + rows2)) {
    report_fault("fax reader: two strips it accepts joined into a stream it refuses");
  }
  return 0;
}

}  // namespace tessconv::fuzz
