// DataStream: anchors the interface's virtual table.
#include "foundation/io/data_stream.h"

namespace velquor {

DataStream::~DataStream() = default;

}  // namespace velquor
