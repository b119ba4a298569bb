#pragma once
// What the spreadsheet module (libdaxo_xls.so, src/report/xls) offers: an OLE2 compound
// document holding one stream, built by libgsf. libgsf brings GIO, libxml2 and the GObject
// type system with it, whose set-up every start paid for a file format few users export to;
// the module is loaded at the first Excel result file instead (platform/ProgramModules.h).
#include <cstddef>

// Builds a compound document whose one stream `streamName` holds `data`, and hands the
// document's bytes to `sink` (once, on success). False when libgsf could not build it.
using TCompoundDocumentFunction = bool (*)(const char *streamName, const unsigned char *data,
                                           std::size_t size, void *context,
                                           void (*sink)(void *context, const unsigned char *bytes,
                                                        std::size_t size));
inline constexpr const char *XlsModuleFileName = "libdaxo_xls.so";
// The version is in the name: a module of another build with another contract is not found.
inline constexpr const char *CompoundDocumentEntryName = "daxo_compound_document_1";
