#include "convert/source_list_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "convert/source_files.h"

namespace tessconv {

SourceListFile::SourceListFile(std::FILE* stream, bool owned, std::string label)
    : stream_(stream), owned_(owned), label_(std::move(label)) {}

SourceListFile::~SourceListFile() {
  if (owned_) std::fclose(stream_);
}

int SourceListFile::read_byte() {
  const int c = std::getc(stream_);
  if (c == EOF && std::ferror(stream_)) {
    const int reason = errno;
    failure_ = std::strerror(reason);
  }
  return c;
}

bool SourceListFile::readable(std::string* problem) {
  const int c = read_byte();
  if (c != EOF) {
    std::ungetc(c, stream_);
    return true;
  }
  finished_ = true;
  if (failure_.empty()) return true;  // an empty list
  *problem = failure_;
  return false;
}

SourceListFile::Line SourceListFile::next(std::string* name) {
  for (;;) {
    if (finished_) return failure_.empty() ? Line::end : Line::failed;
    name->clear();
    bool holds_nul = false;
    bool any_byte = false;
    int c;
    // One byte beyond a name's limit is kept: a "\r" there may still be the line's end.
    while ((c = read_byte()) != EOF && c != '\n') {
      any_byte = true;
      if (c == '\0') holds_nul = true;
      if (name->size() <= kSourceItemMax) name->push_back(static_cast<char>(c));
    }
    if (c == EOF) {
      finished_ = true;
      // A line cut short by a failure is not handed out: it may name another file.
      if (!failure_.empty()) return Line::failed;
      if (!any_byte) return Line::end;
    }
    ++line_number_;
    if (!name->empty() && name->back() == '\r') name->pop_back();
    if (name->size() > kSourceItemMax) name->resize(kSourceItemMax);
    if (holds_nul) return Line::no_name;
    if (!name->empty()) return Line::name;
  }
}

}  // namespace tessconv
