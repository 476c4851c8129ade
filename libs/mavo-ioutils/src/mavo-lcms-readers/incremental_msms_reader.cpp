/*
 * Explicitly instantiates the reader template for QDX peak lists, so that its code is generated in
 * this translation unit.
 */
#include <io/mavo/algorithms/incremental_msms_reader_impl.hpp>

#include <io/sequential-peaklist-reader/qdx.hpp>

namespace qarn::io::mavo {

template class IncrementalMSMSReader<LcmsMsmsPeaklist, SequentialPeaklistReaderQDX<LcmsMsmsPeaklist>,
                                     qarn::algorithm::tags::Trafo>;

}  // namespace qarn::io::mavo
