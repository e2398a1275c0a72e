/*
 * Wraps a libtiff handle opened through client procedures, either over a file read through its own
 * 64 KiB window or over byte vectors in memory. Each open builds fresh options that send libtiff's
 * errors and warnings to per-handle callbacks with the owning TiffFile as user data, and that cap
 * every single libtiff allocation at kMaxLibtiffAllocation. The TiffFile keeps the first error
 * message for the caller. Both open calls close any earlier handle and clear the error first, and
 * the stream structs they hand to libtiff are members, so they must stay in place while tif_ is
 * open.
 */
#include "pdfwriter/tiff_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pdfwriter/import_limits.h"

namespace tessconv::pdfw {

namespace {

// Messages longer than 511 bytes are cut by vsnprintf. The text goes to the TiffFile registered
// for this handle, not to a global.
int on_error(TIFF*, void* user_data, const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  static_cast<TiffFile*>(user_data)->note_error(module, text);
  return 1;  // handled: nothing reaches the process-wide handlers
}

// Warnings pass on no text, only the fact that one occurred; returning 1 keeps them from the
// process-wide handlers as well.
int on_warning(TIFF*, void* user_data, const char*, const char*, va_list) {
  static_cast<TiffFile*>(user_data)->note_warning();
  return 1;
}

// libtiff's client procedures over a byte vector.
using Stream = TiffFile::MemoryStream;

// Copies at most what remains after pos. For example, with 100 input bytes, pos 90 and size 16, it
// copies 10 and leaves pos at 100. A read with no input, or at or past the end, returns 0, which
// libtiff treats as a short read.
tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (s->in == nullptr || size < 0 || s->pos >= s->in->size()) return 0;
  const auto n = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), s->in->size() - s->pos));
  std::memcpy(buf, s->in->data() + s->pos, n);
  s->pos += n;
  return static_cast<tmsize_t>(n);
}

// Grows `out` to cover the written range, so a write after a seek past the end leaves the gap
// filled by resize. With no `out` vector (a read-only open), it reports failure with -1.
tmsize_t mem_write(thandle_t h, void* buf, tmsize_t size) {
  auto* s = static_cast<Stream*>(h);
  if (s->out == nullptr || size < 0) return -1;
  const auto n = static_cast<std::size_t>(size);
  if (s->out->size() < s->pos + n) s->out->resize(static_cast<std::size_t>(s->pos + n));
  std::memcpy(s->out->data() + s->pos, buf, n);
  s->pos += n;
  return size;
}

// When `out` is set its size wins, even if `in` is set too. A whence other than SEEK_CUR or
// SEEK_END counts from 0.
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

// Returning 0 tells libtiff that no mapping exists, so every access goes through the read
// procedure; mem_unmap is its matching no-op.
int mem_map(thandle_t, void**, toff_t*) { return 0; }

// libtiff's client procedures over a FileStream.
using File = TiffFile::FileStream;
// Reads shorter than half of this refill the window; longer reads bypass it.
constexpr std::size_t kFileBuffer = 64 * 1024;

// Seeks before every read because the position lives in FileStream::pos, not in the FILE. `got`
// stays 0 when the seek fails.
bool file_read_at(File* f, std::uint64_t at, std::uint8_t* out, std::size_t size, std::size_t* got) {
  *got = 0;
  if (fseeko(f->file, static_cast<off_t>(at), SEEK_SET) != 0) return false;
  *got = std::fread(out, 1, size, f->file);
  return true;
}

// A read lying wholly inside [buffer_start, buffer_start + buffer_length) is served by a copy.
// Otherwise, with a 100-byte read at pos 5000, it loads 65536 bytes from 5000 into the window and
// copies 100 out, so the following small sequential reads hit the window. Near the end of the file
// the count returned can be short.
tmsize_t file_read(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<File*>(h);
  if (size <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buf);
  const auto want = static_cast<std::size_t>(size);
  const std::uint64_t end = f->buffer_start + f->buffer_length;
  if (f->pos >= f->buffer_start && f->pos + want <= end) {
    std::memcpy(out, f->buffer.data() + (f->pos - f->buffer_start), want);
    f->pos += want;
    return size;
  }
  std::size_t got = 0;
  if (want >= kFileBuffer / 2) {
    // A large read (a whole strip, say) goes straight to its destination.
    if (!file_read_at(f, f->pos, out, want, &got)) return -1;
  } else {
    f->buffer.resize(kFileBuffer);
    // Emptying the window on failure stops a stale buffer_start from satisfying a later read.
    if (!file_read_at(f, f->pos, f->buffer.data(), kFileBuffer, &f->buffer_length)) {
      f->buffer_length = 0;
      return -1;
    }
    f->buffer_start = f->pos;
    // buffer_length falls below want when the file ends inside the window.
    got = std::min(want, f->buffer_length);
    std::memcpy(out, f->buffer.data(), got);
  }
  f->pos += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t file_write(thandle_t, void*, tmsize_t) { return -1; }

// Only pos moves; file_read_at positions the FILE when it actually reads.
toff_t file_seek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<File*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->size;
  f->pos = base + off;
  return f->pos;
}

int file_close(thandle_t) { return 0; }

toff_t file_size(thandle_t h) { return static_cast<File*>(h)->size; }
void mem_unmap(thandle_t, void*, toff_t) {}

// The caller frees the options right after TIFFClientOpenExt.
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

// The libtiff handle is closed before the FILE it reads through. Resetting file_ clears pos, size
// and the window for the next open.
void TiffFile::close() {
  if (tif_ != nullptr) TIFFClose(tif_);
  tif_ = nullptr;
  if (file_.file != nullptr) std::fclose(file_.file);
  file_ = FileStream{};
}

// Only the first message since the last open is kept, prefixed by the module when there is one.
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
  // Read through our own buffer, never memory-mapped: a source that another program cuts short
  // while it is open would make every access to the mapped part past its new end kill the
  // process with SIGBUS; reads just come back short, which libtiff reports as a read error.
  file_.file = std::fopen(path.c_str(), "rb");
  if (file_.file == nullptr) {
    TIFFOpenOptionsFree(opts);
    error_ = "cannot open the file";
    return false;
  }
  // Unbuffered, because file_read already keeps a window; stdio buffering would copy every byte
  // twice.
  std::setvbuf(file_.file, nullptr, _IONBF, 0);  // the stream's buffer is ours
  // If the seek fails or ftello reports nothing positive, size stays as close() reset it.
  if (fseeko(file_.file, 0, SEEK_END) == 0) {
    const off_t end = ftello(file_.file);
    file_.size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  // "r" reads the file, and "m" stops libtiff from memory-mapping it. The handle is &file_, so
  // file_ must not move while tif_ is open.
  tif_ = TIFFClientOpenExt(path.c_str(), "rm", &file_, file_read, file_write, file_seek,
                           file_close, file_size, mem_map, mem_unmap, opts);
  TIFFOpenOptionsFree(opts);
  // The FILE is closed here because tif_ is null and nothing else would close it. A message from
  // the error handler takes precedence over the generic one.
  if (tif_ == nullptr) {
    std::fclose(file_.file);
    file_ = FileStream{};
    if (error_.empty()) error_ = "not a TIFF file";
  }
  return tif_ != nullptr;
}

// `in` serves reads and `out` serves writes, and either may be null depending on `mode`. Both
// vectors must outlive the handle.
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
