/*
 * Builds the XMP packet by string concatenation: a fixed header declaring PDF/A part 2 level B,
 * one element per non-empty field, the closing tags, then whitespace padding. Every field value
 * passes through escaped. append_alt wraps a value in an x-default language alternative, while
 * append_simple writes it as plain element content.
 */
#include "pdf/xmp_metadata.h"

namespace tessconv::pdfw {
namespace {

// Text as XML character data. Control characters XML 1.0 cannot hold at all (even escaped)
// become U+FFFD.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // The cast keeps bytes from 0x80 up, the parts of UTF-8 characters, unchanged; only codes
        // below 0x20 other than tab, LF and CR are replaced.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

void append_alt(std::string* out, const char* name, const std::string& text) {
  // Empty fields are left out, the way the Info dictionary leaves them out.
  if (text.empty()) return;
  *out += std::string("   <") + name + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
          escaped(text) + "</rdf:li></rdf:Alt></" + name + ">\n";
}

void append_simple(std::string* out, const char* name, const std::string& text) {
  if (text.empty()) return;
  *out += std::string("   <") + name + ">" + escaped(text) + "</" + name + ">\n";
}

}  // namespace

std::string xmp_packet(const XmpFields& f) {
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
      "   <pdfaid:part>2</pdfaid:part>\n"
      "   <pdfaid:conformance>B</pdfaid:conformance>\n";
  append_alt(&x, "dc:title", f.title);
  if (!f.author.empty()) {
    // The creator is an ordered rdf:Seq holding the whole author text as a single entry; it is not
    // split into names.
    x += "   <dc:creator><rdf:Seq><rdf:li>" + escaped(f.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  append_alt(&x, "dc:description", f.subject);
  append_simple(&x, "pdf:Keywords", f.keywords);
  append_simple(&x, "pdf:Producer", f.producer);
  append_simple(&x, "xmp:CreatorTool", f.creator_tool);
  append_simple(&x, "xmp:CreateDate", f.create_date);
  x +=
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n";
  // Room for an editor to grow the packet in place.
  for (int i = 0; i < 20; ++i) x += std::string(99, ' ') + "\n";
  // end="w" marks the packet as writable in place, which the padding makes possible.
  x += "<?xpacket end=\"w\"?>";
  return x;
}

}  // namespace tessconv::pdfw
