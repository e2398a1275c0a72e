// The fuzz targets: each takes one input of arbitrary bytes and drives one entry point that
// outside data reaches. The libFuzzer harnesses (fuzzer_entry.cc) call them with generated
// inputs; the regression test (regressions_test.cc) calls them with every input that once made
// one of them fail, so that those stay fixed in every build, sanitizer build included.
//
// A target returns normally for every input it handles correctly. A fault is a crash, a
// sanitizer report, or a broken invariant, which a target reports with report_fault (abort).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessconv::fuzz {

// The bytes are the arguments after the program's name, separated by NUL bytes; they go
// through parse_command_line. A run log named by -logf is made inside the scratch folder.
int command_line_target(const std::uint8_t* data, std::size_t size);
// The bytes are a TIFF file; its pages are counted.
int page_count_target(const std::uint8_t* data, std::size_t size);
// The bytes are a TIFF file; every page is copied into a PackBits copy, which must then hold
// only whole pages.
int page_copier_target(const std::uint8_t* data, std::size_t size);
// The bytes are a TIFF file; every page is loaded into a PDF document, which is finished and
// must then read back with as many pages as were added.
int load_image_target(const std::uint8_t* data, std::size_t size);
// The bytes choose a page size and fax coding, then hold coded fax data (see the target): the
// fax reader and the Group 4 strip join must keep their invariants on it.
int fax_reader_target(const std::uint8_t* data, std::size_t size);
// The bytes are raw deflate data: the deflate walker must agree with zlib's inflate.
int deflate_walk_target(const std::uint8_t* data, std::size_t size);

// A folder of this process for the files the targets write, created on first use and removed
// at exit. It is made under $TESSCONV_FUZZ_SCRATCH when that is set, else /dev/shm (memory, so
// that fuzzing does not wear a disk), else $TMPDIR or /tmp. Ends without a separator.
const std::string& scratch_folder();
// Writes `data` to the file `name` in the scratch folder, replacing it; returns its path.
std::string write_scratch_file(const std::string& name, const std::uint8_t* data,
                               std::size_t size);
// Removes every entry of the scratch folder.
void clear_scratch_folder();

// Prints what went wrong and aborts, so that the fuzzer records the input.
[[noreturn]] void report_fault(const std::string& what);

}  // namespace tessconv::fuzz
