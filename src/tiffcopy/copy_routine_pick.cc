// Choosing the copy routine from the source page's layout and the destination's.

#include <array>
#include <string>

#include "tiffcopy/copy_routines.h"
#include "tiffcopy/page_buffer_copy.h"

namespace tessconv {
namespace {

// Tells a table row how the source's chunks must compare with the destination's: equal
// (chunk_match), unequal (no_chunk_match), or either (any_chunks).
enum Chunks { any_chunks, chunk_match, no_chunk_match };

struct PickRow {
  std::uint16_t in_planar;
  std::uint16_t out_planar;
  bool in_tiled;
  bool out_tiled;
  Chunks chunks;
  CopyRoutine routine;
};

constexpr std::uint16_t kContig = PLANARCONFIG_CONTIG;
constexpr std::uint16_t kSeparate = PLANARCONFIG_SEPARATE;

// Sixteen cases of planar configuration and tiling on each side. Contiguous strips to contiguous
// strips is split by chunk match, and only that case passes whole strips. Other strip-to-strip
// cases run a row routine, and any case with tiles gathers into the page buffer and scatters from
// it.
const std::array<PickRow, 17> kPickTable{{
    {kContig, kContig, false, false, chunk_match, {copy_whole_strips, nullptr, nullptr}},
    {kContig, kContig, false, false, no_chunk_match, {copy_rows_contig, nullptr, nullptr}},
    {kContig, kContig, false, true, any_chunks,
     {nullptr, gather_contig_strips, scatter_contig_tiles}},
    {kContig, kContig, true, false, any_chunks,
     {nullptr, gather_contig_tiles, scatter_contig_strips}},
    {kContig, kContig, true, true, any_chunks,
     {nullptr, gather_contig_tiles, scatter_contig_tiles}},
    {kContig, kSeparate, false, false, any_chunks,
     {copy_rows_contig_to_separate, nullptr, nullptr}},
    {kContig, kSeparate, false, true, any_chunks,
     {nullptr, gather_contig_strips, scatter_separate_tiles}},
    {kContig, kSeparate, true, false, any_chunks,
     {nullptr, gather_contig_tiles, scatter_separate_strips}},
    {kContig, kSeparate, true, true, any_chunks,
     {nullptr, gather_contig_tiles, scatter_separate_tiles}},
    {kSeparate, kContig, false, false, any_chunks,
     {copy_rows_separate_to_contig, nullptr, nullptr}},
    {kSeparate, kContig, false, true, any_chunks,
     {nullptr, gather_separate_strips, scatter_contig_tiles}},
    {kSeparate, kContig, true, false, any_chunks,
     {nullptr, gather_separate_tiles, scatter_contig_strips}},
    {kSeparate, kContig, true, true, any_chunks,
     {nullptr, gather_separate_tiles, scatter_contig_tiles}},
    {kSeparate, kSeparate, false, false, any_chunks, {copy_rows_separate, nullptr, nullptr}},
    {kSeparate, kSeparate, false, true, any_chunks,
     {nullptr, gather_separate_strips, scatter_separate_tiles}},
    {kSeparate, kSeparate, true, false, any_chunks,
     {nullptr, gather_separate_tiles, scatter_separate_strips}},
    {kSeparate, kSeparate, true, true, any_chunks,
     {nullptr, gather_separate_tiles, scatter_separate_tiles}},
}};

// Whether the source's strips or tiles are the destination's, so that they can be passed on
// whole.
bool chunks_match(TIFF* in, const CopyLayout& layout, bool in_tiled, bool out_tiled) {
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &length);
  if (!in_tiled && !out_tiled) {
    // When the source lacks the tag, the value stays at the uint32 maximum, so the test is true
    // only if the destination's rows per strip are that same value.
    std::uint32_t rows_per_strip = 4294967295u;
    TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    return rows_per_strip == layout.out_rows_per_strip;
  }
  // An untiled source reads no tile tags, so its tile defaults to the whole image; with tiled
  // output it then matches only a single tile of width by length.
  std::uint32_t tile_width = width;
  std::uint32_t tile_length = length;
  TIFFGetField(in, TIFFTAG_TILEWIDTH, &tile_width);
  TIFFGetField(in, TIFFTAG_TILELENGTH, &tile_length);
  if (out_tiled) {
    return tile_width == layout.out_tile_width && tile_length == layout.out_tile_length;
  }
  // Tiled source into strips: true only when a tile spans the full width and is as long as an
  // output strip, e.g. width 1000 with 1000x64 tiles against 64 rows per strip.
  return tile_width == width && tile_length == layout.out_rows_per_strip;
}

}  // namespace

CopyRoutine pick_copy_routine(TIFF* in, const CopyLayout& layout, std::uint16_t bits,
                              std::uint16_t spp, const CopierMessages& messages) {
  std::uint16_t in_planar = PLANARCONFIG_CONTIG;
  // Defaulted, so a page without the tag counts as contiguous.
  TIFFGetFieldDefaulted(in, TIFFTAG_PLANARCONFIG, &in_planar);
  // Differing configurations are allowed only at 8 bits per sample or with one sample; e.g. 16-bit
  // RGB going from contiguous to separate gets no routine.
  if (in_planar != layout.out_planar_config && bits != 8 && spp > 1) {
    messages(std::string(TIFFFileName(in)) +
             ": Cannot handle different planar configuration w/ bits/sample != 8\n");
    return {};
  }
  const bool in_tiled = TIFFIsTiled(in) != 0;
  // Only an out_tiled value of exactly 1 counts as tiled.
  const bool out_tiled = layout.out_tiled == 1;
  const bool matched = chunks_match(in, layout, in_tiled, out_tiled);
  // The first fitting row wins; a chunk_match row needs matched true, a no_chunk_match row needs
  // it false.
  for (const PickRow& row : kPickTable) {
    if (row.in_planar == in_planar && row.out_planar == layout.out_planar_config &&
        row.in_tiled == in_tiled && row.out_tiled == out_tiled &&
        (row.chunks == any_chunks || (row.chunks == chunk_match) == matched)) {
      return row.routine;
    }
  }
  // Reached when the source's planar value is neither contiguous nor separate, as every other case
  // has a row.
  messages("tiffcp: " + std::string(TIFFFileName(in)) + ": Don't know how to copy/convert image.\n");
  return {};
}

int run_copy_routine(const CopyRoutine& routine, TIFF* in, TIFF* out, const CopyLayout& layout,
                     std::uint32_t length, std::uint32_t width, std::uint16_t spp) {
  // A set copy function takes precedence, and the gather and scatter steps are then ignored.
  if (routine.copy != nullptr) return routine.copy(in, out, layout, length, width, spp);
  // An empty routine yields failure without any message here.
  if (routine.gather == nullptr || routine.scatter == nullptr) return 0;
  // The page buffer path takes no layout; the scatter step reads the destination's own tags.
  return copy_via_page_buffer(in, out, routine.gather, routine.scatter, length, width, spp);
}

}  // namespace tessconv
