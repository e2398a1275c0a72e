/*
 * Holds the converter's usage text as a fixed table of lines and prints it through a Reporter, one
 * print call per entry, in table order. The text names each option with the values it accepts. The
 * required options (-sd, -dd, -df) appear in angle brackets and the optional ones in square
 * brackets, as the first line of the text explains.
 */
#include "app/usage.h"


namespace tessconv {

namespace {

// One console write per line. -profile is accepted but left out: it has no effect.
const char* const kUsageLines[] = {
    "Usage: tessconv <option <option value>>|[option <option value>]\n",
    "options:\n",
    "   <-sd>        set source directory of image files\n",
    "   [-sf]        set source image file names, separate with '/',\n",
    "                such as: \"a.tif/b.tif/c.tif\"\n",
    "   <-dd>        set directory of destination PDF files\n",
    "   <-df>        set file name for destination PDF file\n",
    "   [-bm]        0/1\n",
    "                0: convert each image file to one PDF file\n",
    "                1: convert all image files to one PDF file\n",
    "   [-bs]        0/1\n",
    "                0: don't show the building information and status\n",
    "                1: show the building information and status\n",
    "   [-om]        0/1\n",
    "                0: skip building destination PDF file if it's already exist\n",
    "                1: overwrite destination PDF file if it's already exist\n",
    "   [-ps]        default/auto\n",
    "                default: set PDF page size to default page size (A4)\n",
    "                auto: automatically adjust PDF page size to source image size\n",
    "   [-mtif]      all/\"page range\"\n",
    "                all: convert all tiff page(s) to PDF\n",
    "                \"page range\": set tiff page numbers or page range, separate\n",
    "                with comma, such as: \"2-18\" or \"2-18, 1, 1-20, 10-5\"\n",
    "   [-sl]        0/1/2\n",
    "                0: no PDF password\n",
    "                1: encrypt PDF document with 40-bit RC4\n",
    "                2: encrypt PDF document with 128-bit RC4\n",
    "   [-up]        set open password for destination PDF file\n",
    "   [-op]        set owner password for destination PDF file\n",
    "   [-prtp]      0/1\n",
    "                0: disable PDF file printing\n",
    "                1: enable PDF file printing\n",
    "   [-coep]      0/1\n",
    "                0: disable copying and extracting graphics from PDF file\n",
    "                1: enable copying and extracting graphics from PDF file\n",
    "   [-modp]      0/1\n",
    "                0: disable making any changes to PDF file\n",
    "                1: enable making changes to PDF file\n",
    "   [-comp]      0/1\n",
    "                0: disable adding or changing comments to PDF file\n",
    "                1: enable adding or changing comments to PDF file\n",
    "   [-asep]      0/1\n",
    "                0: disable inserting, deleting, or rotating pages\n",
    "                1: enable inserting, deleting, or rotating pages\n",
    "   [-filp]      0/1\n",
    "                0: disable form field filling\n",
    "                1: enable form field filling\n",
    "   [-acep]      0/1\n",
    "                0: disable extracting graphics for accessibility purposes\n",
    "                1: enable extracting graphics for accessibility purposes\n",
    "   [-hrpp]      0/1\n",
    "                0: disable high-resolution printing\n",
    "                1: enable high-resolution printing\n",
    "   [-dit]       set 'title' for destination PDF file\n",
    "   [-dia]       set 'author' for destination PDF file\n",
    "   [-dis]       set 'subject' for destination PDF file\n",
    "   [-dik]       set 'keywords' for destination PDF file\n",
    "   [-logf]      set log file name for PDF building process\n",
    "   [-logm]      overwrite/append\n",
    "                overwrite: overwrite destination log file if it's already exist\n",
    "                append: append current log information to destination log file\n",
};

}  // namespace

// The range-for walks the whole table, and the table's size comes from its initializer, so adding
// or removing a line needs no count kept elsewhere. Each entry carries its own trailing newline,
// and continuation lines begin with spaces, so they line up under the option's description.
void print_usage(Reporter& reporter) {
  // Each line goes in as the argument to "%s" rather than as the format itself, so a '%' that a
  // table line might hold is printed as it stands.
  for (const char* line : kUsageLines) reporter.print("%s", line);
}

}  // namespace tessconv
