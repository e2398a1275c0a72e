/*
 * Checks a PDF file against a set of PDF/A-2b rules and returns one message per problem found, or
 * an empty list when none are found. Checker keeps the whole file in bytes_ for byte-level checks
 * of the header, the end and stream framing. It also opens the file with a QPDF object for the
 * trailer, streams, colour spaces, output intent and XMP metadata. Every check only appends to
 * problems_, so one run reports all problems rather than stopping at the first.
 */
#include "support/pdf_a_rules.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>
#include <qpdf/QUtil.hh>

#include <cstdint>
#include <exception>
#include <map>
#include <regex>

#include "support/test_support.h"

namespace tessconv::test {
namespace {

class Checker {
 public:
  explicit Checker(const std::string& path) : path_(path), bytes_(read_file(path)) {}

  std::vector<std::string> run() {
    // Runs on the raw bytes before qpdf opens the file, so header and end problems are reported
    // even when qpdf cannot open it.
    check_header_and_end();
    try {
      pdf_.processFile(path_.c_str());
    } catch (const std::exception& e) {
      fail(std::string("qpdf cannot open it: ") + e.what());
      return problems_;
    }
    check_trailer();
    check_streams();
    check_output_intent();
    check_metadata();
    // Warnings are collected last, so those raised while the checks above read objects are
    // included.
    for (const std::string& w : warnings()) fail("qpdf: " + w);
    return problems_;
  }

 private:
  void fail(const std::string& problem) { problems_.push_back(problem); }

  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const QPDFExc& w : pdf_.getWarnings()) out.push_back(w.what());
    return out;
  }

  // 6.1.2: "%PDF-1.n" and a comment of at least four bytes above 127 on the next line.
  // 6.1.3: nothing after the last %%EOF but an end of line.
  void check_header_and_end() {
    static const std::regex header(R"(^%PDF-1\.[0-7]\r?\n%[\x80-\xFF]{4})");
    // Only the first 32 bytes are searched: "%PDF-1." and a digit from 0 to 7, an end of line,
    // then "%" and four bytes of 0x80 or above.
    if (!std::regex_search(bytes_.substr(0, 32), header)) fail("the header or the binary comment");
    // Everything after the five bytes of the last %%EOF must be empty or a single CR, LF or CRLF.
    const std::size_t eof = bytes_.rfind("%%EOF");
    if (eof == std::string::npos) {
      fail("no %%EOF");
      return;
    }
    const std::string rest = bytes_.substr(eof + 5);
    if (!(rest.empty() || rest == "\n" || rest == "\r\n" || rest == "\r"))
      fail("bytes after the last %%EOF");
  }

  // 6.1.3: an /ID; 6.1.4 (encryption): none.
  void check_trailer() {
    QPDFObjectHandle trailer = pdf_.getTrailer();
    QPDFObjectHandle id = trailer.getKey("/ID");
    if (!id.isArray() || id.getArrayNItems() != 2 || !id.getArrayItem(0).isString())
      fail("the trailer has no /ID of two strings");
    if (trailer.hasKey("/Encrypt")) fail("the document is encrypted");
  }

  // Finds a filter whether /Filter is one name or an array, recursing into arrays. A missing
  // /Filter is a null and gives false.
  static bool names_filter(QPDFObjectHandle filter, const std::string& name) {
    if (filter.isName()) return filter.getName() == name;
    if (filter.isArray()) {
      for (int i = 0; i < filter.getArrayNItems(); ++i) {
        if (names_filter(filter.getArrayItem(i), name)) return true;
      }
    }
    return false;
  }

  // A colour space's family name, through arrays; DeviceCMYK anywhere is refused (the output
  // intent is RGB), and an ICCBased profile's /N must match its header.
  void check_color_space(QPDFObjectHandle space, const std::string& where) {
    if (space.isName()) {
      if (space.getName() == "/DeviceCMYK") fail(where + ": DeviceCMYK under an RGB output intent");
      return;
    }
    // Names other than DeviceCMYK, and arrays of other families, pass without further checks.
    if (!space.isArray() || space.getArrayNItems() < 1) return;
    const std::string family = space.getArrayItem(0).getName();
    // The base of an Indexed space sits at index 1 and is checked the same way, with a note added
    // to the message.
    if (family == "/Indexed" && space.getArrayNItems() >= 2) {
      check_color_space(space.getArrayItem(1), where + " (Indexed base)");
    } else if (family == "/ICCBased" && space.getArrayNItems() >= 2) {
      QPDFObjectHandle stream = space.getArrayItem(1);
      // The stream's own /N is what gets compared with the profile header.
      check_icc(stream, stream.getDict().getKey("/N").getIntValueAsInt(), where);
    }
  }

  void check_icc(QPDFObjectHandle stream, int n, const std::string& where) {
    std::string profile;
    try {
      // qpdf_dl_generalized decodes general filters such as Flate, so the profile arrives as plain
      // bytes.
      auto data = stream.getStreamData(qpdf_dl_generalized);
      profile.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception& e) {
      fail(where + ": the ICC profile cannot be read: " + e.what());
      return;
    }
    // An ICC header is 128 bytes with "acsp" at offset 36. Shorter data or another signature stops
    // the remaining checks.
    if (profile.size() < 128 || profile.compare(36, 4, "acsp") != 0) {
      fail(where + ": not an ICC profile");
      return;
    }
    // The first four header bytes are the profile size, big-endian, and byte 8 is the major
    // version.
    const std::uint32_t size = (std::uint32_t(std::uint8_t(profile[0])) << 24) |
                               (std::uint32_t(std::uint8_t(profile[1])) << 16) |
                               (std::uint32_t(std::uint8_t(profile[2])) << 8) |
                               std::uint8_t(profile[3]);
    if (size != profile.size()) fail(where + ": the ICC profile's size is not its length");
    if (std::uint8_t(profile[8]) > 4) fail(where + ": an ICC profile newer than version 4");
    const std::string space = profile.substr(16, 4);
    // Bytes 16 to 19 name the data colour space; an unlisted one maps to 0 components.
    const int components = space == "GRAY" ? 1 : space == "RGB " || space == "Lab " ? 3
                                          : space == "CMYK"              ? 4
                                                                         : 0;
    if (components != n) fail(where + ": /N " + std::to_string(n) + " for a '" + space + "' profile");
  }

  // 6.1.7: every stream's Length is exact, "stream" is followed by an end of line and
  // "endstream" preceded by one; 6.1.7.2: no LZW; 6.2.8: no /Interpolate true.
  void check_streams() {
    for (const auto& [og, entry] : pdf_.getXRefTable()) {
      // Type 1 entries are objects stored at a byte offset in the file. Objects held inside object
      // streams have no such offset and are skipped.
      if (entry.getType() != 1) continue;
      QPDFObjectHandle object = pdf_.getObjectByObjGen(og);
      const std::string where = "object " + std::to_string(og.getObj());
      if (!object.isStream()) continue;
      QPDFObjectHandle dict = object.getDict();
      if (names_filter(dict.getKey("/Filter"), "/LZWDecode")) fail(where + ": LZWDecode");
      if (dict.getKey("/Interpolate").isBool() && dict.getKey("/Interpolate").getBoolValue())
        fail(where + ": /Interpolate true");
      if (dict.getKey("/Subtype").isName() && dict.getKey("/Subtype").getName() == "/Image")
        check_color_space(dict.getKey("/ColorSpace"), where);
      // The first "stream" found after the object's offset is taken as its keyword.
      const std::size_t keyword = bytes_.find("stream", static_cast<std::size_t>(entry.getOffset()));
      if (keyword == std::string::npos) {
        fail(where + ": no stream keyword");
        continue;
      }
      std::size_t data = keyword + 6;
      // CRLF or LF is accepted after the keyword, but a lone CR is not.
      if (bytes_.compare(data, 2, "\r\n") == 0) {
        data += 2;
      } else if (bytes_[data] == '\n') {
        data += 1;
      } else {
        fail(where + ": \"stream\" is not followed by an end of line");
        continue;
      }
      const std::size_t length = static_cast<std::size_t>(dict.getKey("/Length").getIntValue());
      const std::size_t end = data + length;
      // Exactly /Length bytes must be followed by an end of line and "endstream". With data
      // "hello\nendstream", /Length 5 passes and /Length 4 fails.
      const bool eol_endstream = bytes_.compare(end, 10, "\nendstream") == 0 ||
                                 bytes_.compare(end, 11, "\r\nendstream") == 0 ||
                                 bytes_.compare(end, 10, "\rendstream") == 0;
      if (!eol_endstream) fail(where + ": /Length is not the data's length");
    }
  }

  // 6.2.3: a PDF/A output intent with an embedded profile; DeviceRGB images need it to be RGB.
  void check_output_intent() {
    QPDFObjectHandle intents = pdf_.getRoot().getKey("/OutputIntents");
    int found = 0;
    if (intents.isArray()) {
      for (int i = 0; i < intents.getArrayNItems(); ++i) {
        QPDFObjectHandle intent = intents.getArrayItem(i);
        // Intents with any other /S are neither checked nor counted.
        if (!intent.getKey("/S").isName() || intent.getKey("/S").getName() != "/GTS_PDFA1") continue;
        ++found;
        QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
        if (!profile.isStream()) {
          fail("the output intent has no profile");
          continue;
        }
        if (!intent.getKey("/OutputConditionIdentifier").isString())
          fail("the output intent has no /OutputConditionIdentifier");
        // The profile's /N must match its header and must also be 3, for RGB.
        check_icc(profile, profile.getDict().getKey("/N").getIntValueAsInt(), "the output intent");
        if (profile.getDict().getKey("/N").getIntValueAsInt() != 3)
          fail("the output intent is not RGB");
      }
    }
    // Exactly one PDF/A intent is required; none, or two, fail with the count.
    if (found != 1) fail("not one /GTS_PDFA1 output intent but " + std::to_string(found));
  }

  static std::string xmp_value(const std::string& xmp, const std::string& element) {
    // Captures the text right after the opening tag, or after an rdf:Alt or rdf:Seq and its first
    // rdf:li, up to the next "<". For example, "<dc:title><rdf:Alt><rdf:li
    // xml:lang=\"x-default\">Report<" gives "Report". A missing element gives "(absent)", the same
    // text check_metadata uses for a missing Info entry, so both missing compare equal.
    const std::regex pattern("<" + element + ">(?:<rdf:(?:Alt|Seq)><rdf:li[^>]*>)?([^<]*)<");
    std::smatch match;
    return std::regex_search(xmp, match, pattern) ? match[1].str() : std::string("(absent)");
  }

  static std::string xml_unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
      for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
        text.replace(at, std::string(entity).size(), plain);
    }
    return text;
  }

  // "D:20261214105428+09'00'" as XMP writes it: "2026-12-14T10:54:28+09:00".
  static std::string xmp_date(const std::string& pdf_date) {
    static const std::regex date(R"(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(Z|([+-])(\d\d)'(\d\d)'))");
    std::smatch m;
    // A date that is not in the full form, for instance one without seconds, gives a text starting
    // "(unreadable", which never equals an XMP value.
    if (!std::regex_match(pdf_date, m, date)) return "(unreadable " + pdf_date + ")";
    // "Z" stays "Z"; otherwise the sign, the hours, ":" and the minutes are appended.
    std::string out = m[1].str() + "-" + m[2].str() + "-" + m[3].str() + "T" + m[4].str() + ":" +
                      m[5].str() + ":" + m[6].str();
    return out + (m[7] == "Z" ? std::string("Z") : m[8].str() + m[9].str() + ":" + m[10].str());
  }

  // 6.6.2: uncompressed XMP claiming part 2, level B; 6.6.3: the Info entries said again.
  void check_metadata() {
    QPDFObjectHandle metadata = pdf_.getRoot().getKey("/Metadata");
    if (!metadata.isStream()) {
      fail("no /Metadata stream in the catalog");
      return;
    }
    QPDFObjectHandle dict = metadata.getDict();
    if (dict.hasKey("/Filter")) fail("the metadata stream is compressed");
    if (dict.getKey("/Type").getName() != "/Metadata" || dict.getKey("/Subtype").getName() != "/XML")
      fail("the metadata stream is not /Type /Metadata /Subtype /XML");
    auto data = metadata.getRawStreamData();
    const std::string xmp(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    if (xmp_value(xmp, "pdfaid:part") != "2") fail("XMP does not say pdfaid:part 2");
    if (xmp_value(xmp, "pdfaid:conformance") != "B") fail("XMP does not say pdfaid:conformance B");
    QPDFObjectHandle info = pdf_.getTrailer().getKey("/Info");
    const std::pair<const char*, const char*> pairs[] = {
        {"/Title", "dc:title"},       {"/Author", "dc:creator"},   {"/Subject", "dc:description"},
        {"/Keywords", "pdf:Keywords"}, {"/Producer", "pdf:Producer"}, {"/Creator", "xmp:CreatorTool"}};
    for (const auto& [key, element] : pairs) {
      // Comparison happens after XML unescaping, so "A &amp; B" in XMP equals "A & B" in Info.
      const std::string in_info = info.getKey(key).isString() ? info.getKey(key).getUTF8Value()
                                                              : std::string("(absent)");
      const std::string in_xmp = xml_unescaped(xmp_value(xmp, element));
      if (in_info != in_xmp) fail(std::string(key) + " \"" + in_info + "\" but " + element + " \"" + in_xmp + "\"");
    }
    const std::string created = info.getKey("/CreationDate").isString()
                                    ? xmp_date(info.getKey("/CreationDate").getUTF8Value())
                                    : std::string("(absent)");
    // The converted creation date must equal xmp:CreateDate as text, offset included.
    if (created != xmp_value(xmp, "xmp:CreateDate"))
      fail("/CreationDate " + created + " but xmp:CreateDate " + xmp_value(xmp, "xmp:CreateDate"));
    // For the modification date only presence is compared: both must be present or both absent.
    if (info.hasKey("/ModDate") != (xmp_value(xmp, "xmp:ModifyDate") != "(absent)"))
      fail("/ModDate and xmp:ModifyDate disagree");
  }

  const std::string path_;
  const std::string bytes_;
  QPDF pdf_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> pdf_a_2b_violations(const std::string& pdf) {
  // A new Checker is built for each call, so no state carries over between files.
  return Checker(pdf).run();
}

}  // namespace tessconv::test
