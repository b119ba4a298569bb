/*
 * Wraps a byte buffer as the single named stream of an OLE2 compound document built in memory with
 * libgsf, then hands the finished file's bytes to the caller's sink. The function returns false
 * without calling sink if any step fails. A static_assert ties its signature to
 * TCompoundDocumentFunction.
 */
#include "report/CompoundDocument.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <mutex>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool
daxo_compound_document_1(const char *streamName, const unsigned char *data, std::size_t size,
                         void *context,
                         void (*sink)(void *context, const unsigned char *bytes, std::size_t size))
{
    static_assert(std::is_same_v<decltype(&daxo_compound_document_1), TCompoundDocumentFunction>);
    static std::once_flag once;
    // gsf_init runs only once per process, even with concurrent first callers.
    std::call_once(once, [] { gsf_init(); });

    GsfOutput *memory = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(memory);
    if (!ole) {
        g_object_unref(memory);
        return false;
    }
    GsfOutput *stream = gsf_outfile_new_child(ole, streamName, FALSE);
    // Each close still happens after a failed write, so the objects are released, and ok stays
    // false once any step has failed.
    bool ok = stream && gsf_output_write(stream, size, data);
    if (stream) {
        ok = gsf_output_close(stream) && ok;
        g_object_unref(stream);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    // The sink runs only after the outfile is closed, when the document is complete. The bytes it
    // receives belong to the memory output and last only until the unref below.
    if (ok)
        sink(context, gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory)),
             static_cast<std::size_t>(gsf_output_size(memory)));
    g_object_unref(memory); // closed with the document
    return ok;
}
