#include "import/tiff_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "import/page_limits.h"

namespace tessconv::pdfw {

namespace {

int on_error(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  static_cast<TiffFile*>(user_data)->note_error(module, text);
  return 1;  // handled: nothing reaches the process-wide handlers
}

int on_warning(TIFF*, void* user_data, const char*, const char*, va_list) {
  static_cast<TiffFile*>(user_data)->note_warning();
  return 1;
}

// libtiff's client procedures over a byte vector.
using Stream = TiffFile::MemoryStream;

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (s->in == nullptr || size < 0 || s->pos >= s->in->size()) return 0;
  const auto n = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), s->in->size() - s->pos));
  std::memcpy(buf, s->in->data() + s->pos, n);
  s->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (s->out == nullptr || size < 0) return -1;
  const auto n = static_cast<std::size_t>(size);
  if (s->out->size() < s->pos + n) s->out->resize(static_cast<std::size_t>(s->pos + n));
  std::memcpy(s->out->data() + s->pos, buf, n);
  s->pos += n;
  return size;
}

toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<Stream*>(h);
  const std::uint64_t size = s->out != nullptr ? s->out->size() : (s->in ? s->in->size() : 0);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->pos;
  if (whence == SEEK_END) base = size;
  s->pos = base + off;  // seeking past the end is allowed; a later write fills the gap
  return s->pos;
}

int mem_close(thandle_t) { return 0; }

toff_t mem_size(thandle_t h) {
  auto* s = static_cast<Stream*>(h);
  return s->out != nullptr ? s->out->size() : (s->in ? s->in->size() : 0);
}

int mem_map(thandle_t, void**, toff_t*) { return 0; }

void mem_unmap(thandle_t, void*, toff_t) {}

TIFFOpenOptions* make_options(TiffFile* owner) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (opts == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, on_error, owner);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, on_warning, owner);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxLibtiffAllocation));
  return opts;
}

}  // namespace

TiffFile::~TiffFile() { close(); }

void TiffFile::close() {
  if (tif_ != nullptr) TIFFClose(tif_);
  tif_ = nullptr;
  file_.close();
}

void TiffFile::note_error(const char* module, const char* text) {
  if (!error_.empty()) return;
  error_ = (module != nullptr && module[0] != '\0') ? std::string(module) + ": " + text : text;
}

bool TiffFile::open(const std::string& path) {
  close();
  error_.clear();
  TIFFOpenOptions* opts = make_options(this);
  if (opts == nullptr) {
    error_ = "out of memory";
    return false;
  }
  if (!file_.open(path)) {
    TIFFOpenOptionsFree(opts);
    error_ = "cannot open the file";
    return false;
  }
  tif_ = file_.open_tiff(path.c_str(), "rm", opts);
  TIFFOpenOptionsFree(opts);
  if (tif_ == nullptr) {
    file_.close();
    if (error_.empty()) error_ = "not a TIFF file";
  }
  return tif_ != nullptr;
}

bool TiffFile::open_memory(const std::vector<std::uint8_t>* in, std::vector<std::uint8_t>* out,
                           const char* mode) {
  close();
  error_.clear();
  memory_ = MemoryStream{in, out, 0};
  TIFFOpenOptions* opts = make_options(this);
  if (opts == nullptr) {
    error_ = "out of memory";
    return false;
  }
  tif_ = TIFFClientOpenExt("memory", mode, &memory_, mem_read, mem_write, mem_seek, mem_close,
                           mem_size, mem_map, mem_unmap, opts);
  TIFFOpenOptionsFree(opts);
  if (tif_ == nullptr && error_.empty()) error_ = "not a TIFF file";
  return tif_ != nullptr;
}

}  // namespace tessconv::pdfw
