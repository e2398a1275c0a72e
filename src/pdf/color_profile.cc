#include "pdf/color_profile.h"

#include <cmath>
#include <string_view>

namespace tessconv::pdfw {
namespace {

class ProfileBytes {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void tag(std::string_view four) {
    for (const char c : four) u8(static_cast<std::uint8_t>(c));
  }
  // s15Fixed16Number, from a value given in millionths so that no rounding differs between
  // platforms.
  void fixed(std::int64_t millionths) {
    u32(static_cast<std::uint32_t>((millionths * 65536 + (millionths < 0 ? -500000 : 500000)) /
                                   1000000));
  }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void align() {
    while (bytes_.size() % 4 != 0) u8(0);
  }
  void put_u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

constexpr std::string_view kDescription = "sRGB IEC61966-2.1";
constexpr std::string_view kCopyright = "No copyright, use freely";
constexpr int kCurvePoints = 1024;

// sRGB's tone curve from encoded value to linear light, as 16-bit values.
std::uint16_t srgb_linear(int point) {
  const double v = static_cast<double>(point) / (kCurvePoints - 1);
  const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  return static_cast<std::uint16_t>(std::lround(linear * 65535.0));
}

std::vector<std::uint8_t> build_srgb_profile() {
  struct Xyz {
    std::int64_t x, y, z;  // millionths
  };
  // D50, and sRGB's primaries adapted to it (Bradford).
  const Xyz white{964200, 1000000, 824900};
  const Xyz red{436075, 222504, 13932};
  const Xyz green{385065, 716879, 97105};
  const Xyz blue{143080, 60617, 714173};

  ProfileBytes p;
  // Header.
  p.u32(0);  // size, set at the end
  p.u32(0);  // preferred CMM: none
  p.u32(0x02100000);  // version 2.1
  p.tag("mntr");
  p.tag("RGB ");
  p.tag("XYZ ");
  p.zeros(12);  // date and time: none
  p.tag("acsp");
  p.zeros(4 + 4 + 4 + 4 + 8);  // platform, flags, manufacturer, model, attributes
  p.u32(0);                    // perceptual intent
  p.fixed(white.x);
  p.fixed(white.y);
  p.fixed(white.z);
  p.zeros(4 + 16 + 28);  // creator, profile ID, reserved
  // Tag table: the three tone curves share one curve.
  struct Entry {
    std::string_view signature;
    std::size_t table_at;
  };
  const std::string_view signatures[] = {"desc", "cprt", "wtpt", "rXYZ", "gXYZ",
                                         "bXYZ", "rTRC", "gTRC", "bTRC"};
  p.u32(sizeof signatures / sizeof signatures[0]);
  std::vector<Entry> entries;
  for (const std::string_view signature : signatures) {
    p.tag(signature);
    entries.push_back({signature, p.size()});
    p.zeros(8);
  }
  const auto begin_tag = [&](std::string_view signature) {
    p.align();
    for (const Entry& e : entries) {
      if (e.signature == signature) p.put_u32(e.table_at, static_cast<std::uint32_t>(p.size()));
    }
    return p.size();
  };
  const auto end_tag = [&](std::string_view signature, std::size_t start) {
    for (const Entry& e : entries) {
      if (e.signature == signature)
        p.put_u32(e.table_at + 4, static_cast<std::uint32_t>(p.size() - start));
    }
  };

  std::size_t start = begin_tag("desc");
  p.tag("desc");
  p.u32(0);
  p.u32(static_cast<std::uint32_t>(kDescription.size() + 1));
  p.tag(kDescription);
  p.u8(0);
  p.u32(0);  // Unicode language
  p.u32(0);  // Unicode count
  p.u16(0);  // ScriptCode code
  p.u8(0);   // ScriptCode count
  p.zeros(67);
  end_tag("desc", start);

  start = begin_tag("cprt");
  p.tag("text");
  p.u32(0);
  p.tag(kCopyright);
  p.u8(0);
  end_tag("cprt", start);

  const std::pair<std::string_view, Xyz> points[] = {
      {"wtpt", white}, {"rXYZ", red}, {"gXYZ", green}, {"bXYZ", blue}};
  for (const auto& [signature, xyz] : points) {
    start = begin_tag(signature);
    p.tag("XYZ ");
    p.u32(0);
    p.fixed(xyz.x);
    p.fixed(xyz.y);
    p.fixed(xyz.z);
    end_tag(signature, start);
  }

  p.align();
  start = p.size();
  for (const std::string_view signature : {"rTRC", "gTRC", "bTRC"}) {
    for (const Entry& e : entries) {
      if (e.signature == signature) p.put_u32(e.table_at, static_cast<std::uint32_t>(start));
    }
  }
  p.tag("curv");
  p.u32(0);
  p.u32(kCurvePoints);
  for (int i = 0; i < kCurvePoints; ++i) p.u16(srgb_linear(i));
  for (const std::string_view signature : {"rTRC", "gTRC", "bTRC"}) end_tag(signature, start);
  p.align();
  p.put_u32(0, static_cast<std::uint32_t>(p.size()));
  return p.take();
}

}  // namespace

const std::vector<std::uint8_t>& srgb_profile() {
  static const std::vector<std::uint8_t> profile = build_srgb_profile();
  return profile;
}

}  // namespace tessconv::pdfw
