// The XMP metadata packet of a PDF/A document: its conformance (part 2, level B) and the
// document information, which must say the same as the Info dictionary.
#pragma once

#include <string>

namespace tessconv::pdfw {

// Each text in UTF-8; an empty one is left out, as the Info dictionary leaves it out.
struct XmpFields {
  std::string title;         // dc:title, Info /Title
  std::string author;        // dc:creator, Info /Author
  std::string subject;       // dc:description, Info /Subject
  std::string keywords;      // pdf:Keywords, Info /Keywords
  std::string creator_tool;  // xmp:CreatorTool, Info /Creator
  std::string producer;      // pdf:Producer, Info /Producer
  std::string create_date;   // xmp:CreateDate, Info /CreationDate: "2026-12-14T10:54:28+01:00"
};

// The packet, with its xpacket wrapper and padding for editors, UTF-8 without a byte order mark.
std::string xmp_packet(const XmpFields& fields);

}  // namespace tessconv::pdfw
